// The exit guard of a fuzz target. Every target is linked with
// --wrap=exit, so each call of exit() comes here first. While an input is
// read (`fuzz::inside` set) the readers must report errors and return, not
// end the process: an exit there is an internal error, and aborting makes
// the fuzzer keep the input as a finding. Outside an input the call goes on
// to the real exit. Included by exactly one file of each target.
#pragma once

#include <cstdlib>

namespace fuzz {
inline bool inside = false;
}  // namespace fuzz

extern "C" void __real_exit(int code);
extern "C" void __wrap_exit(int code) {
    if (fuzz::inside)
        std::abort();
    __real_exit(code);
}
