#include "driver/options.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include "driver/settings.h"
#include "driver/globals_bridge.h"
#include "driver/option_values.h"
#include "generator/heuristics.h"

namespace velmor::driver {

namespace {

enum class Match { kExact, kPrefix };

// What an option's action sees: the whole word, the text after the
// option's name, and where to put run settings and the end of the pass.
struct OptionContext {
    const char* argument;
    const char* value;
    RunSettings& settings;
    PassResult& result;
};

using OptionAction = void (*)(OptionContext&);

void SetFrontend(Frontend frontend) { OptionFrontend = frontend; }
void SetDiagnosis(int variant) { OptionFrontend = Frontend::kAbductiveDiagnosis; FDiag = variant; }
void SetReiter(int variant) { OptionFrontend = Frontend::kReiterDiagnosis; FDiag = variant; }
void SetPlanningK(int mode) { OptionFrontend = Frontend::kPlanningK; FPlan = mode; }

// A secure-check option: 1 or 2, stored as value - 1; the planning
// front-end in secure batch mode is selected either way.
void SecureCheck(const char* value, int& target, const char* warning) {
    const char* p = value;
    while (*p >= '0' && *p <= '9') ++p;
    const unsigned number = readLeadingUnsigned(value);
    if (p != value && *p == '\0' && (number == 1 || number == 2))
        target = static_cast<int>(number) - 1;
    else
        std::cerr << warning << std::endl;
    SetPlanningK(1);
}

// A count given as an unsigned number, kept within the range of an int.
int SignedCount(const char* value) {
    const unsigned number = readLeadingUnsigned(value);
    return number > static_cast<unsigned>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : static_cast<int>(number);
}

// Appends a --heuristic= / --cheuristic= specification to `sequence`; a
// specification naming an unknown comparison index is reported and dropped,
// so the sequence read so far stays as it was.
// True when the decimal digits [p, end) make a number beyond 32 bits.
bool BeyondUnsigned(const char* p, const char* end) {
    while (p < end && *p == '0') ++p;
    const std::size_t n = static_cast<std::size_t>(end - p);
    return n > 10 || (n == 10 && std::string(p, end) > "4294967295");
}

void HeuristicOption(const char* value, std::vector<unsigned>& sequence) {
    // An index beyond 32 bits would read as its saturated value: it is
    // reported as written, and the whole --heuristic value is dropped.
    for (const char* p = value; *p >= '0' && *p <= '9';) {
        const char* end = p;
        while (*end >= '0' && *end <= '9') ++end;
        if (BeyondUnsigned(p, end)) {
            std::cerr << std::string(p, end) << ": Invalid heuristic comparison index." << std::endl;
            return;
        }
        if (*end != ',') break;
        p = end + 1;
    }
    const std::size_t before = sequence.size();
    ParseHeuristicSpecification(value, 0, sequence, std::cerr);
    if (!validateHeuristicSequence(sequence)) sequence.resize(before);
}

void NumberOption(OptionContext& c, const char* name, int& target) {
    readNumberOption(name, c.argument, target, 0, 999999999, std::cerr);
}

// One row of the command line.  `help` is what the full usage text shows
// for the row (lines joined by "\n"; null: the row is not listed).  A row
// without `text` is a line of the usage text only (a heading or an empty
// line).  Rows are in the order of the usage text; no two options of the
// table can both match one word, except "-n=all" and "-n=", which agree.
struct OptionEntry {
    const char* text;
    Match match;
    OptionAction apply;
    const char* help;
};

void Nothing(OptionContext&) {}

#define VELMOR_TEXT(line) {nullptr, Match::kExact, Nothing, line}

void PlusOne(OptionContext& c, unsigned bit) { c.settings.printRequests |= bit; }

const OptionEntry kOptions[] = {
    VELMOR_TEXT("Frontends:\n"),
    {"-DBSupport", Match::kExact, [](OptionContext&) { DatabaseSupport = true; },
     "-DBSupport    Execution with database support"},
    {"-Naive", Match::kExact, [](OptionContext&) { SemiNaiveMetod = false; }, "-Naive        Execution of Naive Method"},
    {"-FD", Match::kExact, [](OptionContext&) { SetDiagnosis(0); }, "-FD           Abductive diagnosis"},
    {"-FDmin", Match::kExact, [](OptionContext&) { SetDiagnosis(1); },
     "-FDmin        Abductive diagnosis, subset minimal"},
    {"-FDsingle", Match::kExact, [](OptionContext&) { SetDiagnosis(2); },
     "-FDsingle     Abductive diagnosis, single error"},
    {"-FDmincost", Match::kExact, [](OptionContext&) { SetDiagnosis(3); },
     "-FDmincost    Abductive diagnosis with Penalization"},
    {"-FR", Match::kExact, [](OptionContext&) { SetReiter(0); }, "-FR           Reiter's diagnosis"},
    {"-FRmin", Match::kExact, [](OptionContext&) { SetReiter(1); }, "-FRmin        Reiter's diagnosis, subset minimal"},
    {"-FRsingle", Match::kExact, [](OptionContext&) { SetReiter(2); },
     "-FRsingle     Reiter's diagnosis, single error"},
    {"-FP", Match::kExact, [](OptionContext&) { SetPlanningK(4); },
     "-FP           Planning with \"K\" Action Language"},
    {"-FPopt", Match::kExact, [](OptionContext&) { SetPlanningK(2); },
     "-FPopt        ...find optimistic plans in batch mode"},
    {"-FPsec", Match::kExact, [](OptionContext&) { SetPlanningK(1); },
     "-FPsec        ...find secure plans in batch mode"},
    {"-FPc", Match::kExact, [](OptionContext&) { OptionFrontend = Frontend::kPlanningC; FPlan = 0; },
     "-FPc          Planning with \"C\" Action Language"},
    {"-FPcheck=", Match::kPrefix,
     [](OptionContext& c) {
         SecureCheck(c.value, PlanningOptions().check,
                     "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.");
     },
     "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2"},
    {"-FPsoundcheck=", Match::kPrefix,
     [](OptionContext& c) {
         SecureCheck(c.value, PlanningOptions().soundCheck, "-FPsoundcheck Ignored - Implemented checks are 1 and 2.");
     },
     "-FPsoundcheck=<n>    A sound secure check method.    "},
    {"-FPcompletecheck=", Match::kPrefix,
     [](OptionContext& c) {
         SecureCheck(c.value, PlanningOptions().completeCheck,
                     "-FPcompletecheck Ignored - Implemented checks are 1 and 2.");
     },
     "-FPcompletecheck=<n> A complete secure check method. "},
    {"-planlength=", Match::kPrefix,
     [](OptionContext& c) { NumberOption(c, "-planlength=", PlanningOptions().maxPlanLength); },
     "-planlength=<N> Maximum plan length for planning frontend"},
    {"-planminactions=", Match::kPrefix,
     [](OptionContext& c) { NumberOption(c, "-planminactions=", PlanningOptions().minActions); },
     "-planminactions=<N> Minimum number of actions per time"},
    {"-planmaxactions=", Match::kPrefix,
     [](OptionContext& c) { NumberOption(c, "-planmaxactions=", PlanningOptions().maxActions); },
     "-planmaxactions=<N> Maximum number of actions per time"},
    {"-plancache=", Match::kPrefix,
     [](OptionContext& c) { NumberOption(c, "-plancache=", PlanningOptions().cacheSize); },
     "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)"},
    {"-FS", Match::kExact, [](OptionContext&) { SetFrontend(Frontend::kSql); }, "-FS           SQL3\n"},

    VELMOR_TEXT("General Options:\n"),
    {"--", Match::kExact, [](OptionContext& c) { c.settings.readStdin = true; },
     "--            Also read input from stdin."},
    {"-brave", Match::kExact, [](OptionContext&) { SetFrontend(Frontend::kBrave); }, "-brave        Perform brave reasoning."},
    {"-FB", Match::kExact, [](OptionContext&) { SetFrontend(Frontend::kBrave); }, nullptr},
    {"-cautious", Match::kExact, [](OptionContext&) { SetFrontend(Frontend::kCautious); }, "-cautious     Perform cautious reasoning."},
    {"-FC", Match::kExact, [](OptionContext&) { SetFrontend(Frontend::kCautious); }, nullptr},
    {"-costbound=", Match::kPrefix,
     [](OptionContext& c) {
         ParseCostBoundSpecification(c.value, 0, c.settings.costBoundEntries, std::cerr);
         OptionCostBound = true;
     },
     "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required)."},
    {"-det", Match::kExact, [](OptionContext& c) { c.settings.deterministicOnly = true; },
     "-det          Only compute the deterministic consequences."},
    {"-instantiate", Match::kExact, [](OptionContext& c) { c.settings.instantiateOnly = true; },
     "-instantiate  Only ground and print the instantiation."},
    {"-n=all", Match::kExact, [](OptionContext& c) { c.settings.modelsWanted = 0; }, nullptr},
    {"-n=", Match::kPrefix, [](OptionContext& c) { c.settings.modelsWanted = readLeadingUnsigned(c.value); },
     "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all)."},
    {"-N=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-N=", MaxInteger); },
     "-N=<N>        Limit integers to [0,<N>]."},
    {"-wait", Match::kExact, [](OptionContext&) { OptionWait = true; },
     "-wait         Before terminating, wait until Return is pressed.\n"},

    VELMOR_TEXT("Output Options:\n"),
    {"-filter=", Match::kPrefix, [](OptionContext& c) { ParseFilteredPredicates(c.value, PredFilter); },
     "-filter=X[,Y[,...] Output only instances of the specified predicate(s)."},
    {"-pfilter=", Match::kPrefix, [](OptionContext& c) { ParseFilteredPredicates(c.value, PredPFilter); },
     " -pfilter=X[,Y[,...]\n              Output only positive instances of the specified predicate(s)."},
    {"-facts", Match::kExact, [](OptionContext&) { OptionPrintFacts = true; },
     "-facts        Include facts as part of the output."},
    {"-nofacts", Match::kExact, [](OptionContext&) { OptionPrintFacts = false; },
     " -nofacts     Don't include facts as part of the output."},
    {"-license", Match::kExact, [](OptionContext& c) { c.result = PassResult::kLicense; },
     "-license      Print the license of this program."},
    {"-silent", Match::kExact, [](OptionContext&) { OptionSilent = true; },
     "-silent       Suppress the startup banner and blank lines."},
    {"-stats", Match::kExact, [](OptionContext&) { OptionStatsLevel = 1; },
     "-stats        Print statistics and timings regarding the computation."},
    {"-stats++", Match::kExact, [](OptionContext&) { OptionStatsLevel = 2; }, nullptr},
    {"-v", Match::kExact, [](OptionContext&) { OptionVerbosity = 1; }, "-v            Be a bit more verbose than usual."},
    {"-wctrace", Match::kExact, [](OptionContext&) { OptionTraceComputationWC = true; },
     "-wctrace      Print all (possibly not optimal) models \n              during computation of weak constraints.\n"},
    {"-satlike", Match::kExact, [](OptionContext&) { OptionPrintSATlike = true; }, nullptr},
    {"--print-edb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintEDB); }, nullptr},
    {"--print-idb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintIDB); }, nullptr},
    {"--print-gidb", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintGroundIDB); }, nullptr},
    {"--print-constraints", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintConstraints); }, nullptr},
    {"--print-gconstraints", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintGroundConstraints); }, nullptr},
    {"--print-wconstraints", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintWConstraints); }, nullptr},
    {"--print-gwconstraints", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintGroundWConstraints); },
     nullptr},
    {"--print-interpret", Match::kExact, [](OptionContext& c) { PlusOne(c, kPrintInterpretation); }, nullptr},
    {"--depgraph", Match::kExact, [](OptionContext& c) { c.settings.depgraphReport = true; }, nullptr},

    VELMOR_TEXT("Optimizations:\n"),
    {"-DMS", Match::kExact, [](OptionContext&) { OptionDisjunctiveMagicSets = true; },
     "-DMS[-]       Disjunctive Magic Sets Rewriting."},
    {"-DMS-", Match::kExact, [](OptionContext&) { OptionDisjunctiveMagicSets = false; }, nullptr},
    {"-ODMS", Match::kExact, [](OptionContext&) { OptionOptimizedDisjunctiveMagicSets = true; },
     "-ODMS[-]      Optimized Disjunctive Magic Sets Rewriting."},
    {"-ODMS-", Match::kExact, [](OptionContext&) { OptionOptimizedDisjunctiveMagicSets = false; }, nullptr},
    {"-OS", Match::kExact, [](OptionContext&) { OptionSubsumptionChecking = true; },
     "-OS[-]        Input subsumption checking."},
    {"-OS-", Match::kExact, [](OptionContext&) { OptionSubsumptionChecking = false; }, nullptr},
    {"-O0", Match::kExact,
     [](OptionContext&) {
         OptionDisjunctiveMagicSets = false;
         OptionOptimizedDisjunctiveMagicSets = false;
         OptionSubsumptionChecking = false;
         OptionRewrite = false;
         OptionGroundingProp = false;
         OptionGroundingSemiNaive = false;
         OptionUseHeuristics = false;
         OptionPartialChecksForwards = false;
         OptionGroundingReorder = 0;
         OptionRewriteDeleteRules = true;  // -O0 switches rule deletion on
     },
     "-O0           Disable all optimizations."},
    {"-OR", Match::kExact, [](OptionContext&) { OptionRewrite = true; }, "-OR[-]        Input rewriting."},
    {"-OR-", Match::kExact, [](OptionContext&) { OptionRewrite = false; }, nullptr},
    {"-ORdr", Match::kExact, [](OptionContext&) { OptionRewriteDeleteRules = true; },
     "-ORdr[-]      Rewriting deletes rules whose body is\n              always false."},
    {"-ORdr-", Match::kExact, [](OptionContext&) { OptionRewriteDeleteRules = false; }, nullptr},
    {"-OGp", Match::kExact, [](OptionContext&) { OptionGroundingProp = true; },
     "-OGp[-]       Use special grounder for propositional input."},
    {"-OGp-", Match::kExact, [](OptionContext&) { OptionGroundingProp = false; }, nullptr},
    {"-OGo0", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 0; },
     "-OGo(0|1|2)   Grounding performs (no|simple|advanced)\n              dynamic body reordering."},
    {"-OGo1", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 1; }, nullptr},
    {"-OGo2", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 2; }, nullptr},
    {"-OGs", Match::kExact, [](OptionContext&) { OptionGroundingSemiNaive = true; },
     "-OGs          Grounding employs semi-naive evaluation."},
    {"-OGs-", Match::kExact, [](OptionContext&) { OptionGroundingSemiNaive = false; }, nullptr},
    {"-OH", Match::kExact, [](OptionContext&) { OptionUseHeuristics = true; }, "-OH[-]        Heuristics."},
    {"-OH-", Match::kExact, [](OptionContext&) { OptionUseHeuristics = false; }, nullptr},
    {"-OM-", Match::kExact, [](OptionContext& c) { c.settings.modelCheckOff = true; },
     "-OM-          Special Model Checker mode. Not for general use!"},
    {"-OMm=", Match::kPrefix, [](OptionContext& c) { readModelCheckMode(c.value, OptionModelCheckMode, std::cerr); },
     nullptr},
    {"-OPf", Match::kExact, [](OptionContext&) { OptionPartialChecksForwards = true; },
     "-OPf[-]       Partial model checking ``forwards''.\n"},
    {"-OPf-", Match::kExact, [](OptionContext&) { OptionPartialChecksForwards = false; }, nullptr},
    VELMOR_TEXT("Default options: -OR -ORdr -OGp -OGo2 -OGs -OH\n"),
    VELMOR_TEXT("Rule language, input file formats and exit codes: README.md, section Reference.\n"),

    // Search heuristics (not listed in the usage text).
    {"--negpts", Match::kExact, [](OptionContext&) { OptionUseOldPTs = true; }, nullptr},
    {"--pospts", Match::kExact, [](OptionContext&) { OptionUseOldPTs = false; }, nullptr},
    {"--ptcache=", Match::kPrefix, [](OptionContext& c) { OptionPTCacheSize = SignedCount(c.value); }, nullptr},
    {"--complpt", Match::kExact, [](OptionContext&) { OptionHeuristicsConsiderComplementaryPT = true; }, nullptr},
    {"--nocomplpt", Match::kExact, [](OptionContext&) { OptionHeuristicsConsiderComplementaryPT = false; }, nullptr},
    {"--combinecomplpt=", Match::kPrefix,
     [](OptionContext& c) { OptionHeuristicsCombineComplementaryPT = readLeadingUnsigned(c.value); }, nullptr},
    {"--canchoosecomplpt", Match::kExact, [](OptionContext&) { OptionHeuristicsCanChooseComplementaryPT = true; },
     nullptr},
    {"--cannotchoosecomplpt", Match::kExact,
     [](OptionContext&) { OptionHeuristicsCanChooseComplementaryPT = false; }, nullptr},
    {"--GUS", Match::kExact, [](OptionContext&) { OptionComputeGUS = true; }, nullptr},
    {"--noGUS", Match::kExact, [](OptionContext&) { OptionComputeGUS = false; }, nullptr},
    {"--heuristic=", Match::kPrefix,
     [](OptionContext& c) { HeuristicOption(c.value, HeuristicSequence); }, nullptr},
    {"--cheuristic=", Match::kPrefix,
     [](OptionContext& c) { HeuristicOption(c.value, HeuristicSequenceChecker); }, nullptr},
    {"--combineheuristic=", Match::kPrefix,
     [](OptionContext& c) { ParseHeuristicSpecification(c.value, 0, HeuristicCombinationSequence, std::cerr); },
     nullptr},
    {"-h", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; }, nullptr},
    {"-help", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; }, nullptr},
};

#undef VELMOR_TEXT

const OptionEntry* FindOption(const char* argument) {
    for (const OptionEntry& entry : kOptions) {
        if (entry.text == nullptr) continue;
        if (entry.match == Match::kExact) {
            if (std::strcmp(argument, entry.text) == 0) return &entry;
        } else if (std::strncmp(argument, entry.text, std::strlen(entry.text)) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

PassOutcome ReadArguments(int argc, char** argv, RunSettings& settings) {
    PassOutcome outcome;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            ++settings.inputFiles;
            continue;
        }
        const OptionEntry* entry = FindOption(argument);
        if (entry == nullptr) {
            outcome.result = PassResult::kUnknown;
            outcome.badArgument = i;
            return outcome;
        }
        OptionContext context{argument, argument + std::strlen(entry->text), settings, outcome.result};
        entry->apply(context);
        if (outcome.result != PassResult::kRun) return outcome;
    }
    return outcome;
}

void PrintOptionHelp(std::ostream& out) {
    for (const OptionEntry& entry : kOptions)
        if (entry.help != nullptr) out << entry.help << '\n';
}

}  // namespace velmor::driver
