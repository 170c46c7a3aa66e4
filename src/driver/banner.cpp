#include "driver/banner.h"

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

#if defined(__GNUC__)
constexpr const char* kCompiler =
    "C++ compiler " VELMOR_STR(__GNUC__) "." VELMOR_STR(__GNUC_MINOR__) "." VELMOR_STR(__GNUC_PATCHLEVEL__);
#else
constexpr const char* kCompiler = "C++ compiler";
#endif

// One line of the full usage text each; "" stands for an empty line.
const char* const kFullUsage[] = {
    "Frontends:",
    "",
    "-DBSupport    Execution with database support",
    "-Naive        Execution of Naive Method",
    "-FD           Abductive diagnosis",
    "-FDmin        Abductive diagnosis, subset minimal",
    "-FDsingle     Abductive diagnosis, single error",
    "-FDmincost    Abductive diagnosis with Penalization",
    "-FR           Reiter's diagnosis",
    "-FRmin        Reiter's diagnosis, subset minimal",
    "-FRsingle     Reiter's diagnosis, single error",
    "-FP           Planning with \"K\" Action Language",
    "-FPopt        ...find optimistic plans in batch mode",
    "-FPsec        ...find secure plans in batch mode",
    "-FPc          Planning with \"C\" Action Language",
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2",
    "-FPsoundcheck=<n>    A sound secure check method.    ",
    "-FPcompletecheck=<n> A complete secure check method. ",
    "-planlength=<N> Maximum plan length for planning frontend",
    "-planminactions=<N> Minimum number of actions per time",
    "-planmaxactions=<N> Maximum number of actions per time",
    "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)",
    "-FS           SQL3",
    "",
    "General Options:",
    "",
    "--            Also read input from stdin.",
    "-brave        Perform brave reasoning.",
    "-cautious     Perform cautious reasoning.",
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required).",
    "-det          Only compute the deterministic consequences.",
    "-instantiate  Only ground and print the instantiation.",
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).",
    "-N=<N>        Limit integers to [0,<N>].",
    "-wait         Before terminating, wait until Return is pressed.",
    "",
    "Output Options:",
    "",
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).",
    " -pfilter=X[,Y[,...]",
    "              Output only positive instances of the specified predicate(s).",
    "-facts        Include facts as part of the output.",
    " -nofacts     Don't include facts as part of the output.",
    "-license      Print the license of this program.",
    "-silent       Suppress the startup banner and blank lines.",
    "-stats        Print statistics and timings regarding the computation.",
    "-v            Be a bit more verbose than usual.",
    "-wctrace      Print all (possibly not optimal) models ",
    "              during computation of weak constraints.",
    "",
    "Optimizations:",
    "",
    "-DMS[-]       Disjunctive Magic Sets Rewriting.",
    "-ODMS[-]      Optimized Disjunctive Magic Sets Rewriting.",
    "-OS[-]        Input subsumption checking.",
    "-O0           Disable all optimizations.",
    "-OR[-]        Input rewriting.",
    "-ORdr[-]      Rewriting deletes rules whose body is",
    "              always false.",
    "-OGp[-]       Use special grounder for propositional input.",
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)",
    "              dynamic body reordering.",
    "-OGs          Grounding employs semi-naive evaluation.",
    "-OH[-]        Heuristics.",
    "-OM-          Special Model Checker mode. Not for general use!",
    "-OPf[-]       Partial model checking ``forwards''.",
    "",
    "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH",
    "",
};

}  // namespace

const char* const LicenseText =
    "Copyright (C) The Velmor developers.  All rights reserved.\n"
    "\n"
    "Velmor may be used, copied and distributed for research, teaching and\n"
    "evaluation, provided that this notice is kept with every copy.  Any other\n"
    "use requires the written permission of the rights holders.\n"
    "\n"
    "Reports of faults and questions are welcome at <velmor-developers@example.org>.\n"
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
                if (++emptyLines == 3) break;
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
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    stream << "usage: " << name
           << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    if (!full) {
        stream.flush();
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return stream;
    }
    for (const char* line : kFullUsage) stream << line << '\n';
    return stream;
}

}  // namespace velmor::driver
