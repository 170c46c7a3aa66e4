// Possibly-true literals: the conditions, the lookahead on a candidate, the
// best-first candidate cache, and the cursor of the search without
// heuristics.
#include <algorithm>

#include "generator/candidate_table.h"
#include "generator/search.h"

namespace velmor::generator {

// ---------------------------------------------------------------------------
// PT conditions
// ---------------------------------------------------------------------------

// The tests below run for every atom at every choice point: they read the
// flat occurrence lists and the counter arrays, not the rule objects.

bool MODEL_GENERATOR::Impl::isPositivePT(unsigned a) const {
    // A decided atom is never a candidate, so later tests may assume that the atom itself is still
    // undefined.
    if (value(a) != V_UNDEF)
        return false;
    if (options.useOldPTs) {
        if (hasAggregates && aggregateAtom[a]) {
            // An aggregate atom is tested through the rules that have it in the positive body, not
            // through rule heads. It qualifies when one of them has another head atom from the
            // atom's own component.
            for (unsigned ri : flat.bodyRules(a, 0))
                if (sameComponentInHead(rules[ri], a))
                    return true;
            return false;
        }
        for (unsigned ri : flat.head(a)) {
            const RuleState& st = ruleState[ri];
            // Under the old definition the whole body must be decided: one undefined literal of
            // either sign keeps the head atom from being possibly true.
            if (st.satisfaction == 0 && st.undefPosBody() + st.undefNegBody() == 0)
                return true;
        }
        return false;
    }
    for (unsigned ri : flat.head(a)) {
        const RuleState& st = ruleState[ri];
        // Undefined negative body literals are tolerated here. For a rule "a :- b, not c" with b
        // true and c undefined, a is possibly true in this mode, while the old definition would
        // offer "not c" first.
        if (st.satisfaction == 0 && st.undefPosBody() == 0)
            return true;
    }
    return false;
}

// Negative candidates exist only under the old definition. Such an atom occurs negatively in a
// rule that is not yet satisfied and has no undefined positive body literal left, so deciding the
// atom can complete the body.
bool MODEL_GENERATOR::Impl::isNegativePT(unsigned a) const {
    if (!options.useOldPTs || value(a) != V_UNDEF)
        return false;
    for (unsigned ri : flat.bodyRules(a, 1)) {
        const RuleState& st = ruleState[ri];
        if (st.satisfaction == 0 && st.undefPosBody() == 0)
            return true;
    }
    return false;
}

// Reads rules and constraints as clauses and counts those with exactly two open literals, one of
// them on the asked side of the atom. A head atom and a negated body atom stand positively in the
// clause, a positive body atom negatively. Setting the atom against its side leaves one open
// literal in each counted clause, so the count estimates how much propagation would follow.
unsigned MODEL_GENERATOR::Impl::binaryOccurrences(unsigned a, bool positiveSide) const {
    auto rules = [this](FlatOccurrences::Slice list) {
        unsigned n = 0;
        for (unsigned ri : list) {
            const RuleState& st = ruleState[ri];
            n += st.satisfaction == 0 && st.openLiterals() == 2 ? 1 : 0;
        }
        return n;
    };
    auto constraints = [this, a](FlatOccurrences::Slice list) {
        unsigned n = 0;
        if (list.empty())
            return n;
        // Without the partner table every constraint is judged by its counters.
        if (constraintPartners.empty()) {
            for (unsigned ci : list) {
                const ConjunctionState& st = constraintState[ci];
                n += st.satisfied == 0 && st.open() == 2 ? 1 : 0;
            }
            return n;
        }
        const size_t size = size_t(list.end() - list.begin());
        // The partner table runs parallel to the item array of the occurrence lists, so the offset
        // of this slice in the items is also its offset in the table.
        const uint32_t* partners = constraintPartners.data() + (list.begin() - flat.itemData());
        for (size_t i = 0; i < size; ++i) {
            const uint32_t e = partners[i];
            // A nonzero entry belongs to a two-literal constraint and holds the partner atom above
            // its two low bits. Such a constraint is judged by the popped state of its two atoms;
            // zero sends it to the counters below.
            if (e != 0) {
                // neither literal taken off the queue yet
                n += popped[a] == kPoppedNone && popped[e >> 2] == kPoppedNone;
                continue;
            }
            const ConjunctionState& st = constraintState[list[i]];
            n += st.satisfied == 0 && st.open() == 2 ? 1 : 0;
        }
        return n;
    };
    if (!positiveSide)
        return rules(flat.bodyRules(a, 0)) + constraints(flat.constraints(a, 0));
    return rules(flat.head(a)) + rules(flat.bodyRules(a, 1)) + constraints(flat.constraints(a, 1));
}

// The count is added to what the array already holds, so the arrays have to be zeroed by
// resetLookaheadMarks before a fresh round of counting.
void MODEL_GENERATOR::Impl::initialiseBinaryClauseOccurrences(unsigned a, bool positiveSide) {
    (positiveSide ? binaryPositiveOccurrences : binaryNegativeOccurrences)[a] +=
        binaryOccurrences(a, positiveSide);
}

void MODEL_GENERATOR::Impl::resetLookaheadMarks() {
    std::fill(positiveLookaheadDone.begin(), positiveLookaheadDone.end(), 0);
    std::fill(negativeLookaheadDone.begin(), negativeLookaheadDone.end(), 0);
    std::fill(binaryNegativeOccurrences.begin(), binaryNegativeOccurrences.end(), 0u);
    std::fill(binaryPositiveOccurrences.begin(), binaryPositiveOccurrences.end(), 0u);
}

// ---------------------------------------------------------------------------
// Lookahead
// ---------------------------------------------------------------------------

bool MODEL_GENERATOR::Impl::Lookahead(unsigned a, bool negative, bool asTrue) {
    // Assumes the literal one level deeper, propagates, saves what the caller needs and takes
    // everything back. The return value is true when the assumption failed, the opposite of what
    // Propagate returns. The effect is left in the shared counters, which the next lookahead
    // overwrites.
    GINTERPRET& in = *I;
    size_t trailStart = in.atomTrail.size();
    in.pushMarker();
    // The assumption gets a level of its own, so that undoing it cannot touch what the current
    // level has already derived.
    ++g.level;
    counters.reset();
    if (negative) {
        ++counters.undefinedEliminated;
        assign(a, V_FALSE);
    } else if (asTrue) {
        ++counters.undefinedEliminated;
        assign(a, V_TRUE_UNDEF);
    } else {
        assumeMustBeTrueCounted(a);
    }
    bool ok = Propagate();
    // The trail and the cost still show the effect of the assumption at this point; both must be
    // read before undoLevel restores the old state.
    if (candidateTable && candidateTable->recording())
        candidateTable->recordLookahead(trailStart, g.level);
    if (!counters.heurCost.empty() && in.cost.levels == counters.heurCost.size())
        std::copy(in.cost.weights.begin(), in.cost.weights.end(), counters.heurCost.begin());
    --g.level;
    undoLevel(g.level, chosenTrueStack.size());
    // A failed assumption forces its opposite: a failed "false" queues must-be-true, a failed
    // "true" or must-be-true queues false. The entry only waits here, and LookaheadPropagate
    // applies it at the outer level.
    if (!ok)
        lookaheadQueue.push(negative ? V_MBT : V_FALSE, a);
    return !ok;
}

bool MODEL_GENERATOR::Impl::CalculateHeuristicValue(unsigned a, bool negative,
                                                    HeuristicCounters* out,
                                                    HeuristicCounters* complementOut) {
    // Looks ahead on the literal for out and on its complement for complementOut; a null pointer
    // skips that half. Each result is copied out at once because both lookaheads share one set of
    // counters. If the first fails, the second is not tried, since the complement is then forced
    // anyway. False means that a forced literal is waiting in lookaheadQueue.
    size_t chosen = chosenTrueStack.size();
    bool failed = false;
    if (out) {
        ++g.lookaheadsPerformed;
        failed = Lookahead(a, negative, !negative);
        if (failed)
            ++g.inconsistentLookaheads;
        else
            out->assign(counters);
    }
    if (complementOut && !failed) {
        ++g.lookaheadsPerformed;
        // The complement of a positive candidate is assumed false, that of a negative one
        // must-be-true rather than true, since asTrue is false here.
        failed = Lookahead(a, !negative, false);
        if (failed)
            ++g.inconsistentLookaheads;
        else
            complementOut->assign(counters);
    }
    shrinkChosenTrue(chosen);
    return !failed;
}

bool MODEL_GENERATOR::Impl::LookaheadPropagate() {
    // Applies the forced literals at the current level. One that already holds is skipped, one
    // whose atom is undefined is derived, and one that contradicts the present value is a
    // conflict. The closing Propagate draws the consequences of all of them together.
    while (!lookaheadQueue.empty()) {
        std::pair<uint8_t, unsigned> e = lookaheadQueue.pop();
        unsigned a = e.second;
        uint8_t v = value(a);
        bool conflict = false;
        if (e.first == V_FALSE) {
            if (v == V_UNDEF)
                Propagate_Derive_False(a);
            else if (v != V_FALSE)
                conflict = true;
        } else {
            if (v == V_UNDEF)
                assumeMustBeTrueCounted(a);
            else if (v == V_FALSE)
                conflict = true;
        }
        // Both queues are emptied on a conflict, otherwise leftover entries would be applied to a
        // different branch after backtracking.
        if (conflict) {
            lookaheadQueue.clear();
            propagationQueue.clear();
            return false;
        }
    }
    return Propagate();
}

// ---------------------------------------------------------------------------
// The candidate cache
// ---------------------------------------------------------------------------

MODEL_GENERATOR::Impl::HeuristicPT::HeuristicPT(Impl& m, int size)
    : gen(m),
      considerComplement(m.options.considerComplementaryPT),
      keys(m.options.heuristicSequence, m.options.combinationSequence, considerComplement,
           m.g.costLevels != 0),
      cacheSize(size) {
    // A cache that keeps nothing would hide every candidate and cut the
    // search short; it always keeps at least the best one.
    if (cacheSize < 1)
        cacheSize = 1;
}

unsigned MODEL_GENERATOR::Impl::HeuristicPT::takeSlot() {
    // Released slots are used first, and a new item is built only when every existing one has been
    // handed out.
    if (!freeSlots.empty()) {
        unsigned slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    // One createPTs offers each literal at most once, so the slots taken
    // stay below two per atom and cacheSize + 1, whatever --ptcache says.
    if (usedSlots == slots.size())
        slots.emplace_back();
    return usedSlots++;
}

bool MODEL_GENERATOR::Impl::HeuristicPT::atLeastAsGood(const HeuristicItem& x,
                                                       const HeuristicItem& y) const {
    // Precomputed keys decide when both items have them, otherwise the comparator does.
    // Complements take part only if both items carry one. A tie counts as at least as good, which
    // settles where equal candidates go in insertIntoCache.
    if (x.keyed && y.keyed)
        return keys.compare(x.key.data(), y.key.data()) >= 0;
    int r = considerComplement && x.hasComplement && y.hasComplement
                ? gen.comparator.compareSequence(x, y)
                : gen.comparator.compareSequence(x.counters, y.counters);
    return r >= 0;
}

void MODEL_GENERATOR::Impl::HeuristicPT::insertIntoCache(unsigned a, bool negative,
                                                         const HeuristicCounters* c,
                                                         const HeuristicCounters* cc) {
    // The candidate is written into the spare slot: most candidates rank
    // below the last entry of a full cache and leave it spare, and one that
    // enters moves only slot numbers.
    if (spare == kNoSlot)
        spare = takeSlot();
    HeuristicItem& item = slots[spare];
    item.atom = a;
    item.negative = negative;
    item.counters.assign(*c);
    item.hasComplement = cc != nullptr;
    if (cc)
        item.complement.assign(*cc);
    else
        item.complement = HeuristicCounters(0);
    // the keys are those of the comparison atLeastAsGood would make
    item.keyed = keys.usable() && item.hasComplement == considerComplement;
    if (item.keyed)
        keys.key(item, item.key.data());
    // The order runs from best to worst, so comparing with the last entry first turns most
    // candidates away with one comparison. A new item goes in front of its equals: with ranks 9,
    // 7, 7, 3 in a full cache of four, a new 7 lands at position 1 and the 3 drops out.
    if (!order.empty() && atLeastAsGood(item, slots[order.back()])) {
        size_t pos = 0;
        while (pos < order.size() && !atLeastAsGood(item, slots[order[pos]]))
            ++pos;
        if (itemCount == cacheSize) {
            // the last entry leaves: its slot is the next spare
            unsigned out = order.back();
            std::copy_backward(order.begin() + long(pos), order.end() - 1, order.end());
            order[pos] = spare;
            spare = out;
        } else {
            order.insert(order.begin() + long(pos), spare);
            ++itemCount;
            spare = kNoSlot;
        }
        return;
    }
    // The item ranks below all entries, or the order is empty. With room left it is appended; in a
    // full cache it stays in the spare slot and the next candidate overwrites it.
    if (itemCount < cacheSize) {
        order.push_back(spare);
        ++itemCount;
        spare = kNoSlot;
    }
}

void MODEL_GENERATOR::Impl::HeuristicPT::moveTo(std::vector<LevelCandidate>& out) {
    const bool choose = gen.options.canChooseComplementaryPT;
    for (unsigned slot : order) {
        // Appends the candidates best first. The literal itself is tried first unless complements
        // may be chosen, the item has one, and the comparator does not prefer the literal's
        // counters to it.
        const HeuristicItem& item = slots[slot];
        bool trueFirst =
            !(choose && item.hasComplement) || gen.comparator(item.counters, item.complement);
        out.push_back(LevelCandidate{item.atom, item.negative, trueFirst});
    }
    clear();
}

bool MODEL_GENERATOR::Impl::HeuristicPT::HandlePT(unsigned a, bool negative, unsigned& found,
                                                  unsigned& forced) {
    // Evaluates one candidate and either caches it or applies the literal its failure forced.
    // False means that the current level is inconsistent. The done mark is set before the
    // lookahead, so the walk does not offer the same literal twice.
    Impl& m = gen;
    HeuristicCounters* complement = considerComplement ? &m.complementCounters : nullptr;
    (negative ? m.negativeLookaheadDone : m.positiveLookaheadDone)[a] = 1;
    if (!m.CalculateHeuristicValue(a, negative, &m.lookaheadCounters, complement)) {
        ++forced;
        return m.LookaheadPropagate();
    }
    ++found;
    insertIntoCache(a, negative, &m.lookaheadCounters, complement);

    // The results for a may also serve another atom b. If a's only supporting rule has a decided
    // body and b as its one other open head atom, then a false makes b true, and b true takes away
    // a's last support. The complement lookahead on a is therefore the lookahead on b.
    if (!complement || negative || m.potentiallySupportingRules[a] != 1)
        return true;
    unsigned b = m.binarySupportPartner(a);
    if (b == UINT_MAX || m.positiveLookaheadDone[b])
        return true;
    m.positiveLookaheadDone[b] = 1;
    // If b also has just one supporting rule, "b false" equals "a true" and both results are at
    // hand. Otherwise b can be supported elsewhere and its complement needs its own lookahead.
    // That overwrites lookaheadCounters, which is harmless because a's values were copied into the
    // cache above.
    if (m.potentiallySupportingRules[b] != 1) {
        if (!m.CalculateHeuristicValue(b, false, nullptr, &m.lookaheadCounters)) {
            ++forced;
            if (!m.LookaheadPropagate())
                return false;
        } else {
            ++found;
        }
    }
    insertIntoCache(b, false, &m.complementCounters, &m.lookaheadCounters);
    return true;
}

unsigned MODEL_GENERATOR::Impl::binarySupportPartner(unsigned a) const {
    unsigned support = UINT_MAX;
    for (unsigned ri : flat.head(a)) {
        const RuleState& st = ruleState[ri];
        // A rule still supports a if a is its only true head atom, or if the rule is not satisfied
        // yet. trueHeadPosition counts from 1, with 0 for none, hence the minus one. The first hit
        // is enough because the caller has checked that there is a single supporting rule.
        if (st.trueHeadPosition != 0 ? ruleAtoms.head(ri)[st.trueHeadPosition - 1] == a
                                     : st.satisfaction == 0) {
            support = ri;
            break;
        }
    }
    if (support == UINT_MAX)
        return UINT_MAX;
    const RuleState& st = ruleState[support];
    if (st.undefHead != 2 || st.undefPosBody() + st.undefNegBody() != 0)
        return UINT_MAX;
    // undefHead also counts must-be-true atoms, so the second open head atom need not be
    // undefined. In that case the loop finds nothing and there is no partner.
    for (unsigned h : ruleAtoms.head(support))
        if (h != a && value(h) == V_UNDEF)
            return h;
    return UINT_MAX;
}

bool MODEL_GENERATOR::Impl::fillCandidates(size_t from) {
    // Cuts off the candidates from this position on and keeps those in front of it. The table must
    // exist, as it is used without a test; the cache is built on first use and then kept for later
    // calls.
    levelCandidates.resize(from);
    if (!fillCache)
        fillCache = std::make_unique<HeuristicPT>(*this, options.ptCacheSize);
    fillCache->clear();
    return candidateTable->fill(*fillCache, levelCandidates);
}

bool MODEL_GENERATOR::Impl::HeuristicPT::createPTs() {
    clear();
    return walkAgain(false);
}

// Each pass counts the binary occurrences of the possibly-true literals,
// then hands those with at least the mean count (from the second level on)
// to HandlePT, atom by atom, positive literal first.  The second half reads
// the literals the first half found: while no literal was forced the
// interpretation is the one the first half saw, so a literal is possibly
// true exactly when it was then; after a forced literal the rest of the
// atoms are tested again as they stand.
bool MODEL_GENERATOR::Impl::HeuristicPT::walkAgain(bool choiceCounted) {
    // Returns false when a forced literal led to a conflict. True with an empty cache means that
    // no candidate was left to offer.
    Impl& m = gen;
    unsigned n = GINTERPRET::SIZE;
    const bool oldPTs = m.options.useOldPTs;
    for (;;) {
        unsigned found = 0, forced = 0, count = 0, sum = 0;
        pts.clear();
        // (a decided atom has no possibly-true literal: the tests are not
        // called for it)
        for (unsigned a = 0; a < n; ++a) {
            if (m.value(a) != V_UNDEF)
                continue;
            if (!m.positiveLookaheadDone[a] && m.isPositivePT(a)) {
                m.initialiseBinaryClauseOccurrences(a, false);
                ++count;
                sum += m.binaryNegativeOccurrences[a] + m.binaryPositiveOccurrences[a];
                // A candidate is coded as twice the atom, plus one for a negative literal, so the
                // list is ordered by atom with the positive literal first.
                pts.push_back(2 * a);
            }
            if (oldPTs && !m.negativeLookaheadDone[a] && m.isNegativePT(a)) {
                m.initialiseBinaryClauseOccurrences(a, true);
                ++count;
                sum += m.binaryNegativeOccurrences[a] + m.binaryPositiveOccurrences[a];
                pts.push_back(2 * a + 1);
            }
        }
        unsigned t = 0;
        // The mean is rounded down, but not to zero while any occurrence was counted: sum 7 over 3
        // candidates gives 2, sum 2 over 5 gives 1. With sum 0, or on the first level, the
        // threshold is 0 and every candidate passes.
        if (count > 0 && m.g.level > 1)
            t = (sum > 0 && sum < count) ? 1 : sum / count;
        auto handle = [&](unsigned a, bool negative) {
            // The choice point is counted when the first candidate is handled, once per walk, so a
            // walk that finds nothing to try adds none.
            if (!choiceCounted) {
                choiceCounted = true;
                ++m.g.choicePoints;
            }
            return HandlePT(a, negative, found, forced);
        };
        auto binaries = [&](unsigned a) {
            return m.binaryNegativeOccurrences[a] + m.binaryPositiveOccurrences[a];
        };
        unsigned rest = n;  // the first atom tested again after a forced literal
        for (unsigned e : pts) {
            const unsigned a = e / 2;
            const bool negative = (e & 1) != 0;
            if ((negative ? m.negativeLookaheadDone : m.positiveLookaheadDone)[a] ||
                binaries(a) < t)
                continue;
            if (!handle(a, negative))
                return false;
            // A forced literal may have changed other atoms, so the rest of the list is out of
            // date. The negative literal of this same atom is settled here, because the second
            // loop starts at the next atom.
            if (forced != 0) {
                if (!negative && oldPTs && !m.negativeLookaheadDone[a] && binaries(a) >= t &&
                    m.isNegativePT(a) && !handle(a, true))
                    return false;
                rest = a + 1;
                break;
            }
        }
        for (unsigned a = rest; a < n; ++a) {
            if (m.value(a) != V_UNDEF)
                continue;
            if (!m.positiveLookaheadDone[a] && binaries(a) >= t && m.isPositivePT(a) &&
                !handle(a, false))
                return false;
            // The value is read again since handling the positive literal just before may have
            // decided the atom.
            if (oldPTs && !m.negativeLookaheadDone[a] && binaries(a) >= t &&
                m.value(a) == V_UNDEF && m.isNegativePT(a) && !handle(a, true))
                return false;
        }
        // Every literal tried was refuted, so there is nothing to choose from yet, but the
        // interpretation has changed and may offer new candidates. One surviving candidate is
        // enough to stop.
        if (found == 0 && forced != 0)
            continue;
        return true;
    }
}

// ---------------------------------------------------------------------------
// The cursor of the search without heuristics
// ---------------------------------------------------------------------------

bool MODEL_GENERATOR::Impl::findPT(const GRULE& r, PTCursor& c) const {
    // Sets the cursor on the first candidate of a rule. Only a rule that is not satisfied and has
    // no undefined positive body literal can supply one. The cursor is written on success only.
    if (rs(r).satisfaction != 0 || rs(r).undefPosBody() != 0)
        return false;
    // Under the old definition undefined negative body literals come before the head: the head is
    // offered only once the whole body is decided.
    if (options.useOldPTs && rs(r).undefNegBody() != 0 && r.body) {
        const GCONJUNCTION& b = *r.body;
        for (size_t i = b.separator; i < b.size(); ++i) {
            if (value(b[i].atom.index) == V_UNDEF) {
                c.atom = b[i].atom.index;
                c.position = i;
                c.isHead = false;
                c.empty = false;
                return true;
            }
        }
        return false;
    }
    if (!r.head)
        return false;
    for (size_t i = 0; i < r.head->size(); ++i) {
        if (value((*r.head)[i].index) == V_UNDEF) {
            c.atom = (*r.head)[i].index;
            c.position = i;
            c.isHead = true;
            c.empty = false;
            return true;
        }
    }
    return false;
}

bool MODEL_GENERATOR::Impl::findPTAfter(const GRULE& r, PTCursor& c) const {
    // Moves on from the position findPT stored, within the same part of the rule. The state of the
    // rule is not tested again, and on failure the cursor stays as it was. In the body the scan
    // stays among the negative literals, since findPT started at the separator.
    if (c.isHead) {
        if (!r.head)
            return false;
        for (size_t i = c.position + 1; i < r.head->size(); ++i) {
            if (value((*r.head)[i].index) == V_UNDEF) {
                c.atom = (*r.head)[i].index;
                c.position = i;
                return true;
            }
        }
        return false;
    }
    const GCONJUNCTION& b = *r.body;
    for (size_t i = c.position + 1; i < b.size(); ++i) {
        if (value(b[i].atom.index) == V_UNDEF) {
            c.atom = b[i].atom.index;
            c.position = i;
            return true;
        }
    }
    return false;
}

}  // namespace velmor::generator
