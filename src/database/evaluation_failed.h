// How the evaluation in a database stops on a failure it cannot go on from.
//
// How it works: the code that meets the failure, however deep in the
// evaluation (a statement the working database refuses, a catalogue that
// cannot be read, a rule the engine cannot translate), prints its message
// on standard error and throws EvaluationFailed with the exit code
// (FailEvaluation). The stack unwinds to the one owner of the evaluation,
// the database-support engine's DBGround (dbeval/solver.h), which runs the
// end of its run (the clean-up of the working database, its registry rows,
// the connection) and returns the code to the driver. The driver's print of
// an answer that is read from the working database as it is printed (a
// view) catches it in the same way, inside the pipeline's guard of the
// working database.
//
// Invariants: the message is printed before the throw, so every catcher
// only takes the code; nothing prints it a second time. Only the engine's
// own entry points (DBGround, the driver's print of a view, the output
// writes of a completed answer) catch it: no code between the failure and
// them swallows it, and none of them lets it reach the driver's end of run.
#pragma once

#include <string>

namespace velmor::database {

struct EvaluationFailed {
    int code;  // the exit code of the run
};

// The message (when not empty) on standard error, then EvaluationFailed
// with exit code 1.
[[noreturn]] void FailEvaluation(const std::string& message);

}  // namespace velmor::database
