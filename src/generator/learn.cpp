// The learning search: clauses of the completion, propagation over watched
// literals, conflict analysis, loop nogoods from the stability check.
#include "generator/learn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/check.h"
#include "core/end_of_run.h"
#include "generator/generate.h"
#include "generator/ground_graph.h"
#include "generator/search.h"

namespace velmor::generator {

namespace {

// A literal is 2 * variable + sign (1: negative).
using Lit = uint32_t;
using CRef = uint32_t;
constexpr CRef kNoClause = UINT32_MAX;
constexpr Lit kNoLit = UINT32_MAX;
// The reason of a literal the cost bound made false, built when the
// analysis asks for it (Learner::reasonFor).
constexpr CRef kBoundReason = UINT32_MAX - 1;
inline Lit MakeLit(uint32_t v, bool negative) { return 2 * v + (negative ? 1u : 0u); }
inline Lit Negate(Lit l) { return l ^ 1u; }
inline uint32_t VarOf(Lit l) { return l >> 1; }

enum : uint8_t { kUnassigned = 0, kTrue = 1, kFalse = 2 };

// A clause in the arena: its size, its flags (bit 0 learned, bit 1
// deleted, bit 2 transient, the literal block distance in bits 3 to 18, and
// for a learned clause in bits 19 to 31 the deepest flipped level its
// literals were assigned at when it was learned, 0 if none; both capped at
// what their bits hold), its activity, then its literals.  A transient clause is the reason of
// literals an aggregate implied (its first literal a placeholder, never
// read) or the conflict an aggregate found; it is watched by no literal,
// and dropped by the next compaction once no assigned literal names it.
constexpr uint32_t kHeader = 3;
constexpr uint32_t kLearnedFlag = 1, kDeletedFlag = 2, kTransientFlag = 4;
constexpr unsigned kLbdShift = 3, kFlippedShift = 19;
constexpr uint32_t kLbdMask = (1u << (kFlippedShift - kLbdShift)) - 1;
constexpr uint32_t kFlippedMax = (1u << (32 - kFlippedShift)) - 1;

struct Watch {
    CRef clause;
    Lit blocker;
};

class Learner {
public:
    Learner(MODEL_GENERATOR& owner, MODEL_GENERATOR::Impl& impl) : g(owner), m(impl) {}
    void run();

private:
    MODEL_GENERATOR& g;
    MODEL_GENERATOR::Impl& m;

    // --- variables ---------------------------------------------------------
    uint32_t atomCount = 0, varCount = 0;
    Lit trueLit = kNoLit;            // a variable true at level 0: the body of a fact
    std::vector<uint8_t> litValues;  // by literal: kTrue, kFalse, kUnassigned
    std::vector<int> levelOf;
    std::vector<CRef> reasonOf;
    std::vector<uint8_t> phase;  // saved: 1 true
    std::vector<Lit> trail;
    std::vector<size_t> levelStart;
    // Enumeration: the levels up to `enumLevel` are never jumped below but
    // by nextBranch; a flipped level holds the complement of a choice whose
    // own branch is explored.
    int enumLevel = 0;
    std::vector<uint8_t> flippedLevel;  // by level - 1
    // Learned clauses that name a flipped level are dropped when nextBranch
    // undoes that level; they stay in the arena, watched, until the next
    // compaction (one that became a reason again is kept).  The deepest
    // flipped level a live learned clause names, and the words dropped.
    uint32_t deepestNamed = 0;
    size_t droppedWords = 0;
    size_t propagated = 0;
    bool unsatisfiable = false;

    // --- clauses -----------------------------------------------------------
    std::vector<uint32_t> arena;
    std::vector<std::vector<Watch> > watches;  // by literal: clauses watching it
    // by literal: the binary clauses with it, each with its other literal as
    // the blocker (propagated without reading the clause)
    std::vector<std::vector<Watch> > binaryWatches;
    std::vector<CRef> learnedClauses;
    size_t learnedWords = 0, programWords = 0, programClauses = 0;
    size_t learnedLimit = 0, learnedWordLimit = 0;
    double clauseIncrement = 1;
    int64_t reducedAt = 0;  // the conflict count at the last deletion

    // --- choices -----------------------------------------------------------
    std::vector<double> activity;
    double varIncrement = 1;
    std::vector<uint32_t> heap;      // binary heap of variables by activity
    std::vector<int32_t> heapIndex;  // -1: not in the heap

    // --- conflict analysis ---------------------------------------------------
    std::vector<uint8_t> seen;
    std::vector<Lit> learnt, analyseStack, analyseToClear;
    std::vector<uint32_t> levelSeen;  // stamp per level, for the block distance
    uint32_t levelStamp = 0;

    // --- the program as the loop nogoods read it ---------------------------
    std::vector<Lit> bodyLitOf;                  // by rule
    std::vector<std::vector<uint32_t> > headOf;  // by rule: distinct head atoms
    // by atom: (rule, the literal of the rule's support of the atom)
    std::vector<std::vector<std::pair<uint32_t, Lit> > > supportOf;
    std::vector<std::vector<uint32_t> > positiveOccurrences;  // by atom: rules
    bool checkNeeded = false;

    // --- unfounded sets on partial assignments -----------------------------
    // The atoms of the non-trivial components of the positive dependency
    // graph (an atom depends on the positive body atoms of the rules with it
    // in the head) keep a source: a rule with the atom in the head whose
    // body is not false, no head atom of which outside the component is
    // true, and whose positive body atoms in the component have sources.
    // The sources form no cycle.  An atom that loses its source takes its
    // dependents' sources with it; a new source is sought among its rules,
    // and the atoms left without one and not false are unfounded: each is
    // made false, with the loop nogood of its component's set as reason.
    static constexpr uint32_t kNoSource = UINT32_MAX;
    std::vector<int32_t> componentOf;                  // by atom: -1 outside every loop
    std::vector<uint32_t> sourceOf;                    // by atom: a rule, or kNoSource
    std::vector<std::vector<uint32_t> > positiveBody;  // by rule with a looped head atom
    std::vector<std::vector<uint32_t> > sourceWatch;   // by literal: rules its truth may void
    std::vector<uint32_t> sourceless;                  // atoms to find a source for
    std::vector<uint32_t> lost;                        // loseSource's stack
    std::vector<uint8_t> sourcelessQueued, inUnfounded;
    std::vector<uint32_t> ruleStamp;
    uint32_t ruleStampNow = 0;
    size_t unfoundedSeen = 0;  // the trail position the sources are checked up to
    bool loopsExist = false;

    // --- weak constraints: the branch and bound ---------------------------
    // A weak constraint is violated when the literal of its body is true.
    struct Weak {
        Lit lit;
        unsigned level;  // 0-based: the entry of a COST
        CostWeight weight;
    };
    std::vector<Weak> weak;
    std::vector<int32_t> firstWeak;  // by literal: the first weak entry on it, -1: none
    std::vector<int32_t> nextWeak;   // by weak entry: the next on the same literal
    COST cost;                       // of the facts and the violated weak constraints
    bool optimising = false;         // a model must be cheaper than the bound
    bool costsExist = false;
    // The bound's propagation.  The literals of weak constraints, by
    // decreasing highest level and then by decreasing sum of their weights
    // at that level (`weakTopLevel`, `weakTopWeight`); `weakAtOrAbove` by
    // level: how many of them have a weight at that level or above.  The true
    // ones in the order they were assigned (`costTrail`), and for a literal
    // the bound made false, how many of those preceded it (`boundPos`, by
    // variable): its reason, built when the analysis asks for it, is the
    // ones of them at the levels that decide that its truth passes the
    // bound.
    std::vector<Lit> weakLits;
    std::vector<unsigned> weakTopLevel;
    std::vector<CostWeight> weakTopWeight;
    std::vector<uint32_t> weakAtOrAbove;
    std::vector<Lit> costTrail;
    std::vector<uint32_t> boundPos;
    // the trail's size after the bound's last scan, which stays done while
    // no literal of weak constraints becomes true, the bound holds and no
    // literal below that size is undone (0: a scan is due)
    size_t boundScanned = 0;
    COST costScratch;  // a cost the bound's comparisons build

    // --- aggregates ------------------------------------------------------
    // A #count or #sum is linear: its value is `constant` plus the weight
    // of each element literal that is true (an element of negative value
    // contributes through its complement), and `lo` and `hi` (the value
    // with every open element literal false, true) follow the assignment
    // as literals are assigned and undone.  A #times keeps its factors and
    // computes its bounds when it is checked.  #max and #min are clauses.
    struct AggregateGuard {
        Lit atom;
        int64_t least, most;  // the values within the guards
    };
    struct AggregateElement {
        Lit lit;
        int64_t weight;  // linear: what its truth adds; #times: the factor
    };
    struct Aggregate {
        bool product = false;
        // #times: a factor below zero (its bounds are read once every
        // factor is known)
        bool negative = false;
        // linear: the value with every element literal false; #times: the
        // product of the factors grounding found true
        int64_t constant = 0;
        int64_t lo = 0, hi = 0;
        uint32_t open = 0;                       // linear: element literals without a value
        std::vector<AggregateElement> elements;  // linear: by decreasing weight
        std::vector<AggregateGuard> guards;
    };
    struct AggregateMove {
        uint32_t aggregate;
        int64_t weight;  // > 0: raises lo; < 0: lowers hi by its magnitude
    };
    std::vector<Aggregate> aggregates;
    std::vector<uint8_t> aggregateAtom;  // by atom
    // by literal (first index), the moves its truth makes; by variable, the
    // aggregates to check when it is propagated
    std::vector<uint32_t> moveStart, checkStart;
    std::vector<AggregateMove> moves;
    std::vector<uint32_t> checks;
    bool aggregatesReady = false;
    size_t transientWords = 0, transientLimit = 0;
    std::vector<Lit> reasonLits;

    // clauses waiting to be added once propagation is done
    struct Pending {
        std::vector<Lit> lits;
        bool learned;
    };
    std::vector<Pending> pending;
    // how many levels below a rejected candidate the assignment was
    // unstable already, on average (the first level unstableLevel tries)
    double unstableDrop = 1;
    uint32_t unstableTries = 0;
    // the share of stable candidates among the last ones (an average)
    double stableShare = 0;

    int decisionLevel() const { return int(levelStart.size()); }
    uint8_t litValue(Lit l) const { return litValues[l]; }
    // a variable's value is its positive literal's
    uint8_t varValue(uint32_t v) const { return litValues[MakeLit(v, false)]; }
    uint32_t sizeOf(CRef c) const { return arena[c]; }
    uint32_t lbdOf(CRef c) const { return (arena[c + 1] >> kLbdShift) & kLbdMask; }
    uint32_t flippedNamedBy(CRef c) const { return arena[c + 1] >> kFlippedShift; }
    Lit* litsOf(CRef c) { return &arena[c + kHeader]; }
    bool learnedClause(CRef c) const { return (arena[c + 1] & kLearnedFlag) != 0; }
    float& clauseActivity(CRef c) { return *reinterpret_cast<float*>(&arena[c + 2]); }
    // The literals of the reason of `implied`, that literal first: a binary
    // clause propagates without being read, so its two may be in either order.
    Lit* reasonOfLit(CRef c, Lit implied) {
        Lit* l = litsOf(c);
        if (sizeOf(c) == 2 && l[0] != implied && !(arena[c + 1] & kTransientFlag))
            std::swap(l[0], l[1]);
        return l;
    }

    uint32_t newVar();
    void addCostOf(Lit l, bool add);
    bool costExceedsBound(std::vector<Lit>& nogood) const;
    void buildBound();
    bool passesBound(const COST& sum, unsigned& from) const;
    void boundReason(const COST& sum, unsigned from, size_t count, std::vector<Lit>& out) const;
    bool propagateBound();
    CRef reasonFor(uint32_t v);
    const COST& bound() const { return *g.bestCost; }
    bool build();
    Lit bodyLiteral(const GCONJUNCTION* body, std::unordered_map<std::string, Lit>& bodies);
    bool addProgramClause(std::vector<Lit> lits);
    CRef storeClause(const std::vector<Lit>& lits, bool learned, uint32_t lbd);
    void dropBelowFlipped(int level);
    void attach(CRef c);
    void enqueue(Lit l, CRef reason);
    CRef propagate();
    void cancelUntil(int level);
    void analyse(CRef conflict, int& backLevel, uint32_t& lbd);
    bool redundant(Lit l, uint32_t levels);
    uint32_t abstractLevel(uint32_t v) const { return 1u << (unsigned(levelOf[v]) & 31u); }
    bool resolveConflict(CRef conflict);
    bool addClauseDuringSearch(std::vector<Lit> lits, bool learned);
    void learnFrom(const std::vector<Lit>& lits, int backLevel, uint32_t lbd, bool learned);
    void bumpVar(uint32_t v);
    void bumpClause(CRef c);
    void reduceLearned();
    void compact();
    void heapInsert(uint32_t v);
    void heapUp(size_t i);
    void heapDown(size_t i);
    uint32_t heapPop();
    bool heapLess(uint32_t a, uint32_t b) const { return activity[a] > activity[b]; }
    Lit chooseLiteral();
    bool foundTotalAssignment();
    void openLevel(Lit l, bool flipped);
    bool nextBranch(int from);
    bool loopNogoods(const GINTERPRET& model, const GATOMSET* checked, bool checkedFound, bool hcf);
    bool stableUpTo(int upTo, GINTERPRET& partial, GATOMSET& unfounded, bool& found);
    int unstableLevel(GATOMSET& unfounded, bool& found);
    bool buildAggregates();
    bool buildExtreme(const AGGREGATEFUNCTION& fn, Lit g, const AggregateAtomInfo& info);
    bool finishAggregates();
    void moveBounds(Lit l, bool undo);
    CRef checkAggregate(Aggregate& ag);
    // out of line, so that the loop over the watches stays as it was
    [[gnu::noinline]] CRef checkAggregatesOf(uint32_t v);
    void elementsOf(const Aggregate& ag, bool trueOnes, bool falseOnes);
    CRef transientClause(Lit first, const std::vector<Lit>& lits);
    CRef conflictOf(Lit l);
    bool imply(Lit l, CRef& reason, Lit g, bool trueOnes, bool falseOnes, const Aggregate& ag);
    bool aggregatesHold() const;
    void buildComponents();
    bool sourceHolds(uint32_t r, uint32_t a) const;
    void loseSource(uint32_t a);
    void queueSourceless(uint32_t a);
    CRef propagateUnfounded();
    bool sourcesHold() const;
};

uint32_t Learner::newVar() {
    uint32_t v = varCount++;
    litValues.push_back(kUnassigned);
    litValues.push_back(kUnassigned);
    levelOf.push_back(0);
    reasonOf.push_back(kNoClause);
    phase.push_back(0);
    activity.push_back(0);
    heapIndex.push_back(-1);
    seen.push_back(0);
    watches.emplace_back();
    watches.emplace_back();
    binaryWatches.emplace_back();
    binaryWatches.emplace_back();
    firstWeak.push_back(-1);
    firstWeak.push_back(-1);
    return v;
}

// The literal that holds exactly when the body holds: the constant true
// for an empty one, the one literal of a body of one, or the variable of
// the body (shared by rules and weak constraints with the same body).
Lit Learner::bodyLiteral(const GCONJUNCTION* body, std::unordered_map<std::string, Lit>& bodies) {
    if (body == nullptr || body->empty())
        return trueLit;
    std::vector<Lit> lits;
    for (const auto& l : *body)
        lits.push_back(MakeLit(l.getAtom().index, l.isNegative()));
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    for (size_t i = 1; i < lits.size(); ++i)
        if (lits[i] == Negate(lits[i - 1]))
            return Negate(trueLit);  // never holds
    if (lits.size() == 1)
        return lits[0];
    std::string key(reinterpret_cast<const char*>(lits.data()), lits.size() * sizeof(Lit));
    auto found = bodies.find(key);
    if (found != bodies.end())
        return found->second;
    Lit b = MakeLit(newVar(), false);
    bodies.emplace(std::move(key), b);
    std::vector<Lit> all{b};
    for (Lit l : lits) {
        if (!addProgramClause({Negate(b), l}))
            unsatisfiable = true;
        all.push_back(Negate(l));
    }
    if (!addProgramClause(std::move(all)))
        unsatisfiable = true;
    return b;
}

CRef Learner::storeClause(const std::vector<Lit>& lits, bool learned, uint32_t lbd) {
    CRef c = CRef(arena.size());
    arena.push_back(uint32_t(lits.size()));
    uint32_t flipped = 0;
    if (learned && enumLevel > 0)
        for (Lit l : lits) {
            uint32_t v = VarOf(l);
            int lv = levelOf[v];
            if (varValue(v) != kUnassigned && lv > 0 && lv <= enumLevel &&
                flippedLevel[size_t(lv - 1)])
                flipped = std::max(flipped, uint32_t(lv));
        }
    flipped = std::min(flipped, kFlippedMax);
    deepestNamed = std::max(deepestNamed, flipped);
    arena.push_back((learned ? kLearnedFlag : 0u) | (std::min(lbd, kLbdMask) << kLbdShift) |
                    (flipped << kFlippedShift));
    arena.push_back(0);
    clauseActivity(c) = 0;
    arena.insert(arena.end(), lits.begin(), lits.end());
    if (learned) {
        learnedClauses.push_back(c);
        learnedWords += kHeader + lits.size();
    }
    return c;
}

void Learner::attach(CRef c) {
    Lit* l = litsOf(c);
    std::vector<std::vector<Watch> >& lists = sizeOf(c) == 2 ? binaryWatches : watches;
    lists[l[0]].push_back({c, l[1]});
    lists[l[1]].push_back({c, l[0]});
}

void Learner::enqueue(Lit l, CRef reason) {
    uint32_t v = VarOf(l);
    VELMOR_CHECK(varValue(v) == kUnassigned, "a variable is assigned once per branch");
    litValues[l] = kTrue;
    litValues[Negate(l)] = kFalse;
    levelOf[v] = decisionLevel();
    reasonOf[v] = reason;
    trail.push_back(l);
    if (firstWeak[l] >= 0)
        addCostOf(l, true);
    if (aggregatesReady && moveStart[l] != moveStart[l + 1])
        moveBounds(l, false);
}

void Learner::addCostOf(Lit l, bool add) {
    for (int32_t k = firstWeak[l]; k >= 0; k = nextWeak[size_t(k)]) {
        const Weak& w = weak[size_t(k)];
        if (add)
            cost.weights[w.level] += w.weight;
        else
            cost.weights[w.level] -= w.weight;
    }
    // literals are undone in the reverse order of their assignment
    if (add) {
        costTrail.push_back(l);
        boundScanned = 0;
    } else {
        costTrail.pop_back();
    }
}

// Whether the cost so far reaches the bound (passes it, when every model
// within the bound is wanted); `nogood` then gets the clause that says so:
// not all of the violations at the deciding level and above.
bool Learner::costExceedsBound(std::vector<Lit>& nogood) const {
    const COST& b = bound();
    int r = cost.compare(b);
    if (optimising ? r < 0 : r <= 0)
        return false;
    unsigned from = 0;
    for (unsigned i = cost.levels; i-- > 0;) {
        CostWeight bi = i < b.levels ? b.weights[i] : 0;
        if (cost.weights[i] != bi) {
            from = i;
            break;
        }
    }
    boundReason(cost, from, costTrail.size(), nogood);
    return true;
}

// `out` gets the complements of the first `count` literals of the cost
// trail that `sum`, their cost (and perhaps that of one literal more),
// needs to pass the bound at level `from` and equal it above: those with
// a weight above `from` and, of those whose highest level is `from`, as
// many as keep the sum at `from` above the bound, the latest assigned
// left out first.  Literals of level 0 are left out too.
void Learner::boundReason(const COST& sum, unsigned from, size_t count,
                          std::vector<Lit>& out) const {
    const COST& b = bound();
    const CostWeight bf = from < b.levels ? b.weights[from] : 0;
    // what may go at `from` while the sum stays above the bound there
    CostWeight spare = sum.weights[from] > bf ? sum.weights[from] - bf - 1 : 0;
    out.clear();
    for (size_t k = count; k-- > 0;) {
        Lit t = costTrail[k];
        if (levelOf[VarOf(t)] == 0)
            continue;
        bool above = false;
        CostWeight at = 0;
        for (int32_t e = firstWeak[t]; e >= 0; e = nextWeak[size_t(e)]) {
            const Weak& w = weak[size_t(e)];
            if (w.level > from)
                above = true;
            else if (w.level == from)
                at += w.weight;
        }
        if (!above && at == 0)
            continue;
        if (!above && at <= spare) {
            spare -= at;
            continue;
        }
        out.push_back(Negate(t));
    }
}

// The literals of the weak constraints ordered for propagateBound.
void Learner::buildBound() {
    for (Lit l = 0; l < firstWeak.size(); ++l) {
        if (firstWeak[l] < 0)
            continue;
        unsigned top = 0;
        for (int32_t k = firstWeak[l]; k >= 0; k = nextWeak[size_t(k)])
            top = std::max(top, weak[size_t(k)].level);
        CostWeight sum = 0;
        for (int32_t k = firstWeak[l]; k >= 0; k = nextWeak[size_t(k)])
            if (weak[size_t(k)].level == top)
                sum += weak[size_t(k)].weight;
        weakLits.push_back(l);
        weakTopLevel.push_back(top);
        weakTopWeight.push_back(sum);
    }
    std::vector<uint32_t> order(weakLits.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        if (weakTopLevel[x] != weakTopLevel[y])
            return weakTopLevel[x] > weakTopLevel[y];
        if (weakTopWeight[x] != weakTopWeight[y])
            return weakTopWeight[x] > weakTopWeight[y];
        return weakLits[x] < weakLits[y];
    });
    std::vector<Lit> lits(order.size());
    std::vector<unsigned> levels(order.size());
    std::vector<CostWeight> weights(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        lits[k] = weakLits[order[k]];
        levels[k] = weakTopLevel[order[k]];
        weights[k] = weakTopWeight[order[k]];
    }
    weakLits.swap(lits);
    weakTopLevel.swap(levels);
    weakTopWeight.swap(weights);
    // the first choices leave the dearest violations out: the literals of
    // weak constraints come first in the order of choices, by their order
    // here, and their saved phase is false (an activity below any bump)
    for (size_t k = 0; k < weakLits.size(); ++k) {
        uint32_t v = VarOf(weakLits[k]);
        if (activity[v] == 0) {
            activity[v] = 1e-3 * double(weakLits.size() - k) / double(weakLits.size());
            phase[v] = (weakLits[k] & 1u) ? 1 : 0;
        }
    }
    weakAtOrAbove.assign(size_t(cost.levels) + 1, 0);
    for (unsigned top : weakTopLevel)
        ++weakAtOrAbove[top];
    for (unsigned i = cost.levels; i-- > 0;)
        weakAtOrAbove[i] += weakAtOrAbove[i + 1];
    boundPos.assign(varCount, 0);
}

// Whether `sum` passes the bound (reaches it, while a cheaper model is
// wanted); `from` gets the highest level at which the two differ (0 if
// they are equal).
bool Learner::passesBound(const COST& sum, unsigned& from) const {
    const COST& b = bound();
    int r = sum.compare(b);
    from = 0;
    for (unsigned i = sum.levels; i-- > 0;) {
        CostWeight bi = i < b.levels ? b.weights[i] : 0;
        if (sum.weights[i] != bi) {
            from = i;
            break;
        }
    }
    return optimising ? r >= 0 : r > 0;
}

// The open literals of weak constraints whose truth would pass the bound
// are made false.  The bound's level h is the highest at which the cost
// differs from it (the cost is below it there): a literal with a weight
// above h passes it, one whose weights stay below h does not, one whose
// highest level is h passes it by more weight there than the bound leaves
// (a tie is decided by the levels below).  Each one's reason is built when
// it is asked for.  True: a literal was assigned.
bool Learner::propagateBound() {
    if (boundScanned != 0)
        return false;
    const COST& b = bound();
    bool assigned = false;
    const uint32_t pos = uint32_t(costTrail.size());
    auto imply = [&](Lit l) {
        enqueue(Negate(l), kBoundReason);
        boundPos[VarOf(l)] = pos;
        ++g.learnStats.boundPropagated;
        assigned = true;
    };
    unsigned h = cost.levels;  // none: the cost equals the bound
    for (unsigned i = cost.levels; i-- > 0;)
        if (cost.weights[i] != (i < b.levels ? b.weights[i] : 0)) {
            h = i;
            break;
        }
    if (h == cost.levels) {
        // every weight passes a bound the cost equals (and may not pass)
        for (Lit l : weakLits)
            if (litValue(l) == kUnassigned)
                imply(l);
        if (costTrail.size() == pos)
            boundScanned = trail.size();
        return assigned;
    }
    const size_t above = weakAtOrAbove[h + 1], upTo = weakAtOrAbove[h];
    for (size_t k = 0; k < above; ++k)
        if (litValue(weakLits[k]) == kUnassigned)
            imply(weakLits[k]);
    const CostWeight slack = (h < b.levels ? b.weights[h] : 0) - cost.weights[h];
    for (size_t k = above; k < upTo && weakTopWeight[k] >= slack; ++k) {
        Lit l = weakLits[k];
        if (litValue(l) != kUnassigned)
            continue;
        if (weakTopWeight[k] > slack) {
            imply(l);
            continue;
        }
        // a tie at h: the levels below decide
        costScratch = cost;
        for (int32_t e = firstWeak[l]; e >= 0; e = nextWeak[size_t(e)])
            costScratch.weights[weak[size_t(e)].level] += weak[size_t(e)].weight;
        unsigned from = 0;
        if (passesBound(costScratch, from))
            imply(l);
    }
    if (costTrail.size() == pos)
        boundScanned = trail.size();
    return assigned;
}

// The reason of variable v: for a literal the bound made false, built now
// from the true literals of weak constraints before it.
CRef Learner::reasonFor(uint32_t v) {
    CRef r = reasonOf[v];
    if (r != kBoundReason)
        return r;
    const Lit l = MakeLit(v, varValue(v) == kTrue);  // the false literal
    const uint32_t pos = boundPos[v];
    COST& before = costScratch;
    before = cost;
    for (size_t k = pos; k < costTrail.size(); ++k)
        for (int32_t e = firstWeak[costTrail[k]]; e >= 0; e = nextWeak[size_t(e)])
            before.weights[weak[size_t(e)].level] -= weak[size_t(e)].weight;
    for (int32_t e = firstWeak[l]; e >= 0; e = nextWeak[size_t(e)])
        before.weights[weak[size_t(e)].level] += weak[size_t(e)].weight;
    unsigned from = 0;
    const bool passes = passesBound(before, from);
    VELMOR_CHECK(passes, "a literal the bound made false still passes it");
    (void)passes;
    boundReason(before, from, pos, reasonLits);
    r = transientClause(kNoLit, reasonLits);
    reasonOf[v] = r;
    return r;
}

// A clause of the program at level 0: false literals dropped, a satisfied
// or tautological clause left out, a unit one asserted.  False: the
// program has no model.
bool Learner::addProgramClause(std::vector<Lit> lits) {
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    size_t kept = 0;
    for (size_t i = 0; i < lits.size(); ++i) {
        if (i + 1 < lits.size() && lits[i + 1] == Negate(lits[i]))
            return true;
        uint8_t v = litValue(lits[i]);
        if (v == kTrue)
            return true;
        if (v == kUnassigned)
            lits[kept++] = lits[i];
    }
    lits.resize(kept);
    if (lits.empty())
        return false;
    if (lits.size() == 1) {
        enqueue(lits[0], kNoClause);
        return propagate() == kNoClause;
    }
    attach(storeClause(lits, false, 0));
    ++programClauses;
    programWords += kHeader + lits.size();
    return true;
}

// Builds the clauses of the ground program.  False: no model.
bool Learner::build() {
    atomCount = GATOMSET::SIZE;
    for (uint32_t a = 0; a < atomCount; ++a)
        newVar();
    trueLit = MakeLit(newVar(), false);
    enqueue(trueLit, kNoClause);
    const GRULES& rules = m.rules;
    aggregateAtom.assign(atomCount, 0);
    if (m.hasAggregates || AGGREGATEATOM::aggregateFunctionsCount > 0)
        for (uint32_t a = 0; a < atomCount && a < GATOM::i2hTable.size(); ++a)
            aggregateAtom[a] = GATOM::fromIndex(a).isAggregate() ? 1 : 0;
    supportOf.assign(atomCount, {});
    positiveOccurrences.assign(atomCount, {});
    bodyLitOf.assign(rules.size(), kNoLit);
    headOf.assign(rules.size(), {});
    std::unordered_map<std::string, Lit> bodies;
    for (uint32_t r = 0; r < rules.size(); ++r) {
        const GRULE& rule = rules[r];
        std::vector<uint32_t>& head = headOf[r];
        if (rule.head)
            for (const GATOM& a : *rule.head)
                head.push_back(a.index);
        std::sort(head.begin(), head.end());
        head.erase(std::unique(head.begin(), head.end()), head.end());
        if (rule.body)
            for (const auto& l : *rule.body)
                if (l.isPositive() && !aggregateAtom[l.getAtom().index])
                    positiveOccurrences[l.getAtom().index].push_back(r);
        Lit body = bodyLiteral(rule.body.get(), bodies);
        bodyLitOf[r] = body;
        if (unsatisfiable)
            return false;
        std::vector<Lit> clause{Negate(body)};
        for (uint32_t a : head)
            clause.push_back(MakeLit(a, false));
        if (!addProgramClause(clause))
            return false;
        for (uint32_t a : head) {
            Lit support = body;
            if (head.size() > 1) {
                // supports a: the body holds and the other head atoms are false
                support = MakeLit(newVar(), false);
                std::vector<Lit> define{support, Negate(body)};
                if (!addProgramClause({Negate(support), body}))
                    return false;
                for (uint32_t q : head) {
                    if (q == a)
                        continue;
                    if (!addProgramClause({Negate(support), MakeLit(q, true)}))
                        return false;
                    define.push_back(MakeLit(q, false));
                }
                if (!addProgramClause(std::move(define)))
                    return false;
            }
            supportOf[a].emplace_back(r, support);
        }
    }
    for (const GCONSTRAINT& c : m.constraints) {
        std::vector<Lit> clause;
        for (const auto& l : c)
            clause.push_back(MakeLit(l.getAtom().index, !l.isNegative()));
        if (!addProgramClause(std::move(clause)))
            return false;
    }
    for (const GWEAKCONSTRAINT& w : m.weakConstraints) {
        Lit l = bodyLiteral(&w, bodies);
        if (unsatisfiable)
            return false;
        if (w.getWeight() <= 0 || w.getLevel() < 1 || unsigned(w.getLevel()) > cost.levels)
            continue;
        weak.push_back({l, unsigned(w.getLevel() - 1), CostWeight(w.getWeight())});
        nextWeak.push_back(firstWeak[l]);
        firstWeak[l] = int32_t(weak.size() - 1);
        if (litValue(l) == kTrue)
            cost.weights[unsigned(w.getLevel() - 1)] += CostWeight(w.getWeight());
    }
    // an aggregate atom holds by its elements, not by a rule
    if (!buildAggregates())
        return false;
    for (uint32_t a = 0; a < atomCount; ++a) {
        if (aggregateAtom[a])
            continue;
        std::vector<Lit> clause{MakeLit(a, true)};
        for (const auto& s : supportOf[a])
            clause.push_back(s.second);
        if (!addProgramClause(std::move(clause)))
            return false;
    }
    if (!finishAggregates())
        return false;
    if (costsExist)
        buildBound();
    buildComponents();
    for (uint32_t v = 0; v < varCount; ++v)
        heapInsert(v);
    learnedLimit = std::max<size_t>(2000, programClauses / 3);
    learnedWordLimit = 4 * programWords + (size_t(1) << 20);
    transientLimit = learnedWordLimit;
    return true;
}

CRef Learner::propagate() {
    while (propagated < trail.size()) {
        Lit falseLit = Negate(trail[propagated++]);
        if (aggregatesReady) {
            CRef c = checkAggregatesOf(VarOf(falseLit));
            if (c != kNoClause) {
                propagated = trail.size();
                return c;
            }
        }
        for (const Watch& w : binaryWatches[falseLit]) {
            uint8_t other = litValue(w.blocker);
            if (other == kTrue)
                continue;
            if (other == kFalse) {
                propagated = trail.size();
                return w.clause;
            }
            enqueue(w.blocker, w.clause);
        }
        std::vector<Watch>& ws = watches[falseLit];
        Watch* const begin = ws.data();
        Watch* const end = begin + ws.size();
        Watch* i = begin;
        Watch* j = begin;
        while (i != end) {
            if (litValue(i->blocker) == kTrue) {
                *j++ = *i++;
                continue;
            }
            const CRef c = i->clause;
            const Lit blocker = i->blocker;
            ++i;
            Lit* l = litsOf(c);
            if (l[0] == falseLit) {
                l[0] = l[1];
                l[1] = falseLit;
            }
            const Lit first = l[0];
            const Watch w{c, first};
            if (first != blocker && litValue(first) == kTrue) {
                *j++ = w;
                continue;
            }
            const uint32_t size = sizeOf(c);
            uint32_t k = 2;
            while (k < size && litValue(l[k]) == kFalse)
                ++k;
            if (k < size) {
                // a new watch: never on falseLit, so `ws` stays where it is
                l[1] = l[k];
                l[k] = falseLit;
                watches[l[1]].push_back(w);
                continue;
            }
            *j++ = w;
            if (litValue(first) == kFalse) {
                while (i != end)
                    *j++ = *i++;
                ws.resize(size_t(j - begin));
                propagated = trail.size();
                return c;
            }
            enqueue(first, c);
        }
        ws.resize(size_t(j - begin));
    }
    return kNoClause;
}

void Learner::cancelUntil(int level) {
    if (decisionLevel() <= level)
        return;
    size_t start = levelStart[size_t(level)];
    for (size_t k = trail.size(); k > start; --k) {
        uint32_t v = VarOf(trail[k - 1]);
        if (firstWeak[trail[k - 1]] >= 0)
            addCostOf(trail[k - 1], false);
        if (aggregatesReady && moveStart[trail[k - 1]] != moveStart[trail[k - 1] + 1])
            moveBounds(trail[k - 1], true);
        phase[v] = varValue(v) == kTrue ? 1 : 0;
        litValues[MakeLit(v, false)] = litValues[MakeLit(v, true)] = kUnassigned;
        reasonOf[v] = kNoClause;
        if (loopsExist && v < atomCount && componentOf[v] >= 0 && sourceOf[v] == kNoSource)
            queueSourceless(v);
        if (heapIndex[v] < 0)
            heapInsert(v);
    }
    trail.resize(start);
    propagated = start;
    unfoundedSeen = std::min(unfoundedSeen, start);
    if (start < boundScanned)
        boundScanned = 0;
    levelStart.resize(size_t(level));
    flippedLevel.resize(size_t(level));
}

// --- the heap of variables by activity --------------------------------------

void Learner::heapInsert(uint32_t v) {
    heapIndex[v] = int32_t(heap.size());
    heap.push_back(v);
    heapUp(heap.size() - 1);
}

void Learner::heapUp(size_t i) {
    uint32_t v = heap[i];
    while (i > 0) {
        size_t parent = (i - 1) / 2;
        if (!heapLess(v, heap[parent]))
            break;
        heap[i] = heap[parent];
        heapIndex[heap[i]] = int32_t(i);
        i = parent;
    }
    heap[i] = v;
    heapIndex[v] = int32_t(i);
}

void Learner::heapDown(size_t i) {
    uint32_t v = heap[i];
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= heap.size())
            break;
        if (child + 1 < heap.size() && heapLess(heap[child + 1], heap[child]))
            ++child;
        if (!heapLess(heap[child], v))
            break;
        heap[i] = heap[child];
        heapIndex[heap[i]] = int32_t(i);
        i = child;
    }
    heap[i] = v;
    heapIndex[v] = int32_t(i);
}

uint32_t Learner::heapPop() {
    uint32_t top = heap[0];
    heapIndex[top] = -1;
    uint32_t last = heap.back();
    heap.pop_back();
    if (!heap.empty()) {
        heap[0] = last;
        heapIndex[last] = 0;
        heapDown(0);
    }
    return top;
}

void Learner::bumpVar(uint32_t v) {
    activity[v] += varIncrement;
    if (activity[v] > 1e100) {
        for (double& a : activity)
            a *= 1e-100;
        varIncrement *= 1e-100;
    }
    if (heapIndex[v] >= 0)
        heapUp(size_t(heapIndex[v]));
}

void Learner::bumpClause(CRef c) {
    float& a = clauseActivity(c);
    a += float(clauseIncrement);
    if (a > 1e20f) {
        for (CRef l : learnedClauses)
            clauseActivity(l) *= 1e-20f;
        clauseIncrement *= 1e-20;
    }
}

Lit Learner::chooseLiteral() {
    // a total assignment of an enumeration that has flipped a choice:
    // whatever the heap holds is assigned, and stays there for the choices
    // after the next branch (the search up to the first model, and an
    // optimising one, heap and all, stay as they were)
    if (enumLevel > 0 && !optimising && trail.size() == varCount)
        return kNoLit;
    while (!heap.empty()) {
        uint32_t v = heapPop();
        if (varValue(v) == kUnassigned)
            return MakeLit(v, phase[v] == 0);
    }
    return kNoLit;
}

// --- conflict analysis ----------------------------------------------------------

// Whether `l` (false, in the learned clause's reach) follows from the
// other literals of the learned clause: every path back through reasons
// ends in a literal of the clause or of level 0.
bool Learner::redundant(Lit l, uint32_t levels) {
    analyseStack.clear();
    analyseStack.push_back(l);
    size_t top = analyseToClear.size();
    while (!analyseStack.empty()) {
        Lit implied = Negate(analyseStack.back());
        CRef c = reasonFor(VarOf(implied));
        analyseStack.pop_back();
        Lit* lits = reasonOfLit(c, implied);
        const uint32_t size = sizeOf(c);
        for (uint32_t k = 1; k < size; ++k) {
            uint32_t v = VarOf(lits[k]);
            if (seen[v] || levelOf[v] == 0)
                continue;
            if (reasonOf[v] != kNoClause && (abstractLevel(v) & levels) != 0) {
                seen[v] = 1;
                analyseStack.push_back(lits[k]);
                analyseToClear.push_back(lits[k]);
            } else {
                for (size_t j = top; j < analyseToClear.size(); ++j)
                    seen[VarOf(analyseToClear[j])] = 0;
                analyseToClear.resize(top);
                return false;
            }
        }
    }
    return true;
}

// The first unique implication point of a conflict at the current level:
// `learnt` gets the learned clause (its asserting literal first, a literal
// of the back-jump level second), `backLevel` the level it is unit at.
void Learner::analyse(CRef conflict, int& backLevel, uint32_t& lbd) {
    learnt.clear();
    learnt.push_back(kNoLit);
    int pathCount = 0;
    Lit p = kNoLit;
    size_t index = trail.size();
    CRef c = conflict;
    const int current = decisionLevel();
    do {
        VELMOR_CHECK(c != kNoClause,
                     "a literal of the conflict's level above its choice is implied");
        if (learnedClause(c))
            bumpClause(c);
        Lit* lits = p == kNoLit ? litsOf(c) : reasonOfLit(c, p);
        const uint32_t size = sizeOf(c);
        for (uint32_t k = (p == kNoLit ? 0 : 1); k < size; ++k) {
            Lit q = lits[k];
            uint32_t v = VarOf(q);
            if (seen[v] || levelOf[v] == 0)
                continue;
            seen[v] = 1;
            bumpVar(v);
            if (levelOf[v] >= current)
                ++pathCount;
            else
                learnt.push_back(q);
        }
        while (!seen[VarOf(trail[--index])]) {
        }
        p = trail[index];
        c = reasonFor(VarOf(p));
        seen[VarOf(p)] = 0;
        --pathCount;
    } while (pathCount > 0);
    learnt[0] = Negate(p);

    // minimisation: drop the literals implied by the others
    analyseToClear.assign(learnt.begin(), learnt.end());
    uint32_t levels = 0;
    for (size_t k = 1; k < learnt.size(); ++k)
        levels |= abstractLevel(VarOf(learnt[k]));
    size_t kept = 1;
    for (size_t k = 1; k < learnt.size(); ++k) {
        uint32_t v = VarOf(learnt[k]);
        if (reasonOf[v] == kNoClause || !redundant(learnt[k], levels))
            learnt[kept++] = learnt[k];
    }
    learnt.resize(kept);
    for (Lit l : analyseToClear)
        seen[VarOf(l)] = 0;

    backLevel = 0;
    if (learnt.size() > 1) {
        size_t best = 1;
        for (size_t k = 2; k < learnt.size(); ++k)
            if (levelOf[VarOf(learnt[k])] > levelOf[VarOf(learnt[best])])
                best = k;
        std::swap(learnt[1], learnt[best]);
        backLevel = levelOf[VarOf(learnt[1])];
    }
    ++levelStamp;
    levelSeen.resize(size_t(current) + 1, 0);
    lbd = 0;
    for (Lit l : learnt) {
        int lv = levelOf[VarOf(l)];
        if (levelSeen[size_t(lv)] != levelStamp) {
            levelSeen[size_t(lv)] = levelStamp;
            ++lbd;
        }
    }
}

void Learner::openLevel(Lit l, bool flipped) {
    levelStart.push_back(trail.size());
    flippedLevel.push_back(flipped ? 1 : 0);
    if (decisionLevel() > g.maxLevel)
        g.maxLevel = decisionLevel();
    enqueue(l, kNoClause);
}

// The branches below level `from` hold nothing more: the search goes on
// with the complement of the deepest choice at or below it whose own
// complement is not explored yet.  False: none is left, the search is
// complete.
bool Learner::nextBranch(int from) {
    int d = std::min(from, decisionLevel());
    while (d > 0 && flippedLevel[size_t(d - 1)])
        --d;
    if (d == 0)
        return false;
    Lit choice = trail[levelStart[size_t(d - 1)]];
    cancelUntil(d - 1);
    dropBelowFlipped(d);
    openLevel(Negate(choice), true);
    enumLevel = d;
    return true;
}

// The learned clauses that name a flipped level from `level` on, undone
// now, are dropped: each was learned below a flipped choice, most of them
// about the subtree below it, and in a long enumeration they would fill the
// store with clauses that no longer propagate (they stay valid: a flipped
// literal counts as a choice in the analysis).  None of them is a reason:
// each has a literal of an undone level.
void Learner::dropBelowFlipped(int level) {
    if (deepestNamed < uint32_t(level))
        return;
    uint32_t deepest = 0;
    for (CRef c : learnedClauses) {
        if (arena[c + 1] & kDeletedFlag)
            continue;
        uint32_t named = flippedNamedBy(c);
        if (named >= uint32_t(level)) {
            arena[c + 1] |= kDeletedFlag;
            droppedWords += kHeader + sizeOf(c);
            ++g.learnStats.deleted;
        } else {
            deepest = std::max(deepest, named);
        }
    }
    deepestNamed = deepest;
}

// Stores a clause whose first literal is to be asserted at `backLevel`
// (its second, if any, false at that level), jumps back and asserts it.
// A clause of one literal asserted above level 0 is its own reason, kept
// outside the watch lists (the level it holds at is never left but by
// nextBranch, after which it is simply forgotten).
void Learner::learnFrom(const std::vector<Lit>& lits, int backLevel, uint32_t lbd, bool learned) {
    cancelUntil(backLevel);
    if (lits.size() == 1) {
        enqueue(lits[0], backLevel == 0 ? kNoClause : storeClause(lits, false, 1));
        return;
    }
    CRef c = storeClause(lits, learned, lbd);
    if (learned) {
        ++g.learnStats.learned;
        bumpClause(c);
    }
    attach(c);
    enqueue(lits[0], c);
}

// A conflict: analysed when it is above the levels enumeration keeps,
// else the next branch of the enumeration.  False: no model is left.
bool Learner::resolveConflict(CRef conflict) {
    ++g.learnStats.conflicts;
    if (arena[conflict + 1] & kTransientFlag) {
        // an aggregate's conflict may lie below the level it was found at
        int top = 0;
        for (uint32_t k = 0; k < sizeOf(conflict); ++k)
            top = std::max(top, levelOf[VarOf(litsOf(conflict)[k])]);
        cancelUntil(std::max(top, enumLevel));
    }
    if (decisionLevel() <= enumLevel)
        return nextBranch(decisionLevel());
    int backLevel = 0;
    uint32_t lbd = 0;
    analyse(conflict, backLevel, lbd);
    learnFrom(learnt, std::max(backLevel, enumLevel), lbd, true);
    varIncrement /= 0.95;
    clauseIncrement /= 0.999;
    return true;
}

// Adds a clause in the middle of the search (a loop nogood, a bound
// nogood).  A clause all of whose literals are false is a conflict: the
// search jumps back to its highest level, where it is unit or analysed (or,
// at a level enumeration keeps, takes the next branch and tries the clause
// again).  False: no model is left.
bool Learner::addClauseDuringSearch(std::vector<Lit> lits, bool learned) {
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    size_t kept = 0;
    for (size_t i = 0; i < lits.size(); ++i) {
        uint32_t v = VarOf(lits[i]);
        if (i + 1 < lits.size() && lits[i + 1] == Negate(lits[i]))
            return true;
        if (varValue(v) != kUnassigned && levelOf[v] == 0) {
            if (litValue(lits[i]) == kTrue)
                return true;
            continue;
        }
        lits[kept++] = lits[i];
    }
    lits.resize(kept);
    if (lits.empty())
        return false;
    // order: unassigned and true literals first, then false ones by
    // decreasing level
    auto rank = [&](Lit l) -> int64_t {
        uint8_t v = litValue(l);
        if (v != kFalse)
            return -1;
        return levelOf[VarOf(l)];
    };
    std::sort(lits.begin(), lits.end(), [&](Lit a, Lit b) {
        int64_t ra = rank(a), rb = rank(b);
        if ((ra < 0) != (rb < 0))
            return ra < 0;
        return ra > rb;
    });
    if (litValue(lits[0]) != kFalse) {
        if (lits.size() == 1) {
            // a fact: asserted as low as enumeration lets it
            if (litValue(lits[0]) == kUnassigned || levelOf[VarOf(lits[0])] > enumLevel)
                learnFrom(lits, enumLevel, 1, false);
            return true;
        }
        CRef c = storeClause(lits, learned, uint32_t(lits.size()));
        attach(c);
        if (litValue(lits[1]) == kFalse && litValue(lits[0]) == kUnassigned)
            enqueue(lits[0], c);
        return true;
    }
    // every literal false
    int top = levelOf[VarOf(lits[0])];
    if (top <= enumLevel) {
        if (!nextBranch(top))
            return false;
        pending.push_back({std::move(lits), learned});
        return true;
    }
    cancelUntil(top);
    if (lits.size() == 1 || levelOf[VarOf(lits[1])] < top) {
        int backLevel = lits.size() == 1 ? 0 : levelOf[VarOf(lits[1])];
        learnFrom(lits, std::max(backLevel, enumLevel), uint32_t(lits.size()), learned);
        return true;
    }
    CRef c = storeClause(lits, learned, uint32_t(lits.size()));
    attach(c);
    return resolveConflict(c);
}

// --- deletion of learned nogoods --------------------------------------------

void Learner::reduceLearned() {
    std::vector<CRef> candidates;
    std::vector<CRef> keep;
    for (CRef c : learnedClauses) {
        if (arena[c + 1] & kDeletedFlag)
            continue;  // dropped by nextBranch
        Lit first = litsOf(c)[0];
        bool locked = reasonOf[VarOf(first)] == c && litValue(first) == kTrue;
        if (locked || sizeOf(c) <= 2)
            keep.push_back(c);
        else
            candidates.push_back(c);
    }
    std::sort(candidates.begin(), candidates.end(), [&](CRef a, CRef b) {
        uint32_t la = lbdOf(a), lb = lbdOf(b);
        if (la != lb)
            return la > lb;
        return clauseActivity(a) < clauseActivity(b);
    });
    size_t drop = candidates.size() / 2;
    if (learnedWords > learnedWordLimit)
        drop = candidates.size() - candidates.size() / 4;
    for (size_t k = 0; k < candidates.size(); ++k) {
        if (k < drop) {
            arena[candidates[k] + 1] |= kDeletedFlag;
            ++g.learnStats.deleted;
        } else {
            keep.push_back(candidates[k]);
        }
    }
    learnedClauses.swap(keep);
    compact();
    learnedLimit = std::min(learnedLimit + learnedLimit / 10 + 300,
                            std::max<size_t>(100000, 4 * programClauses));
    // what cannot go (reasons, binary nogoods) does not call for a
    // deletion at every choice
    if (learnedClauses.size() >= learnedLimit)
        learnedLimit = learnedClauses.size() + learnedLimit / 2;
    reducedAt = g.learnStats.conflicts;
}

// Copies the live clauses to a new arena and rebuilds the watch lists
// from the first two literals of each.
void Learner::compact() {
    // the transient clauses live while an assigned literal names them
    for (CRef c = 0; c < arena.size(); c += kHeader + arena[c])
        if (arena[c + 1] & kTransientFlag)
            arena[c + 1] |= kDeletedFlag;
    // so do the dropped learned clauses that became reasons again
    for (Lit l : trail) {
        CRef r = reasonOf[VarOf(l)];
        if (r == kNoClause || r == kBoundReason || !(arena[r + 1] & kDeletedFlag))
            continue;
        if (arena[r + 1] & kLearnedFlag)
            --g.learnStats.deleted;
        arena[r + 1] &= ~kDeletedFlag;
    }
    transientWords = 0;
    droppedWords = 0;
    std::vector<uint32_t> fresh;
    fresh.reserve(arena.size());
    for (auto& ws : watches)
        ws.clear();
    for (auto& ws : binaryWatches)
        ws.clear();
    learnedClauses.clear();
    learnedWords = 0;
    for (CRef c = 0; c < arena.size();) {
        uint32_t size = arena[c];
        uint32_t flags = arena[c + 1];
        CRef next = c + kHeader + size;
        if (!(flags & kDeletedFlag)) {
            CRef n = CRef(fresh.size());
            fresh.insert(fresh.end(), arena.begin() + c, arena.begin() + next);
            arena[c + 2] = n;  // the old copy's activity now names the new place
            if (flags & kLearnedFlag) {
                learnedClauses.push_back(n);
                learnedWords += kHeader + size;
            }
            if (flags & kTransientFlag)
                transientWords += kHeader + size;
        }
        c = next;
    }
    for (Lit l : trail) {
        CRef& r = reasonOf[VarOf(l)];
        if (r != kNoClause && r != kBoundReason) {
            VELMOR_CHECK(!(arena[r + 1] & kDeletedFlag), "a reason is never deleted");
            r = arena[r + 2];
        }
    }
    arena.swap(fresh);
    for (CRef c = 0; c < arena.size(); c += kHeader + arena[c])
        if (arena[c] >= 2 && !(arena[c + 1] & kTransientFlag))
            attach(c);
}

// --- aggregates ---------------------------------------------------------------

// The aggregate atoms of the program and their elements: #count and #sum
// as linear aggregates, #times as products (both checked by
// checkAggregate), #max and #min as clauses.  False: no model.
bool Learner::buildAggregates() {
    std::unordered_map<unsigned, uint32_t> byFunction;
    for (uint32_t a = 0; a < atomCount; ++a) {
        if (!aggregateAtom[a])
            continue;
        const AGGREGATEATOM& atom = GATOM::fromIndex(a).getTheRealOne().getAggregate();
        const AggregateAtomInfo info = aggregateAtomInfo(atom);
        const AGGREGATEFUNCTION& fn = m.functionOf(info.function);
        Lit g = MakeLit(a, false);
        for (const AGGREGATEELEMENT& e : fn.getGroundSet())
            if (!fn.takesValue(e.first.empty() ? TERM() : e.first[0])) {
                AGGREGATEFUNCTION::printIntegerError();
                StopRun(1);
            }
        if (fn.kind == AGGR_MAX || fn.kind == AGGR_MIN) {
            if (!buildExtreme(fn, g, info))
                return false;
            continue;
        }
        auto found = byFunction.find(info.function);
        if (found == byFunction.end()) {
            found = byFunction.emplace(info.function, uint32_t(aggregates.size())).first;
            aggregates.emplace_back();
            Aggregate& ag = aggregates.back();
            ag.product = fn.kind == AGGR_TIMES;
            if (ag.product) {
                ag.constant = static_cast<const TIMESFUNCTION&>(fn).trueProduct;
                ag.negative = ag.constant < 0;
            } else {
                ag.constant = fn.lower;
            }
            for (const AGGREGATEELEMENT& e : fn.getGroundSet()) {
                Lit l = MakeLit(e.second.index, false);
                if (fn.kind == AGGR_COUNT) {
                    if (!e.first.empty())
                        ag.elements.push_back({l, 1});
                    continue;
                }
                int64_t v = e.first[0].getInt();
                if (ag.product) {
                    ag.negative = ag.negative || v < 0;
                    ag.elements.push_back({l, v});
                } else if (v > 0) {
                    ag.elements.push_back({l, v});
                } else if (v < 0) {
                    // true adds v: its complement adds -v to a constant lowered by it
                    ag.constant += v;
                    ag.elements.push_back({Negate(l), -v});
                }
            }
            if (!ag.product)
                std::stable_sort(ag.elements.begin(), ag.elements.end(),
                                 [](const AggregateElement& x, const AggregateElement& y) {
                                     return x.weight > y.weight;
                                 });
        }
        aggregates[found->second].guards.push_back({g, info.least, info.most});
    }
    return true;
}

// A #max or #min atom g as clauses.  For #max (the value is the greatest of
// the grounder's true elements, `base`, and the true elements): g holds
// exactly when no element above the guards is true (the variable b says
// so) and the value reaches the lower guard (`base` does, or a true element
// at or above it).  #min is the mirror image.
bool Learner::buildExtreme(const AGGREGATEFUNCTION& fn, Lit g, const AggregateAtomInfo& info) {
    const bool max = fn.kind == AGGR_MAX;
    const int64_t base = max ? static_cast<const MAXFUNCTION&>(fn).trueExtreme
                             : static_cast<const MINFUNCTION&>(fn).trueExtreme;
    // for #max: `beyond` the elements above the guards, `reaching` those at
    // or above the lower guard; for #min below the guards and at or below
    // the upper one
    auto beyondGuards = [&](int64_t v) { return max ? v > info.most : v < info.least; };
    auto reaches = [&](int64_t v) { return max ? v >= info.least : v <= info.most; };
    if (beyondGuards(base))
        return addProgramClause({Negate(g)});
    std::vector<Lit> beyond, reaching;
    for (const AGGREGATEELEMENT& e : fn.getGroundSet()) {
        int64_t v = e.first[0].getInt();
        Lit l = MakeLit(e.second.index, false);
        if (beyondGuards(v))
            beyond.push_back(l);
        else if (reaches(v))
            reaching.push_back(l);
    }
    const bool baseReaches = reaches(base);
    for (Lit l : beyond)
        if (!addProgramClause({Negate(g), Negate(l)}))
            return false;
    if (!baseReaches) {
        std::vector<Lit> clause{Negate(g)};
        clause.insert(clause.end(), reaching.begin(), reaching.end());
        if (!addProgramClause(std::move(clause)))
            return false;
    }
    // b: no element beyond the guards is true (the constant true when none is)
    Lit b = trueLit;
    if (!beyond.empty()) {
        b = MakeLit(newVar(), false);
        std::vector<Lit> define{b};
        for (Lit l : beyond) {
            if (!addProgramClause({Negate(b), Negate(l)}))
                return false;
            define.push_back(l);
        }
        if (!addProgramClause(std::move(define)))
            return false;
    }
    if (baseReaches)
        return addProgramClause({g, Negate(b)});
    for (Lit l : reaching)
        if (!addProgramClause({g, Negate(l), Negate(b)}))
            return false;
    return true;
}

// The lists by literal and by variable, the bounds of the assignment so
// far, and a first check of every aggregate.  False: no model.
bool Learner::finishAggregates() {
    if (aggregates.empty())
        return true;
    std::vector<uint32_t> moveCount(2 * size_t(varCount) + 1, 0),
        checkCount(size_t(varCount) + 1, 0);
    for (const Aggregate& ag : aggregates) {
        for (const AggregateElement& e : ag.elements) {
            ++checkCount[VarOf(e.lit)];
            if (!ag.product) {
                ++moveCount[e.lit];
                ++moveCount[Negate(e.lit)];
            }
        }
        for (const AggregateGuard& gd : ag.guards)
            ++checkCount[VarOf(gd.atom)];
    }
    moveStart.assign(moveCount.size(), 0);
    checkStart.assign(checkCount.size(), 0);
    for (size_t k = 1; k < moveCount.size(); ++k)
        moveStart[k] = moveStart[k - 1] + moveCount[k - 1];
    for (size_t k = 1; k < checkCount.size(); ++k)
        checkStart[k] = checkStart[k - 1] + checkCount[k - 1];
    moves.resize(moveStart.back());
    checks.resize(checkStart.back());
    std::vector<uint32_t> moveAt(moveStart), checkAt(checkStart);
    for (uint32_t a = 0; a < aggregates.size(); ++a) {
        Aggregate& ag = aggregates[a];
        ag.lo = ag.hi = ag.constant;
        ag.open = 0;
        for (const AggregateElement& e : ag.elements) {
            checks[checkAt[VarOf(e.lit)]++] = a;
            if (ag.product)
                continue;
            moves[moveAt[e.lit]++] = {a, e.weight};
            moves[moveAt[Negate(e.lit)]++] = {a, -e.weight};
            uint8_t v = litValue(e.lit);
            if (v == kTrue)
                ag.lo += e.weight;
            if (v != kFalse)
                ag.hi += e.weight;
            if (v == kUnassigned)
                ++ag.open;
        }
        for (const AggregateGuard& gd : ag.guards)
            checks[checkAt[VarOf(gd.atom)]++] = a;
    }
    aggregatesReady = true;
    for (Aggregate& ag : aggregates)
        if (checkAggregate(ag) != kNoClause)
            return false;
    return propagate() == kNoClause;
}

// The bounds of the linear aggregates as l becomes true (or is undone).
void Learner::moveBounds(Lit l, bool undo) {
    for (uint32_t k = moveStart[l]; k < moveStart[l + 1]; ++k) {
        const AggregateMove& mv = moves[k];
        Aggregate& ag = aggregates[mv.aggregate];
        ag.open += undo ? 1 : -1;
        if (mv.weight > 0)
            ag.lo += undo ? -mv.weight : mv.weight;
        else
            ag.hi += undo ? -mv.weight : mv.weight;
    }
}

// `reasonLits` gets the element literals that hold a linear aggregate's
// lower bound (the true ones, negated) and its upper bound (the false
// ones); for a #times every assigned element literal, as it is false.
void Learner::elementsOf(const Aggregate& ag, bool trueOnes, bool falseOnes) {
    reasonLits.clear();
    for (const AggregateElement& e : ag.elements) {
        uint8_t v = litValue(e.lit);
        if (v == kTrue && (trueOnes || ag.product))
            reasonLits.push_back(Negate(e.lit));
        else if (v == kFalse && (falseOnes || ag.product))
            reasonLits.push_back(e.lit);
    }
}

CRef Learner::transientClause(Lit first, const std::vector<Lit>& lits) {
    CRef c = CRef(arena.size());
    arena.push_back(uint32_t(lits.size() + 1));
    arena.push_back(kTransientFlag);
    arena.push_back(0);
    arena.push_back(first);
    arena.insert(arena.end(), lits.begin(), lits.end());
    transientWords += kHeader + 1 + lits.size();
    return c;
}

// The conflict of l, false, with the element literals in `reasonLits`.
CRef Learner::conflictOf(Lit l) { return transientClause(l, reasonLits); }

// Asserts l (unless it has a value) for the aggregate atom g's literal in
// the reason (true: g, false: its complement) and the element literals the
// flags name, made into a reason the first time it is needed.  True: l was
// asserted.
bool Learner::imply(Lit l, CRef& reason, Lit gFalse, bool trueOnes, bool falseOnes,
                    const Aggregate& ag) {
    if (litValue(l) != kUnassigned)
        return false;
    if (reason == kNoClause) {
        elementsOf(ag, trueOnes, falseOnes);
        if (gFalse != kNoLit)
            reasonLits.push_back(gFalse);
        reason = transientClause(kNoLit, reasonLits);
    }
    enqueue(l, reason);
    return true;
}

// The guards of an aggregate against its bounds: an aggregate atom whose
// guards exclude every value left is false, one whose guards hold every
// value left is true, and the elements a true or false aggregate atom
// cannot have otherwise are assigned.  Each assignment has as its reason
// the element literals that set the bounds it reads (and the aggregate
// atom).  The conflict found, if any.
CRef Learner::checkAggregate(Aggregate& ag) {
    int64_t lo = ag.lo, hi = ag.hi;
    bool zeroTrue = false, zeroOpen = false, open = false;
    int64_t trueProduct = 0, openProduct = 0;
    if (ag.product) {
        // factors of at least zero: a true 0 holds the product at 0, an open
        // one lets it be 0; the other factors only raise it
        zeroTrue = ag.constant == 0;
        trueProduct = openProduct = ag.constant;
        for (const AggregateElement& e : ag.elements) {
            uint8_t v = litValue(e.lit);
            if (v == kFalse)
                continue;
            open = open || v == kUnassigned;
            if (e.weight == 0) {
                (v == kTrue ? zeroTrue : zeroOpen) = true;
                continue;
            }
            if (v == kTrue)
                trueProduct = saturatingProduct(trueProduct, e.weight);
            openProduct = saturatingProduct(openProduct, e.weight);
        }
        if (ag.negative && open)
            return kNoClause;  // no bounds to read until every factor is known
        lo = zeroTrue || zeroOpen ? 0 : trueProduct;
        hi = zeroTrue ? 0 : openProduct;
        if (ag.negative)
            lo = hi = zeroTrue ? 0 : trueProduct;
    }
    for (const AggregateGuard& gd : ag.guards) {
        const Lit g = gd.atom;
        uint8_t gv = litValue(g);
        CRef reason = kNoClause;
        if (hi < gd.least || lo > gd.most) {
            if (gv == kFalse)
                continue;
            // out of the guards by the false elements (hi) or the true ones (lo)
            const bool low = hi < gd.least;
            if (gv == kTrue) {
                elementsOf(ag, !low, low);
                return conflictOf(Negate(g));
            }
            imply(Negate(g), reason, kNoLit, !low, low, ag);
            continue;
        }
        if (lo >= gd.least && hi <= gd.most) {
            if (gv == kTrue)
                continue;
            if (gv == kFalse) {
                elementsOf(ag, true, true);
                return conflictOf(g);
            }
            imply(g, reason, kNoLit, true, true, ag);
            continue;
        }
        if (ag.product && gv == kFalse) {
            if (ag.negative || !open || zeroTrue)
                continue;
            if (lo >= gd.least) {
                // false while the product reaches the lower guard: it passes
                // the upper one, so a factor 0 (within the guards) is false
                // and a factor the product cannot pass it without is true
                for (const AggregateElement& e : ag.elements) {
                    if (litValue(e.lit) != kUnassigned)
                        continue;
                    if (e.weight == 0)
                        imply(Negate(e.lit), reason, g, true, true, ag);
                    else if (openProduct < kAggregateSaturation &&
                             openProduct / e.weight <= gd.most)
                        imply(e.lit, reason, g, true, true, ag);
                }
            } else if (hi <= gd.most && !zeroOpen) {
                // false below the upper guard, with no factor 0 left to
                // take it there: a factor that would reach the lower guard
                // is false
                for (const AggregateElement& e : ag.elements)
                    if (litValue(e.lit) == kUnassigned &&
                        saturatingProduct(trueProduct, e.weight) >= gd.least)
                        imply(Negate(e.lit), reason, g, true, true, ag);
            }
            continue;
        }
        if (ag.product) {
            if (gv != kTrue || ag.negative || !open || zeroTrue)
                continue;
            // a true #times: a factor 0 is false when the lower guard is
            // above 0; a factor that would pass the upper guard is false;
            // one the lower guard cannot do without is true (the products
            // read are those of the check's start, which only widen the
            // bounds)
            for (const AggregateElement& e : ag.elements) {
                if (litValue(e.lit) != kUnassigned)
                    continue;
                if (e.weight == 0) {
                    if (gd.least >= 1)
                        imply(Negate(e.lit), reason, Negate(g), true, true, ag);
                } else if (!zeroOpen && saturatingProduct(trueProduct, e.weight) > gd.most) {
                    imply(Negate(e.lit), reason, Negate(g), true, true, ag);
                } else if (openProduct < kAggregateSaturation &&
                           openProduct / e.weight < gd.least) {
                    imply(e.lit, reason, Negate(g), true, true, ag);
                }
            }
            continue;
        }
        if (gv == kUnassigned || ag.open == 0)
            continue;
        if (gv == kTrue) {
            // an open element whose truth would pass the upper guard is
            // false; one the lower guard cannot do without is true
            for (const AggregateElement& e : ag.elements) {
                if (lo + e.weight <= gd.most)
                    break;
                imply(Negate(e.lit), reason, Negate(g), true, false, ag);
            }
            reason = kNoClause;
            hi = ag.hi;
            for (const AggregateElement& e : ag.elements) {
                if (hi - e.weight >= gd.least)
                    break;
                imply(e.lit, reason, Negate(g), false, true, ag);
            }
        } else if (lo >= gd.least) {
            // false while the value reaches the lower guard: it passes the
            // upper one, so an element it cannot do without is true
            for (const AggregateElement& e : ag.elements) {
                if (hi - e.weight > gd.most)
                    break;
                imply(e.lit, reason, g, true, true, ag);
            }
        } else if (hi <= gd.most) {
            // false below the upper guard: the value stays below the lower
            // one, so an element that would reach it is false
            for (const AggregateElement& e : ag.elements) {
                if (lo + e.weight < gd.least)
                    break;
                imply(Negate(e.lit), reason, g, true, true, ag);
            }
        }
        lo = ag.lo;
        hi = ag.hi;
    }
    return kNoClause;
}

// The checks of the aggregates of variable v, up to the first conflict.
CRef Learner::checkAggregatesOf(uint32_t v) {
    for (uint32_t k = checkStart[v]; k < checkStart[v + 1]; ++k) {
        CRef c = checkAggregate(aggregates[checks[k]]);
        if (c != kNoClause)
            return c;
    }
    return kNoClause;
}

// Whether, every element having its value, each #count, #sum and #times
// atom is true exactly when its value, counted afresh, lies within its
// guards.
bool Learner::aggregatesHold() const {
    for (const Aggregate& ag : aggregates) {
        int64_t v = ag.constant;
        for (const AggregateElement& e : ag.elements)
            if (litValue(e.lit) == kTrue)
                v = ag.product ? saturatingProduct(v, e.weight) : v + e.weight;
        for (const AggregateGuard& gd : ag.guards)
            if ((litValue(gd.atom) == kTrue) != (v >= gd.least && v <= gd.most))
                return false;
    }
    return true;
}

// --- unfounded sets ---------------------------------------------------------------

// The components of the positive dependency graph (Tarjan's algorithm,
// without recursion), the positive bodies of the rules that may be sources
// and the literals whose truth may void a source.  Every looped atom starts
// without a source: the first propagation finds them.
void Learner::buildComponents() {
    const GRULES& rules = m.rules;
    std::vector<std::vector<uint32_t> > dependsOn(atomCount);
    for (uint32_t r = 0; r < rules.size(); ++r) {
        if (!rules[r].body)
            continue;
        for (const auto& l : *rules[r].body)
            if (l.isPositive() && !aggregateAtom[l.getAtom().index])
                for (uint32_t a : headOf[r])
                    dependsOn[a].push_back(l.getAtom().index);
    }
    componentOf.assign(atomCount, -1);
    std::vector<int32_t> index(atomCount, -1), low(atomCount, 0);
    std::vector<uint8_t> onStack(atomCount, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, size_t> > frames;
    int32_t counter = 0, components = 0;
    for (uint32_t root = 0; root < atomCount; ++root) {
        if (index[root] >= 0 || dependsOn[root].empty())
            continue;
        frames.push_back({root, 0});
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!frames.empty()) {
            uint32_t a = frames.back().first;
            size_t& next = frames.back().second;
            if (next < dependsOn[a].size()) {
                uint32_t b = dependsOn[a][next++];
                if (index[b] < 0) {
                    index[b] = low[b] = counter++;
                    stack.push_back(b);
                    onStack[b] = 1;
                    frames.push_back({b, 0});
                } else if (onStack[b]) {
                    low[a] = std::min(low[a], index[b]);
                }
                continue;
            }
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().first] = std::min(low[frames.back().first], low[a]);
            if (low[a] != index[a])
                continue;
            size_t from = stack.size();
            while (stack[from - 1] != a)
                --from;
            --from;
            bool loop = stack.size() - from > 1;
            if (!loop)
                for (uint32_t b : dependsOn[a])
                    loop = loop || b == a;
            for (size_t k = from; k < stack.size(); ++k) {
                onStack[stack[k]] = 0;
                if (loop)
                    componentOf[stack[k]] = components;
            }
            if (loop)
                ++components;
            stack.resize(from);
        }
    }
    loopsExist = components > 0;
    if (!loopsExist)
        return;
    sourceOf.assign(atomCount, kNoSource);
    sourcelessQueued.assign(atomCount, 0);
    inUnfounded.assign(atomCount, 0);
    positiveBody.assign(rules.size(), {});
    sourceWatch.assign(2 * size_t(varCount), {});
    ruleStamp.assign(rules.size(), 0);
    for (uint32_t r = 0; r < rules.size(); ++r) {
        bool looped = false;
        for (uint32_t a : headOf[r])
            looped = looped || componentOf[a] >= 0;
        if (!looped)
            continue;
        if (rules[r].body)
            for (const auto& l : *rules[r].body)
                if (l.isPositive() && !aggregateAtom[l.getAtom().index])
                    positiveBody[r].push_back(l.getAtom().index);
        sourceWatch[Negate(bodyLitOf[r])].push_back(r);
        if (headOf[r].size() > 1)
            for (uint32_t q : headOf[r])
                sourceWatch[MakeLit(q, false)].push_back(r);
    }
    for (uint32_t a = 0; a < atomCount; ++a)
        if (componentOf[a] >= 0)
            queueSourceless(a);
}

// Whether rule r can be the source of its head atom a: its body is not
// false, no head atom outside a's component is true, and its positive body
// atoms in the component have sources.
bool Learner::sourceHolds(uint32_t r, uint32_t a) const {
    if (litValue(bodyLitOf[r]) == kFalse)
        return false;
    const int32_t c = componentOf[a];
    for (uint32_t q : headOf[r])
        if (componentOf[q] != c && litValue(MakeLit(q, false)) == kTrue)
            return false;
    for (uint32_t b : positiveBody[r])
        if (componentOf[b] == c && sourceOf[b] == kNoSource)
            return false;
    return true;
}

void Learner::queueSourceless(uint32_t a) {
    if (!sourcelessQueued[a]) {
        sourcelessQueued[a] = 1;
        sourceless.push_back(a);
    }
}

// a loses its source, and so does every atom whose source needs a.
void Learner::loseSource(uint32_t a) {
    sourceOf[a] = kNoSource;
    queueSourceless(a);
    lost.clear();
    lost.push_back(a);
    while (!lost.empty()) {
        uint32_t b = lost.back();
        lost.pop_back();
        for (uint32_t r : positiveOccurrences[b])
            for (uint32_t h : headOf[r])
                if (sourceOf[h] == r && componentOf[h] == componentOf[b]) {
                    sourceOf[h] = kNoSource;
                    queueSourceless(h);
                    lost.push_back(h);
                }
    }
}

// The sources after the literals assigned since the last call: those the
// new literals void are dropped, new ones sought, and the atoms left
// without one made false (each component's unfounded set has one reason:
// not all of its external supports are false).  The conflict found, if an
// unfounded atom is true.
CRef Learner::propagateUnfounded() {
    for (; unfoundedSeen < trail.size(); ++unfoundedSeen)
        for (uint32_t r : sourceWatch[trail[unfoundedSeen]])
            for (uint32_t h : headOf[r])
                if (sourceOf[h] == r && componentOf[h] >= 0 && !sourceHolds(r, h))
                    loseSource(h);
    if (sourceless.empty())
        return kNoClause;
    // new sources: an atom that gets one may give one to the atoms whose
    // rules need it
    for (size_t k = 0; k < sourceless.size(); ++k) {
        uint32_t a = sourceless[k];
        if (sourceOf[a] != kNoSource || varValue(a) == kFalse)
            continue;
        for (const auto& s : supportOf[a])
            if (sourceHolds(s.first, a)) {
                sourceOf[a] = s.first;
                break;
            }
        if (sourceOf[a] == kNoSource)
            continue;
        for (uint32_t r : positiveOccurrences[a])
            for (uint32_t h : headOf[r])
                if (sourceOf[h] == kNoSource && componentOf[h] == componentOf[a] &&
                    varValue(h) != kFalse) {
                    sourcelessQueued[h] = 0;
                    queueSourceless(h);
                }
    }
    std::vector<uint32_t> unfounded;
    for (uint32_t a : sourceless) {
        sourcelessQueued[a] = 0;
        if (sourceOf[a] == kNoSource && varValue(a) != kFalse && !inUnfounded[a]) {
            inUnfounded[a] = 1;
            unfounded.push_back(a);
        }
    }
    sourceless.clear();
    if (unfounded.empty())
        return kNoClause;
    std::sort(unfounded.begin(), unfounded.end(),
              [&](uint32_t x, uint32_t y) { return componentOf[x] < componentOf[y]; });
    CRef conflict = kNoClause;
    for (size_t from = 0; from < unfounded.size();) {
        size_t to = from;
        while (to < unfounded.size() && componentOf[unfounded[to]] == componentOf[unfounded[from]])
            ++to;
        if (conflict == kNoClause) {
            // the external supports of this component's set: a false body,
            // or a true head atom outside the set
            reasonLits.clear();
            ++ruleStampNow;
            bool usable = true;
            uint32_t trueOne = UINT32_MAX;
            for (size_t k = from; k < to && usable; ++k) {
                uint32_t a = unfounded[k];
                if (varValue(a) == kTrue)
                    trueOne = a;
                for (const auto& s : supportOf[a]) {
                    uint32_t r = s.first;
                    if (ruleStamp[r] == ruleStampNow)
                        continue;
                    ruleStamp[r] = ruleStampNow;
                    bool external = true;
                    for (uint32_t b : positiveBody[r])
                        if (inUnfounded[b] && componentOf[b] == componentOf[a]) {
                            external = false;
                            break;
                        }
                    if (!external)
                        continue;
                    Lit disjunct = kNoLit;
                    if (litValue(bodyLitOf[r]) == kFalse) {
                        disjunct = bodyLitOf[r];
                    } else {
                        for (uint32_t q : headOf[r])
                            if (componentOf[q] != componentOf[a] &&
                                litValue(MakeLit(q, false)) == kTrue) {
                                disjunct = MakeLit(q, true);
                                break;
                            }
                    }
                    VELMOR_CHECK(disjunct != kNoLit,
                                 "an unfounded set's external supports are all false");
                    if (disjunct == kNoLit) {
                        usable = false;
                        break;
                    }
                    if (levelOf[VarOf(disjunct)] != 0)
                        reasonLits.push_back(disjunct);
                }
            }
            std::sort(reasonLits.begin(), reasonLits.end());
            reasonLits.erase(std::unique(reasonLits.begin(), reasonLits.end()), reasonLits.end());
            if (usable) {
                if (trueOne != UINT32_MAX) {
                    conflict = conflictOf(MakeLit(trueOne, true));
                } else {
                    CRef reason = transientClause(kNoLit, reasonLits);
                    for (size_t k = from; k < to; ++k)
                        enqueue(MakeLit(unfounded[k], true), reason);
                    g.learnStats.unfoundedFalse += int64_t(to - from);
                }
            }
        }
        for (size_t k = from; k < to; ++k)
            inUnfounded[unfounded[k]] = 0;
        from = to;
    }
    if (conflict != kNoClause) {
        // the atoms left without a source are sought again after the jump
        for (uint32_t a : unfounded)
            if (sourceOf[a] == kNoSource && varValue(a) != kFalse)
                queueSourceless(a);
    }
    return conflict;
}

// Every looped atom that is not false has a source that holds.
bool Learner::sourcesHold() const {
    if (!loopsExist)
        return true;
    for (uint32_t a = 0; a < atomCount; ++a)
        if (componentOf[a] >= 0 && varValue(a) != kFalse &&
            (sourceOf[a] == kNoSource || !sourceHolds(sourceOf[a], a)))
            return false;
    return true;
}

// --- candidates -------------------------------------------------------------------

// The loop nogoods of a candidate the stability check rejected, queued in
// `pending`.  False: no unfounded set to build them from.
bool Learner::loopNogoods(const GINTERPRET& model, const GATOMSET* checked, bool checkedFound,
                          bool hcf) {
    const GRULES& rules = m.rules;
    std::vector<uint8_t> inU(atomCount, 0);
    std::vector<uint32_t> U;
    if (hcf) {
        // what the shifted program founds: an atom is founded by a rule
        // whose body holds with founded positive atoms and whose only true
        // head atom it is
        std::vector<uint32_t> missing(rules.size(), UINT32_MAX);
        std::vector<uint8_t> founded(atomCount, 0);
        std::vector<uint32_t> queue;
        auto ruleFounds = [&](uint32_t r) -> uint32_t {
            uint32_t only = UINT32_MAX;
            for (uint32_t a : headOf[r]) {
                if (litValue(MakeLit(a, false)) == kTrue) {
                    if (only != UINT32_MAX)
                        return UINT32_MAX;
                    only = a;
                }
            }
            return only;
        };
        for (uint32_t r = 0; r < rules.size(); ++r) {
            if (litValue(bodyLitOf[r]) != kTrue)
                continue;
            uint32_t count = 0;
            if (rules[r].body)
                for (const auto& l : *rules[r].body)
                    if (l.isPositive() && !aggregateAtom[l.getAtom().index])
                        ++count;
            missing[r] = count;
            if (count == 0) {
                uint32_t a = ruleFounds(r);
                if (a != UINT32_MAX && !founded[a]) {
                    founded[a] = 1;
                    queue.push_back(a);
                }
            }
        }
        for (size_t k = 0; k < queue.size(); ++k) {
            for (uint32_t r : positiveOccurrences[queue[k]]) {
                if (missing[r] == UINT32_MAX || missing[r] == 0)
                    continue;
                if (--missing[r] == 0) {
                    uint32_t a = ruleFounds(r);
                    if (a != UINT32_MAX && !founded[a]) {
                        founded[a] = 1;
                        queue.push_back(a);
                    }
                }
            }
        }
        for (uint32_t a = 0; a < atomCount; ++a)
            if (isTrueValue(model.values[a]) && !founded[a] && !supportOf[a].empty()) {
                inU[a] = 1;
                U.push_back(a);
            }
    } else if (checkedFound && checked) {
        for (uint32_t a = 0; a < atomCount; ++a)
            if (checked->contains(a)) {
                if (!isTrueValue(model.values[a]))
                    return false;
                inU[a] = 1;
                U.push_back(a);
            }
    }
    if (U.empty())
        return false;
    // the disjuncts: one false literal per rule that could support U from
    // outside
    std::vector<Lit> outside;
    std::vector<uint8_t> ruleDone(rules.size(), 0);
    for (uint32_t a : U) {
        for (const auto& s : supportOf[a]) {
            uint32_t r = s.first;
            bool external = true;
            if (rules[r].body)
                for (const auto& l : *rules[r].body)
                    if (l.isPositive() && inU[l.getAtom().index]) {
                        external = false;
                        break;
                    }
            if (!external)
                continue;
            if (hcf) {
                if (litValue(s.second) != kFalse)
                    return false;
                outside.push_back(s.second);
                continue;
            }
            if (ruleDone[r])
                continue;
            ruleDone[r] = 1;
            // the false literal of the lowest level among the rule's false
            // body and its true head atoms outside U
            Lit disjunct = kNoLit;
            auto consider = [&](Lit l) {
                if (litValue(l) == kFalse &&
                    (disjunct == kNoLit || levelOf[VarOf(l)] < levelOf[VarOf(disjunct)]))
                    disjunct = l;
            };
            if (rules[r].body)
                for (const auto& l : *rules[r].body)
                    consider(MakeLit(l.getAtom().index, !l.isPositive()));
            consider(bodyLitOf[r]);
            for (uint32_t q : headOf[r])
                if (!inU[q])
                    consider(MakeLit(q, true));
            if (disjunct == kNoLit)
                return false;
            outside.push_back(disjunct);
        }
    }
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    // an atom of U true at level 0 leaves the disjuncts alone, a clause
    // that holds every other one of U's
    for (uint32_t a : U)
        if (levelOf[a] == 0) {
            pending.push_back({std::move(outside), true});
            ++g.learnStats.loopNogoods;
            return true;
        }
    const size_t most = 32;
    for (size_t k = 0; k < U.size() && k < most; ++k) {
        std::vector<Lit> clause{MakeLit(U[k], true)};
        clause.insert(clause.end(), outside.begin(), outside.end());
        pending.push_back({std::move(clause), true});
        ++g.learnStats.loopNogoods;
    }
    return true;
}

// The stability check of the assignment up to level `upTo`, every atom
// assigned above it read as undefined: a rule whose body is not false there
// constrains the unfounded sets, so a set found is unfounded in every
// extension.  `partial` gets that assignment.
bool Learner::stableUpTo(int upTo, GINTERPRET& partial, GATOMSET& unfounded, bool& found) {
    GATOMSET S;
    for (uint32_t a = 0; a < atomCount; ++a) {
        uint8_t v = varValue(a);
        if (v == kUnassigned || levelOf[a] > upTo) {
            partial.values[a] = UNDEFINED;
        } else if (v == kTrue) {
            partial.values[a] = TRUE_FROM_UNDEFINED;
            S.add(a);
        } else {
            partial.values[a] = FALSE;
        }
    }
    ++g.modelChecks;
    ++g.learnStats.checks;
    g.modelCheckTimer.start();
    const velmor::checker::FlatRules flatRules = m.checkerFlatRules();
    bool stable = stabilityCheck(m.options.checker, partial, m.rules, &flatRules, false,
                                 m.groundGraph.get(), S, &unfounded, &found, m.checkScratch);
    g.modelCheckTimer.stop();
    return stable;
}

// The stability check of a total candidate of a program with head cycles,
// level by level: the lowest level whose assignment (every atom assigned
// above it read as undefined) is unstable already, so that the loop
// nogoods name only literals at or below it; -1 if the candidate is
// stable.  Instability only grows with the level (an unfounded set of a
// level's assignment is one of every extension), so the levels are tried
// from the one the last rejections suggest, by steps that double while the
// verdict stays the same, and then by halving; where most of the last
// candidates were stable, the candidate's own level is checked first, so
// that a stable candidate costs one check.  `unfounded` gets the set of
// the level returned, `found` whether there is one (a level whose check
// fails without a set counts as stable, but the candidate's own).
int Learner::unstableLevel(GATOMSET& unfounded, bool& found) {
    const int d = decisionLevel();
    GINTERPRET partial(g.costLevels);
    GATOMSET probe;
    // every level below lo is stable; hi is the lowest level known
    // unstable, d + 1 while none is
    int lo = 0, hi = d + 1;
    found = false;
    auto unstable = [&](int level) {
        bool withSet = false;
        if (!stableUpTo(level, partial, probe, withSet) && (withSet || level == d)) {
            hi = level;
            found = withSet;
            if (withSet)
                unfounded.flags.swap(probe.flags);
            return true;
        }
        lo = level + 1;
        return false;
    };
    int drop = int(std::lround(unstableDrop));
    // a program whose rejected candidates are rarely unstable below their
    // level tries lower levels at one candidate in 16 only
    const bool lower = drop > 0 || (++unstableTries & 15) == 0;
    // where most candidates are stable, the candidate's own level first
    if (!lower || stableShare > 0.5) {
        const bool rejected = unstable(d);
        if (!rejected || !lower || !found) {
            stableShare = 0.9 * stableShare + (rejected ? 0 : 0.1);
            return rejected ? d : -1;
        }
        drop = std::max(drop, 1);
    }
    const bool down = unstable(std::max(0, d - drop));
    for (int step = 1; lo < hi; step *= 2) {
        int level = down ? std::max(lo, hi - step) : std::min(hi - 1, lo - 1 + step);
        if (unstable(level) != down)
            break;
    }
    while (lo < hi)
        unstable(lo + (hi - lo) / 2);
    if (hi > d) {
        stableShare = 0.9 * stableShare + 0.1;
        return -1;
    }
    stableShare *= 0.9;
    unstableDrop = 0.9 * unstableDrop + 0.1 * double(d - hi);
    return hi;
}

// Every variable has a value and no clause is false: a model of the
// completion.  It is checked and handed to the callbacks; then the search
// goes on with the next branch (or, while a cheaper model is wanted,
// with the bound that now excludes this one).  False: the search is over.
bool Learner::foundTotalAssignment() {
    VELMOR_CHECK(aggregatesHold(),
                 "a total assignment gives every aggregate atom the value of its elements");
    GINTERPRET model(g.costLevels);
    model.cost = cost;
    for (uint32_t a = 0; a < atomCount; ++a)
        model.values[a] = varValue(a) == kTrue ? TRUE_FROM_UNDEFINED : FALSE;
    ++g.candidates;
    VELMOR_CHECK(sourcesHold(), "every looped atom that is not false has a source that holds");
    if (checkNeeded) {
        GATOMSET S;
        bool any = false;
        for (uint32_t a = 0; a < atomCount; ++a)
            if (varValue(a) == kTrue) {
                S.add(a);
                any = true;
            }
        if (any) {
            const bool hcf = (g.flags & MODEL_GENERATOR::FLAG_HCF) != 0;
            GATOMSET unfounded;
            bool found = false;
            bool stable;
            if (hcf) {
                ++g.modelChecks;
                ++g.learnStats.checks;
                g.modelCheckTimer.start();
                const velmor::checker::FlatRules flatRules = m.checkerFlatRules();
                stable = stabilityCheck(m.options.checker, model, m.rules, &flatRules, hcf,
                                        m.groundGraph.get(), S, &unfounded, &found, m.checkScratch);
                g.modelCheckTimer.stop();
            } else {
                stable = unstableLevel(unfounded, found) < 0;
            }
            if (!stable) {
                if (!loopNogoods(model, &unfounded, found, hcf))
                    return nextBranch(decisionLevel());
                return true;
            }
        }
    }
    if (g.checkCallback) {
        g.callbackTimer.start();
        bool accepted = g.checkCallback(&g, g.facts, &model);
        g.callbackTimer.stop();
        if (!accepted)
            return nextBranch(decisionLevel());
    }
    // as the lookahead search reports a model (foundStableModel)
    if (!g.optimumKnown)
        g.bestCost = std::make_unique<COST>(cost);
    boundScanned = 0;
    if (!g.bestModel)
        g.bestModel = std::make_unique<GINTERPRET>(g.costLevels);
    g.bestModel->values = model.values;
    g.bestModel->cost = cost;
    if (g.optimumKnown) {
        ++g.modelsComputed;
    } else if (cost.compare(*g.lowerBound) == 0 && cost.levels == g.lowerBound->levels) {
        // no model is cheaper than the facts' cost: the rest of the search
        // lists the optimal models
        g.optimumKnown = true;
        optimising = false;
        ++g.modelsComputed;
    }
    if (g.modelCallback) {
        bool call = !g.groundWeakConstraintsExist || g.optimumKnown || g.traceWeakConstraints ||
                    g.costBoundGiven;
        g.callbackTimer.start();
        bool ok =
            !call ||
            g.modelCallback(&g, g.facts, g.groundWeakConstraintsExist ? g.bestModel.get() : &model);
        g.callbackTimer.stop();
        if (!ok)
            g.requestStop();
    }
    if (g.searchState == SearchState::kStop)
        return false;
    return optimising || nextBranch(decisionLevel());
}

unsigned Luby(unsigned i) {
    // the i-th term (from 0) of 1 1 2 1 1 2 4 ...
    unsigned size = 1, seq = 0;
    while (size < i + 1) {
        ++seq;
        size = 2 * size + 1;
    }
    while (size - 1 != i) {
        size = (size - 1) >> 1;
        --seq;
        // size is 1 at the least: it was 2^k - 1 > i + 1 (i counts restarts
        // and stays below UINT_MAX, so i + 1 does not wrap to 0)
        i = i % size;  // NOLINT(clang-analyzer-core.DivideZero)
    }
    return 1u << seq;
}

void Learner::run() {
    g.searchState = SearchState::kGoOn;
    startBranchAndBound(g);
    cost = COST(g.costLevels, 0);
    if (g.lowerBound->levels == g.costLevels)
        cost = *g.lowerBound;
    optimising = !g.optimumKnown;
    costsExist = g.costLevels != 0;
    if (!build())
        return;
    if (g.flags & MODEL_GENERATOR::FLAG_MODELCHECK) {
        if (!m.groundGraph)
            m.buildGroundGraph();
        checkNeeded = graphIsCyclic(m.groundGraph.get());
    }
    std::vector<Lit> boundNogood;
    unsigned restartIndex = 0;
    int64_t conflictsUntilRestart = 100 * int64_t(Luby(restartIndex));
    for (;;) {
        CRef conflict = propagate();
        if (conflict == kNoClause && loopsExist) {
            size_t before = trail.size();
            conflict = propagateUnfounded();
            if (conflict == kNoClause && trail.size() != before)
                continue;
        }
        if (conflict != kNoClause) {
            if (!resolveConflict(conflict))
                return;
            --conflictsUntilRestart;
            continue;
        }
        if (!pending.empty()) {
            Pending p = std::move(pending.back());
            pending.pop_back();
            if (!addClauseDuringSearch(std::move(p.lits), p.learned))
                return;
            continue;
        }
        if (costsExist && costExceedsBound(boundNogood)) {
            // a conflict of its own, analysed like one, not stored
            ++g.learnStats.boundNogoods;
            if (boundNogood.empty())
                return;
            Lit first = boundNogood.back();
            boundNogood.pop_back();
            if (!resolveConflict(transientClause(first, boundNogood)))
                return;
            --conflictsUntilRestart;
            continue;
        }
        if (costsExist && propagateBound())
            continue;
        if (g.stopSignal != nullptr && g.stopSignal->load(std::memory_order_relaxed) != 0) {
            g.interrupted = true;
            g.searchState = SearchState::kStop;
            return;
        }
        if (conflictsUntilRestart <= 0) {
            ++g.learnStats.restarts;
            conflictsUntilRestart = 100 * int64_t(Luby(++restartIndex));
            cancelUntil(enumLevel);
            continue;
        }
        if (learnedClauses.size() >= learnedLimit ||
            (learnedWords > learnedWordLimit && g.learnStats.conflicts > reducedAt + 1000))
            reduceLearned();
        else if (transientWords > transientLimit) {
            compact();
            transientLimit = std::max(learnedWordLimit, 2 * transientWords);
        } else if (4 * droppedWords > arena.size()) {
            compact();
        }
        Lit choice = chooseLiteral();
        if (choice == kNoLit) {
            if (!foundTotalAssignment())
                return;
            continue;
        }
        ++g.learnStats.choices;
        ++g.choicePoints;
        openLevel(choice, false);
    }
}

}  // namespace

// What the learning search does not build yet, named for the message: an
// aggregate of a kind it does not evaluate (#avg, read by the database
// mode).
static const char* UnsupportedFeature(const MODEL_GENERATOR::Impl& m) {
    if (!m.hasAggregates && AGGREGATEATOM::aggregateFunctionsCount == 0)
        return nullptr;
    for (size_t a = 0; a < GATOMSET::SIZE && a < GATOM::i2hTable.size(); ++a) {
        if (!GATOM::fromIndex(unsigned(a)).isAggregate())
            continue;
        const AGGREGATEATOM& ag = GATOM::fromIndex(unsigned(a)).getTheRealOne().getAggregate();
        unsigned kind = ag.getKind();
        bool evaluated = kind == AGGR_COUNT || kind == AGGR_SUM || kind == AGGR_TIMES ||
                         kind == AGGR_MAX || kind == AGGR_MIN;
        if (!evaluated || !ag.hasFunction() || m.functionOf(ag.funcIndex).kind != kind)
            return kind == AGGR_AVG ? "#avg aggregates" : "aggregates of this kind";
    }
    return nullptr;
}

void MODEL_GENERATOR::runLearning() {
    Impl& m = *impl;
    if (const char* feature = UnsupportedFeature(m)) {
        std::cerr << "-search=learn does not support " << feature << " yet." << std::endl;
        StopRun(1);
    }
    totalTimer.start();
    firstModelTimer.start();
    {
        Learner learner(*this, m);
        learner.run();
    }
    if (modelsPrinted == 0)
        firstModelTimer.stop();
    totalTimer.stop();
}

}  // namespace velmor::generator
