#include "driver/output_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace velmor::driver {

namespace {

bool gLost = false;
int gLostErrno = 0;  // 0 when the failing write left no error number
bool gReported = false;

}  // namespace

bool OutputLost() {
    if (gLost) return true;
    if (!std::cout.fail() && std::ferror(stdout) == 0) return false;
    gLost = true;
    gLostErrno = errno;
    return true;
}

bool FlushOutput() {
    // A flush retries what is still buffered, so a failure met here leaves
    // its own error number even when an earlier write failed unnoticed.
    errno = 0;
    std::cout.flush();
    std::fflush(stdout);
    return !OutputLost();
}

int CheckOutputAtEnd(int code) {
    if (FlushOutput()) return code;
    if (!gReported) {
        gReported = true;
        std::cerr << "Error: the output could not be written";
        if (gLostErrno != 0) std::cerr << " (" << std::strerror(gLostErrno) << ')';
        std::cerr << '.' << std::endl;
    }
    return code == 0 ? kExitOutputLost : code;
}

}  // namespace velmor::driver
