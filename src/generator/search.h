// Internal state of the model generator: occurrence lists, undo stacks,
// queues and the search algorithms (propagation, well-founded closure,
// unfounded sets, aggregates, lookahead and the search itself).
//
// How it works: MODEL_GENERATOR keeps what its owner and the callbacks read;
// everything else lives in MODEL_GENERATOR::Impl, which holds a reference to
// the public object for the counters and flags it shares.  Atoms are handled
// by their ground index throughout; occurrence lists point into the ground
// vectors the generator was built over.  The interpretation of the running
// search is `I` (set by run/detcons).  The search options are the Impl's
// own copy, taken once when the generator is built.
//
// Invariants: see generate.h.  In addition: every per-atom vector has one
// entry per ground atom while a run lasts; lists are built once per run and
// never change during it.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/aggregate.h"
#include "generator/flat_occurrences.h"
#include "generator/generate.h"
#include "generator/ground_graph.h"

namespace velmor::generator {

enum : uint8_t {
    V_UNDEF = UNDEFINED,
    V_FALSE = FALSE,
    V_MBT = MUST_BE_TRUE,
    V_TRUE_MBT = TRUE_FROM_MUST_BE_TRUE,
    V_TRUE_UNDEF = TRUE_FROM_UNDEFINED
};

inline bool isTrueV(uint8_t v) { return v > 3; }

// One element occurrence of an atom in an aggregate's ground set.
struct AggregateOccurrence {
    unsigned function;
    std::vector<TERM> terms;
    // The first term when it is an integer: what the element adds to the
    // bounds of a #sum.
    int64_t value = 0;
    bool integer = false;

    AggregateOccurrence(unsigned f, std::vector<TERM> t) : function(f), terms(std::move(t)) {
        if (!terms.empty() && terms[0].type == TERM::INTEGER) {
            integer = true;
            value = terms[0].getInt();
        }
    }
};

// Guards and function of a ground aggregate atom, cached at the start of a
// run.
struct AggregateAtomInfo {
    unsigned function = 0;
    // 64-bit: an inclusive upper guard of 2147483647, the top of the integer
    // range (also the guard of an aggregate written without one), is no
    // bound at all for 64-bit sums and products, and is held as INT64_MAX.
    int64_t lowerGuard = 0, upperGuard = 0;
    bool lowerInclusive = true, upperInclusive = true;
    // The least and the greatest value within the guards.
    int64_t least = 0, most = 0;
};

// The guards and the function of a ground aggregate atom, as both searches
// read them.
AggregateAtomInfo aggregateAtomInfo(const AGGREGATEATOM& ag);

// The limit of the branch and bound as both searches start: the cost
// bound, which makes the optimum known when -costbound gave it.
inline void startBranchAndBound(MODEL_GENERATOR& g) {
    if (!g.optimumKnown) {
        g.bestCost = std::make_unique<COST>(*g.costBound);
        if (g.costBoundGiven)
            g.optimumKnown = true;
    }
    if (!g.bestCost)
        g.bestCost = std::make_unique<COST>(*g.costBound);
}

// An aggregate atom of a function and the range of values its guards
// admit.
struct AggregateGuard {
    unsigned atom;
    int64_t least, most;
};

// Ground set of an interned aggregate function, in set order, the function
// and its running bounds.
//
// `lower` and `upper` are the bounds the propagation reads.  A #sum or
// #count element event moves them directly; for the other kinds the
// function object updates its own fields and the bounds are copied from it.
// Both are saved on the aggregate undo stack before they change.
//
// The scans that force elements of a false or must-be-true aggregate atom
// walk the set from its last element down and skip decided elements; they
// start at `topUndefined` instead.  Invariant: no element above
// `topUndefined` is undefined (-1: none is).  Only a scan lowers it, past
// the decided elements it meets, after saving it on the aggregate undo
// stack; undoing a level restores the value that held before, when every
// element above it was decided already.
//
// `topPossible` and `bottomPossible` are the last and the first element of
// a #max or #min set that is not false, kept the same way: no element
// above `topPossible` nor below `bottomPossible` is anything but false.
struct AggregateSetCache {
    unsigned kind = 0;
    bool built = false;
    bool ascending = false;  // the values never decrease along the set
    int64_t lower = 0, upper = 0;
    int64_t topUndefined = -1;
    int64_t topPossible = -1, bottomPossible = 0;
    AGGREGATEFUNCTION* function = nullptr;
    // The function's aggregate atoms (aggregateAtomsOfFunction), with their
    // guards; filled when the propagation first reads them.
    std::vector<AggregateGuard> guards;
    size_t guardCount = 0;
    std::vector<int> values;      // first term of each element
    std::vector<unsigned> atoms;  // atom of each element
    std::vector<std::vector<TERM> > elementTerms;
};

struct MODEL_GENERATOR::Impl {
    MODEL_GENERATOR& g;
    GRULES& rules;
    GCONSTRAINTS& constraints;
    GWEAKCONSTRAINTS& weakConstraints;
    bool hasAggregates;
    unsigned aggregateFunctionCount;
    const SearchOptions options;
    GreaterEqualHeuristic comparator;

    GINTERPRET* I = nullptr;

    QUEUE propagationQueue, lookaheadQueue, gusQueue;
    STACK<uint32_t> counterUndoStack;
    STACK<uint16_t> flagUndoStack;
    STACK<unsigned> supportUndoStack;
    STACK<int64_t> aggregateUndoStack;
    NoDupComponentQueue gusComponentQueue;

    // The occurrences of every atom and the counters of the propagation, by
    // item number (flat_occurrences.h).
    FlatOccurrences flat;
    // While the occurrence lists are built: per atom, the rules at the front
    // of its head list (see placeRule).
    std::vector<uint32_t> headFront;
    FlatAtoms ruleAtoms{true}, constraintAtoms{false}, weakAtoms{false};
    // Per atom: it is an element of some aggregate's ground set (its list
    // in aggregateOccurrences is not empty), one byte for the hot test.
    std::vector<char> aggregateElement;
    std::vector<RuleState> ruleState;
    std::vector<ConjunctionState> constraintState, weakState;
    // Constraints of two literals over two atoms keep no state of their
    // own: the state follows from what the queue did with the two atoms.
    // popped[a] is kPoppedNone until the propagation took a value of a off
    // the queue, then kPoppedFalse (PropagateNegative ran) or kPoppedTrue
    // (PropagateMustBeTrue or PropagatePositiveFromUndefined ran), saved on
    // flagUndoStack; at the start of a run it is read from the values the
    // other constraints' counters are. A literal of such a constraint has
    // failed exactly when its constraint's flag would be set, and it holds
    // with the constraint unsatisfied exactly when its counter would have
    // been counted down, so the two are read, never written.
    // binaryLiterals holds per constraint its two literals (2 * atom +
    // sign) or kNotBinary twice; popped is empty without such constraints.
    static constexpr uint32_t kNotBinary = UINT32_MAX;
    // kNotTracked: the atom is in no such constraint (nothing is recorded)
    enum : uint16_t { kPoppedNone = 0, kPoppedFalse = 1, kPoppedTrue = 2, kNotTracked = 3 };
    // constraintPartners has one entry per position of flat's items; at a
    // position of a constraint part it holds, for a constraint of two
    // literals, the other literal as (atom << 2) | the popped class in
    // which that literal has failed, and 0 for any other constraint: the
    // handlers read the partner's state in two loads.  Empty without such
    // constraints.
    std::vector<uint32_t> binaryLiterals;
    std::vector<uint16_t> popped;
    std::vector<uint32_t> constraintPartners;
    void buildConstraintPartners();
    static uint16_t poppedClass(uint8_t v) {
        return v == V_UNDEF ? kPoppedNone : v == V_FALSE ? kPoppedFalse : kPoppedTrue;
    }
    // The literal 2 * atom + sign has failed (its atom's value was taken
    // off the queue and makes it false) / holds in the same sense.
    bool poppedFailed(uint32_t lit) const {
        return popped[lit >> 1] == ((lit & 1) ? kPoppedTrue : kPoppedFalse);
    }
    bool poppedHolds(uint32_t lit) const {
        return popped[lit >> 1] == ((lit & 1) ? kPoppedFalse : kPoppedTrue);
    }
    // The state of constraint ci, read from popped for a constraint of two
    // literals (what its counters would hold).
    ConjunctionState constraintStateOf(unsigned ci) const {
        const uint32_t first =
            binaryLiterals.empty() ? kNotBinary : binaryLiterals[2 * std::size_t{ci}];
        if (first == kNotBinary)
            return constraintState[ci];
        ConjunctionState st;
        const uint32_t lits[2] = {first, binaryLiterals[2 * std::size_t{ci} + 1]};
        for (uint32_t l : lits)
            st.satisfied |= poppedFailed(l) ? 1 : 0;
        if (st.satisfied == 0)
            for (uint32_t l : lits)
                st.undefBody[l & 1] += poppedHolds(l) ? 0 : 1;
        return st;
    }
    void notePopped(unsigned a, uint16_t c) {
        if (popped.empty() || popped[a] == kNotTracked)
            return;
        save(popped[a]);
        popped[a] = c;
    }
    std::vector<unsigned> potentiallySupportingRules;
    std::vector<std::vector<AggregateOccurrence> > aggregateOccurrences;
    std::vector<std::vector<unsigned> > aggregateAtomsOfFunction;
    std::vector<char> positiveLookaheadDone, negativeLookaheadDone;
    std::vector<unsigned> binaryNegativeOccurrences, binaryPositiveOccurrences;

    // Per atom: aggregate marker and cached aggregate data.
    std::vector<char> aggregateAtom;
    std::vector<AggregateAtomInfo> aggregateInfo;
    std::vector<AggregateSetCache> aggregateSets;
    // Weight and level of every weak constraint, by position.
    std::vector<uint32_t> wcWeight;
    std::vector<int> wcLevel;

    GroundGraphPtr groundGraph;
    // The rules as the stability check reads them: a view of ruleAtoms and
    // of the occurrence lists, or where those are not built (a search that
    // keeps its own), a copy made at the first check.
    std::unique_ptr<velmor::checker::FlatRules> checkerRules;
    // Names flat and ruleAtoms for the checker's records (FlatRules::newKey),
    // taken anew whenever they are built or freed.
    uint64_t flatListsKey = 0;
    velmor::checker::FlatRules checkerFlatRules();
    // The buffers every stability check of this search reuses.
    velmor::checker::CheckScratch checkScratch;
    bool gusComponentsExist = false;
    std::vector<unsigned> componentOf;  // per atom; UINT_MAX when not a node
    std::vector<char> gusComponent;     // per component: cyclic and head-cycle free

    // While the optimum is not known: the cost before the choice of every
    // open search level, by level - 1.
    std::vector<COST> rememberedCosts;

    std::unique_ptr<GATOMSET> chosenTrueSet;
    std::vector<unsigned> chosenTrueStack;
    GATOMSET unfoundedSetOut;

    int lastCheckLevel = 0, lastCandidateLevel = 0;
    bool weakConstraintRecheck = false;

    HeuristicCounters counters, lookaheadCounters, complementCounters;

    // Unfounded-set check (wellfounded.cpp).  Per atom while components are
    // checked: the number of the rule that founded it at its component's
    // last check (kNoSource: not founded), its depth in the sources and its
    // mark within a check, side by side since a founding test reads all
    // three of each body atom.  Per rule: the positive body atoms in a
    // checked component (aggregate atoms aside) and the body atoms the
    // counting fixpoint still waits for (0: not waiting); whether it has
    // more than one head atom is in RuleState::gusWatch.  Per atom: how
    // many of its positive-body rules, at the front of its list, have a
    // head atom in its component.  Per checked component: its atoms,
    // aggregate atoms aside.  Scratch of one check: the atoms examined
    // again, those left unfounded (increasing), the atoms whose sources are
    // being dropped and the waiting rules.
    //
    // The first step of a check examines only the component's pending atoms
    // (gusPending, each once: `listed`), or all its atoms while gusScanAll
    // is set (after the sources were reset).  Pending between checks is
    // every atom of the component without a source, and every founded atom
    // whose founding may have ended since: it became false, its source rule
    // became body-false, or a head atom of its source outside the component
    // became must-be-true or true (RuleState::gusWatch, gusAssignWatch: the
    // rules and atoms such events can concern).  An atom listed for an
    // event that backtracking undid is examined and found unchanged.  Rules
    // list their atoms as they change; atoms are read from the atom trail
    // at the start of each check, from gusTrailSeen on (undoLevel keeps it
    // within the trail).  Without logging (the closure at the start of a
    // run) nothing is trailed, so those checks walk every atom and leave the
    // component to be walked whole once more.
    static constexpr unsigned kNoSource = UINT_MAX;
    struct GusAtom {
        uint32_t source = kNoSource;
        uint32_t depth = 0;
        uint8_t mark = 0;
        uint8_t listed = 0;
    };
    // RuleState::gusWatch: more than one head atom; a head atom in a
    // checked component; a head atom outside the component of a checked
    // one.
    enum : uint8_t { kGusMultiHead = 1, kGusHeadChecked = 2, kGusExternalHeads = 4 };
    std::vector<GusAtom> gusAtom;
    FlatLists gusBody{1}, gusNodes{1};
    std::vector<uint8_t> gusAssignWatch;
    std::vector<uint32_t> gusWaiting;
    std::vector<uint32_t> gusRecursiveBodyRules;
    std::vector<unsigned> gusLost, gusUnfounded, gusWork;
    std::vector<unsigned> gusActiveRules;
    std::vector<std::vector<unsigned> > gusPending;
    std::vector<uint8_t> gusScanAll;
    std::vector<unsigned> gusScan;
    size_t gusTrailSeen = 0;

    Impl(MODEL_GENERATOR& owner, GRULES& r, GCONSTRAINTS& c, GWEAKCONSTRAINTS& w, bool aggs,
         unsigned aggCount, SearchOptions opts);

    // ---- lifecycle (generate.cpp) ----------------------------------------
    bool init(GINTERPRET& interp);
    void done();
    void buildGroundGraph();
    void undoLevel(int toLevel, size_t chosenLength);

    // ---- occurrence structures and counters (occurrences.cpp) -------------
    bool initialiseLinearDataStructures(GINTERPRET& interp);
    void checkCostLimit(const COST& start) const;
    void freeLinearDataStructures();
    bool initialiseRules(const GINTERPRET& interp);
    bool initialiseConstraints(const GINTERPRET& interp);
    void initialiseWeakConstraints(GINTERPRET& interp);
    void updateAggregatesLinearStructures(unsigned aggregateAtom);
    bool sameComponentInHead(const GRULE& rule, unsigned atom) const;
    void countOccurrences();
    void placeRule(unsigned part, unsigned atom, const GRULE& rule);
    void buildFlatOccurrences();

    // ---- assignment primitives (propagate.cpp) ----------------------------
    uint8_t value(unsigned a) const { return I->values[a]; }
    void assign(unsigned a, uint8_t v);
    void Propagate_Derive_False(unsigned a);
    void Propagate_Derive_MustBeTrue(unsigned a);
    void deriveTrueFromUndefined(unsigned a);
    void deriveTrueFromMustBeTrue(unsigned a);
    void save(uint32_t& field) { counterUndoStack.push(g.level, &field); }
    void save(uint16_t& field) { flagUndoStack.push(g.level, &field); }
    void saveSupport(unsigned a) { supportUndoStack.push(g.level, &potentiallySupportingRules[a]); }
    void saveAggregate(int64_t& field) { aggregateUndoStack.push(g.level, &field); }
    // Counters of a rule, constraint or weak constraint of the ground
    // vectors; a weak constraint is no constraint here (its own vector).
    unsigned ruleNumber(const GRULE& r) const { return unsigned(&r - rules.data()); }
    RuleState& rs(const GRULE& r) { return ruleState[ruleNumber(r)]; }
    const RuleState& rs(const GRULE& r) const { return ruleState[ruleNumber(r)]; }
    ConjunctionState& cs(const GCONSTRAINT& c) {
        return constraintState[unsigned(&c - constraints.data())];
    }
    const ConjunctionState& cs(const GCONSTRAINT& c) const {
        return constraintState[unsigned(&c - constraints.data())];
    }
    ConjunctionState& cs(const GWEAKCONSTRAINT&) = delete;
    const ConjunctionState& cs(const GWEAKCONSTRAINT&) const = delete;
    ConjunctionState& ws(const GWEAKCONSTRAINT& w) { return weakState[wcIndex(w)]; }
    const ConjunctionState& ws(const GWEAKCONSTRAINT& w) const { return weakState[wcIndex(w)]; }
    unsigned openLiterals(const GRULE& r) const { return rs(r).openLiterals(); }
    static bool pvcOnSatisfaction(const RuleState& r) {
        return r.undefHead == 0 || r.undefPosBody() + r.undefNegBody() == r.mbtPosBody;
    }

    // ---- propagation (propagate.cpp) --------------------------------------
    bool Propagate();
    void clearQueuesOnFailure();
    bool PropagateNegative(unsigned a);
    bool PropagateMustBeTrue(unsigned a);
    bool PropagatePositiveFromMustBeTrue(unsigned a);
    bool PropagatePositiveFromUndefined(unsigned a);
    // Sign 0 is the positive literal of an atom, 1 the negative one.
    bool literalFailsInRules(unsigned a, unsigned sign);
    void literalFailsInConstraints(unsigned a, unsigned sign);
    bool literalHoldsInRules(unsigned a, unsigned sign, bool fromMustBeTrue);
    bool literalHoldsInConstraints(unsigned a, unsigned sign);
    bool literalHoldsInWeakConstraints(unsigned a, unsigned sign);
    bool headAtomHolds(unsigned a);
    bool Propagate_DeriveFromRule(const GRULE& r) {
        unsigned ri = ruleNumber(r);
        return deriveFromRule(ri, ruleState[ri]);
    }
    // Rules are reached by number in the event handlers.
    bool deriveFromRule(unsigned ri, const RuleState& st);
    bool deriveMBTFromHead(unsigned ri, const RuleState& st);
    bool Propagate_DeriveFromConstraint(const GCONSTRAINT& c) {
        unsigned i = unsigned(&c - constraints.data());
        return deriveFromConjunction(constraintAtoms, i, constraintState[i]);
    }
    bool Propagate_DeriveFromConstraint(const GWEAKCONSTRAINT& w) {
        return deriveFromConjunction(weakAtoms, wcIndex(w), ws(w));
    }
    bool deriveFromConjunction(const FlatAtoms& items, unsigned i, const ConjunctionState& st);
    bool ruleSatisfied(unsigned rule, uint16_t bit, const unsigned* trueHead);
    bool Propagate_RuleSatisfaction_AdjustPotentialSupport(unsigned ri, RuleState& st,
                                                           const unsigned* t);
    bool Propagate_OnePotentiallySupportingRule(unsigned a);
    bool loseSupport(unsigned ri, RuleState& st);
    bool constraintCount(unsigned c, unsigned sign);
    void weakSatisfied(unsigned w);
    bool weakCount(unsigned w, unsigned sign);
    void addWeight(const GWEAKCONSTRAINT& w, std::vector<uint64_t>* into);
    bool costExceedsBest(const COST& cost) const;
    bool possibleInferenceFromWeakConstraint(const GWEAKCONSTRAINT& w, const COST& cost) const;
    unsigned wcIndex(const GWEAKCONSTRAINT& w) const {
        return unsigned(&w - weakConstraints.data());
    }
    void pushComponentOf(unsigned atom, unsigned rule);
    [[gnu::noinline, gnu::cold]] void assignAfterGrowing(unsigned a, uint8_t v);

    // ---- aggregates (aggregates.cpp) --------------------------------------
    AGGREGATEFUNCTION& functionOf(unsigned f) const;
    using AggregateSetRef = AggregateSetCache&;
    AggregateSetRef setOf(unsigned f);
    // The index of the last undefined element of s (-1: none); lowers
    // s.topUndefined to it.
    int64_t lastUndefinedElement(AggregateSetCache& s);
    // Scans start from the last element whatever topUndefined says; the
    // unit tests compare the two.
    bool aggregateFullScans = false;
    void cacheAggregateAtom(unsigned atom);
    bool PropagateInAggregate(unsigned a, bool becameTrue);
    void updateAggregate(const AggregateOccurrence& occ);
    int findMaxUndefInAggregateSet(unsigned f);
    int findMinUndefInAggregateSet(unsigned f);
    // Settles the aggregate atoms of function f (its set s) on its bounds
    // and forces elements of the false and must-be-true ones.
    bool PropagateAggregateBoundUpdate(unsigned f, AggregateSetCache& s);
    // The elements the aggregate atom g, false (must-be-true), forces.
    bool aggregateFalseInference(unsigned g);
    bool aggregateMustBeTrueInference(unsigned g);

    // ---- well-founded closure and unfounded sets (wellfounded.cpp) --------
    bool ComputeWellFounded(GINTERPRET& interp);
    void queueAllGusComponents();
    void queueGusComponentsAgain();
    // The check of component c: its unfounded atoms become false; false
    // when one of them is true or must-be-true.
    bool computeGUS(unsigned c);
    // The unfounded atoms of c in the current interpretation, into
    // gusUnfounded; updates the sources and nothing else.
    void findUnfounded(unsigned c);
    void propagateGUS(unsigned c);
    // The lists of the check above, built with the flat occurrences.
    void buildGusLists();
    bool canFound(unsigned r, unsigned c) const;
    bool trueByExternal(unsigned r, unsigned c) const;
    unsigned headInComponent(unsigned r, unsigned c) const;
    unsigned unfoundedBodyAtomsInC(unsigned c, unsigned r) const;
    void markLost(unsigned x);
    bool foundsBelow(unsigned r, unsigned depth, unsigned c) const;
    unsigned sourceBelow(unsigned x, unsigned c) const;
    void loseSource(unsigned x, unsigned c);
    unsigned foundedBodyDepth(unsigned r, unsigned c) const;
    void foundNow(unsigned x, unsigned r, unsigned c);
    // The events that make atoms pending (see gusPending).
    void notePending(unsigned x) {
        GusAtom& ax = gusAtom[x];
        if (ax.listed)
            return;
        ax.listed = 1;
        gusPending[componentOf[x]].push_back(x);
    }
    // The atom changes on the trail since the last check: a, marked in
    // gusAssignWatch, changed from `old` to its value now.
    void catchUpGusTrail();
    void noteGusAssignment(unsigned a, uint8_t old);
    void noteExternalHead(unsigned a);
    void noteRuleFounding(unsigned r);
    bool failWithHeadsNoted(unsigned ri);
    // Rule r's state gains bit (RuleState::SAT_BODY_FALSE, SAT_HEAD_TRUE,
    // or kMbtHead: its first must-be-true head atom); st is its state.
    static constexpr uint16_t kMbtHead = 4;
    void noteRuleState(unsigned r, const RuleState& st, uint16_t bit) {
        if (st.gusWatch & (bit == RuleState::SAT_BODY_FALSE ? kGusHeadChecked : kGusExternalHeads))
            noteRuleFounding(r);
    }
    bool pendingCoversHolds(unsigned c) const;
    bool founded(unsigned a) const { return gusAtom[a].source != kNoSource; }
    bool occursInSomeBody(unsigned a) const;

    // ---- search (generate.cpp) --------------------------------------------
    struct Choice {
        unsigned atom;
        bool negative;
    };
    struct PTCursor;
    class HeuristicPT;
    struct SearchFrame;
    void findModelsContaining();
    bool openSearchLevel(SearchFrame& f);
    bool assumeChoice(SearchFrame& f);
    void undoChoice(SearchFrame& f);
    bool continueSearchLevel(SearchFrame& f);
    // The frame's next candidate that is still possibly true (the frame is
    // the deepest one); none is left when it reaches the end of the stack.
    void firstRealCandidate(SearchFrame& f);
    bool noCandidate(const SearchFrame& f) const;
    bool assumeComplementaryPTLiteral(bool a, const Choice& L);
    void assumeLiteral(bool a, const Choice& L);
    void foundModelCandidate();
    bool checkModel(GATOMSET* unfoundedOut, bool* foundOut);
    void foundStableModel();
    bool callCallback(const MODEL_CALLBACK& cb, const GINTERPRET* model);
    void addChosenTrue(unsigned a);
    void shrinkChosenTrue(size_t length);

    // ---- candidates and lookahead (lookahead.cpp) -------------------------
    bool isPositivePT(unsigned a) const;
    bool isNegativePT(unsigned a) const;
    // Binary rules and constraints in which a's literal of the given side
    // is open.
    unsigned binaryOccurrences(unsigned a, bool positiveSide) const;
    void initialiseBinaryClauseOccurrences(unsigned a, bool positiveSide);
    // The other open head atom of a's only potential support when that rule
    // has exactly two open head atoms and no open body literal; UINT_MAX
    // when there is none.
    unsigned binarySupportPartner(unsigned a) const;
    bool CalculateHeuristicValue(unsigned a, bool negative, HeuristicCounters* counters,
                                 HeuristicCounters* complementCounters);
    bool Lookahead(unsigned a, bool negative, bool asTrue);
    bool LookaheadPropagate();
    void assumeMustBeTrueCounted(unsigned a);
    void resetLookaheadMarks();
    // Candidates reused between choice points (candidate_table.h): fills a
    // choice point's cache as createPTs does after resetting the marks.
    class CandidateTable;
    std::unique_ptr<CandidateTable> candidateTable;
    // The candidates of the open search levels, best first.  Each level owns
    // one stretch of the stack, above the stretches of the levels below it;
    // a level is filled and read only while it is the deepest one.  An entry
    // keeps what the search reads of a cache entry once the cache is built:
    // the literal and which of it and its complement goes first.
    // Four bytes: init refuses more than kCandidateAtoms ground atoms.
    static constexpr unsigned kCandidateAtoms = 1u << 30;
    struct LevelCandidate {
        uint32_t atom : 30;
        uint32_t negative : 1;
        uint32_t trueFirst : 1;
    };
    std::vector<LevelCandidate> levelCandidates;
    // The cache of full records that one fill builds (reused by every fill).
    std::unique_ptr<HeuristicPT> fillCache;
    // Replaces levelCandidates from `from` on by the candidates of a new
    // fill; false when a forced complement made the interpretation
    // inconsistent.
    bool fillCandidates(size_t from);
    bool stillCandidate(const LevelCandidate& c) const {
        return c.negative ? isNegativePT(c.atom) : isPositivePT(c.atom);
    }
    // Undoes the newest search level (the caller has decreased g.level).
    void undoSearchLevel(size_t chosenLength);
    bool findPT(const GRULE& rule, PTCursor& cursor) const;
    bool findPTAfter(const GRULE& rule, PTCursor& cursor) const;
    bool advanceCursor(PTCursor& cursor);
};

// Candidate cache of one search level.
class MODEL_GENERATOR::Impl::HeuristicPT {
public:
    HeuristicPT(Impl& gen, int cacheSize);
    bool createPTs();
    // The walk of createPTs from its next pass on, with the marks, counts and
    // cache as they stand: after a pass that forced literals and found none.
    bool walkAgain(bool choiceCounted);
    bool HandlePT(unsigned a, bool negative, unsigned& found, unsigned& forced);
    void insertIntoCache(unsigned a, bool negative, const HeuristicCounters* counters,
                         const HeuristicCounters* complementCounters);
    bool empty() const { return order.empty(); }
    const HeuristicItem& front() const { return slots[order.front()]; }
    void popFront() {
        freeSlots.push_back(order.front());
        order.erase(order.begin());
        --itemCount;
    }
    bool noPT = false;
    int capacity() const { return cacheSize; }
    void clear() {
        order.clear();
        freeSlots.clear();
        usedSlots = 0;
        spare = kNoSlot;
        itemCount = 0;
    }
    // Appends the entries, best first, as the search reads them, and
    // empties the cache.
    void moveTo(std::vector<LevelCandidate>& out);

private:
    bool atLeastAsGood(const HeuristicItem& x, const HeuristicItem& y) const;
    Impl& gen;
    const bool considerComplement;  // the generator's considerComplementaryPT
    // The sequence's numbers, when they are linear forms: each candidate's
    // key is made once, where it is offered, and compared by position.
    const LinearKeys keys;
    // The entries are records in `slots` that never move: `order` holds
    // the cache's slots, best first, and `spare` the slot the next offered
    // candidate is written into (kNoSlot: none taken yet).  An entry that
    // enters takes its place in `order`; the one it pushes out of a full
    // cache becomes the spare.  Slots from usedSlots on are not taken, and
    // freeSlots holds those popFront gave back.
    static constexpr unsigned kNoSlot = UINT_MAX;
    unsigned takeSlot();
    std::vector<HeuristicItem> slots;
    std::vector<unsigned> order, freeSlots;
    unsigned usedSlots = 0, spare = kNoSlot;
    // walkAgain: the possibly-true literals of a pass, 2 * atom (+ 1 when
    // negative), in the order of the atoms
    std::vector<unsigned> pts;
    int cacheSize;
    int itemCount = 0;
};

// Possibly-true literal cursor of the search without heuristics.
struct MODEL_GENERATOR::Impl::PTCursor {
    uint32_t rule = 0;
    uint32_t atom = 0;
    uint32_t position = 0;  // index in head or body of the current literal
    bool isHead = true;
    bool empty = true;
};

}  // namespace velmor::generator
