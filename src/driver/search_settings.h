// The options of the search, read from the command line once.
//
// How it works: the option globals the command line sets for the search
// (heuristics, candidates, checks, statistics, the -det output) are copied
// into one SearchOptions record; the pipeline hands it to the generator in
// its GeneratorSettings.  Read it after the heuristic sequences are
// completed with their defaults, so that the record carries those too.
#ifndef VELMOR_DRIVER_SEARCH_SETTINGS_H
#define VELMOR_DRIVER_SEARCH_SETTINGS_H

#include "generator/generate.h"

namespace velmor::driver {

SearchOptions SearchOptionsFromCommandLine();

}  // namespace velmor::driver

#endif
