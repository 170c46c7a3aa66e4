#include "driver/stages.h"

#include <iostream>

#include "core/exit.h"
#include "core/print.h"
#include "driver/globals_bridge.h"
#include "driver/stats.h"
#include "language/parser.h"

#if VELMOR_WITH_REWRITING
#include "analysis/basic_rewriting.h"
#include "analysis/projection.h"
#include "analysis/subsumption.h"
#endif
#if VELMOR_WITH_MAGIC
#include "analysis/magic.h"
#endif
#if VELMOR_WITH_INHERITANCE
#include "analysis/inheritance.h"
#endif
#if VELMOR_WITH_DEPGRAPH
#include "analysis/depgraph.h"
#endif
#if VELMOR_WITH_GROUNDER
#include "grounding/grounding.h"
#endif
#if VELMOR_WITH_ODBC
#include "database/odbc.h"
#endif
#if VELMOR_WITH_DIRECTIVES || VELMOR_WITH_DBEVAL
#include "database/directives.h"
#endif
#if VELMOR_WITH_DBEVAL
#include "dbeval/solver.h"
#endif
#if VELMOR_WITH_GENERATOR
#include "generator/generate.h"
#endif

#if VELMOR_WITH_DIRECTIVES
extern FILE* typeyyin;
#endif

namespace velmor::driver {

namespace {

bool gGroundingError = false;

// A stage that is not part of this build cannot do its work: say so and
// end the run as a user error would.
[[noreturn]] void StageMissing(const char* what) {
    std::cerr << "Error: " << what << " is not available in this build." << std::endl;
    std::cout.flush();
    std::exit(1);
}

}  // namespace

// --- reading -----------------------------------------------------------------

void ReadWithMainGrammar(FILE* file) {
#if VELMOR_WITH_PARSER
    ParseFile(file);
#else
    (void)file;
    yyerror("the rule-language reader is not available in this build");
    ++parser_errors;
#endif
}

void ReportUnopenableInput() { yyerror("can't open input"); }

void ReadDirectivesFile(FILE* file) {
#if VELMOR_WITH_DIRECTIVES
    typeyyin = file;
    typeyyparse();
#else
    (void)file;
    yyerror("database-support directives files are not supported by this build");
    ++parser_errors;
#endif
}

int DirectivesErrors() {
#if VELMOR_WITH_DIRECTIVES || VELMOR_WITH_DBEVAL
    return type_parser_error;
#else
    return 0;
#endif
}

// --- database access -----------------------------------------------------------

bool ImportsPending() {
#if VELMOR_WITH_ODBC
    return !ODBC_Imports.empty();
#else
    return false;
#endif
}

void RunImports() {
#if VELMOR_WITH_ODBC
    odbcImport();
#endif
}

void RunExports(const INTERPRET* facts, const GINTERPRET* model) {
#if VELMOR_WITH_ODBC
    odbcExport(facts, model);
#else
    (void)facts;
    (void)model;
#endif
}

ResultCache EngineResultCache() {
#if VELMOR_WITH_DBEVAL
    return ResultCache{&solver.resultBuffer, &solver.resultSize, &solver.resultLoaded};
#else
    static char* buffer = nullptr;
    static unsigned size = 0;
    static bool complete = false;
    return ResultCache{&buffer, &size, &complete};
#endif
}

// --- rewriting -----------------------------------------------------------------

void RunInheritanceRewriting() {
#if VELMOR_WITH_INHERITANCE
    InheritanceRewriting(ObjectIDs);
#else
    StageMissing("objects and inheritance");
#endif
}

void RunBasicRewriting(bool& builtins, bool& aggregates) {
#if VELMOR_WITH_REWRITING
    BasicRewriting(IDB, Constraints, builtins, aggregates);
#else
    // Without the rewriting, assume the worst for the choices that depend
    // on these answers.
    builtins = true;
    aggregates = true;
#endif
}

void RunProjectionRewriting(bool rules, bool constraints) {
#if VELMOR_WITH_REWRITING
    if (rules) ProjectionRewriting(IDB);
    if (constraints) ProjectionRewriting(Constraints, IDB);
#else
    (void)rules;
    (void)constraints;
#endif
}

bool RunSubsumptionChecking() {
#if VELMOR_WITH_REWRITING
    return SubsumptionCheckingRewriting();
#else
    return true;
#endif
}

bool RunMagicSets() {
#if VELMOR_WITH_MAGIC
    MagicRewriting(IsQueryGround);
    return true;
#else
    std::cerr << "Magic-set rewriting is not available in this build; the program is evaluated without it."
              << std::endl;
    return true;
#endif
}

// --- grounding -------------------------------------------------------------------

bool RunPropositionalGrounder(bool instantiateOnly) {
#if VELMOR_WITH_GROUNDER
    return GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB, GroundConstraints,
                                    GroundWConstraints, ViolatedWConstraints, instantiateOnly);
#else
    (void)instantiateOnly;
    StageMissing("the grounder");
#endif
}

bool RunGrounder(bool instantiateOnly) {
#if VELMOR_WITH_DEPGRAPH
    timer[TIMER_DEPGRAPH].start();
    NONGROUND_DEPGRAPH graph(IDB, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(), 65537);
    timer[TIMER_DEPGRAPH].stop();
    if (DatabaseSupport) {
#if VELMOR_WITH_DBEVAL
        solver.DBGround(graph, &EDB, WConstraints, instantiateOnly, IsQueryGround);
        if (GroundIDB.empty()) {
            std::cout.flush();
            std::exit(0);  // the evaluation has printed the result itself
        }
        OptionPrintFacts = false;
        return true;
#else
        StageMissing("database-backed evaluation");
#endif
    }
#if VELMOR_WITH_GROUNDER
    GROUNDING grounder(&graph, instantiateOnly);
    grounder.status = 0;
    grounder.init();
    const bool ok = grounder.Ground();
    gGroundingError = !ok && grounder.userError();
    grounder.cleanMemory();
    return ok;
#else
    (void)instantiateOnly;
    StageMissing("the grounder");
#endif
#else
    (void)instantiateOnly;
    StageMissing("the grounder");
#endif
}

bool GroundingStoppedOnError() { return gGroundingError; }

// --- dependency graphs ---------------------------------------------------------------

bool NonGroundProgramIsHCF() {
#if VELMOR_WITH_DEPGRAPH
    NONGROUND_DEPGRAPH graph(IDB, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(), 1);
    return graph.isHCF();
#else
    return false;
#endif
}

void PrintDepgraphReport(std::ostream& out) {
#if VELMOR_WITH_DEPGRAPH
    out << "The nonground DG without negation and disjunction uses Brastel's ordering.\n";
    {
        NONGROUND_DEPGRAPH with(IDB, Constraints, 17);
        out << "DG with negations and disjunctions:\n\n";
        with.debug(out);
        out << "\n\n";
        NONGROUND_DEPGRAPH without(IDB, Constraints, 65537);
        out << "DG without negations and disjunctions:\n\n";
        without.debug(out);
        out << "\n\n";
    }
    GROUND_DEPGRAPH with(GroundIDB, GroundConstraints, 16);
    out << "GDG with negations and disjunctions:\n\n";
    with.debug(out);
    out << "\n\n";
    GROUND_DEPGRAPH without(GroundIDB, GroundConstraints, 0);
    out << "GDG without negations and disjunctions:\n\n";
    without.debug(out);
    out << "\n\n";
#else
    (void)out;
    StageMissing("the dependency graph");
#endif
}

// --- search ------------------------------------------------------------------------

#if VELMOR_WITH_GENERATOR
bool SearchAvailable() { return true; }

void RunSearch(const SearchSetup& setup) {
    const unsigned& modelsWanted = setup.modelsWanted;
    MODEL_GENERATOR generator(GroundIDB, GroundConstraints, GroundWConstraints, Query, &EDB, &I, modelsWanted,
                              setup.costBound, setup.flags, setup.modelCallback, setup.checkCallback,
                              setup.hasAggregates, setup.initialCost,
                              !GroundWConstraints.empty() || !ViolatedWConstraints.empty(), !WConstraints.empty(),
                              OptionTraceComputationWC, OptionCostBound, MaxWeakConstraintLevel,
                              AGGREGATEATOM::aggregateFunctionsCount, HeuristicSequence, HeuristicCombinationSequence);
    if (setup.deterministicOnly) {
        generator.detcons();
    } else {
        generator.run();
        // The search ran to its end without meeting the lower bound: the
        // best model found is optimal.  Report it once, or search again
        // with its cost as the bound so that every optimal model is printed.
        if (!generator.optimumKnown && generator.bestModel != nullptr) {
            generator.optimumKnown = true;
            if (modelsWanted == 1) {
                if (setup.modelCallback != nullptr) {
                    const bool firstTimerRuns = generator.modelsPrinted == 0;
                    generator.totalTimer.start();
                    if (firstTimerRuns) generator.firstModelTimer.start();
                    generator.callbackTimer.start();
                    setup.modelCallback(&generator, &I, generator.bestModel);
                    generator.callbackTimer.stop();
                    if (firstTimerRuns) generator.firstModelTimer.stop();
                    generator.totalTimer.stop();
                }
            } else {
                *generator.lowerBound = *setup.initialCost;
                generator.run();
            }
        }
    }
    if (OptionStatsLevel != 0) PrintFinalStatistics(&generator);
}

GeneratorReport DescribeGenerator(const MODEL_GENERATOR* generator) {
    GeneratorReport report;
    if (generator == nullptr) return report;
    report.modelsComputed = generator->modelsComputed;
    report.firstModelTimer = &generator->firstModelTimer;
    report.totalTimer = &generator->totalTimer;
    return report;
}

void PrintGeneratorStatistics(const MODEL_GENERATOR* generator, std::ostream& out) {
    generator->printStatistics(out);
}

void PrintGeneratorTimers(const MODEL_GENERATOR* generator, std::ostream& out) {
    if (generator != nullptr) {
        generator->printTimers(out);
        return;
    }
    // No search ran: the timers of an empty generator, all zero.
    std::vector<TRULE<GATOM, TLITERAL<GATOM> > > rules;
    std::vector<TCONSTRAINT<TLITERAL<GATOM> > > constraints;
    std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM> > > weakConstraints;
    const unsigned none = 0;
    MODEL_GENERATOR empty(rules, constraints, weakConstraints, nullptr, nullptr, nullptr, none, nullptr, 2, nullptr,
                          nullptr, false, nullptr, false, false, false, false, 0, 0, std::vector<unsigned>(),
                          std::vector<unsigned>());
    empty.printTimers(out);
}
#else
bool SearchAvailable() { return false; }
void RunSearch(const SearchSetup&) { StageMissing("the model generator"); }
GeneratorReport DescribeGenerator(const MODEL_GENERATOR*) { return GeneratorReport(); }
void PrintGeneratorStatistics(const MODEL_GENERATOR*, std::ostream&) {}
void PrintGeneratorTimers(const MODEL_GENERATOR*, std::ostream&) {}
#endif

}  // namespace velmor::driver
