#include "driver/options.h"

#include <cstring>
#include <iostream>

#include "driver/globals_bridge.h"
#include "driver/option_values.h"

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

struct OptionEntry {
    const char* text;
    Match match;
    OptionAction apply;
};

void SetFrontend(int frontend) { OptionFrontend = frontend; }
void SetDiagnosis(int variant) { OptionFrontend = 3; FDiag = variant; }
void SetReiter(int variant) { OptionFrontend = 4; FDiag = variant; }
void SetPlanningK(int mode) { OptionFrontend = 7; FPlan = mode; }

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

void NumberOption(OptionContext& c, const char* name, int& target) {
    readNumberOption(name, c.argument, target, 0, 999999999, std::cerr);
}

const OptionEntry kOptions[] = {
    {"-n=all", Match::kExact, [](OptionContext& c) { c.settings.modelsWanted = 0; }},
    {"-n=", Match::kPrefix, [](OptionContext& c) { c.settings.modelsWanted = readLeadingUnsigned(c.value); }},
    {"-N=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-N=", MaxInteger); }},
    {"-costbound=", Match::kPrefix,
     [](OptionContext& c) {
         ParseCostBoundSpecification(c.value, 0, c.settings.costBoundEntries, std::cerr);
         OptionCostBound = true;
     }},
    {"-det", Match::kExact, [](OptionContext& c) { c.settings.deterministicOnly = true; }},
    {"-instantiate", Match::kExact, [](OptionContext& c) { c.settings.instantiateOnly = true; }},
    {"-filter=", Match::kPrefix, [](OptionContext& c) { ParseFilteredPredicates(c.value, PredFilter); }},
    {"-pfilter=", Match::kPrefix, [](OptionContext& c) { ParseFilteredPredicates(c.value, PredPFilter); }},
    {"-facts", Match::kExact, [](OptionContext&) { OptionPrintFacts = true; }},
    {"-nofacts", Match::kExact, [](OptionContext&) { OptionPrintFacts = false; }},
    {"-satlike", Match::kExact, [](OptionContext&) { OptionPrintSATlike = true; }},
    {"-wctrace", Match::kExact, [](OptionContext&) { OptionTraceComputationWC = true; }},
    {"-silent", Match::kExact, [](OptionContext&) { OptionSilent = true; }},
    {"-v", Match::kExact, [](OptionContext&) { OptionVerbosity = 1; }},
    {"--depgraph", Match::kExact, [](OptionContext& c) { c.settings.depgraphReport = true; }},
    {"--negpts", Match::kExact, [](OptionContext&) { OptionUseOldPTs = true; }},
    {"--pospts", Match::kExact, [](OptionContext&) { OptionUseOldPTs = false; }},
    {"--ptcache=", Match::kPrefix,
     [](OptionContext& c) { OptionPTCacheSize = static_cast<int>(readLeadingUnsigned(c.value)); }},
    {"--complpt", Match::kExact, [](OptionContext&) { OptionHeuristicsConsiderComplementaryPT = true; }},
    {"--nocomplpt", Match::kExact, [](OptionContext&) { OptionHeuristicsConsiderComplementaryPT = false; }},
    {"--combinecomplpt=", Match::kPrefix,
     [](OptionContext& c) { OptionHeuristicsCombineComplementaryPT = readLeadingUnsigned(c.value); }},
    {"--canchoosecomplpt", Match::kExact, [](OptionContext&) { OptionHeuristicsCanChooseComplementaryPT = true; }},
    {"--cannotchoosecomplpt", Match::kExact,
     [](OptionContext&) { OptionHeuristicsCanChooseComplementaryPT = false; }},
    {"--GUS", Match::kExact, [](OptionContext&) { OptionComputeGUS = true; }},
    {"--noGUS", Match::kExact, [](OptionContext&) { OptionComputeGUS = false; }},
    {"--heuristic=", Match::kPrefix,
     [](OptionContext& c) { ParseHeuristicSpecification(c.value, 0, HeuristicSequence, std::cerr); }},
    {"--cheuristic=", Match::kPrefix,
     [](OptionContext& c) { ParseHeuristicSpecification(c.value, 0, HeuristicSequenceChecker, std::cerr); }},
    {"--combineheuristic=", Match::kPrefix,
     [](OptionContext& c) { ParseHeuristicSpecification(c.value, 0, HeuristicCombinationSequence, std::cerr); }},
    {"-stats", Match::kExact, [](OptionContext&) { OptionStatsLevel = 1; }},
    {"-stats++", Match::kExact, [](OptionContext&) { OptionStatsLevel = 2; }},
    {"--print-edb", Match::kExact, [](OptionContext& c) { c.settings.printRequests |= kPrintEDB; }},
    {"--print-idb", Match::kExact, [](OptionContext& c) { c.settings.printRequests |= kPrintIDB; }},
    {"--print-gidb", Match::kExact, [](OptionContext& c) { c.settings.printRequests |= kPrintGroundIDB; }},
    {"--print-constraints", Match::kExact, [](OptionContext& c) { c.settings.printRequests |= kPrintConstraints; }},
    {"--print-gconstraints", Match::kExact,
     [](OptionContext& c) { c.settings.printRequests |= kPrintGroundConstraints; }},
    {"--print-wconstraints", Match::kExact, [](OptionContext& c) { c.settings.printRequests |= kPrintWConstraints; }},
    {"--print-gwconstraints", Match::kExact,
     [](OptionContext& c) { c.settings.printRequests |= kPrintGroundWConstraints; }},
    {"--print-interpret", Match::kExact,
     [](OptionContext& c) { c.settings.printRequests |= kPrintInterpretation; }},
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
     }},
    {"-DMS", Match::kExact, [](OptionContext&) { OptionDisjunctiveMagicSets = true; }},
    {"-DMS-", Match::kExact, [](OptionContext&) { OptionDisjunctiveMagicSets = false; }},
    {"-ODMS", Match::kExact, [](OptionContext&) { OptionOptimizedDisjunctiveMagicSets = true; }},
    {"-ODMS-", Match::kExact, [](OptionContext&) { OptionOptimizedDisjunctiveMagicSets = false; }},
    {"-OS", Match::kExact, [](OptionContext&) { OptionSubsumptionChecking = true; }},
    {"-OS-", Match::kExact, [](OptionContext&) { OptionSubsumptionChecking = false; }},
    {"-OR", Match::kExact, [](OptionContext&) { OptionRewrite = true; }},
    {"-OR-", Match::kExact, [](OptionContext&) { OptionRewrite = false; }},
    {"-ORdr", Match::kExact, [](OptionContext&) { OptionRewriteDeleteRules = true; }},
    {"-ORdr-", Match::kExact, [](OptionContext&) { OptionRewriteDeleteRules = false; }},
    {"-OGp", Match::kExact, [](OptionContext&) { OptionGroundingProp = true; }},
    {"-OGp-", Match::kExact, [](OptionContext&) { OptionGroundingProp = false; }},
    {"-OGo0", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 0; }},
    {"-OGo1", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 1; }},
    {"-OGo2", Match::kExact, [](OptionContext&) { OptionGroundingReorder = 2; }},
    {"-OGs", Match::kExact, [](OptionContext&) { OptionGroundingSemiNaive = true; }},
    {"-OGs-", Match::kExact, [](OptionContext&) { OptionGroundingSemiNaive = false; }},
    {"-OH", Match::kExact, [](OptionContext&) { OptionUseHeuristics = true; }},
    {"-OH-", Match::kExact, [](OptionContext&) { OptionUseHeuristics = false; }},
    {"-OM-", Match::kExact, [](OptionContext& c) { c.settings.modelCheckOff = true; }},
    {"-OMm=", Match::kPrefix, [](OptionContext& c) { readModelCheckMode(c.value, OptionModelCheckMode, std::cerr); }},
    {"-OPf-", Match::kExact, [](OptionContext&) { OptionPartialChecksForwards = false; }},
    {"-OPf", Match::kExact, [](OptionContext&) { OptionPartialChecksForwards = true; }},
    {"-brave", Match::kExact, [](OptionContext&) { SetFrontend(1); }},
    {"-FB", Match::kExact, [](OptionContext&) { SetFrontend(1); }},
    {"-cautious", Match::kExact, [](OptionContext&) { SetFrontend(2); }},
    {"-FC", Match::kExact, [](OptionContext&) { SetFrontend(2); }},
    {"-FD", Match::kExact, [](OptionContext&) { SetDiagnosis(0); }},
    {"-FDmincost", Match::kExact, [](OptionContext&) { SetDiagnosis(3); }},
    {"-FDmin", Match::kExact, [](OptionContext&) { SetDiagnosis(1); }},
    {"-FDsingle", Match::kExact, [](OptionContext&) { SetDiagnosis(2); }},
    {"-FR", Match::kExact, [](OptionContext&) { SetReiter(0); }},
    {"-FRmin", Match::kExact, [](OptionContext&) { SetReiter(1); }},
    {"-FRsingle", Match::kExact, [](OptionContext&) { SetReiter(2); }},
    {"-FPc", Match::kExact, [](OptionContext&) { OptionFrontend = 6; FPlan = 0; }},
    {"-FP", Match::kExact, [](OptionContext&) { SetPlanningK(4); }},
    {"-FPopt", Match::kExact, [](OptionContext&) { SetPlanningK(2); }},
    {"-FPsec", Match::kExact, [](OptionContext&) { SetPlanningK(1); }},
    {"-FPcheck=", Match::kPrefix,
     [](OptionContext& c) {
         SecureCheck(c.value, FPcheck, "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.");
     }},
    {"-FPsoundcheck=", Match::kPrefix,
     [](OptionContext& c) { SecureCheck(c.value, FPsoundcheck, "-FPsoundcheck Ignored - Implemented checks are 1 and 2."); }},
    {"-FPcompletecheck=", Match::kPrefix,
     [](OptionContext& c) {
         SecureCheck(c.value, FPcompletecheck, "-FPcompletecheck Ignored - Implemented checks are 1 and 2.");
     }},
    {"-planlength=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-planlength=", maxPlanLength); }},
    {"-planminactions=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-planminactions=", minActions); }},
    {"-planmaxactions=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-planmaxactions=", maxActions); }},
    {"-plancache=", Match::kPrefix, [](OptionContext& c) { NumberOption(c, "-plancache=", planCacheSize); }},
    {"-DBSupport", Match::kExact, [](OptionContext&) { DatabaseSupport = true; }},
    {"-Naive", Match::kExact, [](OptionContext&) { SemiNaiveMetod = false; }},
    {"-FS", Match::kExact, [](OptionContext&) { SetFrontend(5); }},
    {"-wait", Match::kExact, [](OptionContext&) { OptionWait = true; }},
    {"--", Match::kExact, [](OptionContext& c) { c.settings.readStdin = true; }},
    {"-license", Match::kExact, [](OptionContext& c) { c.result = PassResult::kLicense; }},
    {"-h", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; }},
    {"-help", Match::kExact, [](OptionContext& c) { c.result = PassResult::kHelp; }},
};

const OptionEntry* FindOption(const char* argument) {
    for (const OptionEntry& entry : kOptions) {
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

}  // namespace velmor::driver
