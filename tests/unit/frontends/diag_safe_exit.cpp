// The driver's end of run, for tests that link the front-ends without the
// driver: exit with the code.  Weak, so that a test binary holding another
// definition keeps that one.
#include <cstdlib>

#include "core/exit.h"

__attribute__((weak)) void SafeExit(int code) { std::exit(code); }
