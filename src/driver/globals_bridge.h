// The global state and option variables as the driver sees them, in one
// include: the interning tables, the status variables, the options, and the
// settings and counters of the planning front-end. The program read and the
// ground program are no part of it: the pipeline owns them.
#ifndef VELMOR_DRIVER_GLOBALS_BRIDGE_H
#define VELMOR_DRIVER_GLOBALS_BRIDGE_H

#include "core/options.h"
#include "driver/option_variables.h"
#include "core/state.h"
#include "frontends/planning/plan_settings.h"

#endif
