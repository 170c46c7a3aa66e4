/*
 * Puts the reader, the rewritings, the database code, the grounders and the search behind plain
 * functions that mostly work on the program held in globals. The rewritings change IDB and
 * Constraints in place, grounding turns them into the ground program, and RunSearch builds its
 * generator over that, so the stages have to be called in this order. RunGrounder also leaves an
 * error flag for GroundingStoppedOnError to read afterwards. The last functions report on a
 * generator, and some of them accept null for a run without a search.
 */
#include "driver/stages.h"

#include <iostream>

#include "core/exit.h"
#include "core/print.h"
#include "driver/globals_bridge.h"
#include "driver/stats.h"
#include "language/parser.h"

#include "analysis/basic_rewriting.h"
#include "analysis/projection.h"
#include "analysis/subsumption.h"
#include "analysis/magic.h"
#include "analysis/inheritance.h"
#include "analysis/depgraph.h"
#include "grounding/grounding.h"
#include "database/odbc.h"
#include "database/directives.h"
#include "dbeval/solver.h"
#include "generator/generate.h"

// Declared at global scope because inside the namespace the same line would name a different
// variable.
extern FILE* typeyyin;

namespace velmor::driver {

namespace {

// Written only on RunGrounder's GROUNDING path; the propositional and the database paths leave it
// as it was.
bool gGroundingError = false;

}  // namespace

// --- reading -----------------------------------------------------------------

void ReadWithMainGrammar(FILE* file) {
    ParseFile(file);
}

void ReportUnopenableInput() { yyerror("can't open input"); }

// The stream must be set before the call, as typeyyparse takes no argument to name its input. The
// file is not closed here, and the caller asks DirectivesErrors about errors afterwards.
void ReadDirectivesFile(FILE* file) {
    typeyyin = file;
    typeyyparse();
}

int DirectivesErrors() {
    return type_parser_error;
}

// --- database access -----------------------------------------------------------

bool ImportsPending() {
    return !ODBC_Imports.empty();
}

void RunImports() {
    odbcImport();
}

void RunExports(const INTERPRET* facts, const GINTERPRET* model) {
    odbcExport(facts, model);
}

// Hands out the addresses of the solver's own members, not copies, so a reader sees their values
// at the time it looks.
ResultCache EngineResultCache() {
    return ResultCache{&solver.resultBuffer, &solver.resultSize, &solver.resultLoaded};
}

// --- rewriting -----------------------------------------------------------------

void RunInheritanceRewriting() {
    InheritanceRewriting(ObjectIDs);
}

void RunBasicRewriting(bool& builtins, bool& aggregates) {
    BasicRewriting(IDB, Constraints, builtins, aggregates);
}

// Rules go first: the constraints' call also takes IDB and so sees the rules as the first pass
// left them.
void RunProjectionRewriting(bool rules, bool constraints) {
    if (rules) ProjectionRewriting(IDB);
    if (constraints) ProjectionRewriting(Constraints, IDB);
}

bool RunSubsumptionChecking() {
    return SubsumptionCheckingRewriting();
}

bool RunMagicSets() {
    MagicRewriting(IsQueryGround);
    return true;
}

// --- grounding -------------------------------------------------------------------

bool RunPropositionalGrounder(bool instantiateOnly) {
    return GroundPropositionalInput(IDB, Constraints, WConstraints, EDB, GroundIDB, GroundConstraints,
                                    GroundWConstraints, ViolatedWConstraints, instantiateOnly);
}

bool RunGrounder(bool instantiateOnly) {
    timer[TIMER_DEPGRAPH].start();
    // The constraint list is an empty temporary, so this graph rests on the rules alone.
    NONGROUND_DEPGRAPH graph(IDB, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(), 65537);
    timer[TIMER_DEPGRAPH].stop();
    if (DatabaseSupport) {
        solver.DBGround(graph, &EDB, WConstraints, instantiateOnly, IsQueryGround);
        // With no ground rules nothing is left for the search. std::exit does not return, so
        // whatever the caller does after grounding is skipped and the destructors of local objects
        // do not run.
        if (GroundIDB.empty()) {
            std::cout.flush();
            std::exit(0);  // the evaluation has printed the result itself
        }
        // Switches the global off for the rest of the process, so that facts the evaluation has
        // listed are not listed again.
        OptionPrintFacts = false;
        return true;
    }
    GROUNDING grounder(&graph, instantiateOnly);
    grounder.status = 0;
    grounder.init();
    const bool ok = grounder.Ground();
    // Asked before cleanMemory releases the grounder's data. A success resets the flag, and a
    // failure without userError() leaves it false, so a false return from RunGrounder alone does
    // not mean a user error.
    gGroundingError = !ok && grounder.userError();
    grounder.cleanMemory();
    return ok;
}

bool GroundingStoppedOnError() { return gGroundingError; }

// --- dependency graphs ---------------------------------------------------------------

bool NonGroundProgramIsHCF() {
    // Builds a graph of its own on each call, so the answer reflects IDB as it is at that moment,
    // before or after a rewriting.
    NONGROUND_DEPGRAPH graph(IDB, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(), 1);
    return graph.isHCF();
}

void PrintDepgraphReport(std::ostream& out) {
    out << "The nonground DG without negation and disjunction uses Brastel's ordering.\n";
    {
        // The block ends the lifetime of both nonground graphs before the ground ones are built,
        // so the four never exist together.
        NONGROUND_DEPGRAPH with(IDB, Constraints, 17);
        out << "DG with negations and disjunctions:\n\n";
        with.debug(out);
        out << "\n\n";
        NONGROUND_DEPGRAPH without(IDB, Constraints, 65537);
        out << "DG without negations and disjunctions:\n\n";
        without.debug(out);
        out << "\n\n";
    }
    // Reads the ground program, so this half of the report has content only after grounding.
    GROUND_DEPGRAPH with(GroundIDB, GroundConstraints, 16);
    out << "GDG with negations and disjunctions:\n\n";
    with.debug(out);
    out << "\n\n";
    GROUND_DEPGRAPH without(GroundIDB, GroundConstraints, 0);
    out << "GDG without negations and disjunctions:\n\n";
    without.debug(out);
    out << "\n\n";
}

// --- search ------------------------------------------------------------------------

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
            // Set before either branch, so that the callback or the second run already finds the
            // optimum marked as known.
            generator.optimumKnown = true;
            if (modelsWanted == 1) {
                if (setup.modelCallback != nullptr) {
                    // Taken before the callback, so that start and stop of the first-model timer
                    // use the same answer even if modelsPrinted changes in between. If a model was
                    // printed earlier, that timer is left alone.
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
                // The same generator searches again, its lowerBound now holding the cost that
                // initialCost points to; both pointers must be non-null to get here.
                generator.run();
            }
        }
    }
    // Has to happen here, as the generator is a local and ends with this function.
    if (OptionStatsLevel != 0) PrintFinalStatistics(&generator);
}

// A null generator gives a default report. The timers are pointers into the generator, so the
// report must not be used after the generator is gone; the model count is a copy.
GeneratorReport DescribeGenerator(const MODEL_GENERATOR* generator) {
    GeneratorReport report;
    if (generator == nullptr) return report;
    report.modelsComputed = generator->modelsComputed;
    report.firstModelTimer = &generator->firstModelTimer;
    report.totalTimer = &generator->totalTimer;
    return report;
}

// Needs a non-null generator, unlike PrintGeneratorTimers.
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
    // Never run, only asked for its timers, so both cases print through the same printTimers. The
    // containers and the zero are named locals, which keeps them alive as long as the generator
    // built over them.
    MODEL_GENERATOR empty(rules, constraints, weakConstraints, nullptr, nullptr, nullptr, none, nullptr, 2, nullptr,
                          nullptr, false, nullptr, false, false, false, false, 0, 0, std::vector<unsigned>(),
                          std::vector<unsigned>());
    empty.printTimers(out);
}

}  // namespace velmor::driver
