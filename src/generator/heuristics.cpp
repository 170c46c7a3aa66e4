/*
 * Ranks candidate literals by the counters that lookaheads collected for them. Each comparison
 * index turns two records into a signed number, positive when the first is preferred, and a
 * sequence of indexes is decided by the first nonzero result. Candidates that carry a record for
 * their complement are compared after the two records are combined, in a way chosen for each index
 * position. For sequences that allow it, the same order can also be expressed as numeric keys, one
 * number per index, computed for each candidate alone. The indexes are therefore spelled out
 * several times here, and the plain, combined and key forms must agree.
 */
#include "generator/heuristics.h"

#include <algorithm>
#include <iostream>

#include "core/cost.h"
#include "core/end_of_run.h"

namespace velmor::generator {

// With zero levels both vectors are empty, which the comparisons read as costs not measured.
HeuristicCounters::HeuristicCounters(unsigned levels)
    : heurCost(levels, 0u), elimWCCost(levels, 0u) {}

// The cost vectors are zeroed but keep their length, so a reset record still counts as measured.
void HeuristicCounters::reset() {
    mbtEliminated = mbt2Eliminated = mbt3Eliminated = 0;
    mbtIntroduced = mbt2Introduced = mbt3Introduced = 0;
    clausesSatisfied = pvcEliminated = pvcIntroduced = undefinedEliminated = 0;
    std::fill(heurCost.begin(), heurCost.end(), 0u);
    std::fill(elimWCCost.begin(), elimWCCost.end(), 0u);
}

void HeuristicCounters::assign(const HeuristicCounters& o) {
    mbtEliminated = o.mbtEliminated;
    mbt2Eliminated = o.mbt2Eliminated;
    mbt3Eliminated = o.mbt3Eliminated;
    mbtIntroduced = o.mbtIntroduced;
    mbt2Introduced = o.mbt2Introduced;
    mbt3Introduced = o.mbt3Introduced;
    clausesSatisfied = o.clausesSatisfied;
    pvcEliminated = o.pvcEliminated;
    pvcIntroduced = o.pvcIntroduced;
    undefinedEliminated = o.undefinedEliminated;
    // Most programs have no cost levels: two empty vectors stay as they are.
    if (!heurCost.empty() || !o.heurCost.empty())
        heurCost.assign(o.heurCost.begin(), o.heurCost.end());
    if (!elimWCCost.empty() || !o.elimWCCost.empty())
        elimWCCost.assign(o.elimWCCost.begin(), o.elimWCCost.end());
}

namespace {

// Applies f field by field to two records; a cost vector present in both is
// combined level by level, otherwise the result has none.  f is called on
// ints for the counters and on 64-bit costs for the cost levels, whose
// arithmetic is modulo 2^64 (the counters' own is that of int).
template <class F>
HeuristicCounters zipWith(const HeuristicCounters& a, const HeuristicCounters& b, F f) {
    // The result starts without cost vectors, and a pair whose lengths differ or that is missing
    // on one side leaves it so.
    HeuristicCounters r(0);
    r.mbtEliminated = f(a.mbtEliminated, b.mbtEliminated);
    r.mbt2Eliminated = f(a.mbt2Eliminated, b.mbt2Eliminated);
    r.mbt3Eliminated = f(a.mbt3Eliminated, b.mbt3Eliminated);
    r.mbtIntroduced = f(a.mbtIntroduced, b.mbtIntroduced);
    r.mbt2Introduced = f(a.mbt2Introduced, b.mbt2Introduced);
    r.mbt3Introduced = f(a.mbt3Introduced, b.mbt3Introduced);
    r.clausesSatisfied = f(a.clausesSatisfied, b.clausesSatisfied);
    r.pvcEliminated = f(a.pvcEliminated, b.pvcEliminated);
    r.pvcIntroduced = f(a.pvcIntroduced, b.pvcIntroduced);
    r.undefinedEliminated = f(a.undefinedEliminated, b.undefinedEliminated);
    auto costs = [&](const std::vector<uint64_t>& x, const std::vector<uint64_t>& y,
                     std::vector<uint64_t>& out) {
        if (x.empty() || y.empty() || x.size() != y.size())
            return;
        out.resize(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            out[i] = uint64_t(f(x[i], y[i]));
    };
    costs(a.heurCost, b.heurCost, r.heurCost);
    costs(a.elimWCCost, b.elimWCCost, r.elimWCCost);
    return r;
}

template <class F>
HeuristicCounters mapEach(const HeuristicCounters& a, F f) {
    // Passing the record twice makes the shapes match, so its cost vectors are kept; f sees only
    // the first value.
    return zipWith(a, a, [&](auto x, auto) { return f(x); });
}

// T0, T2 and T4 are net gains: 5 eliminated and 2 introduced give 3, and a negative value means
// more were introduced than eliminated.
int T0(const HeuristicCounters& c) { return c.mbtEliminated - c.mbtIntroduced; }
int T2(const HeuristicCounters& c) { return c.mbt2Eliminated - c.mbt2Introduced; }
int T4(const HeuristicCounters& c) { return c.mbt3Eliminated - c.mbt3Introduced; }
int T16(const HeuristicCounters& c) { return c.pvcEliminated - c.pvcIntroduced; }

// The cost order (compareCostLevels) of two cost vectors of lookaheads; 0,
// no preference, when either was not measured (an empty vector).
int compareCosts(const std::vector<uint64_t>& x, const std::vector<uint64_t>& y) {
    if (x.empty() || y.empty())
        return 0;
    return compareCostLevels(x.data(), x.size(), y.data(), y.size());
}

// Being noreturn, it lets the switch in compareByIndex end in its default case without a return
// value.
[[noreturn]] void invalidIndex(unsigned k) {
    std::cerr << k << ": Invalid heuristic comparison index." << std::endl;
    StopRun(1);
}

// True for the indexes that are weighted sums of the T differences. In combined comparisons these
// combine the differences, not the counters behind them. The order matters for a product:
// differences 3-1 and 2-0 multiply to 4, while multiplying the counters first gives 3*2 - 1*0 = 6.
bool linearIndex(unsigned k) {
    switch (k) {
        case 0:
        case 2:
        case 4:
        case 14:
        case 16:
        case 29:
        case 30:
        case 31:
        case 33:
        case 34:
            return true;
        default:
            return false;
    }
}

}  // namespace

HeuristicCounters HeuristicCounters::operator+(const HeuristicCounters& o) const {
    return zipWith(*this, o, [](auto a, auto b) { return a + b; });
}

HeuristicCounters HeuristicCounters::operator*(int k) const {
    // k is converted to the field's own type, so cost levels are multiplied in 64 bits rather than
    // as int.
    return mapEach(*this, [k](auto a) { return a * decltype(a)(k); });
}

// An offset of 1000 marks an index whose result is negated, so 1014 is valid because 14 is. The
// offset is taken off only once: 2005 becomes 1005 and is rejected.
bool isValidHeuristicIndex(unsigned k) {
    if (k >= 1000)
        k -= 1000;
    return k <= 16 || k == 21 || (k >= 29 && k <= 31) || k == 33 || k == 34;
}

// Stops at the first bad index and reports it without its offset. Unlike invalidIndex it leaves
// the run going, and the caller decides what follows.
bool validateHeuristicSequence(const std::vector<unsigned>& sequence) {
    for (unsigned k : sequence) {
        if (!isValidHeuristicIndex(k)) {
            std::cerr << (k >= 1000 ? k - 1000 : k) << ": Invalid heuristic comparison index."
                      << std::endl;
            return false;
        }
    }
    return true;
}

int GreaterEqualHeuristic::compareByIndex(unsigned k, const HeuristicCounters& x,
                                          const HeuristicCounters& y) const {
    // The reversed form prefers what the plain one rejects: 1006 favours the record with fewer
    // satisfied clauses.
    if (k >= 1000)
        return -compareByIndex(k - 1000, x, y);
    // True when exactly one record eliminated nothing. Indexes 1, 3 and 5 then abstain with 0 and
    // leave the choice to the next index, whereas index 13 gives a nonzero result in just this
    // case.
    auto oneHasNoMbt = [&] { return (x.mbtEliminated == 0) != (y.mbtEliminated == 0); };
    switch (k) {
        case 0:
            return T0(x) - T0(y);
        case 1:
            return oneHasNoMbt() ? 0 : T0(x) - T0(y);
        case 2:
            return T2(x) - T2(y);
        case 3:
            return oneHasNoMbt() ? 0 : T2(x) - T2(y);
        case 4:
            return T4(x) - T4(y);
        case 5:
            return oneHasNoMbt() ? 0 : T4(x) - T4(y);
        case 6:
            return x.clausesSatisfied - y.clausesSatisfied;
        case 7:
            // The cost order is negated here but not in index 8, so the two cost vectors pull in
            // opposite directions.
            return -compareCosts(x.heurCost, y.heurCost);
        case 8:
            return compareCosts(x.elimWCCost, y.elimWCCost);
        case 9:
            return x.mbtEliminated - y.mbtEliminated;
        case 10:
            return x.mbt2Eliminated - y.mbt2Eliminated;
        case 11:
            return x.mbt3Eliminated - y.mbt3Eliminated;
        // A fixed chain of tie-breakers: the three net gains come first, then pvcEliminated, the
        // costs, and finally the raw elimination counts.
        case 12: {
            int r;
            if ((r = T0(x) - T0(y)))
                return r;
            if ((r = T2(x) - T2(y)))
                return r;
            if ((r = T4(x) - T4(y)))
                return r;
            if ((r = x.pvcEliminated - y.pvcEliminated))
                return r;
            if ((r = -compareCosts(x.heurCost, y.heurCost)))
                return r;
            if ((r = compareCosts(x.elimWCCost, y.elimWCCost)))
                return r;
            if ((r = x.mbtEliminated - y.mbtEliminated))
                return r;
            if ((r = x.mbt2Eliminated - y.mbt2Eliminated))
                return r;
            if ((r = x.mbt3Eliminated - y.mbt3Eliminated))
                return r;
            // A full tie gives 1 and not 0, so a sequence never gets past index 12 and entries
            // after it are not consulted.
            return 1;
        }
        case 13:
            return (x.mbtEliminated != 0 ? 1 : 0) - (y.mbtEliminated != 0 ? 1 : 0);
        case 14:
            // In the plain comparison the smaller weighted sum wins: a sum of 3 against 0 gives
            // -3. The combined comparison of the same index has the opposite sign.
            return -(T0(x) + 2 * T2(x) + T4(x)) + (T0(y) + 2 * T2(y) + T4(y));
        case 15:
            return x.pvcEliminated - y.pvcEliminated;
        case 16:
            return T16(x) - T16(y);
        case 21:
            return x.undefinedEliminated - y.undefinedEliminated;
        case 29:
            // T2 and T4 count against the record here and for it in the combined form. With T0 =
            // 10, T2 = 1 and T4 = 0 the plain number is 10 - 24 = -14, the combined form's weights
            // give 10 + 24 = 34.
            return (T0(x) - 24 * T2(x) - 4 * T4(x)) - (T0(y) - 24 * T2(y) - 4 * T4(y));
        case 30:
            return (T0(x) - 8 * T2(x) - 2 * T4(x)) - (T0(y) - 8 * T2(y) - 2 * T4(y));
        case 31:
            return (T0(x) - 3 * T2(x) - T4(x)) - (T0(y) - 3 * T2(y) - T4(y));
        case 33:
            return (4 * T0(x) - 5 * T2(x) - 2 * T4(x)) - (4 * T0(y) - 5 * T2(y) - 2 * T4(y));
        case 34:
            return (9 * T0(x) - 7 * T2(x) - 3 * T4(x)) - (9 * T0(y) - 7 * T2(y) - 3 * T4(y));
        default:
            invalidIndex(k);
    }
}

// Merges a candidate's record with that of its complement. combinedField and CombinedCosts repeat
// this arithmetic for single values, so a change to a kind must be made in all three.
HeuristicCounters GreaterEqualHeuristic::CombineHeuristics(unsigned kind,
                                                           const HeuristicItem& item) const {
    const HeuristicCounters& A = item.counters;
    const HeuristicCounters& B = item.complement;
    switch (kind) {
        case 0:
            return A + B;
        case 1:
            return zipWith(A, B, [](auto a, auto b) { return a * b; });
        case 2:
            // The product dominates and rewards candidates that gain on both sides: 3 and 2 give 5
            // + 6144 = 6149, but 6 and 0 give only 6. The constant takes the operand's type, so
            // costs stay in 64-bit arithmetic.
            return zipWith(A, B, [](auto a, auto b) { return a + b + decltype(a)(1024) * a * b; });
        case 3:
            // Adding one keeps a zero on one side from wiping out the other: 3 and 0 give 4, where
            // kind 1 gives 0.
            return zipWith(A, B, [](auto a, auto b) { return (a + 1) * (b + 1); });
        case 4:
            return A * 2 + B;
        case 5:
            // Kind 5 takes the record that the whole sequence ranks lower, and kind 6 the one it
            // ranks higher. When the sequence returns 0, kind 5 keeps A and kind 6 takes B.
            return compareSequence(B, A) < 0 ? B : A;
        case 6:
            return compareSequence(B, A) >= 0 ? B : A;
        case 7:
            return (compareSequence(B, A) < 0 ? B : A) + A * 2 + B * 2;
        case 8:
            return (compareSequence(B, A) < 0 ? B : A) + A * 3 + B * 3;
        default:
            // An unknown kind yields a record of zeros without cost vectors, so the candidates'
            // counters no longer play a part.
            return HeuristicCounters(0);
    }
}

// Computes one counter of the combined record without building the record and its vectors. Kinds 5
// and 6 choose between whole records, not between the two values: with a = 5 and b = 7, kind 5
// returns 7 when the sequence ranks the complement lower.
int GreaterEqualHeuristic::combinedField(unsigned kind, const HeuristicItem& item,
                                         int HeuristicCounters::*field) const {
    const HeuristicCounters& A = item.counters;
    const HeuristicCounters& B = item.complement;
    int a = A.*field, b = B.*field;
    switch (kind) {
        case 0:
            return a + b;
        case 1:
            return a * b;
        case 2:
            return a + b + 1024 * a * b;
        case 3:
            return (a + 1) * (b + 1);
        case 4:
            return a * 2 + b;
        case 5:
            return compareSequence(B, A) < 0 ? b : a;
        case 6:
            return compareSequence(B, A) >= 0 ? b : a;
        case 7:
            return (compareSequence(B, A) < 0 ? b : a) + a * 2 + b * 2;
        case 8:
            return (compareSequence(B, A) < 0 ? b : a) + a * 3 + b * 3;
        default:
            return 0;
    }
}

bool GreaterEqualHeuristic::exactlyOneHCHasNoMBTEliminated(unsigned kind, const HeuristicItem& x,
                                                           const HeuristicItem& y) const {
    int HeuristicCounters::*m = &HeuristicCounters::mbtEliminated;
    // The zero test applies to the combined counter, so under kind 1 a zero on either side is
    // enough to make it zero.
    return (combinedField(kind, x, m) == 0) != (combinedField(kind, y, m) == 0);
}

namespace {

// The counter a comparison index reads alone, or null when it reads more.
int HeuristicCounters::*singleField(unsigned k) {
    switch (k) {
        case 6:
            return &HeuristicCounters::clausesSatisfied;
        case 9:
            return &HeuristicCounters::mbtEliminated;
        case 10:
            return &HeuristicCounters::mbt2Eliminated;
        case 11:
            return &HeuristicCounters::mbt3Eliminated;
        case 15:
            return &HeuristicCounters::pvcEliminated;
        case 21:
            return &HeuristicCounters::undefinedEliminated;
        default:
            return nullptr;
    }
}

}  // namespace

int GreaterEqualHeuristic::compareByIndex(unsigned k, unsigned kind, const HeuristicItem& x,
                                          const HeuristicItem& y) const {
    if (k >= 1000)
        return -compareByIndex(k - 1000, kind, x, y);
    // Checked before the dispatch, because the default branch of W and the last return take any
    // remaining index without looking at it.
    if (!isValidHeuristicIndex(k))
        invalidIndex(k);
    if (linearIndex(k)) {
        // Applies T to each record first and combines the two resulting numbers.
        auto C = [&](const HeuristicItem& it, int (*T)(const HeuristicCounters&)) {
            return CombineHeuristics(kind, T(it.counters), T(it.complement));
        };
        auto W = [&](const HeuristicItem& it) {
            switch (k) {
                case 0:
                    return C(it, T0);
                case 2:
                    return C(it, T2);
                case 4:
                    return C(it, T4);
                case 14:
                    return C(it, T0) + 2 * C(it, T2) + C(it, T4);
                case 16:
                    return C(it, T16);
                case 29:
                    return C(it, T0) + 24 * C(it, T2) + 4 * C(it, T4);
                case 30:
                    return C(it, T0) + 8 * C(it, T2) + 2 * C(it, T4);
                case 31:
                    return C(it, T0) + 3 * C(it, T2) + C(it, T4);
                case 33:
                    return 4 * C(it, T0) + 5 * C(it, T2) + 2 * C(it, T4);
                default:
                    // Index 34, the one linear index without a case of its own.
                    return 9 * C(it, T0) + 7 * C(it, T2) + 3 * C(it, T4);
            }
        };
        return W(x) - W(y);
    }
    if (k == 1 || k == 3 || k == 5) {
        if (exactlyOneHCHasNoMBTEliminated(kind, x, y))
            return 0;
        // Once the abstention is ruled out, 1, 3 and 5 compare like 0, 2 and 4, which take the
        // linear path above.
        return compareByIndex(k - 1, kind, x, y);
    }
    // Indexes that read one counter compare the combined counter directly;
    // only the cost and multi-counter indexes build the combined records.
    if (int HeuristicCounters::*field = singleField(k))
        return combinedField(kind, x, field) - combinedField(kind, y, field);
    if (k == 13) {
        int HeuristicCounters::*m = &HeuristicCounters::mbtEliminated;
        return (combinedField(kind, x, m) != 0 ? 1 : 0) - (combinedField(kind, y, m) != 0 ? 1 : 0);
    }
    if (k == 7)
        return -compareCombinedCosts(kind, x, y, &HeuristicCounters::heurCost);
    if (k == 8)
        return compareCombinedCosts(kind, x, y, &HeuristicCounters::elimWCCost);
    // Only index 12 gets this far; its chain needs many fields at once, so the full records are
    // built.
    return compareByIndex(k, CombineHeuristics(kind, x), CombineHeuristics(kind, y));
}

namespace {

// Level i of a cost vector of CombineHeuristics(kind, item), read from the
// item's two records.  The combined vector exists only when every record
// it is made of has one, all of the same size (the shape zipWith gives);
// the arithmetic is that of zipWith on costs (modulo 2^64).
struct CombinedCosts {
    const std::vector<uint64_t>* a = nullptr;  // counters' vector
    const std::vector<uint64_t>* b = nullptr;  // complement's vector
    const std::vector<uint64_t>* c = nullptr;  // the record kinds 5 to 8 pick
    unsigned kind = 0;
    bool present = false;

    size_t size() const { return present ? (c ? c->size() : a->size()) : 0; }
    // Call it only when present is true and i is below size(), since nothing is checked here.
    // Kinds 5 and 6 return before a and b are read, because those two may be empty or differ in
    // length when only the picked vector is needed.
    uint64_t at(size_t i) const {
        if (kind == 5 || kind == 6)
            return (*c)[i];
        uint64_t x = (*a)[i], y = (*b)[i];
        switch (kind) {
            case 0:
                return x + y;
            case 1:
                return x * y;
            case 2:
                return x + y + 1024 * x * y;
            case 3:
                return (x + 1) * (y + 1);
            case 4:
                return 2 * x + y;
            case 7:
                return (*c)[i] + 2 * x + 2 * y;
            default:
                return (*c)[i] + 3 * x + 3 * y;
        }
    }
};

bool sameShape(const std::vector<uint64_t>& x, const std::vector<uint64_t>& y) {
    return !x.empty() && !y.empty() && x.size() == y.size();
}

}  // namespace

// Gives the result that comparing two fully combined cost vectors would give, but computes each
// level on demand and allocates nothing.
int GreaterEqualHeuristic::compareCombinedCosts(unsigned kind, const HeuristicItem& x,
                                                const HeuristicItem& y,
                                                std::vector<uint64_t> HeuristicCounters::*v) const {
    auto combined = [&](const HeuristicItem& it) {
        CombinedCosts r;
        r.kind = kind;
        r.a = &(it.counters.*v);
        r.b = &(it.complement.*v);
        switch (kind) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                r.present = sameShape(*r.a, *r.b);
                break;
            case 5:
            case 6:
            case 7:
            case 8: {
                // The pick must follow CombineHeuristics, including what happens on a result of 0:
                // kind 6 then takes the complement, the others the candidate's own record.
                bool complementFirst = kind == 6 ? compareSequence(it.complement, it.counters) >= 0
                                                 : compareSequence(it.complement, it.counters) < 0;
                r.c = complementFirst ? r.b : r.a;
                // Kinds 5 and 6 copy one record, so its vector alone must exist. Kinds 7 and 8 add
                // all three, and a missing or shorter one leaves the sum without costs.
                r.present =
                    kind <= 6 ? !r.c->empty() : sameShape(*r.c, *r.a) && sameShape(*r.a, *r.b);
                break;
            }
            default:
                break;
        }
        return r;
    };
    CombinedCosts cx = combined(x), cy = combined(y);
    // Costs absent on one side express no preference, so the next index in the sequence decides.
    if (!cx.present || !cy.present)
        return 0;
    return compareCostLevels(
        unsigned(cx.size()), [&cx](unsigned i) { return cx.at(i); }, unsigned(cy.size()),
        [&cy](unsigned i) { return cy.at(i); });
}

// Compares bare records and uses no combination kinds. Kinds 5 to 8 call it to pick a record, and
// as it never returns to the item comparison, that call cannot recurse without end.
int GreaterEqualHeuristic::compareSequence(const HeuristicCounters& x,
                                           const HeuristicCounters& y) const {
    for (unsigned k : heuristicSequence) {
        int r = compareByIndex(k, x, y);
        if (r != 0)
            return r;
    }
    return 0;
}

// The sequence is lexicographic: with indexes 9 and 6, satisfied clauses count only when the
// combined mbtEliminated values are equal. The kind belongs to the position, so an index listed
// twice can be combined in two ways.
int GreaterEqualHeuristic::compareSequence(const HeuristicItem& x, const HeuristicItem& y) const {
    for (unsigned i = 0; i < heuristicSequence.size(); ++i) {
        int r = compareByIndex(heuristicSequence[i], kindAt(i), x, y);
        if (r != 0)
            return r;
    }
    return 0;
}

// True on ties as well, so it is not a strict ordering and does not meet the requirements of
// std::sort.
bool GreaterEqualHeuristic::operator()(const HeuristicCounters& x,
                                       const HeuristicCounters& y) const {
    return compareSequence(x, y) >= 0;
}

namespace {

// The counters in the order of linearForm's coefficients.
int HeuristicCounters::*const kCounterFields[10] = {
    &HeuristicCounters::mbtEliminated,    &HeuristicCounters::mbt2Eliminated,
    &HeuristicCounters::mbt3Eliminated,   &HeuristicCounters::mbtIntroduced,
    &HeuristicCounters::mbt2Introduced,   &HeuristicCounters::mbt3Introduced,
    &HeuristicCounters::clausesSatisfied, &HeuristicCounters::pvcEliminated,
    &HeuristicCounters::pvcIntroduced,    &HeuristicCounters::undefinedEliminated};

// The number index `base` (below 1000) compares, as coefficients over
// kCounterFields of one record: the plain comparison's, or with `combined`
// the one that combines the record with its complement (the weighted
// indexes weigh T2 and T4 the other way there); false when it is not a
// linear form.  Cost indexes: no coefficient at all.
bool linearForm(unsigned base, bool combined, int32_t c[10]) {
    std::fill(c, c + 10, 0);
    int32_t w0 = 0, w2 = 0, w4 = 0, w16 = 0;
    const int32_t s = combined ? 1 : -1;  // the sign of T2 and T4 in the weighted indexes
    switch (base) {
        case 0:
            w0 = 1;
            break;
        case 2:
            w2 = 1;
            break;
        case 4:
            w4 = 1;
            break;
        case 16:
            w16 = 1;
            break;
        case 14:
            w0 = 1, w2 = 2, w4 = 1;
            // The plain form of index 14 flips all three weights, T0 included, unlike the indexes
            // below, where only T2 and T4 change sign.
            if (!combined)
                w0 = -1, w2 = -2, w4 = -1;
            break;
        case 29:
            w0 = 1, w2 = 24 * s, w4 = 4 * s;
            break;
        case 30:
            w0 = 1, w2 = 8 * s, w4 = 2 * s;
            break;
        case 31:
            w0 = 1, w2 = 3 * s, w4 = s;
            break;
        case 33:
            w0 = 4, w2 = 5 * s, w4 = 2 * s;
            break;
        case 34:
            w0 = 9, w2 = 7 * s, w4 = 3 * s;
            break;
        case 6:
            c[6] = 1;
            return true;
        case 9:
            c[0] = 1;
            return true;
        case 10:
            c[1] = 1;
            return true;
        case 11:
            c[2] = 1;
            return true;
        case 15:
            c[7] = 1;
            return true;
        case 21:
            c[9] = 1;
            return true;
        case 7:
        case 8:
            // With no coefficients the key is constantly 0, a tie. That matches the comparison
            // only while costs are unmeasured, which the caller has to check.
            return true;
        default:
            return false;
    }
    // Each net gain expands into its two counters with opposite signs. Combined index 29 gives 1,
    // 24 and 4 on the eliminated counters and -1, -24 and -4 on the introduced ones.
    c[0] += w0, c[3] -= w0;
    c[1] += w2, c[4] -= w2;
    c[2] += w4, c[5] -= w4;
    c[7] += w16, c[8] -= w16;
    return true;
}

}  // namespace

// Translates the sequence into weighted counter terms, so that a key is a few multiplications and
// additions per candidate. usable_ is set only at the very end: any return before that abandons
// the translation, even if terms_ already holds entries.
LinearKeys::LinearKeys(const std::vector<unsigned>& sequence,
                       const std::vector<unsigned>& combinations, bool combined,
                       bool costsMeasured) {
    if (sequence.size() > kLinearKeyLength)
        return;
    for (size_t i = 0; i < sequence.size(); ++i) {
        unsigned k = sequence[i];
        bool negated = k >= 1000;
        unsigned base = negated ? k - 1000 : k;
        // Positions beyond the end of the combination list use kind 0, the plain sum.
        unsigned kind = i < combinations.size() ? combinations[i] : 0;
        int32_t c[10];
        if (!isValidHeuristicIndex(k) || !linearForm(base, combined, c))
            return;
        if ((base == 7 || base == 8) && costsMeasured)
            return;
        // the record's weight when combined: a + b (kind 0) or 2a + b (4)
        int32_t own = 1;
        if (combined) {
            // Kinds 1 to 3 multiply the two sides and kinds 5 to 8 pick a record by comparison, so
            // none of them has fixed weights.
            if (kind != 0 && kind != 4)
                return;
            own = kind == 4 ? 2 : 1;
        }
        for (unsigned side = 0; side < (combined ? 2u : 1u); ++side)
            for (unsigned f = 0; f < 10; ++f) {
                if (c[f] == 0)
                    continue;
                // Unsigned arithmetic makes wrapping and negation well defined. For index 1000
                // with kind 4, mbtEliminated gets weight -2 on the record and -1 on its
                // complement, and mbtIntroduced gets 2 and 1.
                uint32_t w = uint32_t(c[f]) * uint32_t(side == 0 ? own : 1);
                if (negated)
                    w = 0u - w;
                terms_.push_back(Term{kCounterFields[f], int32_t(w), side == 1});
            }
        // Marks where the terms of this index stop; they begin at the previous mark. A cost index
        // adds no terms and repeats that mark.
        ends_.push_back(uint32_t(terms_.size()));
    }
    length_ = unsigned(sequence.size());
    usable_ = true;
}

// To be asked before sequenceKey is relied on. Index 13 passes, since it subtracts one 0-or-1
// value from another.
bool GreaterEqualHeuristic::keyComparable() const {
    for (unsigned k : heuristicSequence) {
        unsigned base = k >= 1000 ? k - 1000 : k;
        // 1, 3 and 5 compare only when both or neither eliminate a
        // must-be-true atom, and 12 walks a sequence of its own: neither is
        // a difference of two numbers.
        if (!isValidHeuristicIndex(k) || base == 1 || base == 3 || base == 5 || base == 12)
            return false;
    }
    return true;
}

// Writes one int per index, so out needs room for the whole sequence, and keys are compared from
// the first entry on. For index 9 with kind 3, counts 4 and 1 give 5*2 - 1 = 9 and counts 2 and 2
// give 3*3 - 1 = 8; the shared -1 drops out of the difference.
void GreaterEqualHeuristic::sequenceKey(const HeuristicItem& x, bool combined, int* out) const {
    // Every index left is x's number minus y's, so comparing against a fixed
    // record gives x's number up to a constant shared by every key.
    static const HeuristicItem zero;
    for (unsigned i = 0; i < heuristicSequence.size(); ++i)
        out[i] = combined ? compareByIndex(heuristicSequence[i], kindAt(i), x, zero)
                          : compareByIndex(heuristicSequence[i], x.counters, zero.counters);
}

}  // namespace velmor::generator
