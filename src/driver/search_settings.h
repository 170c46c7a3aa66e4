// The options of the search, read from the command line once.
//
// How it works: the option globals the command line sets for the search
// (heuristics, candidates, checks, statistics, the -det output) are copied
// into one SearchOptions record; the pipeline hands it to the generator in
// its GeneratorSettings, and the planning front-end builds the searches of
// its secure checks from the same record.  The heuristic sequences the
// command line leaves out are filled with their defaults here; the record
// can be read at any time after the command line.
#ifndef VELMOR_DRIVER_SEARCH_SETTINGS_H
#define VELMOR_DRIVER_SEARCH_SETTINGS_H

#include "generator/generate.h"

namespace velmor::driver {

SearchOptions SearchOptionsFromCommandLine();

}  // namespace velmor::driver

#endif
