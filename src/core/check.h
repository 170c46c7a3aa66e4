// Invariant checks: VELMOR_CHECK(condition, "invariant").
//
// How it works: a header states its invariants in prose; the code that
// keeps one checks it where it holds with VELMOR_CHECK, the text naming the
// invariant. A checked build (CMake option VELMOR_CHECKS, on in the
// hardened pass of scripts/test-hardened.sh) evaluates the condition, and a
// false one is an internal error (core/internal_error.h): "An internal
// error occurred (invariant: <text>, <file>:<line>)." and exit code 99, at
// once, so a broken invariant shows where it breaks, not stages later as a
// wrong answer set.
//
// Any other build compiles the condition (it stays well-formed) inside
// sizeof, which never evaluates it: the check costs nothing, and neither
// does a helper function that it calls. So a check whose condition walks a
// structure is written as a const function returning bool (often named
// `...Holds`) called from the macro, and only checked builds pay the walk.
//
// Invariants: VELMOR_CHECK has no effect in a run whose checks all hold; a
// condition never changes the state it checks (it is not evaluated in
// Release).
#pragma once

namespace velmor {

// The end of a failed check: reports the invariant and ends the process as
// InternalError does.
[[noreturn]] void InvariantBroken(const char* text, const char* file, int line);

}  // namespace velmor

#ifdef VELMOR_CHECKS
#define VELMOR_CHECK(condition, text) \
    ((condition) ? static_cast<void>(0) : ::velmor::InvariantBroken(text, __FILE__, __LINE__))
#else
#define VELMOR_CHECK(condition, text) static_cast<void>(sizeof(!(condition)))
#endif
