#include "driver/pipeline.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/exit.h"
#include "core/print.h"
#include "driver/exit_state.h"
#include "driver/globals_bridge.h"
#include "driver/option_values.h"
#include "driver/output.h"
#include "driver/query.h"
#include "driver/stages.h"
#include "driver/stats.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/planning/plan.h"
#include "frontends/sql/sql.h"

namespace velmor::driver {

namespace {

// The model and check callbacks chosen by the front-end.
ModelCallback gModelCallback = nullptr;
ModelCallback gCheckCallback = nullptr;

bool EndsWith(const char* name, const char* suffix) {
    const std::size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// --- option conflicts ---------------------------------------------------------

void CheckOptionConflicts(const RunSettings& settings) {
    if (settings.deterministicOnly && OptionFrontend != 0) {
        std::cerr << "Option -det is not applicable for front-ends." << std::endl;
        SafeExit(1);
    }
    if (OptionTraceComputationWC && OptionCostBound) {
        std::cerr << "Options -costbound and -wctrace are not applicable together." << std::endl;
        SafeExit(1);
    }
}

// --- reading --------------------------------------------------------------------

void PushDefaultObject() {
    ObjectIDs.emplace_back(TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr);
}

// Hands one open file to the reader its name asks for.
void ReadFile(const char* name, FILE* file) {
    if (EndsWith(name, ".hyp") || EndsWith(name, ".obs")) {
        diagParseLiterals = EndsWith(name, ".obs");
        diagyyin = file;
        diagyyparse();
    } else if (EndsWith(name, ".typ") && DatabaseSupport) {
        typ_file = name;
        ReadDirectivesFile(file);
    } else if (EndsWith(name, ".sql")) {
        if (OptionFrontend != 5) {
            std::cerr << "SQL frontend not selected." << std::endl;
            std::exit(1);
        }
        sqlyyin = file;
        sqlyyparse();
    } else if (EndsWith(name, ".plan")) {
        if (OptionFrontend != 6 && OptionFrontend != 7) {
            std::cerr << "No planning frontend selected." << std::endl;
            std::exit(1);
        }
        planyyin = file;
        planyyparse();
    } else {
        ReadWithMainGrammar(file);
    }
}

void ReadInputs(int argc, char** argv, const RunSettings& settings) {
    ParserStateInternal = false;
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (name[0] == '-') continue;
        parser_file = name;
        parser_line = 0;
        FILE* file = std::fopen(name, "r");
        if (file == nullptr) {
            // Counted like a parser error: the run stops after reading.
            ReportUnopenableInput();
            ++parser_errors;
            continue;
        }
        if (OptionVerbosity != 0) std::cout << "Reading \"" << name << "\"" << std::endl;
        parser_line = 1;
        ReadFile(name, file);
        std::fclose(file);
    }
    if (settings.readStdin) {
        parser_file = "";
        parser_line = 1;
        ReadWithMainGrammar(stdin);
    }
    ParserStateInternal = true;
    if (parser_errors + DirectivesErrors() != 0) {
        std::cerr << "Aborting due to parser errors." << std::endl;
        SafeExit(1);
    }
}

// --- checks on the parsed program, callbacks, strong negation, query ----------

void CheckParsedProgram() {
    ObjectsExist = ObjectIDs.size() > 1;
    if (StrictRulesExist && !ObjectsExist) {
        std::cerr << "Error: Strict rules used without objects." << std::endl;
        SafeExit(1);
    }
    if (OptionFrontend > 2 || ObjectsExist) {
        IsIDBGround = false;
        IsConstraintsGround = false;
        IsWConstraintsGround = false;
    }
}

void ChooseCallbacks() {
    switch (OptionFrontend) {
        case 0: gModelCallback = DatalogCallback; break;
        case 1: gModelCallback = BraveCallback; break;
        case 2: gModelCallback = CautiousCallback; break;
        case 3:
        case 4:
            CreateDiagnosis(IDB, diagH, diagO);
            gModelCallback = DiagCallback;
            break;
        case 6:
        case 7:
            gModelCallback = PlanCallback;
            gCheckCallback = PlanCallbackCheck;
            CallbackAfterParsing = PlanCallbackAfterParsing;
            CallbackAfterGrounding = PlanCallbackAfterGrounding;
            break;
        default: break;  // SQL: no model callback
    }
    if (CallbackAfterParsing != nullptr) CallbackAfterParsing();
}

void AddStrongNegationConstraints() {
    bool ok = true;
    for (unsigned pred : NegativeAtoms) ok = createConstraint(pred) && ok;
    if (!ok) SafeExit(1);
}

// --- rewriting -------------------------------------------------------------------

void RunMagicSetsStage(bool aggregates) {
    if (Query == nullptr || !(OptionOptimizedDisjunctiveMagicSets || OptionDisjunctiveMagicSets)) return;
    bool idbWithArguments = false;
    for (const TLITERAL<ATOM>& literal : *Query)
        if (literal.atom.getKind() == PREDICATE_NAMES::PRED_IDB && literal.atom.getArity() > 0)
            idbWithArguments = true;
    if (!idbWithArguments) {
        std::cerr << "No need to apply Magic Sets when the query is EDB or propositional." << std::endl;
        return;
    }
    if (Constraints.size() > Query->size() || !WConstraints.empty()) {
        std::cerr << "Error: Magic Sets for constraints are not yet implemented." << std::endl;
        return;
    }
    if (aggregates) {
        std::cerr << "Error: Magic Sets for aggregates are not yet implemented." << std::endl;
        return;
    }
    if (OptionOptimizedDisjunctiveMagicSets && !RunSubsumptionChecking()) SafeExit(1);
    if (!RunMagicSets()) SafeExit(1);
}

// Rewrites the parsed program; reports whether built-ins and aggregates occur.
void Rewrite(bool& builtins, bool& aggregates) {
    if (ObjectsExist) RunInheritanceRewriting();
    timer[TIMER_PARSING].stop();
    if (ImportsPending()) RunImports();
    timer[TIMER_REWRITING_BASIC].start();
    RunBasicRewriting(builtins, aggregates);
    timer[TIMER_REWRITING_BASIC].stop();
    if (OptionRewrite) {
        timer[TIMER_REWRITING_PROJECTION].start();
        RunProjectionRewriting(!IsIDBGround, !IsConstraintsGround);
        timer[TIMER_REWRITING_PROJECTION].stop();
    }
    if (OptionSubsumptionChecking) {
        timer[TIMER_SUBSUMPTION].start();
        const bool ok = RunSubsumptionChecking();
        timer[TIMER_SUBSUMPTION].stop();
        if (!ok) SafeExit(1);
    }
    RunMagicSetsStage(aggregates);
}

// --- print requests ---------------------------------------------------------------

template <class List>
void PrintLines(const List& list) {
    print_list(std::cout, list, "\n");
    std::cout << '\n';
}

void PrintBeforeGrounding(unsigned requests) {
    if (requests & kPrintEDB) {
        std::cout << '{';
        for (const ATOMSET& set : EDB)
            for (const ATOM& atom : set) std::cout << atom << ' ';
        std::cout << "}\n";
    }
    if (requests & kPrintIDB) PrintLines(IDB);
    if (requests & kPrintConstraints) PrintLines(Constraints);
    if (requests & kPrintWConstraints) PrintLines(WConstraints);
}

void PrintAtomsFollowedByBlank(const VATOMSET& atoms) {
    for (const ATOMSET& set : atoms)
        for (const ATOM& atom : set) std::cout << atom << ' ';
}

void PrintAfterGrounding(unsigned requests) {
    if (requests & kPrintGroundIDB) PrintLines(GroundIDB);
    if (requests & kPrintGroundConstraints) PrintLines(GroundConstraints);
    if (requests & kPrintGroundWConstraints) PrintLines(GroundWConstraints);
    if (requests & kPrintInterpretation) {
        std::cout << "< {";
        PrintAtomsFollowedByBlank(I.positive);
        std::cout << "} , {";
        PrintAtomsFollowedByBlank(I.undefined);
        std::cout << "} >\n";
    }
}

// --- grounding ----------------------------------------------------------------------

bool Ground(const RunSettings& settings, bool builtins) {
    timer[TIMER_INSTANTIATION].start();
    bool ok;
    if (OptionGroundingProp && IsIDBGround && IsConstraintsGround && IsWConstraintsGround && IsQueryGround &&
        !builtins)
        ok = RunPropositionalGrounder(settings.instantiateOnly);
    else
        ok = RunGrounder(settings.instantiateOnly);
    timer[TIMER_INSTANTIATION].stop();
    return ok;
}

// The cost bound from -costbound and the cost of the weak constraints that
// facts already violate; ends the run when that cost exceeds the bound.
void ComputeCosts(const RunSettings& settings, COST& bound, COST& initial) {
    const unsigned levels = MaxWeakConstraintLevel;
    bound = COST(levels, ::kCostUnbounded);
    initial = COST(levels, 0);
    const std::size_t given = std::min<std::size_t>(settings.costBoundEntries.size(), levels);
    for (std::size_t k = 0; k < given; ++k) bound[k] = CostBoundLevelValue(settings.costBoundEntries[k]);
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM> >& weak : ViolatedWConstraints) {
        const int level = weak.getLevel();
        if (level < 1 || static_cast<unsigned>(level) > levels) continue;
        if (!addWithinCostLimit(initial[level - 1], static_cast<unsigned>(weak.getWeight()))) {
            printCostLimitError(std::cerr, static_cast<unsigned>(level));
            SafeExit(1);
        }
        if (initial > bound) {
            std::cerr << "The cost of the weak constraints violated by facts, " << initial
                      << ", exceeds the cost bound." << std::endl;
            SafeExit(1);
        }
    }
}

// --- -instantiate -----------------------------------------------------------------

void PrintAtomLines(const VATOMSET& atoms) {
    for (const ATOMSET& set : atoms)
        for (const ATOM& atom : set) std::cout << atom << ".\n";
}

[[noreturn]] void PrintInstantiation() {
    if (OptionPrintFacts) {
        std::cout << "% EDB facts:\n";
        PrintAtomLines(EDB);
    }
    if (I.positive.count() != 0) {
        std::cout << "% Facts derived to be true in every answer set:\n";
        PrintAtomLines(I.positive);
    }
    if (!GroundIDB.empty() || !GroundConstraints.empty() || !GroundWConstraints.empty())
        std::cout << "% Residual ground instantiation of the program:\n";
    PrintLines(GroundIDB);
    PrintLines(GroundConstraints);
    PrintLines(GroundWConstraints);
    if (OptionPrintSATlike) {
        const unsigned count = GATOM::count();
        for (unsigned i = 0; i < count; ++i) {
            const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
            std::cout << i << '\t' << atom << '\n';
        }
    }
    if (OptionStatsLevel != 0) PrintFinalStatistics(nullptr);
    // No search ran, so there is nothing to say about a query.
    SuppressVerdict();
    SafeExit(GroundingStoppedOnError() ? 1 : 0);
}

// --- the single model decided by grounding -------------------------------------------

// Without residual rules grounding decided the model: an atom that is not
// true is false. Residual weak constraints with aggregates are left to the
// search, which also settles the aggregates' values.
bool WeakConstraintsNeedSearch() {
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM> >& weak : GroundWConstraints)
        for (const TLITERAL<GATOM>& literal : weak)
            if (literal.atom.isAggregate()) return true;
    return false;
}

// Adds the residual ground weak constraints that the decided model violates
// to the cost of those facts violate; false when none is violated at all.
bool CostOfDecidedModel(COST& cost) {
    bool violated = !ViolatedWConstraints.empty();
    for (const TWEAKCONSTRAINT<TLITERAL<GATOM> >& weak : GroundWConstraints) {
        bool holds = true;
        for (const TLITERAL<GATOM>& literal : weak)
            if (I.isPositive(literal.atom.getTheRealOne()) == literal.negative) holds = false;
        const int level = weak.getLevel();
        if (!holds || level < 1 || static_cast<unsigned>(level) > cost.levels) continue;
        violated = true;
        if (!addWithinCostLimit(cost[level - 1], static_cast<unsigned>(weak.getWeight()))) {
            printCostLimitError(std::cerr, static_cast<unsigned>(level));
            SafeExit(1);
        }
    }
    return violated;
}

[[noreturn]] void ReportSingleModel(const COST& initial) {
    for (const TCONSTRAINT<TLITERAL<GATOM> >& constraint : GroundConstraints)
        if (constraint.positiveCount() == 0) SafeExit(0);
    if (OptionVerbosity != 0) std::cout << '\n';
    timer[TIMER_TOTAL].stop();
    if (OptionFrontend == 5) {
        SQLCallback(&I);
    } else if (OptionFrontend != 0) {
        if (gModelCallback != nullptr) gModelCallback(nullptr, &I, nullptr);
    } else {
        const bool weak = !WConstraints.empty();
        if (weak) std::cout << "Best model: ";
        printModel(std::cout, &I, nullptr);
        std::cout << '\n';
        if (weak) {
            std::cout << "Cost ([Weight:Level]): ";
            COST cost = initial;
            if (!CostOfDecidedModel(cost))
                std::cout << "<0>";
            else
                std::cout << cost;
            std::cout << '\n';
        }
    }
    if (OptionStatsLevel != 0) PrintFinalStatistics(nullptr);
    SafeExit(0);
}

// --- the search ----------------------------------------------------------------------

void PrepareHeuristics() {
    if (HeuristicSequence.empty()) ParseHeuristicSpecification(heuristicSequenceDefault, 0, HeuristicSequence, std::cerr);
    if (OptionHeuristicsConsiderComplementaryPT) {
        if (HeuristicCombinationSequence.empty()) {
            HeuristicCombinationSequence.assign(HeuristicSequence.size(), OptionHeuristicsCombineComplementaryPT);
        } else if (HeuristicCombinationSequence.size() != HeuristicSequence.size()) {
            std::cerr << "Length of --heuristic does not match length of --combineheuristic." << std::endl;
            SafeExit(1);
        }
    }
    if (HeuristicSequenceChecker.empty())
        ParseHeuristicSpecification(heuristicSequenceCheckerDefault, 0, HeuristicSequenceChecker, std::cerr);
}

}  // namespace

void SetProgramName(const char* name) {
    WhoAmI = name;
}

void RunPipeline(int argc, char** argv, const RunSettings& settings) {
    CheckOptionConflicts(settings);
    timer[TIMER_TOTAL].start();
    timer[TIMER_PARSING].start();
    registerBuiltins();  // predicate indices 0 to 9 are the built-ins
    PushDefaultObject();
    ReadInputs(argc, argv, settings);
    CheckParsedProgram();
    ChooseCallbacks();
    AddStrongNegationConstraints();
    if (!HandleQuery()) SafeExit(1);

    bool builtins = false, aggregates = false;
    Rewrite(builtins, aggregates);
    PrintBeforeGrounding(settings.printRequests);

    const bool grounded = Ground(settings, builtins);
    PrintAfterGrounding(settings.printRequests);

    COST bound, initial;
    ComputeCosts(settings, bound, initial);
    freezeGroundAtoms();
    if (OptionStatsLevel != 0) PrintStatisticsAfterGrounding();

    if (settings.instantiateOnly) PrintInstantiation();
    if (!grounded) {
        if (OptionStatsLevel != 0) PrintFinalStatistics(nullptr);
        SafeExit(GroundingStoppedOnError() ? 1 : 0);
    }
    if (CallbackAfterGrounding != nullptr) CallbackAfterGrounding();
    if (settings.depgraphReport) {
        PrintDepgraphReport(std::cout);
        std::cout.flush();
        std::exit(0);
    }

    const bool hcf = GroundIDB.size() > 3 * IDB.size() && NonGroundProgramIsHCF();
    if (GroundIDB.empty() && !WeakConstraintsNeedSearch()) ReportSingleModel(initial);

    if (OptionVerbosity != 0) std::cout << '\n';
    PrepareHeuristics();
    timer[TIMER_TOTAL].stop();

    SearchSetup setup;
    setup.modelsWanted = settings.modelsWanted;
    setup.costBound = &bound;
    setup.initialCost = &initial;
    setup.flags = (hcf ? 1u : 0u) | (settings.modelCheckOff ? 0u : 2u) | (OptionComputeGUS ? 4u : 0u);
    setup.modelCallback = gModelCallback;
    setup.checkCallback = gCheckCallback;
    setup.hasAggregates = aggregates;
    setup.deterministicOnly = settings.deterministicOnly;
    RunSearch(setup);
    SafeExit(0);
}

}  // namespace velmor::driver
