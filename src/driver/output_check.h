// Standard output: written in whole lines, and watched for lost writes.
//
// How it works: InstallLineOutput gives std::cout a buffer of the driver's
// own (LineOutput in output_check.cpp), which writes to file descriptor 1
// with write(2). Text goes to the buffer; whole lines leave it: when the
// buffer is full, everything up to its last line end is written and the
// line begun stays (a line longer than the buffer makes it grow, up to
// 4 MiB; of a longer line, such as a model of millions of atoms, each full
// buffer is written, so memory does not grow with the line), and on a
// terminal every line is written as soon as it ends. An explicit flush
// (std::flush, std::endl, reading std::cin) writes everything, the line
// begun too, for a prompt. So what the process has written is always a
// sequence of whole lines, except after a flush in the middle of a line
// and inside a line longer than 4 MiB.
//
// A signal can end the run at any moment (driver/interrupt.h): then
// WriteWholeLinesAtSignal writes the whole lines the buffer holds and, when
// the output written so far ends inside a line, a line end; the line begun
// is dropped. It only reads what the buffer publishes with atomic stores
// (the data, the length of its whole lines) and calls write(2), so a
// signal handler may call it, except while the buffer is busy (writing,
// growing, moving its rest): OutputBusy() tells, and at the end of a busy
// stretch the buffer lets a signal that waited for it end the run
// (ActOnWaitingSignal, driver/interrupt.h).
//
// A write that the system refuses (a full disk, a reader that went away
// while SIGPIPE is ignored, a closed descriptor) puts std::cout into its
// error state; from then on the buffer drops what it is given. OutputLost
// reads that state and keeps the error number of the first failure. The
// model callbacks ask after every answer set, so that a search whose
// output is gone stops at once; the end of the run flushes what is still
// buffered (FlushOutput) and, when something was lost, says so on standard
// error and turns a successful exit code into kExitOutputLost.
//
// Invariants: once lost, the output stays lost for the rest of the run; the
// message is printed at most once. Nothing but std::cout writes to
// standard output once the line output is installed.
#pragma once

namespace velmor::driver {

// The exit code of a run whose output could not be written.
constexpr int kExitOutputLost = 2;

// Called once, before anything is printed: std::cout writes through the
// line buffer from here on.
void InstallLineOutput();

// True once a write to standard output failed.
bool OutputLost();

// Writes out what standard output still buffers; false when any output of
// the run was lost.
bool FlushOutput();

// Flushes standard output; when output was lost, reports it on standard
// error and returns kExitOutputLost for a code of 0, else `code` unchanged.
int CheckOutputAtEnd(int code);

// The buffer is writing, growing or moving its rest (see above).
bool OutputBusy();

// For an end by a signal, async-signal-safe when !OutputBusy(): writes the
// whole lines buffered, then a line end when the output written ends
// inside a line.
void WriteWholeLinesAtSignal();

}  // namespace velmor::driver
