#include "driver/banner.h"

#include "driver/options.h"

#include <cstring>
#include <iostream>

namespace velmor::driver {

namespace {

#define VELMOR_STR2(x) #x
#define VELMOR_STR(x) VELMOR_STR2(x)

// The date in the banner is the date of this release of the sources, not
// the day of compilation, so that one version of the sources prints one
// banner (reproducible builds, stable end-to-end tests).  Define
// VELMOR_BUILD_DATE to print another date.
#ifdef VELMOR_BUILD_DATE
constexpr const char* kBuildDate = VELMOR_BUILD_DATE;
#else
constexpr const char* kBuildDate = "Dec 15 2026";
#endif

#if defined(__clang__)
constexpr const char* kCompiler = "C++ compiler " VELMOR_STR(__clang_major__) "." VELMOR_STR(
    __clang_minor__) "." VELMOR_STR(__clang_patchlevel__);
#elif defined(__GNUC__)
constexpr const char* kCompiler = "C++ compiler " VELMOR_STR(__GNUC__) "." VELMOR_STR(
    __GNUC_MINOR__) "." VELMOR_STR(__GNUC_PATCHLEVEL__);
#else
constexpr const char* kCompiler = "C++ compiler";
#endif

}  // namespace

const char* const LicenseText =
    "Copyright (C) The Velmor developers.  All rights reserved.\n"
    "\n"
    "Velmor may be used, copied and distributed for research, teaching and\n"
    "evaluation, provided that this notice is kept with every copy.  Any other\n"
    "use requires the written permission of the rights holders.\n"
    "\n"
    "Reports of faults and questions: README.md of the sources, section Reporting faults.\n"
    "\n"
    "THIS PROGRAM IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED.  IN NO EVENT SHALL THE RIGHTS HOLDERS BE LIABLE FOR ANY DAMAGES\n"
    "ARISING FROM THE USE OF THIS PROGRAM.";

std::ostream& printLogo(const char* prefix, bool verbose) {
    std::ostream& out = std::cout;
    out << prefix << "Velmor [build ZAV+ODBC/" << kBuildDate << "   " << kCompiler << "]\n\n";
    if (verbose) {
        // The first three paragraphs, without the empty lines between them.
        unsigned emptyLines = 0;
        char previous = '\0';
        for (const char* c = LicenseText; *c != '\0'; ++c) {
            if (*c == '\n' && previous == '\n') {
                if (++emptyLines == 3)
                    break;
                continue;
            }
            out << *c;
            previous = *c;
        }
    }
    out << '\n';
    return out;
}

// The usage line names the program by the last component of the word it
// was started with, so the text does not depend on where it is installed.
std::ostream& printUsage(std::ostream& stream, bool full, const char* whoAmI) {
    const char* name = whoAmI ? whoAmI : "";
    if (const char* slash = std::strrchr(name, '/'))
        name = slash + 1;
    stream << "usage: " << name << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    if (!full) {
        stream.flush();
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return stream;
    }
    PrintOptionHelp(stream);
    return stream;
}

}  // namespace velmor::driver
