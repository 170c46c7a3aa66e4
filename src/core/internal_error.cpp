#include <cstdio>
#include <cstdlib>

#include "core/exit.h"

void InternalError(const char *text) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nAn internal error occurred (%s).\nPlease contact <velmor-maintainers@localhost>!\n",
                 text ? text : "");
    std::fflush(stderr);
    std::_Exit(99);
}
