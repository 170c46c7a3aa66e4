// MODEL_GENERATOR: the answer-set search over a residual ground program.
//
// How it works: the generator works on one ground interpretation I (one
// truth value per ground atom).  At the start of a run it indexes every atom
// to the rules, constraints, weak constraints and aggregates that mention it
// and initialises small counters inside each ground rule and constraint
// (undefined head atoms, undefined body literals, satisfaction bits).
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
//
// Invariants: every change of search state is saved before it is made (atom
// values and costs on the trails of I, counters and bounds on the three undo
// stacks, with one marker per level); backtracking pops to the marker of the
// abandoned level, so after a run every counter in the ground program is
// back to its value at the start.  Within one branch an atom only moves from
// UNDEFINED to a value and from MUST_BE_TRUE to TRUE.  The generator needs
// exclusive use of the ground program while it runs.
#ifndef VELMOR_GENERATOR_GENERATE_H
#define VELMOR_GENERATOR_GENERATE_H

#include <vector>

#include <iosfwd>

#include "core/atom.h"
#include "core/atomset.h"
#include "core/cost.h"
#include "core/interpret.h"
#include "core/rule.h"
#include "core/timer.h"
#include "generator/heuristics.h"
#include "generator/undo_stack.h"


class MODEL_GENERATOR;


// Model and check callbacks: false from the model callback stops the search,
// false from the check callback rejects the candidate.
typedef bool (*MODEL_CALLBACK)(MODEL_GENERATOR* generator, INTERPRET const* facts,
                               GINTERPRET const* model);

// Rule pointers with a split point: while unfounded-set checks are active the
// entries before `separator` are the rules recursive through the atom.
struct GRULEPTRS {
    std::vector<GRULE*> rules;
    unsigned separator = 0;
    GRULEPTRS() {}
};

class MODEL_GENERATOR {
public:
    typedef unsigned FLAGS;
    enum : unsigned { FLAG_HCF = 1, FLAG_MODELCHECK = 2, FLAG_GUS = 4 };

    MODEL_GENERATOR(GRULES& rules, GCONSTRAINTS& constraints,
                    GWEAKCONSTRAINTS& weakConstraints,
                    TCONJUNCTION<TLITERAL<ATOM> > const* query, VATOMSET const* edb,
                    INTERPRET const* facts, unsigned const& modelsWanted,
                    COST const* costBound, FLAGS flags, MODEL_CALLBACK modelCallback,
                    MODEL_CALLBACK checkCallback, bool hasAggregates, COST const* initialCost,
                    bool groundWeakConstraintsExist, bool nonGroundWeakConstraintsExist,
                    bool traceWeakConstraints, bool costBoundGiven, unsigned costLevels,
                    unsigned aggregateFunctionCount, std::vector<unsigned> heuristicSequence,
                    std::vector<unsigned> combinationSequence);
    ~MODEL_GENERATOR();
    MODEL_GENERATOR(MODEL_GENERATOR const&) = delete;
    MODEL_GENERATOR& operator=(MODEL_GENERATOR const&) = delete;

    // One complete search; may be called again.
    void run();
    // Prints the deterministic consequences (the well-founded closure) as
    // one line on standard output; used instead of run.
    void detcons();
    void printStatistics(std::ostream& out) const;
    void printTimers(std::ostream& out) const;

    // --- state read (and partly written) by callbacks and owners ---------
    unsigned modelsWanted;
    FLAGS flags;
    int searchState = 0; // 0 go on, 1 stop, 2 last candidate failed a check
    bool optimumKnown;
    bool groundWeakConstraintsExist, nonGroundWeakConstraintsExist;
    bool traceWeakConstraints, costBoundGiven;

    int inconsistentChoices = 0, choicePoints = 0, internalChoicePoints = 0, candidates = 0,
        modelChecks = 0, partialChecksForwards = 0, partialChecksForwardsFailed = 0,
        partialChecksBacktracking = 0, quickBacktrackingChecks = 0, modelsComputed = 0,
        modelsPrinted = 0, lookaheadsPerformed = 0, inconsistentLookaheads = 0,
        pruningLookaheads = 0;

    COST* costBound = nullptr;
    COST* lowerBound = nullptr;
    COST* bestCost = nullptr;
    GINTERPRET* bestModel = nullptr;
    bool wellFoundedInconsistent = false;
    // detcons ran (its closure is all the search there was).
    bool detconsDone = false;
    bool unfoundedSetFound = false;

    TIMER totalTimer, firstModelTimer, initTimer, wellFoundedTimer, depgraphTimer,
        modelCheckTimer, partialCheckTimer, quickCheckTimer, ptTimer, callbackTimer;

    TCONJUNCTION<TLITERAL<ATOM> > const* query;
    VATOMSET const* edb;
    INTERPRET const* facts;
    MODEL_CALLBACK modelCallback, checkCallback;

    int level = 0;
    int maxLevel = 0;
    std::vector<unsigned> levelVisits;
    unsigned costLevels;

    // The search machinery (generator/search.h); public so that the
    // generator's own tests can drive propagation directly.
    struct Impl;
    Impl* impl;

private:
    // The common start of run() and detcons(): starts the run's timers,
    // queues every cyclic head-cycle-free component for the unfounded-set
    // check, initialises the counters over `interp` and computes the
    // well-founded closure.  False when the closure is inconsistent.
    bool beginRun(GINTERPRET& interp);
    // The common end of run() and detcons(): undoes every saved counter,
    // flag, support and aggregate change and releases the run's state.
    void endRun();
};

#endif
