// The global program state and option variables as the driver sees them,
// in one include: the program lists, tables and options of the global
// state, and the settings and counters of the planning front-end.
#ifndef VELMOR_DRIVER_GLOBALS_BRIDGE_H
#define VELMOR_DRIVER_GLOBALS_BRIDGE_H

#include "core/options.h"
#include "driver/option_variables.h"
#include "core/state.h"
#include "frontends/planning/plan_settings.h"

#endif
