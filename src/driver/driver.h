// The entry point of a run.
//
// How it works: DriverMain makes the argument pass (options.h), answers the
// usage cases (unknown option, -h, -license, no input) by returning from
// the entry point, and otherwise drives the run through its stages
// (pipeline.h), which end the process through the one end of run
// (end_of_run.h).
//
// Invariants: DriverMain returns only for the usage cases: 0 for -h,
// -help, -license and a run without input under -v, -1 otherwise.
#ifndef VELMOR_DRIVER_DRIVER_H
#define VELMOR_DRIVER_DRIVER_H

namespace velmor::driver {

int DriverMain(int argc, char** argv);

}  // namespace velmor::driver

#endif
