// The global state and option variables as the driver sees them, in one
// include: the interning tables, the status variables and the options. The
// program read, the ground program and the run's state are no part of it:
// the pipeline owns them (run_state.h).
#pragma once

#include "core/options.h"
#include "driver/option_variables.h"
#include "core/state.h"
