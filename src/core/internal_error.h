// The common end for a broken invariant.
//
// How it works: InternalError prints what was printed so far, then "An
// internal error occurred (<text>)." and a contact line on standard error,
// and ends the process at once with exit code 99. None of the ordinary
// end-of-run work (core/end_of_run.h) happens: a broken invariant leaves no
// state worth reporting.
#pragma once

namespace velmor {

[[noreturn]] void InternalError(const char* text);

}  // namespace velmor
