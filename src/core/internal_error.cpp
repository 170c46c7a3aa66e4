#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/internal_error.h"

namespace velmor {

void InternalError(const char* text) {
    // What was printed so far stays printed; then the process ends at once
    // (no end-of-run work, no destructors).
    std::cout.flush();
    std::fflush(stdout);
    std::cerr.flush();
    std::fprintf(
        stderr,
        "\nAn internal error occurred (%s).\nPlease contact <velmor-maintainers@localhost>!\n",
        text ? text : "");
    std::fflush(stderr);
    std::_Exit(99);
}

}  // namespace velmor
