// Watching standard output for lost writes.
//
// How it works: answer sets go to std::cout, which writes through the C
// stream stdout. A write that the system refuses (a full disk, a reader
// that went away while SIGPIPE is ignored, a closed descriptor) sets the
// error state of one of the two; OutputLost reads both and keeps the error
// number of the first failure it sees. The model callbacks ask after every
// answer set, so that a search whose output is gone stops at once; the end
// of the run flushes whatever is still buffered (FlushOutput) and, when
// something was lost, says so on standard error and turns a successful
// exit code into kExitOutputLost.
//
// Invariants: once lost, the output stays lost for the rest of the run; the
// message is printed at most once.
#ifndef VELMOR_DRIVER_OUTPUT_CHECK_H
#define VELMOR_DRIVER_OUTPUT_CHECK_H

namespace velmor::driver {

// The exit code of a run whose output could not be written.
constexpr int kExitOutputLost = 2;

// True once a write to standard output failed.
bool OutputLost();

// Writes out what standard output still buffers; false when any output of
// the run was lost.
bool FlushOutput();

// Flushes standard output; when output was lost, reports it on standard
// error and returns kExitOutputLost for a code of 0, else `code` unchanged.
int CheckOutputAtEnd(int code);

}  // namespace velmor::driver

#endif
