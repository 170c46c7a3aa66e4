// The grounder's settings as the command line left them.
//
// How it works: GrounderSettingsOf reads the grounding options once and
// returns the record the pipeline hands to the grounder; -instantiate comes
// from the run settings.
#ifndef VELMOR_DRIVER_GROUNDER_SETTINGS_H
#define VELMOR_DRIVER_GROUNDER_SETTINGS_H

#include "driver/options.h"
#include "grounding/settings.h"

namespace velmor::driver {

GrounderSettings GrounderSettingsOf(const RunSettings& settings);

}  // namespace velmor::driver

#endif
