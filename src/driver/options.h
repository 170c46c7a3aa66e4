// The command line: one table of options, read in one pass.
//
// How it works: `kOptions` lists every option once, in matching order, with
// its match kind (whole argument or prefix), what it sets (a field of the
// run settings, driver/run_settings.h: of a stage record in `stages` or of
// the driver's own, to a value or to a number read within a range; or an
// action of its own) and its help text.
// ReadArguments walks argv from the second word: words that do not begin
// with "-" are input files, every other word must match an entry (the first
// match wins).
//
// Invariants:
//  - the table is the only list of options: the argument pass matches
//    words against it and the full usage text (-help) is printed from it,
//    the list of default options included; no default is written in it.
//  - the usage text names every option: a row without help text is named
//    by the listed row before it ("-DMS[-]" names -DMS and -DMS-);
//    ListOptions gives that grouping to the check of README.md's table.
//  - an action never exits; the pass reports what ends the run (usage,
//    help, licence) through its result, and a value that ends the run
//    with exit code 1 (an unknown heuristic comparison index) through
//    RunSettings, for the pipeline's check of the options.
#pragma once

#include <ostream>
#include <vector>

#include "driver/run_settings.h"

namespace velmor::driver {

// The bits of RunSettings::printRequests.
enum PrintRequest : unsigned {
    kPrintEDB = 1,
    kPrintIDB = 2,
    kPrintGroundIDB = 4,
    kPrintConstraints = 8,
    kPrintGroundConstraints = 16,
    kPrintWConstraints = 32,
    kPrintGroundWConstraints = 64,
    kPrintInterpretation = 128,
};

enum class PassResult {
    kRun,      // go on with the run
    kUnknown,  // unrecognised option: short usage, return -1
    kHelp,     // -h / -help: banner and full usage, return 0
    kLicense,  // -license: banner and licence text, return 0
};

struct PassOutcome {
    PassResult result = PassResult::kRun;
    int badArgument = 0;  // index of the unrecognised word
};

// The argument pass.  Fills `settings`; warnings about option values go to
// standard error.
PassOutcome ReadArguments(int argc, char** argv, RunSettings& settings);

// The line that names the word of argv[bad] the pass rejected, with a
// hint when the word looks like an option: a value after a blank or glued
// to the name instead of after "=", another case, or one "-" too many.
void PrintUnknownOption(std::ostream& out, int argc, char** argv, int bad);

// The option list of the full usage text, from the same table.
void PrintOptionHelp(std::ostream& out);

// One listed row of the usage text: its help lines, and the option words
// it names (itself and the unlisted rows after it; none for a heading).
struct OptionListing {
    const char* help;
    std::vector<const char*> words;
    std::vector<bool> prefix;  // per word: a prefix that a value follows
};
std::vector<OptionListing> ListOptions();

}  // namespace velmor::driver
