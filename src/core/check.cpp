#include "core/check.h"

#include <string>

#include "core/internal_error.h"

namespace velmor {

void InvariantBroken(const char* text, const char* file, int line) {
    // The file as the repository names it (the compiler may name it from
    // the build folder or by its absolute path).
    const std::string path = file;
    const size_t src = path.rfind("src/");
    const std::string where = src == std::string::npos ? path : path.substr(src);
    const std::string what =
        std::string("invariant: ") + text + ", " + where + ":" + std::to_string(line);
    InternalError(what.c_str());
}

}  // namespace velmor
