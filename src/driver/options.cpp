/*
 * Turns the words of the command line into run settings, and writes the usage text, the option
 * listing and the hints for unknown words from the same constant table. ReadArguments takes the
 * words left to right, looks each one that begins with "-" up through FindOption and lets Apply
 * write to the caller's RunSettings. Most rows assign, so the later of two conflicting options
 * wins, while list-valued options and the --print- requests accumulate. A word without a row ends
 * the pass, and PrintUnknownOption can then explain it from its index. The defaults shown in the
 * usage text are read from a fresh RunSettings, so they follow the field initialisers.
 */
#include "driver/options.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include "driver/option_values.h"
#include "driver/settings.h"
#include "generator/heuristics.h"

namespace velmor::driver {

using analysis::RewritingSettings;

namespace {

// A kPrefix row matches a word that starts with its spelling, and that spelling includes the "=",
// so the rest of the word is the value. A kExact row must match the whole word.
enum class Match { kExact, kPrefix };

// What an option's action sees: the whole word, the text after the
// option's name, and where to put run settings and the end of the pass.
struct OptionContext {
    // The number rows need the whole word, because readNumberOption compares the option's name
    // itself.
    const char* argument;
    // Points into `argument` just after the row's spelling, so it is the empty string for a kExact
    // row and for a word such as "-n=".
    const char* value;
    RunSettings& settings;
    // Refers to the result in ReadArguments' outcome; an action that stores anything but kRun here
    // ends the pass after its own word.
    PassResult& result;
};

using OptionAction = void (*)(OptionContext&);

// Leaves diagnosisVariant and planningMode as they are, so a value from an earlier option can
// remain there beside the new front-end.
void SetFrontend(OptionContext& c, Frontend frontend) { c.settings.frontend = frontend; }
// The variants are 0 general, 1 subset-minimal, 2 single error and 3 minimal cost.
void SetDiagnosis(OptionContext& c, int variant) {
    c.settings.frontend = Frontend::kAbductiveDiagnosis;
    c.settings.diagnosisVariant = variant;
}
// Shares diagnosisVariant with the abductive front-end and uses the same numbers, but its rows
// pass only 0, 1 and 2.
void SetReiter(OptionContext& c, int variant) {
    c.settings.frontend = Frontend::kReiterDiagnosis;
    c.settings.diagnosisVariant = variant;
}
// The mode is one of the bits 4 interactive, 2 optimistic batch and 1 secure batch. It is assigned
// and not combined, so "-FPopt -FPsec" leaves 1.
void SetPlanningK(OptionContext& c, int mode) {
    c.settings.frontend = Frontend::kPlanningK;
    c.settings.planningMode = mode;
}

// A secure-check option: 1 or 2, stored as value - 1; the planning
// front-end in secure batch mode is selected either way.
void SecureCheck(OptionContext& c, int& target, const char* warning) {
    const char* value = c.value;
    // The digits are scanned separately because readLeadingUnsigned ignores whatever follows them:
    // "2x" would otherwise pass as 2.
    const char* p = value;
    while (*p >= '0' && *p <= '9')
        ++p;
    // Saturation matters here: 4294967298 reads as 4294967295 and is refused, where wrapping round
    // would have turned it into 2.
    const unsigned number = readLeadingUnsigned(value);
    // `p != value` refuses an empty value and the test for the terminator refuses trailing text.
    // "-FPcheck=2" stores 1; "-FPcheck=3" warns and keeps the target.
    if (p != value && *p == '\0' && (number == 1 || number == 2))
        target = static_cast<int>(number) - 1;
    else
        std::cerr << warning << std::endl;
    // Runs after a warning too, and replaces the mode of an earlier option: "-FP -FPcheck=2" ends
    // in mode 1, not 4.
    SetPlanningK(c, 1);
}

// A count given as an unsigned number, kept within the range of an int.
int SignedCount(const char* value) {
    // No digits give 0 without a warning, and a number such as 3000000000 becomes 2147483647.
    // Without the clamp the cast could produce a negative count.
    const unsigned number = readLeadingUnsigned(value);
    return number > static_cast<unsigned>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(number);
}

// True when the decimal digits [p, end) make a number beyond 32 bits.
bool BeyondUnsigned(const char* p, const char* end) {
    // Leading zeros must go first, because the digit count below decides the answer: "00000000007"
    // has eleven digits but is only 7.
    while (p < end && *p == '0')
        ++p;
    const std::size_t n = static_cast<std::size_t>(end - p);
    // Two numbers of ten digits each compare as text in the same order as by value, so no wider
    // integer is needed. 4294967295 is still within range and 4294967296 is beyond it.
    return n > 10 || (n == 10 && std::string(p, end) > "4294967295");
}

// Appends a --heuristic= / --cheuristic= specification to `sequence`. An
// unknown comparison index is reported and ends the run after the pass
// (RunSettings::invalidHeuristic); the sequence read so far stays as it was.
void HeuristicOption(OptionContext& c, std::vector<unsigned>& sequence) {
    // An index beyond 32 bits would read as its saturated value: it is
    // reported as written.
    for (const char* p = c.value; *p >= '0' && *p <= '9';) {
        // This pass over the pieces only looks for oversized numbers. It stops at the first piece
        // that does not start with a digit and leaves the verdict on such text to
        // ParseHeuristicSpecification.
        const char* end = p;
        while (*end >= '0' && *end <= '9')
            ++end;
        // Checked before anything is appended, so this early return needs no rollback of the
        // sequence.
        if (BeyondUnsigned(p, end)) {
            std::cerr << std::string(p, end) << ": Invalid heuristic comparison index."
                      << std::endl;
            // Recorded as a flag and not as a pass result, so the words after this one are still
            // read.
            c.settings.invalidHeuristic = true;
            return;
        }
        if (*end != ',')
            break;
        // After a trailing comma `p` stands on the terminator, which is no digit, and the loop
        // ends.
        p = end + 1;
    }
    // The sequence may already hold entries from an earlier use of the same option; the old length
    // lets the rollback drop only what this word appended.
    const std::size_t before = sequence.size();
    ParseHeuristicSpecification(c.value, 0, sequence, std::cerr);
    // The check covers the whole sequence, earlier entries included, and not just the new ones.
    if (generator::validateHeuristicSequence(sequence))
        return;
    // With "0,2" already stored and a refused word that appended two entries, the size goes from 4
    // back to 2.
    sequence.resize(before);
    c.settings.invalidHeuristic = true;
}

// The field of the run settings that a row sets, as the function from the
// record to its field, so that the table itself stays constant and each
// pass fills the record it is handed.
using FlagField = bool& (*)(RunSettings&);
using NumberField = int& (*)(RunSettings&);
// The lambda captures nothing, so it converts to a plain function pointer. `auto&` keeps the exact
// type of the field, so a row compiles only when the field is a bool for FlagField or an int for
// NumberField; unsigned fields such as modelsWanted are therefore set by actions.
#define OPTION_FIELD(field) ([](RunSettings & s) -> auto& { return s.field; })

// One row of the command line: the spelling, what a matching word does,
// and `help`, what the full usage text shows for the row (lines joined by
// "\n"; null: the row is named by the help of the listed row before it,
// as "-DMS[-]" names -DMS-).  What the word does is one of: set a
// flag to a value, set a number to a value, read a number within a range
// into a field, or an action of its own.  The field a row sets
// is named in the row (OPTION_FIELD); its default is the initialiser of
// that field (driver/run_settings.h).  A row without `text` is a line of
// the usage text only (a heading or an empty line).  Rows are in the order
// of the usage text; no two options of the table can both match one word,
// except "-n=all" and "-n=", which agree.
struct OptionEntry {
    // The kind decides which of the pointers below Apply follows. Build rows with the helper
    // functions that follow, which fill the members their kind needs.
    enum class Kind { kText, kDefaults, kFlag, kChoice, kNumber, kAction };
    Kind kind;
    const char* text;
    Match match;
    const char* help;
    FlagField flag = nullptr;      // kFlag: set to `value` != 0
    NumberField number = nullptr;  // kChoice: set to `value`; kNumber: read into
    // For kFlag this is 0 or 1 and for kChoice the number to store; the other kinds leave it
    // unused.
    int value = 0;
    int min = 0, max = 0;          // kNumber: the range of the value
    OptionAction apply = nullptr;  // kAction
};

// The null spelling keeps the row out of every lookup. The printer adds one newline, so a line
// that itself ends in a newline is followed by an empty line.
constexpr OptionEntry Text(const char* line) {
    return {OptionEntry::Kind::kText, nullptr, Match::kExact, line};
}
// The line of the usage text that names the defaults of its section: the
// spellings of the section's rows that switch a flag on or choose a number
// and whose value is the default of what they set.
constexpr OptionEntry DefaultsOfSection() {
    // Only the start of the line is held here; PrintSectionDefaults adds the spellings when the
    // text is printed.
    return {OptionEntry::Kind::kDefaults, nullptr, Match::kExact, "Default options:"};
}
// `text` sets the flag to `value`.
constexpr OptionEntry Flag(const char* text, FlagField flag, bool value, const char* help) {
    return {OptionEntry::Kind::kFlag, text, Match::kExact, help, flag, nullptr, value ? 1 : 0};
}
// `text` sets the number to `value`.
constexpr OptionEntry Choice(const char* text, NumberField number, int value, const char* help) {
    return {OptionEntry::Kind::kChoice, text, Match::kExact, help, nullptr, number, value};
}
// `text` followed by a whole number in [min, max] sets the number to it; any
// other value is reported and leaves the number as it was.
constexpr OptionEntry Number(const char* text, NumberField number, int min, int max,
                             const char* help) {
    // `text` has to include the "=", since it is both the prefix to match and the name given to
    // readNumberOption. The 0 before `min` fills the unused `value`.
    return {OptionEntry::Kind::kNumber, text, Match::kPrefix, help, nullptr, number, 0, min, max};
}
// The two nulls and three zeros fill the members that stand before `apply`; a member added to
// OptionEntry ahead of it must be added here too.
constexpr OptionEntry Action(const char* text, Match match, OptionAction apply, const char* help) {
    return {OptionEntry::Kind::kAction, text, match, help, nullptr, nullptr, 0, 0, 0, apply};
}

// Expects an entry that FindOption matched to the same word, so that `value` in the context starts
// right after the entry's spelling.
void Apply(const OptionEntry& entry, OptionContext& c) {
    switch (entry.kind) {
        case OptionEntry::Kind::kText:
        case OptionEntry::Kind::kDefaults:
            break;
        case OptionEntry::Kind::kFlag:
            // The accessor returns a reference into the settings of this pass, so the assignment
            // changes the caller's record.
            entry.flag(c.settings) = entry.value != 0;
            break;
        case OptionEntry::Kind::kChoice:
            entry.number(c.settings) = entry.value;
            break;
        case OptionEntry::Kind::kNumber:
            // Takes the whole word and not `c.value`, because the function checks the name again.
            // Its result can be ignored: FindOption has already matched the prefix, and a bad
            // value has been reported and left the field alone.
            readNumberOption(entry.text, c.argument, entry.number(c.settings), entry.min, entry.max,
                             std::cerr);
            break;
        case OptionEntry::Kind::kAction:
            entry.apply(c);
            break;
    }
}

// The range of the numbers of the planning front-end and of -N=.
constexpr int kNumberMax = 999999999;

// Bits are added and none is cleared, so several --print- options combine in any order and
// repeating one changes nothing.
void PlusOne(OptionContext& c, unsigned bit) { c.settings.printRequests |= bit; }

// These four helpers return references into the settings, not copies, so what the actions write
// through them reaches the caller.
generator::SearchOptions& Search(OptionContext& c) { return c.settings.stages.search; }
RewritingSettings& Rewriting(OptionContext& c) { return c.settings.stages.rewriting; }
grounding::GrounderSettings& Grounding(OptionContext& c) { return c.settings.stages.grounding; }
planning::PlanningSettings& Planning(OptionContext& c) { return c.settings.stages.planning; }

// FindOption takes the first row that matches, so a row whose spelling is a prefix of another
// word's must stand after the exact row for that word. A row with null help belongs to the row
// above it, both in the usage text and in ListOptions, so such pairs must stay together.
const OptionEntry kOptions[] = {
    Text("Frontends:\n"),
    Flag("-DBSupport", OPTION_FIELD(databaseSupport), true, "-DBSupport    Execution with database support"),
    Flag("-Naive", OPTION_FIELD(stages.databaseEvaluation.semiNaive), false,
         "-Naive        Execution of Naive Method"),
    Number("-DBWait=", OPTION_FIELD(stages.databaseEvaluation.waitSeconds), 0, 86400,
           "-DBWait=<n>   Wait up to <n> seconds for other runs in the working database"),
    Action(
        "-FD", Match::kExact, [](OptionContext& c) { SetDiagnosis(c, 0); },
        "-FD           Abductive diagnosis"),
    Action(
        "-FDmin", Match::kExact, [](OptionContext& c) { SetDiagnosis(c, 1); },
        "-FDmin        Abductive diagnosis, subset minimal"),
    Action(
        "-FDsingle", Match::kExact, [](OptionContext& c) { SetDiagnosis(c, 2); },
        "-FDsingle     Abductive diagnosis, single error"),
    Action(
        "-FDmincost", Match::kExact, [](OptionContext& c) { SetDiagnosis(c, 3); },
        "-FDmincost    Abductive diagnosis with Penalization"),
    Action(
        "-FR", Match::kExact, [](OptionContext& c) { SetReiter(c, 0); },
        "-FR           Reiter's diagnosis"),
    Action(
        "-FRmin", Match::kExact, [](OptionContext& c) { SetReiter(c, 1); },
        "-FRmin        Reiter's diagnosis, subset minimal"),
    Action(
        "-FRsingle", Match::kExact, [](OptionContext& c) { SetReiter(c, 2); },
        "-FRsingle     Reiter's diagnosis, single error"),
    Action(
        "-FP", Match::kExact, [](OptionContext& c) { SetPlanningK(c, 4); },
        "-FP           Planning with \"K\" Action Language"),
    Action(
        "-FPopt", Match::kExact, [](OptionContext& c) { SetPlanningK(c, 2); },
        "-FPopt        ...find optimistic plans in batch mode"),
    Action(
        "-FPsec", Match::kExact, [](OptionContext& c) { SetPlanningK(c, 1); },
        "-FPsec        ...find secure plans in batch mode"),
    Action(
        "-FPc", Match::kExact,
        [](OptionContext& c) {
            c.settings.frontend = Frontend::kPlanningC;
            // Clears the mode that an earlier -FP, -FPopt or -FPsec may have set, as the mode
            // would otherwise survive the change of front-end.
            c.settings.planningMode = 0;
        },
        "-FPc          Planning with \"C\" Action Language"),
    Action(
        "-FPcheck=", Match::kPrefix,
        [](OptionContext& c) {
            // The method is stored from zero: "-FPcheck=1" gives 0 and "-FPcheck=2" gives 1. The
            // two options below use the same scheme with fields of their own.
            SecureCheck(
                c, Planning(c).check,
                "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.");
        },
        "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2"),
    Action(
        "-FPsoundcheck=", Match::kPrefix,
        [](OptionContext& c) {
            SecureCheck(c, Planning(c).soundCheck,
                        "-FPsoundcheck Ignored - Implemented checks are 1 and 2.");
        },
        "-FPsoundcheck=<n>    A sound secure check method.    "),
    Action(
        "-FPcompletecheck=", Match::kPrefix,
        [](OptionContext& c) {
            SecureCheck(c, Planning(c).completeCheck,
                        "-FPcompletecheck Ignored - Implemented checks are 1 and 2.");
        },
        "-FPcompletecheck=<n> A complete secure check method. "),
    Number("-planlength=", OPTION_FIELD(stages.planning.maxPlanLength), 0, kNumberMax,
           "-planlength=<N> Maximum plan length for planning frontend"),
    Number("-planminactions=", OPTION_FIELD(stages.planning.minActions), 0, kNumberMax,
           "-planminactions=<N> Minimum number of actions per time"),
    Number("-planmaxactions=", OPTION_FIELD(stages.planning.maxActions), 0, kNumberMax,
           "-planmaxactions=<N> Maximum number of actions per time"),
    Number("-plancache=", OPTION_FIELD(stages.planning.cacheSize), 0, kNumberMax,
           "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)"),
    Action(
        "-FS", Match::kExact, [](OptionContext& c) { SetFrontend(c, Frontend::kSql); },
        "-FS           SQL3\n"),

    Text("General Options:\n"),
    Action(
        "--", Match::kExact, [](OptionContext& c) { c.settings.readStdin = true; },
        "--            Also read input from stdin."),
    Action(
        "-brave", Match::kExact, [](OptionContext& c) { SetFrontend(c, Frontend::kBrave); },
        "-brave        Perform brave reasoning."),
    Action(
        "-FB", Match::kExact, [](OptionContext& c) { SetFrontend(c, Frontend::kBrave); },
        "-FB           The same as -brave."),
    Action(
        "-cautious", Match::kExact, [](OptionContext& c) { SetFrontend(c, Frontend::kCautious); },
        "-cautious     Perform cautious reasoning."),
    Action(
        "-FC", Match::kExact, [](OptionContext& c) { SetFrontend(c, Frontend::kCautious); },
        "-FC           The same as -cautious."),
    Action(
        "-costbound=", Match::kPrefix,
        [](OptionContext& c) {
            // Entries are appended, so a second -costbound= extends the list of the first and does
            // not replace it.
            ParseCostBoundSpecification(c.value, 0, c.settings.costBoundEntries, std::cerr);
            // Set whatever the parser made of the value, so a faulty or empty value still counts
            // as a bound having been given.
            Search(c).costBoundGiven = true;
        },
        "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required)."),
    Action(
        "-det", Match::kExact, [](OptionContext& c) { c.settings.deterministicOnly = true; },
        "-det          Only compute the deterministic consequences."),
    Action(
        "-instantiate", Match::kExact, [](OptionContext& c) { c.settings.instantiateOnly = true; },
        "-instantiate  Only ground and print the instantiation."),
    Action(
        "-n=all", Match::kExact, [](OptionContext& c) { c.settings.modelsWanted = 0; },
        "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all)."),
    Action(
        "-n=", Match::kPrefix,
        [](OptionContext& c) {
            // "-n=all" never gets here, because its exact row stands above this one; that order
            // matters, since only digits are accepted here. "-n=0" stores 0, the same as "-n=all",
            // and "-n=x" warns and keeps the earlier count.
            readCountOption("-n=", c.value, c.settings.modelsWanted, kNumberMax, std::cerr);
        },
        nullptr),
    Number("-N=", OPTION_FIELD(maxInteger), 0, kNumberMax, "-N=<N>        Limit integers to [0,<N>]."),
    Flag("-nomaxintwarning", OPTION_FIELD(stages.grounding.warnAboveMaxint), false,
         "-nomaxintwarning Don't warn when a sum or product exceeds the integer limit."),
    Flag("-wait", OPTION_FIELD(waitForReturn), true,
         "-wait         Before terminating, wait until Return is pressed."),
    Action(
        "-help", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; },
        "-help, -h     Print the usage text with every option.\n"),
    Action(
        "-h", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; }, nullptr),

    Text("Output Options:\n"),
    Action(
        "-filter=", Match::kPrefix,
        [](OptionContext& c) { ParseFilteredPredicates(c.value, Search(c).filter); },
        "-filter=X[,Y[,...] Output only instances of the specified predicate(s)."),
    Action(
        "-pfilter=", Match::kPrefix,
        [](OptionContext& c) { ParseFilteredPredicates(c.value, Search(c).positiveFilter); },
        " -pfilter=X[,Y[,...]\n              Output only positive instances of the specified predicate(s)."),
    Flag("-facts", OPTION_FIELD(stages.search.printFacts), true,
         "-facts        Include facts as part of the output."),
    Flag("-nofacts", OPTION_FIELD(stages.search.printFacts), false,
         " -nofacts     Don't include facts as part of the output."),
    Action(
        "-license", Match::kExact, [](OptionContext& c) { c.result = PassResult::kLicense; },
        "-license      Print the license of this program."),
    Flag("-silent", OPTION_FIELD(silent), true,
         "-silent       Suppress the startup banner and blank lines."),
    Choice("-stats", OPTION_FIELD(stages.search.statsLevel), 1,
           "-stats        Print statistics and timings regarding the computation."),
    Choice("-stats++", OPTION_FIELD(stages.search.statsLevel), 2,
           "-stats++      Print more statistics and the time of every stage."),
    Choice("-v", OPTION_FIELD(verbosity), 1, "-v            Be a bit more verbose than usual."),
    Flag(
        "-wctrace", OPTION_FIELD(stages.search.traceWeakConstraints), true,
        "-wctrace      Print all (possibly not optimal) models \n              during computation of weak constraints."),
    Flag("-satlike", OPTION_FIELD(printSatlike), true,
         "-satlike      With -instantiate, print ground atoms as numbers and a table of them."),
    Action(
        "--print-edb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintEDB); },
        "--print-edb   Print the facts before grounding."),
    Action(
        "--print-idb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintIDB); },
        "--print-idb   Print the rules before grounding."),
    Action(
        "--print-constraints", Match::kExact,
        [](OptionContext& c) { PlusOne(c, kPrintConstraints); },
        "--print-constraints  Print the constraints before grounding."),
    Action(
        "--print-wconstraints", Match::kExact,
        [](OptionContext& c) { PlusOne(c, kPrintWConstraints); },
        "--print-wconstraints Print the weak constraints before grounding."),
    Action(
        "--print-gidb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintGroundIDB); },
        "--print-gidb  Print the ground rules after grounding."),
    Action(
        "--print-gconstraints", Match::kExact,
        [](OptionContext& c) { PlusOne(c, kPrintGroundConstraints); },
        "--print-gconstraints Print the ground constraints after grounding."),
    Action(
        "--print-gwconstraints", Match::kExact,
        [](OptionContext& c) { PlusOne(c, kPrintGroundWConstraints); },
        "--print-gwconstraints Print the ground weak constraints after grounding."),
    Action(
        "--print-interpret", Match::kExact,
        [](OptionContext& c) { PlusOne(c, kPrintInterpretation); },
        "--print-interpret Print the atoms that grounding made true or left undefined."),
    Action(
        "--depgraph", Match::kExact, [](OptionContext& c) { c.settings.depgraphReport = true; },
        "--depgraph    Print the dependency graphs after grounding and stop.\n"),

    Text("Optimizations:\n"),
    Flag("-DMS", OPTION_FIELD(stages.rewriting.magicSets), true,
         "-DMS[-]       Disjunctive Magic Sets Rewriting."),
    Flag("-DMS-", OPTION_FIELD(stages.rewriting.magicSets), false, nullptr),
    Flag("-ODMS", OPTION_FIELD(stages.rewriting.optimizedMagicSets), true,
         "-ODMS[-]      Optimized Disjunctive Magic Sets Rewriting."),
    Flag("-ODMS-", OPTION_FIELD(stages.rewriting.optimizedMagicSets), false, nullptr),
    Flag("-OS", OPTION_FIELD(stages.rewriting.subsumption), true,
         "-OS[-]        Input subsumption checking."),
    Flag("-OS-", OPTION_FIELD(stages.rewriting.subsumption), false, nullptr),
    Action(
        "-O0", Match::kExact,
        [](OptionContext& c) {
            // Has the effect of giving -DMS-, -ODMS-, -OS-, -OR-, -OGp-, -OGs-, -OH-, -OPf- and
            // -OGo0 at this point. Later words can switch single ones back on: "-O0 -OR" keeps
            // input rewriting, "-OR -O0" does not.
            Rewriting(c).magicSets = false;
            Rewriting(c).optimizedMagicSets = false;
            Rewriting(c).subsumption = false;
            Rewriting(c).projection = false;
            c.settings.propositionalGrounder = false;
            Grounding(c).semiNaive = false;
            Search(c).useHeuristics = false;
            Search(c).partialChecksForwards = false;
            Grounding(c).reorder = 0;
            Rewriting(c).deleteRules = true;  // -O0 switches rule deletion on
        },
        "-O0           Disable all optimizations."),
    Flag("-OR", OPTION_FIELD(stages.rewriting.projection), true, "-OR[-]        Input rewriting."),
    Flag("-OR-", OPTION_FIELD(stages.rewriting.projection), false, nullptr),
    Flag("-ORdr", OPTION_FIELD(stages.rewriting.deleteRules), true,
         "-ORdr[-]      Rewriting deletes rules whose body is\n              always false."),
    Flag("-ORdr-", OPTION_FIELD(stages.rewriting.deleteRules), false, nullptr),
    Flag("-OGp", OPTION_FIELD(propositionalGrounder), true,
         "-OGp[-]       Use special grounder for propositional input."),
    Flag("-OGp-", OPTION_FIELD(propositionalGrounder), false, nullptr),
    Choice(
        "-OGo0", OPTION_FIELD(stages.grounding.reorder), 0,
        "-OGo(0|1|2)   Grounding performs (no|simple|advanced)\n              dynamic body reordering."),
    Choice("-OGo1", OPTION_FIELD(stages.grounding.reorder), 1, nullptr),
    Choice("-OGo2", OPTION_FIELD(stages.grounding.reorder), 2, nullptr),
    Flag("-OGs", OPTION_FIELD(stages.grounding.semiNaive), true,
         "-OGs[-]       Grounding employs semi-naive evaluation."),
    Flag("-OGs-", OPTION_FIELD(stages.grounding.semiNaive), false, nullptr),
    Flag("-OH", OPTION_FIELD(stages.search.useHeuristics), true, "-OH[-]        Heuristics."),
    Flag("-OH-", OPTION_FIELD(stages.search.useHeuristics), false, nullptr),
    Action(
        "-OM-", Match::kExact, [](OptionContext& c) { c.settings.modelCheckOff = true; },
        "-OM-          Special Model Checker mode. Not for general use!"),
    Action(
        "-OMm=", Match::kPrefix,
        [](OptionContext& c) {
            // The strategies are not a range, so this cannot be a number row: "-OMm=5" is stored,
            // while "-OMm=3" warns and keeps the earlier strategy.
            readModelCheckMode(c.value, Search(c).checker.modelCheckMode, std::cerr);
        },
        "-OMm=<n>      Model check strategy: 0 whole program, 1 per component, 5 fixpoint then per component, 9 whole program without fixpoint."),
    Flag("-OPf", OPTION_FIELD(stages.search.partialChecksForwards), true,
         "-OPf[-]       Partial model checking ``forwards''.\n"),
    Flag("-OPf-", OPTION_FIELD(stages.search.partialChecksForwards), false, nullptr),
    Choice(
        "-search=lookahead", OPTION_FIELD(stages.search.searchKind), generator::kSearchLookahead,
        "-search=(lookahead|learn)\n              The search: by lookahead, or learning from its\n              conflicts."),
    Choice("-search=learn", OPTION_FIELD(stages.search.searchKind), generator::kSearchLearn, nullptr),
    DefaultsOfSection(),

    Text("Search heuristics (for experiments):\n"),
    Action(
        "--heuristic=", Match::kPrefix,
        [](OptionContext& c) { HeuristicOption(c, Search(c).heuristicSequence); },
        "--heuristic=<i,..,i> Compare branching candidates by these comparison indexes, in order."),
    Action(
        "--cheuristic=", Match::kPrefix,
        [](OptionContext& c) { HeuristicOption(c, c.settings.checkerHeuristicSequence); },
        "--cheuristic=<i,..,i> The same for the inner search of the model checker."),
    Action(
        "--combineheuristic=", Match::kPrefix,
        [](OptionContext& c) {
            // These entries are ways of combining counts and not comparison indexes, so they
            // bypass HeuristicOption and its index check. A fault ends the list, keeps the entries
            // before it and does not set invalidHeuristic.
            ParseHeuristicSpecification(c.value, 0, Search(c).combinationSequence, std::cerr);
        },
        "--combineheuristic=<k,..,k> How a candidate's and its complement's counts combine, per index."),
    Action(
        "--combinecomplpt=", Match::kPrefix,
        [](OptionContext& c) {
            // Only the leading digits count and nothing is reported: "2x" stores 2 and "x" stores
            // 0.
            c.settings.combineComplementaryPT = readLeadingUnsigned(c.value);
        },
        "--combinecomplpt=<k> The combination of every index when --combineheuristic is not given."),
    Flag("--complpt", OPTION_FIELD(stages.search.considerComplementaryPT), true,
         "--[no]complpt Look ahead on each candidate's complement too (or not)."),
    Flag("--nocomplpt", OPTION_FIELD(stages.search.considerComplementaryPT), false, nullptr),
    Flag("--canchoosecomplpt", OPTION_FIELD(stages.search.canChooseComplementaryPT), true,
         "--can[not]choosecomplpt The search may (or may not) try a candidate's complement first."),
    Flag("--cannotchoosecomplpt", OPTION_FIELD(stages.search.canChooseComplementaryPT), false, nullptr),
    Flag(
        "--negpts", OPTION_FIELD(stages.search.useOldPTs), true,
        "--negpts, --pospts Candidates are head atoms and negative body literals, or head atoms only."),
    Flag("--pospts", OPTION_FIELD(stages.search.useOldPTs), false, nullptr),
    Action(
        "--ptcache=", Match::kPrefix,
        [](OptionContext& c) { Search(c).ptCacheSize = SignedCount(c.value); },
        "--ptcache=<n> Keep the <n> best candidates of each search level."),
    Flag("--GUS", OPTION_FIELD(computeGUS), true,
         "--GUS, --noGUS Find unfounded sets during propagation (or not).\n"),
    Flag("--noGUS", OPTION_FIELD(computeGUS), false, nullptr),
    DefaultsOfSection(),
    Text("Rule language, input file formats and exit codes: README.md, section Reference.\n"),
};

// Counts headings and defaults rows as well, so that a row's position in the table can also index
// the vector from RowsAtDefault.
constexpr std::size_t kRows = sizeof kOptions / sizeof kOptions[0];

// Which rows set their field to its default value: the value of the field
// in a record the command line did not touch.
std::vector<bool> RowsAtDefault() {
    // Not const, because the field accessors take a modifiable record; here they are only read
    // through.
    RunSettings defaults;
    std::vector<bool> rows(kRows, false);
    for (std::size_t i = 0; i < kRows; ++i) {
        const OptionEntry& e = kOptions[i];
        // A flag row that switches something off is left out even when off is the default, so the
        // defaults line names only what is active. Number rows and actions stay false, whatever
        // their defaults are.
        rows[i] = (e.kind == OptionEntry::Kind::kFlag && e.value != 0 && e.flag(defaults)) ||
                  (e.kind == OptionEntry::Kind::kChoice && e.number(defaults) == e.value);
    }
    return rows;
}

// The defaults line of the section that ends at row `end`.
void PrintSectionDefaults(std::ostream& out, const std::vector<bool>& atDefault, std::size_t end) {
    // Walks back from the defaults row to just after the nearest text row. A further text row
    // inside a section would therefore cut off the rows above it.
    std::size_t begin = end;
    while (begin > 0 && kOptions[begin - 1].kind != OptionEntry::Kind::kText)
        --begin;
    // `end` must be the index of a kDefaults row, whose help is the start of the line.
    out << kOptions[end].help;
    for (std::size_t i = begin; i < end; ++i)
        if (atDefault[i])
            out << ' ' << kOptions[i].text;
    out << "\n\n";  // the section ends with an empty line
}

// Returns a pointer into the constant table, or null when no row matches. A prefix row matches
// even with nothing after the "=", which leaves judging an empty value to its action or reader.
const OptionEntry* FindOption(const char* argument) {
    for (const OptionEntry& entry : kOptions) {
        // Headings and defaults rows have no spelling, and strcmp must not be given a null
        // pointer.
        if (entry.text == nullptr)
            continue;
        if (entry.match == Match::kExact) {
            if (std::strcmp(argument, entry.text) == 0)
                return &entry;
        } else if (std::strncmp(argument, entry.text, std::strlen(entry.text)) == 0) {
            // Only the length of the row's spelling is compared, so "-n=3" matches the row "-n="
            // and keeps "3" as its value.
            return &entry;
        }
    }
    return nullptr;
}

bool SameIgnoringCase(const char* a, const char* b) {
    // The casts matter because tolower is undefined for negative values other than EOF, which a
    // byte above 127 becomes where char is signed.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // At least one of the words has ended here, so they are equal only when both have: "-stat"
    // against "-stats" compares the terminator with "s" and fails.
    return *a == *b;
}

// The option the word was probably meant to be: the same letters in
// another case, or with a "-" less in front ("--stats" for -stats).
const char* OptionLike(const char* word) {
    // The word as typed is tried against the whole table before the form with one "-" less. For
    // "--Stats" the first round finds nothing and the second compares "-Stats" and returns
    // "-stats".
    for (const char* w : {word, word[1] == '-' ? word + 1 : nullptr}) {
        // A word with a single "-" has no shorter form to try.
        if (w == nullptr)
            continue;
        for (const OptionEntry& entry : kOptions)
            if (entry.text != nullptr && entry.match == Match::kExact &&
                SameIgnoringCase(w, entry.text))
                return entry.text;
    }
    return nullptr;
}

}  // namespace

// `bad` is an index into `argv`, such as the badArgument that ReadArguments reports. One line is
// written, with at most one hint.
void PrintUnknownOption(std::ostream& out, int argc, char** argv, int bad) {
    const std::string word = argv[bad];
    out << "unknown option " << word;
    // an option whose value follows "=": "-n 3" or "-n3" for -n=3
    for (const OptionEntry& entry : kOptions) {
        if (entry.text == nullptr || entry.match != Match::kPrefix)
            continue;
        const std::size_t length = std::strlen(entry.text);
        // The name is formed below by cutting off the last character, which is right only for a
        // spelling that ends in "=".
        if (entry.text[length - 1] != '=')
            continue;
        const std::string name(entry.text, length - 1);
        // A word that already contains "=" has its value in the right place, so the fault must be
        // in the name and this hint would not help.
        if (word.compare(0, name.size(), name) != 0 || word.find('=') != std::string::npos)
            continue;
        // What is left is the value written without "=": "-n3" leaves "3", and a bare "-n" leaves
        // nothing.
        std::string value = word.substr(name.size());
        if (value.empty()) {
            // the next word, unless it looks like an option or a file name
            const char* next = bad + 1 < argc ? argv[bad + 1] : "-";
            // "-n 3" suggests "-n=3". A next word like "prog.dl" is more likely an input file and
            // "-silent" another option, so both give "-n=<value>"; so does a word at the end of
            // the line, through the "-" used in place of a next word.
            value = next[0] == '-' || std::strpbrk(next, "./") != nullptr ? "<value>" : next;
        } else if (!std::isdigit(static_cast<unsigned char>(value[0])))
            continue;
        // Without the digit test before this, a misspelt "-nofact" would be taken for -n= with the
        // value "ofact"; it goes on to the spelling hint instead.
        out << ": options take their value after =, as in " << name << '=' << value << '\n';
        return;
    }
    // Reached only when no option with a value fitted. OptionLike compares exact rows only, so a
    // prefix option in the wrong case gets no suggestion.
    if (const char* like = OptionLike(word.c_str()))
        out << ": did you mean " << like << "?";
    out << '\n';
}

// `settings` is changed as the words are read and is not rolled back, so after an early return it
// holds the effect of the words before the stop.
PassOutcome ReadArguments(int argc, char** argv, RunSettings& settings) {
    PassOutcome outcome;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            // File names are only counted here, not stored, and they may stand between options. A
            // lone "-" is no file: it begins with "-" and has no row, so it is unknown.
            ++settings.inputFiles;
            continue;
        }
        const OptionEntry* entry = FindOption(argument);
        if (entry == nullptr) {
            outcome.result = PassResult::kUnknown;
            // The index and not the word is kept, so that PrintUnknownOption can also look at the
            // word after it.
            outcome.badArgument = i;
            return outcome;
        }
        // The value starts after the spelling: for "-n=3" the spelling is three characters long
        // and the value is "3". It points into argv, so nothing is copied.
        OptionContext context{argument, argument + std::strlen(entry->text), settings,
                              outcome.result};
        Apply(*entry, context);
        // Help and licence requests stop the pass at once. The words after them are not looked at,
        // so an unknown option behind "-help" is not reported.
        if (outcome.result != PassResult::kRun)
            return outcome;
    }
    return outcome;
}

void PrintOptionHelp(std::ostream& out) {
    // Computed once, since more than one section ends with a defaults line.
    const std::vector<bool> atDefault = RowsAtDefault();
    for (std::size_t i = 0; i < kRows; ++i) {
        if (kOptions[i].kind == OptionEntry::Kind::kDefaults)
            PrintSectionDefaults(out, atDefault, i);
        else if (kOptions[i].help != nullptr)
            out << kOptions[i].help << '\n';
    }
}

// Groups the table by help text: "-DMS" and "-DMS-" end up as two words of one listing. Headings
// become listings without words.
std::vector<OptionListing> ListOptions() {
    std::vector<OptionListing> listings;
    for (const OptionEntry& e : kOptions) {
        // A defaults line has help but describes no option, so it must be skipped before the test
        // below would open a listing for it.
        if (e.kind == OptionEntry::Kind::kDefaults)
            continue;
        if (e.help != nullptr)
            listings.push_back({e.help, {}, {}});
        // A row without help adds its spelling to the listing opened last. The test for an empty
        // list guards back() in case the table ever began with such a row.
        if (e.text != nullptr && !listings.empty()) {
            listings.back().words.push_back(e.text);
            // Pushed together with the word, so `words` and `prefix` keep the same length and the
            // same index refers to one spelling.
            listings.back().prefix.push_back(e.match == Match::kPrefix);
        }
    }
    return listings;
}

}  // namespace velmor::driver
