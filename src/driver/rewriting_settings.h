// The settings of the rewriting stage, read from the options.
//
// How it works: RewritingSettingsFromOptions copies the option globals the
// rewritings obey into one RewritingSettings record (analysis/rewriting.h);
// the driver calls it once, at the start of the rewriting stage, and every
// rewriting reads that record instead of the globals.
#ifndef VELMOR_DRIVER_REWRITING_SETTINGS_H
#define VELMOR_DRIVER_REWRITING_SETTINGS_H

#include "analysis/rewriting.h"

namespace velmor::driver {

RewritingSettings RewritingSettingsFromOptions();

}  // namespace velmor::driver

#endif
