// Propagation over rules, constraints and weak constraints: the event
// handlers, the support bookkeeping and the weak-constraint pruning.
#include "generator/search.h"

#include "core/check.h"

namespace velmor::generator {

// ---------------------------------------------------------------------------
// Assignment primitives
// ---------------------------------------------------------------------------

// The trail and the queue grow out of line, before the assignment is made
// again: with no call left on its path, an assignment saves no registers.
void MODEL_GENERATOR::Impl::assign(unsigned a, uint8_t v) {
    GINTERPRET& in = *I;
    std::vector<std::pair<int, TruthValue> >& trail = in.atomTrail;
    if (__builtin_expect(
            (in.logging && trail.size() == trail.capacity()) || propagationQueue.full(), 0))
        return assignAfterGrowing(a, v);
    if (in.logging) {
        if (trail.size() == trail.capacity())
            __builtin_unreachable();
        trail.emplace_back(int(a), in.values[a]);
    }
    if (v == V_MBT)
        ++in.mbtCount;
    else if (v == V_TRUE_MBT)
        --in.mbtCount;
    in.values[a] = TruthValue(v);
    propagationQueue.pushWithRoom(v, a);
}

void MODEL_GENERATOR::Impl::assignAfterGrowing(unsigned a, uint8_t v) {
    std::vector<std::pair<int, TruthValue> >& trail = I->atomTrail;
    if (trail.size() == trail.capacity())
        trail.reserve(trail.capacity() * 2 + 256);
    propagationQueue.makeRoom();
    assign(a, v);
}

void MODEL_GENERATOR::Impl::Propagate_Derive_False(unsigned a) {
    ++counters.undefinedEliminated;
    assign(a, V_FALSE);
}

void MODEL_GENERATOR::Impl::Propagate_Derive_MustBeTrue(unsigned a) {
    ++counters.undefinedEliminated;
    ++counters.mbtIntroduced;
    unsigned s = potentiallySupportingRules[a];
    if (s == 2)
        ++counters.mbt2Introduced;
    else if (s == 3)
        ++counters.mbt3Introduced;
    assign(a, V_MBT);
}

void MODEL_GENERATOR::Impl::deriveTrueFromUndefined(unsigned a) {
    ++counters.undefinedEliminated;
    assign(a, V_TRUE_UNDEF);
}

void MODEL_GENERATOR::Impl::deriveTrueFromMustBeTrue(unsigned a) {
    ++counters.mbtEliminated;
    unsigned s = potentiallySupportingRules[a];
    if (s == 2)
        ++counters.mbt2Eliminated;
    else if (s == 3)
        ++counters.mbt3Eliminated;
    assign(a, V_TRUE_MBT);
}

// Inlined into the support handlers, its only callers.  With a rule, the
// rule has just been satisfied: the atom, when that rule is its source, is
// founded by it no longer.
[[gnu::always_inline]] inline void MODEL_GENERATOR::Impl::pushComponentOf(unsigned atom,
                                                                          unsigned rule) {
    if (!gusComponentsExist || atom >= componentOf.size())
        return;
    unsigned c = componentOf[atom];
    if (c == UINT_MAX)
        return;
    if (gusComponent[c]) {
        gusComponentQueue.push(c);
        if (rule != kNoSource && gusAtom[atom].source == rule)
            notePending(atom);
    }
}

// ---------------------------------------------------------------------------
// The queue
// ---------------------------------------------------------------------------

void MODEL_GENERATOR::Impl::clearQueuesOnFailure() {
    propagationQueue.clear();
    if (gusComponentsExist)
        gusComponentQueue.clear();
    gusQueue.clear();
}

bool MODEL_GENERATOR::Impl::Propagate() {
    for (;;) {
        weakConstraintRecheck = false;
        while (!propagationQueue.empty()) {
            std::pair<uint8_t, unsigned> e = propagationQueue.pop();
            bool ok = true;
            switch (e.first) {
                case V_FALSE:
                    ok = PropagateNegative(e.second);
                    break;
                case V_MBT:
                    ok = PropagateMustBeTrue(e.second);
                    break;
                case V_TRUE_MBT:
                    ok = PropagatePositiveFromMustBeTrue(e.second);
                    break;
                case V_TRUE_UNDEF:
                    ok = PropagatePositiveFromUndefined(e.second);
                    break;
                default:
                    break;
            }
            if (!ok) {
                clearQueuesOnFailure();
                return false;
            }
        }
        if (gusComponentsExist) {
            while (!gusComponentQueue.empty()) {
                unsigned c = gusComponentQueue.front();
                bool ok = computeGUS(c);
                gusComponentQueue.pop();
                if (!ok) {
                    clearQueuesOnFailure();
                    return false;
                }
            }
        }
        if (weakConstraintRecheck) {
            // Only a weak constraint with one open literal can force anything;
            // that test is made here so the scan stays a plain walk.
            for (size_t i = 0; i < weakConstraints.size(); ++i) {
                const ConjunctionState& st = weakState[i];
                if (st.satisfied == 0 && st.open() == 1 &&
                    possibleInferenceFromWeakConstraint(weakConstraints[i], I->cost))
                    deriveFromConjunction(weakAtoms, unsigned(i), st);
            }
        }
        if (propagationQueue.empty())
            return true;
    }
}

// ---------------------------------------------------------------------------
// Constraints and weak constraints
// ---------------------------------------------------------------------------

// A literal of constraint c with the given sign became true (sign 0: a
// positive literal's atom became MUST_BE_TRUE or true; sign 1: a negative
// literal's atom became FALSE).
bool MODEL_GENERATOR::Impl::constraintCount(unsigned c, unsigned sign) {
    ConjunctionState& st = constraintState[c];
    save(st.undefBody[sign]);
    --st.undefBody[sign];
    if (st.open() >= 2)
        return true;
    return deriveFromConjunction(constraintAtoms, c, st);
}

// One open literal left in a constraint (or a weak constraint the bound
// forbids to violate): its complement is forced.
bool MODEL_GENERATOR::Impl::deriveFromConjunction(const FlatAtoms& items, unsigned c,
                                                  const ConjunctionState& st) {
    if (st.undefPosBody() == 1) {
        for (unsigned x : items.body(c, 0)) {
            if (value(x) == V_UNDEF) {
                Propagate_Derive_False(x);
                break;
            }
        }
        return true;
    }
    if (st.undefNegBody() == 1) {
        for (unsigned x : items.body(c, 1)) {
            if (value(x) == V_UNDEF) {
                Propagate_Derive_MustBeTrue(x);
                break;
            }
        }
        return true;
    }
    return false;
}

void MODEL_GENERATOR::Impl::addWeight(const GWEAKCONSTRAINT& w, std::vector<uint64_t>* into) {
    unsigned i = wcIndex(w);
    int l = wcLevel[i];
    if (into) {
        if (l >= 1 && size_t(l) <= into->size())
            (*into)[l - 1] += wcWeight[i];
        return;
    }
    GINTERPRET& in = *I;
    bool inRange = l >= 1 && unsigned(l) <= in.cost.levels;
    if (in.logging)
        in.costTrail.emplace_back(l, inRange ? in.cost.weights[l - 1] : 0u);
    VELMOR_CHECK(!inRange || CostWeight(wcWeight[i]) <= kCostLevelLimit - in.cost.weights[l - 1],
                 "a level sum never passes kCostLevelLimit");
    if (inRange)
        in.cost.weights[l - 1] += wcWeight[i];
}

void MODEL_GENERATOR::Impl::weakSatisfied(unsigned w) {
    save(weakState[w].satisfied);
    weakState[w].satisfied = 1;
    if (!counters.elimWCCost.empty())
        addWeight(weakConstraints[w], &counters.elimWCCost);
}

namespace {

// The cost `a` with `weight` added at level l (1-based; no level outside
// 1..a.levels) compared with b, without building the sum.
int compareCostsWithAdded(const COST& a, int l, uint32_t weight, const COST& b) {
    const unsigned added = l >= 1 && unsigned(l) <= a.levels ? unsigned(l - 1) : UINT_MAX;
    return compareCostLevels(
        a.levels, [&](unsigned i) { return i == added ? a.weights[i] + weight : a.weights[i]; },
        b.levels, [&](unsigned i) { return b.weights[i]; });
}

}  // namespace

bool MODEL_GENERATOR::Impl::costExceedsBest(const COST& cost) const {
    if (!g.bestCost)
        return false;
    int r = cost.compare(*g.bestCost);
    return g.optimumKnown ? r > 0 : r >= 0;
}

bool MODEL_GENERATOR::Impl::possibleInferenceFromWeakConstraint(const GWEAKCONSTRAINT& w,
                                                                const COST& cost) const {
    unsigned i = wcIndex(w);
    if (weakState[i].open() != 1 || !g.bestCost)
        return false;
    int r = compareCostsWithAdded(cost, wcLevel[i], wcWeight[i], *g.bestCost);
    return g.optimumKnown ? r > 0 : r >= 0;
}

bool MODEL_GENERATOR::Impl::weakCount(unsigned wi, unsigned sign) {
    const GWEAKCONSTRAINT& w = weakConstraints[wi];
    ConjunctionState& st = weakState[wi];
    save(st.undefBody[sign]);
    --st.undefBody[sign];
    if (possibleInferenceFromWeakConstraint(w, I->cost)) {
        deriveFromConjunction(weakAtoms, wi, st);
        return true;
    }
    if (st.open() == 0) {
        addWeight(w, nullptr);
        if (costExceedsBest(I->cost))
            return false;
        weakConstraintRecheck = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rules: satisfaction and support
// ---------------------------------------------------------------------------

bool MODEL_GENERATOR::Impl::loseSupport(unsigned ri, RuleState& st) {
    unsigned b = ruleAtoms.head(ri)[st.trueHeadPosition - 1];
    saveSupport(b);
    --potentiallySupportingRules[b];
    pushComponentOf(b, kNoSource);
    if (potentiallySupportingRules[b] == 0)
        return false;
    save(st.trueHeadPosition);
    st.trueHeadPosition = 0;
    return true;
}

// Rule ri becomes satisfied by its body (bit SAT_BODY_FALSE, no head atom)
// or by its head atom *trueHead (SAT_HEAD_TRUE).  The first satisfaction
// takes the rule's support from every other head atom; a later one only
// adds its bit, and a rule that still supported its one true head atom
// (only when satisfied by the head alone) stops supporting it.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::ruleSatisfied(unsigned ri, uint16_t bit,
                                                                        const unsigned* trueHead) {
    RuleState& st = ruleState[ri];
    if (st.satisfaction == 0) {
        ++counters.clausesSatisfied;
        if (pvcOnSatisfaction(st))
            ++counters.pvcEliminated;
        save(st.satisfaction);
        st.satisfaction = bit;
        return Propagate_RuleSatisfaction_AdjustPotentialSupport(ri, st, trueHead);
    }
    if ((st.satisfaction & bit) == 0) {
        // the first satisfaction told the unfounded-set check through the
        // support handler; a later one only when the body becomes false
        if (bit == RuleState::SAT_BODY_FALSE)
            noteRuleState(ri, st, bit);
        save(st.satisfaction);
        st.satisfaction |= bit;
    }
    if (st.trueHeadPosition == 0)
        return true;
    return loseSupport(ri, st);
}

// A failure stops the walk over the head: the atoms the rule founds that it
// did not reach are told to the unfounded-set check all the same (a check
// may look at the failed state before it is undone).
bool MODEL_GENERATOR::Impl::failWithHeadsNoted(unsigned ri) {
    if (gusComponentsExist)
        noteRuleFounding(ri);
    return false;
}

bool MODEL_GENERATOR::Impl::Propagate_RuleSatisfaction_AdjustPotentialSupport(unsigned ri,
                                                                              RuleState& st,
                                                                              const unsigned* t) {
    FlatAtoms::Slice head = ruleAtoms.head(ri);
    for (unsigned pos = 0; pos < unsigned(head.end() - head.begin()); ++pos) {
        unsigned h = head[pos];
        if (t && h == *t) {
            save(st.trueHeadPosition);
            st.trueHeadPosition = pos + 1;
            continue;
        }
        saveSupport(h);
        unsigned c = --potentiallySupportingRules[h];
        uint8_t v = value(h);
        if (gusComponentsExist && v != V_FALSE)
            pushComponentOf(h, ri);
        switch (c) {
            case 0:
                if (v == V_UNDEF)
                    Propagate_Derive_False(h);
                else if (v == V_MBT || isTrueV(v))
                    return failWithHeadsNoted(ri);
                break;
            case 1:
                if (v == V_MBT || isTrueV(v)) {
                    if (!Propagate_OnePotentiallySupportingRule(h))
                        return failWithHeadsNoted(ri);
                }
                break;
            case 2:
                if (v == V_MBT) {
                    ++counters.mbt2Introduced;
                    ++counters.mbt3Eliminated;
                }
                break;
            case 3:
                if (v == V_MBT)
                    ++counters.mbt3Introduced;
                break;
            default:
                break;
        }
    }
    return true;
}

bool MODEL_GENERATOR::Impl::Propagate_OnePotentiallySupportingRule(unsigned a) {
    unsigned ri = UINT_MAX;
    for (unsigned r : flat.head(a)) {
        const RuleState& st = ruleState[r];
        if (st.trueHeadPosition == 0 ? st.satisfaction == 0
                                     : ruleAtoms.head(r)[st.trueHeadPosition - 1] == a) {
            ri = r;
            break;
        }
    }
    if (ri == UINT_MAX || ruleState[ri].mbtHead > 1)
        return false;
    FlatAtoms::Parts parts = ruleAtoms.all(ri);
    FlatAtoms::Slice head = parts[FlatAtoms::kHead], pos = parts[FlatAtoms::kHead + 1],
                     neg = parts[FlatAtoms::kHead + 2];
    for (unsigned x : pos)
        if (value(x) == V_FALSE)
            return false;
    for (unsigned x : neg)
        if (value(x) == V_MBT || isTrueV(value(x)))
            return false;
    for (unsigned h : head) {
        if (h == a)
            continue;
        uint8_t v = value(h);
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_False(h);
    }
    for (unsigned x : pos) {
        uint8_t v = value(x);
        if (v == V_FALSE)
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_MustBeTrue(x);
    }
    for (unsigned x : neg) {
        uint8_t v = value(x);
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_False(x);
    }
    return true;
}

bool MODEL_GENERATOR::Impl::deriveFromRule(unsigned ri, const RuleState& st) {
    if (st.mbtPosBody > 0) {
        if (st.undefHead == 1) {
            for (unsigned h : ruleAtoms.head(ri)) {
                if (value(h) == V_UNDEF) {
                    Propagate_Derive_MustBeTrue(h);
                    break;
                }
            }
            return true;
        }
    } else if (st.undefHead == 1) {
        for (unsigned h : ruleAtoms.head(ri)) {
            uint8_t v = value(h);
            if (v == V_UNDEF) {
                deriveTrueFromUndefined(h);
                break;
            }
            if (v == V_MBT) {
                deriveTrueFromMustBeTrue(h);
                break;
            }
        }
        return true;
    }
    if (st.undefPosBody() - st.mbtPosBody == 1) {
        for (unsigned x : ruleAtoms.body(ri, 0)) {
            if (value(x) == V_UNDEF) {
                Propagate_Derive_False(x);
                break;
            }
        }
        return true;
    }
    if (st.undefNegBody() == 1) {
        for (unsigned x : ruleAtoms.body(ri, 1)) {
            if (value(x) == V_UNDEF) {
                Propagate_Derive_MustBeTrue(x);
                break;
            }
        }
        return true;
    }
    return false;
}

bool MODEL_GENERATOR::Impl::deriveMBTFromHead(unsigned ri, const RuleState& st) {
    unsigned m = UINT_MAX;
    for (unsigned h : ruleAtoms.head(ri)) {
        if (value(h) == V_MBT) {
            m = h;
            break;
        }
    }
    if (m == UINT_MAX)
        return true;
    if (potentiallySupportingRules[m] == 1 && st.mbtHead > 1)
        return false;
    deriveTrueFromMustBeTrue(m);
    addChosenTrue(m);
    return true;
}

// ---------------------------------------------------------------------------
// Event handlers
//
// An atom's change is the change of its two literals: FALSE makes its
// positive literal fail and its negative literal hold, MUST_BE_TRUE and true
// the mirror.  The steps below serve either sign; each event runs them in
// its own order, the order in which derived atoms are queued.
// ---------------------------------------------------------------------------

namespace {
enum : unsigned { kPositive = 0, kNegative = 1 };
}  // namespace

// The steps are inlined into the four handlers: most of their slices are
// short or empty, and a call costs more than the loop.

// Rules with the literal (a, sign) in the body are satisfied by it failing.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::literalFailsInRules(unsigned a,
                                                                              unsigned sign) {
    for (unsigned ri : flat.bodyRules(a, sign))
        if (!ruleSatisfied(ri, RuleState::SAT_BODY_FALSE, nullptr))
            return false;
    return true;
}

// Constraints and weak constraints with the literal (a, sign) are satisfied
// by it failing.
// The constraints' flags are set without a branch per constraint: every
// flag is written, and its undo entry kept only when it was clear.  A
// constraint of two literals was satisfied before unless its partner
// failed already: it is counted, and nothing is written.
[[gnu::always_inline]] inline void MODEL_GENERATOR::Impl::literalFailsInConstraints(unsigned a,
                                                                                    unsigned sign) {
    FlatOccurrences::Slice slice = flat.constraints(a, sign);
    if (!slice.empty()) {
        const size_t n = size_t(slice.end() - slice.begin());
        ConjunctionState* state = constraintState.data();
        int satisfied = 0;
        if (!constraintPartners.empty()) {
            // mostly binary: the few other flags are saved one by one
            const uint32_t* partners =
                constraintPartners.data() + (slice.begin() - flat.itemData());
            const uint16_t* pop = popped.data();
            for (size_t i = 0; i < n; ++i) {
                const uint32_t e = partners[i];
                if (e != 0) {
                    satisfied += pop[e >> 2] != (e & 3);
                    continue;
                }
                uint16_t& flag = state[slice[i]].satisfied;
                if (flag == 0) {
                    save(flag);
                    flag = 1;
                    ++satisfied;
                }
            }
        } else {
            flagUndoStack.prepare(g.level, n);
            for (unsigned ci : slice) {
                uint16_t& flag = state[ci].satisfied;
                uint16_t old = flag;
                flagUndoStack.saveIf(&flag, old, old == 0);
                satisfied += old == 0;
                flag = 1;
            }
        }
        counters.clausesSatisfied += satisfied;
        counters.pvcEliminated += satisfied;
    }
    for (unsigned wi : flat.weakConstraints(a, sign))
        if (weakState[wi].satisfied == 0)
            weakSatisfied(wi);
}

// The body literal (a, sign) of open rules became true; fromMustBeTrue: a
// positive literal whose atom was MUST_BE_TRUE (counted open before).
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::literalHoldsInRules(unsigned a,
                                                                              unsigned sign,
                                                                              bool fromMustBeTrue) {
    for (unsigned ri : flat.bodyRules(a, sign)) {
        RuleState& st = ruleState[ri];
        if (st.satisfaction != 0)
            continue;
        save(st.undefBody[sign]);
        --st.undefBody[sign];
        if (fromMustBeTrue) {
            save(st.mbtPosBody);
            --st.mbtPosBody;
        }
        if (st.openLiterals() < 2) {
            if (!deriveFromRule(ri, st))
                return false;
        } else if (st.undefPosBody() == 0 && st.undefNegBody() == 0 && st.mbtHead != 0) {
            if (!deriveMBTFromHead(ri, st))
                return false;
        }
        if (!fromMustBeTrue && st.undefPosBody() + st.undefNegBody() == st.mbtPosBody)
            ++counters.pvcIntroduced;
    }
    return true;
}

// The literal (a, sign) of open constraints and weak constraints became true.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::literalHoldsInConstraints(unsigned a,
                                                                                    unsigned sign) {
    FlatOccurrences::Slice slice = flat.constraints(a, sign);
    if (slice.empty())
        return literalHoldsInWeakConstraints(a, sign);
    if (constraintPartners.empty()) {
        for (unsigned ci : slice)
            if (constraintState[ci].satisfied == 0 && !constraintCount(ci, sign))
                return false;
        return literalHoldsInWeakConstraints(a, sign);
    }
    const size_t n = size_t(slice.end() - slice.begin());
    const uint32_t* partners = constraintPartners.data() + (slice.begin() - flat.itemData());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t e = partners[i];
        if (e == 0) {
            const unsigned ci = slice[i];
            if (constraintState[ci].satisfied == 0 && !constraintCount(ci, sign))
                return false;
            continue;
        }
        // the counter would count down to the partner alone: its complement
        // is forced while it is undefined; it holding already is a conflict
        const uint32_t fails = e & 3, now = popped[e >> 2];
        if (now == fails)
            continue;
        if (now != kPoppedNone)
            return false;
        const unsigned b = e >> 2;
        if (value(b) == V_UNDEF) {
            if (fails == kPoppedTrue)
                Propagate_Derive_MustBeTrue(b);
            else
                Propagate_Derive_False(b);
        }
    }
    return literalHoldsInWeakConstraints(a, sign);
}

[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::literalHoldsInWeakConstraints(
    unsigned a, unsigned sign) {
    for (unsigned wi : flat.weakConstraints(a, sign))
        if (weakState[wi].satisfied == 0 && !weakCount(wi, sign))
            return false;
    return true;
}

// The rules with the atom a, just become true, in the head.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::headAtomHolds(unsigned a) {
    for (unsigned ri : flat.head(a))
        if (!ruleSatisfied(ri, RuleState::SAT_HEAD_TRUE, &a))
            return false;
    return true;
}

bool MODEL_GENERATOR::Impl::PropagateNegative(unsigned a) {
    notePopped(a, kPoppedFalse);
    if (aggregateAtom[a]) {
        if (!aggregateFalseInference(a))
            return false;
    } else if (aggregateElement[a] && !PropagateInAggregate(a, false)) {
        return false;
    }
    if (!literalFailsInRules(a, kPositive))
        return false;
    literalFailsInConstraints(a, kPositive);
    if (!literalHoldsInRules(a, kNegative, false))
        return false;
    for (unsigned ri : flat.head(a)) {
        RuleState& st = ruleState[ri];
        if (st.satisfaction != 0)
            continue;
        save(st.undefHead);
        --st.undefHead;
        if (st.openLiterals() < 2 && !deriveFromRule(ri, st))
            return false;
        if (st.undefHead == 0)
            ++counters.pvcIntroduced;
    }
    return literalHoldsInConstraints(a, kNegative);
}

bool MODEL_GENERATOR::Impl::PropagateMustBeTrue(unsigned a) {
    notePopped(a, kPoppedTrue);
    if (aggregateAtom[a]) {
        if (!aggregateMustBeTrueInference(a))
            return false;
    } else if (aggregateElement[a] && !PropagateInAggregate(a, true)) {
        return false;
    }
    if (!literalFailsInRules(a, kNegative))
        return false;
    literalFailsInConstraints(a, kNegative);
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    for (unsigned ri : flat.head(a)) {
        RuleState& st = ruleState[ri];
        if (st.satisfaction != 0)
            continue;
        save(st.mbtHead);
        if (st.mbtHead++ == 0)
            noteRuleState(ri, st, kMbtHead);
        if (st.undefPosBody() == 0 && st.undefNegBody() == 0 && !deriveMBTFromHead(ri, st))
            return false;
    }
    for (unsigned ri : flat.bodyRules(a, kPositive)) {
        RuleState& st = ruleState[ri];
        if (st.satisfaction != 0)
            continue;
        save(st.mbtPosBody);
        ++st.mbtPosBody;
        if (st.openLiterals() < 2 && !deriveFromRule(ri, st))
            return false;
        if (st.undefPosBody() + st.undefNegBody() == st.mbtPosBody)
            ++counters.pvcIntroduced;
    }
    return literalHoldsInConstraints(a, kPositive);
}

bool MODEL_GENERATOR::Impl::PropagatePositiveFromMustBeTrue(unsigned a) {
    if (!literalFailsInRules(a, kNegative))
        return false;
    if (!headAtomHolds(a))
        return false;
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    return literalHoldsInRules(a, kPositive, true);
}

bool MODEL_GENERATOR::Impl::PropagatePositiveFromUndefined(unsigned a) {
    notePopped(a, kPoppedTrue);
    if (aggregateElement[a] && !PropagateInAggregate(a, true))
        return false;
    if (!literalFailsInRules(a, kNegative))
        return false;
    if (!headAtomHolds(a))
        return false;
    literalFailsInConstraints(a, kNegative);
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    if (!literalHoldsInRules(a, kPositive, false))
        return false;
    return literalHoldsInConstraints(a, kPositive);
}

}  // namespace velmor::generator
