// The driver's end of run, for the grounding tests (which link without the
// driver): exit with the code, so death tests can check it.
#include <cstdio>
#include <cstdlib>

#include "core/exit.h"

void SafeExit(int code) {
    std::fflush(stdout);
    std::exit(code);
}
