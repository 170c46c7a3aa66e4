/*
 * Recomputes per-rule records incrementally: track() turns changes of atom states into a queue of
 * stale rules, and each refresh function drains the queue of its own Tracker. Because the trackers
 * are separate, the support and clause records may lag behind each other and be refreshed with
 * different X. Clause records live in fixed slots of shared arrays, so a recomputed clause
 * overwrites its old one in place. Translation to variable numbers is put off until numberedClause
 * asks for it, and computeClause cancels the old translation.
 */
#include "checker/rule_memo.h"

#include <algorithm>

namespace velmor::checker {

namespace {

// The first three are bits of one state byte, so a true atom in X is 5 and a false one 2. No
// computed state equals kUnknown, so the first comparison after a fresh start differs for every
// atom.
enum : uint8_t { kTrue = 1, kFalse = 2, kInX = 4, kUnknown = 0xFF };

inline bool trueAt(const TruthValue* values, unsigned a) {
    const TruthValue v = values[a];
    return v == MUST_BE_TRUE || isTrueValue(v);
}
inline bool falseAt(const TruthValue* values, unsigned a) { return values[a] == FALSE; }

}  // namespace

// An atom repeated in a rule lists that rule repeatedly, and several changed atoms may share it;
// the flag queues it once.
void RuleMemo::markRules(Tracker& t, FlatRules::Atoms list) {
    uint8_t* stale = t.stale.data();
    for (uint32_t r : list) {
        if (stale[r])
            continue;
        stale[r] = 1;
        t.staleRules.push_back(r);
    }
}

bool RuleMemo::track(Tracker& t, const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X) {
    const std::size_t atoms = std::min(I.values.size(), X.flags.size());
    const std::size_t n = rules.size();
    const bool afresh = t.key != rules.key() || t.rules != n || t.atoms != atoms;
    if (afresh) {
        t.key = rules.key();
        t.rules = n;
        t.atoms = atoms;
        t.state.assign(atoms, kUnknown);
        // Every rule is queued here already, which is why the loop below only records states on a
        // fresh start.
        t.stale.assign(n, 1);
        t.staleRules.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            t.staleRules[i] = (uint32_t)i;
    }
    // the state of each value (values are flags below 16)
    static_assert(TRUE_FROM_UNDEFINED < 16 && TRUE_FROM_MUST_BE_TRUE < 16, "a value below 16");
    // Must agree with trueAt and falseAt, or a change they see would leave a record stale. A move
    // between two values that both count as true changes no state and costs no recomputation.
    static constexpr uint8_t kOfValue[16] = {0,     kFalse, kTrue, 0,     kTrue, kTrue,
                                             kTrue, kTrue,  kTrue, kTrue, kTrue, kTrue,
                                             kTrue, kTrue,  kTrue, kTrue};
    const TruthValue* values = I.values.data();
    const uint8_t* inX = X.flags.data();
    uint8_t* state = t.state.data();
    for (std::size_t a = 0; a < atoms; ++a) {
        const uint8_t s = uint8_t(kOfValue[values[a] & 15] | (inX[a] != 0 ? kInX : 0));
        if (s == state[a])
            continue;
        state[a] = s;
        if (afresh)
            continue;
        markRules(t, rules.headOccurrences((unsigned)a));
        markRules(t, rules.positiveOccurrences((unsigned)a));
        markRules(t, rules.negativeOccurrences((unsigned)a));
    }
    return afresh;
}

RuleMemo::Support RuleMemo::supportOf(const FlatRules& rules, std::size_t i,
                                      const TruthValue* values, const uint8_t* inX) {
    unsigned trueHeads = 0, h = 0;
    for (unsigned a : rules.head(i)) {
        if (trueAt(values, a)) {
            ++trueHeads;
            h = a;
        }
    }
    // With no true head h is still 0, so the count has to be tested before inX[h].
    if (trueHeads != 1 || !inX[h])
        return Support();
    for (unsigned a : rules.negative(i))
        if (trueAt(values, a))
            return Support();
    unsigned inside = 0;
    for (unsigned a : rules.positive(i)) {
        if (falseAt(values, a))
            return Support();
        // Adds the flag itself, once per occurrence, so the flags must be 0 or 1.
        inside += inX[a];
    }
    return Support{h + 1, inside};
}

void RuleMemo::refreshSupport(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X) {
    Tracker& t = supportTracker_;
    if (track(t, rules, I, X))
        supports_.assign(rules.size(), Support());
    const TruthValue* values = I.values.data();
    const uint8_t* inX = X.flags.data();
    for (uint32_t i : t.staleRules) {
        supports_[i] = supportOf(rules, i, values, inX);
        // Without this reset markRules would skip the rule at its next change.
        t.stale[i] = 0;
    }
    t.staleRules.clear();
}

// As walkConstrainingRule (unfounded.cpp) decides and writes the clause.
void RuleMemo::computeClause(const FlatRules& rules, std::size_t i, const TruthValue* values,
                             const uint8_t* inX) {
    // Takes the old clause out of the totals first; a length of -1 was never counted.
    if (clauseLength_[i] >= 0) {
        --clauseCount_;
        clauseLiterals_ -= (std::size_t)clauseLength_[i];
    }
    // The early returns below rely on this: the rule then constrains nothing, whatever was already
    // written to its slot.
    clauseLength_[i] = -1;
    numberedUnder_[i] = 0;
    const FlatRules::Atoms head = rules.head(i);
    if (head.empty())
        return;
    for (unsigned a : rules.negative(i))
        if (trueAt(values, a))
            return;  // the body is false
    for (unsigned a : rules.positive(i))
        if (falseAt(values, a))
            return;  // the body is false
    if (rules.selfSupporting(i))
        return;  // never supports its head
    uint32_t* out = clauseAtoms_.data() + clauseStart_[i];
    int k = 0;
    // Zero marks an atom not seen yet, so when the counter wraps the old stamps are wiped and
    // counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    uint32_t* seen = seen_.data();
    // For head {5}, positive body {7, 7, 9} and X = {5, 7}, with 5 true, the clause becomes 7,
    // 5|kHeadBit and its length 2.
    for (unsigned a : rules.positive(i)) {
        if (!inX[a] || seen[a] == stamp_)
            continue;
        seen[a] = stamp_;
        out[k++] = a;
    }
    bool someTrue = false;
    for (unsigned h : head) {
        if (!trueAt(values, h))
            continue;
        if (!inX[h])
            return;  // a true head atom outside X satisfies the rule
        someTrue = true;
        if (seen[h] == stamp_)
            continue;
        seen[h] = stamp_;
        out[k++] = h | kHeadBit;
    }
    if (someTrue) {
        clauseLength_[i] = k;
        ++clauseCount_;
        clauseLiterals_ += (std::size_t)k;
    }
}

// If varNumber maps 7 to 1 and 5 to 2, the clause 7, 5|kHeadBit becomes 1, -2. The bit is masked
// off before the lookup.
void RuleMemo::numberClause(std::size_t i, const int* varNumber, uint64_t numbering) {
    const uint32_t* c = clauseAtoms_.data() + clauseStart_[i];
    int* to = numbered_.data() + clauseStart_[i];
    for (int k = 0, n = clauseLength_[i]; k < n; ++k) {
        const int v = varNumber[c[k] & ~kHeadBit];
        to[k] = (c[k] & kHeadBit) ? -v : v;
    }
    numberedUnder_[i] = numbering;
}

void RuleMemo::refreshClauses(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& X) {
    Tracker& t = clauseTracker_;
    if (track(t, rules, I, X)) {
        const std::size_t n = rules.size();
        // Each slot has room for the whole head and positive body, the longest clause the rule can
        // give. Rules with 1 + 3 and 2 + 0 such atoms start at 0 and 4, and the total is 6.
        clauseStart_.assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const FlatRules::Atoms h = rules.head(i), p = rules.positive(i);
            clauseStart_[i + 1] =
                clauseStart_[i] + uint32_t(h.end() - h.begin()) + uint32_t(p.end() - p.begin());
        }
        clauseAtoms_.assign(clauseStart_[n], 0);
        numbered_.assign(clauseStart_[n], 0);
        numberedUnder_.assign(n, 0);
        // Lengths of -1 together with zero totals keep computeClause from subtracting clauses of
        // the previous lists.
        clauseLength_.assign(n, -1);
        clauseCount_ = clauseLiterals_ = 0;
        seen_.assign(t.atoms, 0);
        stamp_ = 0;
    }
    const TruthValue* values = I.values.data();
    const uint8_t* inX = X.flags.data();
    for (uint32_t i : t.staleRules) {
        computeClause(rules, i, values, inX);
        t.stale[i] = 0;
    }
    t.staleRules.clear();
}

}  // namespace velmor::checker
