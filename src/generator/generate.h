// MODEL_GENERATOR: the answer-set search over a residual ground program.
//
// How it works: the generator works on one ground interpretation I (one
// truth value per ground atom).  At the start of a run it indexes every atom
// to the rules, constraints, weak constraints and aggregates that mention it
// and initialises small counters for each ground rule and constraint, kept
// in flat arrays by item number (undefined head atoms, undefined body
// literals, satisfaction bits).
// Propagation then reacts to one atom change at a time: it updates the
// counters of the occurrences of the atom and derives the values that rules
// and constraints force.  The well-founded closure falsifies atoms without
// possible support before the first choice; during the search, cyclic
// head-cycle-free components are kept free of unfounded atoms.  The search
// chooses a possibly-true literal (by lookahead and a small best-first cache,
// or the first one found without heuristics), explores it, then asserts its
// complement at the same level and goes on, until none is left; the
// completed interpretation is checked for stability and reported.  With
// weak constraints the search is a branch and bound over the cost vector.
// How the search runs (heuristics, checks, statistics, the -det output) is
// told by the SearchOptions of its settings, copied once at construction.
//
// Invariants: every change of search state is saved before it is made (atom
// values and costs on the trails of I, counters and bounds on the three undo
// stacks, with one marker per level); backtracking pops to the marker of the
// abandoned level, so after a run every counter in the ground program is
// back to its value at the start.  Within one branch an atom only moves from
// UNDEFINED to a value and from MUST_BE_TRUE to TRUE.  The generator needs
// exclusive use of the ground program while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "checker/check.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/cost.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/rule.h"
#include "core/timer.h"
#include "generator/heuristics.h"
#include "generator/learn.h"
#include "generator/undo_stack.h"

namespace velmor::generator {

class MODEL_GENERATOR;

// Model and check callbacks: false from the model callback stops the search,
// false from the check callback rejects the candidate.  A callback may carry
// the state of its caller (the driver binds its run's records), so the
// search needs no global to reach it; an empty one is not called.
using MODEL_CALLBACK = std::function<bool(MODEL_GENERATOR* generator, const INTERPRET* facts,
                                          const GINTERPRET* model)>;

// The options of the search as the command line gives them; the driver
// fills one record per run, and every search of the run (a front-end's
// nested one too) is built from it.  The defaults are the command line's.
struct SearchOptions {
    bool useHeuristics = true;  // -OH[-]: lookahead; else the first possibly-true literal
    bool partialChecksForwards =
        false;              // -OPf[-]: stability checks of partial models while descending
    bool useOldPTs = true;  // --negpts/--pospts: negative literals are candidates too
    int ptCacheSize = 5;    // --ptcache=: candidates kept per choice point
    bool considerComplementaryPT =
        true;  // --complpt/--nocomplpt: a candidate is rated with its complement
    bool canChooseComplementaryPT =
        true;  // --(can|cannot)choosecomplpt: the better of the two goes first
    std::vector<unsigned>
        heuristicSequence;  // --heuristic=: comparison indexes, most important first
    std::vector<unsigned> combinationSequence;  // --combineheuristic=: combination kind per index
    velmor::checker::CheckerSettings checker;   // -OMm=: the stability check
    int statsLevel = 0;            // 1 -stats, 2 -stats++ (visits per level are counted)
    bool printFacts = true;        // -facts/-nofacts: the facts in the -det line
    std::set<std::string> filter;  // -filter=: the predicates (and their negations) shown by -det
    std::set<std::string> positiveFilter;  // -pfilter=: the predicates shown positive only
    bool traceWeakConstraints = false;     // -wctrace: every better model is reported
    bool costBoundGiven = false;           // -costbound=: models within the bound are reported
    int searchKind = kSearchLookahead;     // -search=: the lookahead or the learning search
    // No option sets it: the tests have the candidate table
    // (generator/candidate_table.h) used at every fill the program allows,
    // whatever the cost (the choices must come out the same either way).
    bool candidateTableAlways = false;
};

// How one search must run; filled once by its owner. The defaults: every
// model wanted, no cost levels, no checks, the command line's defaults.
struct GeneratorSettings {
    unsigned modelsWanted = 0;          // 0: all
    unsigned flags = 0;                 // MODEL_GENERATOR::FLAG_*
    const COST* costBound = nullptr;    // none: no bound
    const COST* initialCost = nullptr;  // cost of the weak constraints grounding found violated
    bool hasAggregates = false;
    bool groundWeakConstraintsExist = false, nonGroundWeakConstraintsExist = false;
    unsigned costLevels = 0;
    unsigned aggregateFunctionCount = 0;
    SearchOptions options;
    // The run's own search stops at its next decision once this is not 0
    // (the driver's note of a signal). None for a nested search, which runs
    // to its end, so that no check it makes is cut short.
    const std::atomic<int>* stopSignal = nullptr;
    // Kept for the report of deterministic consequences only.
    const TCONJUNCTION<TLITERAL<ATOM> >* query = nullptr;
    const VATOMSET* edb = nullptr;
};

struct GeneratorCallbacks {
    MODEL_CALLBACK model = nullptr;
    MODEL_CALLBACK check = nullptr;
};

// State of a search, read after each step of the search loop.
//
//   kGoOn ----(callback asks to stop, the models wanted are printed, or the
//              stop flag is set at a decision)-----------------------------> kStop
//   kGoOn ----(a candidate or a partial check fails)-----------------------> kBacktrack
//   kBacktrack --(the search loop backtracks, with a check if one is due)--> kGoOn
//   every state --(run() starts)-------------------------------------------> kGoOn
//
// kStop is never left within a run: the search unwinds to its root.
enum class SearchState { kGoOn, kStop, kBacktrack };

class MODEL_GENERATOR {
public:
    typedef unsigned FLAGS;
    enum : unsigned { FLAG_HCF = 1, FLAG_MODELCHECK = 2, FLAG_GUS = 4 };

    // Searches `program` (its residual rules, constraints and weak
    // constraints; its decided atoms are handed to every callback).
    MODEL_GENERATOR(GroundProgram& program, GeneratorSettings settings,
                    GeneratorCallbacks callbacks = GeneratorCallbacks());
    ~MODEL_GENERATOR();
    MODEL_GENERATOR(const MODEL_GENERATOR&) = delete;
    MODEL_GENERATOR& operator=(const MODEL_GENERATOR&) = delete;

    // One complete search; may be called again.
    void run();
    // The search of a whole run: run(), and when weak constraints left the
    // optimum unknown but a best model exists (the search ran to its end, so
    // that model is optimal), mark the optimum known and either report that
    // model once (one model wanted) or search again from the initial cost,
    // now bounded by the best cost, so that every optimal model is reported.
    // A run ended by the stop flag ends it at once.
    void runToOptimum();
    // Prints the deterministic consequences (the well-founded closure) as
    // one line on standard output; used instead of run.
    void detcons();
    void printStatistics(std::ostream& out) const;
    void printTimers(std::ostream& out) const;
    // The timer report of a generator that never ran (every timer zero),
    // at the statistics level `statsLevel`.
    static void printTimersWithoutSearch(std::ostream& out, int statsLevel);

    // --- what callbacks may do -------------------------------------------
    // Ends the search after the current model.
    void requestStop() { searchState = SearchState::kStop; }
    // Counts a model as printed; stops the search once the models wanted
    // are printed.
    void countPrintedModel();

    // --- state read (and partly written) by callbacks and owners ---------
    unsigned modelsWanted;
    // The stop flag of the settings ended a run: what was found so far is
    // all there is (bestModel is the best model found, not known optimal).
    bool interrupted = false;
    FLAGS flags;
    SearchState searchState = SearchState::kGoOn;
    bool optimumKnown;
    bool groundWeakConstraintsExist, nonGroundWeakConstraintsExist;
    bool traceWeakConstraints, costBoundGiven;

    // 64-bit: a long search makes billions of lookaheads.
    int64_t inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0, candidates = 0,
            modelChecks = 0, partialChecksForwards = 0, partialChecksForwardsFailed = 0,
            partialChecksBacktracking = 0, quickBacktrackingChecks = 0, modelsComputed = 0,
            modelsPrinted = 0, lookaheadsPerformed = 0, inconsistentLookaheads = 0,
            pruningLookaheads = 0;

    std::unique_ptr<COST> costBound;
    std::unique_ptr<COST> lowerBound;
    std::unique_ptr<COST> bestCost;
    std::unique_ptr<GINTERPRET> bestModel;
    bool wellFoundedInconsistent = false;
    // detcons ran (its closure is all the search there was).
    bool detconsDone = false;
    bool unfoundedSetFound = false;

    TIMER totalTimer, firstModelTimer, initTimer, wellFoundedTimer, depgraphTimer, modelCheckTimer,
        partialCheckTimer, quickCheckTimer, ptTimer, callbackTimer;

    const std::atomic<int>* stopSignal;
    const TCONJUNCTION<TLITERAL<ATOM> >* query;
    const VATOMSET* edb;
    const INTERPRET* facts;
    MODEL_CALLBACK modelCallback, checkCallback;

    int level = 0;
    int maxLevel = 0;
    std::vector<unsigned> levelVisits;
    unsigned costLevels;
    LearnStatistics learnStats;  // the learning search's own counters

    // The search machinery (generator/search.h); public so that the
    // generator's own tests can drive propagation directly.
    struct Impl;
    std::unique_ptr<Impl> impl;

private:
    // The run of the learning search (learn.cpp) in place of run()'s.
    void runLearning();
    // Calls the model callback on `model` with the timers of a search
    // running, as the search itself does.
    void reportModel(const GINTERPRET* model);

    COST initialCost;

    // The common start of run() and detcons(): starts the run's timers,
    // queues every cyclic head-cycle-free component for the unfounded-set
    // check, initialises the counters over `interp` and computes the
    // well-founded closure.  False when the closure is inconsistent.
    bool beginRun(GINTERPRET& interp);
    // The common end of run() and detcons(): undoes every saved counter,
    // flag, support and aggregate change and releases the run's state.
    void endRun();
};

// Whether `program`, which holds no weak constraints, has an answer set:
// one search under `settings` that stops at its first model and reports
// none, for the checks a front-end makes inside the search of its own
// program.  The search has `program` to itself while it runs.
bool HasAnswerSet(GroundProgram& program, GeneratorSettings settings);

}  // namespace velmor::generator
