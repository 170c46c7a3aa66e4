// The entry point of a run.
//
// How it works: DriverMain makes the argument pass (options.h), answers the
// usage cases (unknown option, -h, -license, no input) by returning from
// the entry point, and otherwise drives the run through its stages
// (pipeline.h) and returns the exit code of the run; main ends the process
// with it.
//
// Invariants: the usage cases return 0 for -h, -help, -license and a run
// without input under -v, -1 otherwise.
#pragma once

namespace velmor::driver {

int DriverMain(int argc, char** argv);

}  // namespace velmor::driver
