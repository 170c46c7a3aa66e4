// The settings of the diagnosis and planning front-ends, filled once from
// the options.
//
// How it works: the option table writes the planning options into the
// record PlanningOptions returns; ConfigureFrontends completes it with the
// front-end choice and hands every front-end its record before the input
// is read.  The SQL front-end takes no settings.
#ifndef VELMOR_DRIVER_FRONTEND_SETTINGS_H
#define VELMOR_DRIVER_FRONTEND_SETTINGS_H

#include "frontends/planning/plan_settings.h"

namespace velmor::driver {

// The planning options as the command line sets them.
planning::PlanningSettings& PlanningOptions();
// Hands the diagnosis and planning front-ends their settings.
void ConfigureFrontends();

}  // namespace velmor::driver

#endif
