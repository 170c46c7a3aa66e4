// Propagation over rules, constraints and weak constraints: the event
// handlers, the support bookkeeping and the weak-constraint pruning.
#include "generator/search.h"

// ---------------------------------------------------------------------------
// Assignment primitives
// ---------------------------------------------------------------------------

void MODEL_GENERATOR::Impl::assign(unsigned a, uint8_t v) {
    GINTERPRET& in = *I;
    if (in.logging)
        in.atomTrail.emplace_back(int(a), in.values[a]);
    if (v == V_MBT)
        ++in.mbtCount;
    else if (v == V_TRUE_MBT)
        --in.mbtCount;
    in.values[a] = TruthValue(v);
    propagationQueue.push(v, a);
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

void MODEL_GENERATOR::Impl::pushComponentOf(unsigned atom) {
    if (!gusComponentsExist || atom >= componentOf.size())
        return;
    unsigned c = componentOf[atom];
    if (c == UINT_MAX)
        return;
    if (gusComponent[c])
        gusComponentQueue.push(c);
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
            case V_FALSE: ok = PropagateNegative(e.second); break;
            case V_MBT: ok = PropagateMustBeTrue(e.second); break;
            case V_TRUE_MBT: ok = PropagatePositiveFromMustBeTrue(e.second); break;
            case V_TRUE_UNDEF: ok = PropagatePositiveFromUndefined(e.second); break;
            default: break;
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
            for (GWEAKCONSTRAINT& w : weakConstraints) {
                if (w.satisfied == 0 && w.undefPosBody + w.undefNegBody == 1 &&
                    possibleInferenceFromWeakConstraint(w, I->cost))
                    Propagate_DeriveFromConstraint(w);
            }
        }
        if (propagationQueue.empty())
            return true;
    }
}

// ---------------------------------------------------------------------------
// Constraints and weak constraints
// ---------------------------------------------------------------------------

// Kept inline: it runs once per satisfied constraint occurrence, the
// innermost step of the false-atom and true-atom events.
inline void MODEL_GENERATOR::Impl::constraintSatisfied(GCONSTRAINT& c) {
    save(c.satisfied);
    c.satisfied = 1;
    ++counters.clausesSatisfied;
    ++counters.pvcEliminated;
}

// A literal of c became true (positive: a positive literal's atom became
// MUST_BE_TRUE or true; otherwise a negative literal's atom became FALSE).
bool MODEL_GENERATOR::Impl::constraintCount(GCONSTRAINT& c, bool positive) {
    if (positive) {
        save(c.undefPosBody);
        --c.undefPosBody;
    } else {
        save(c.undefNegBody);
        --c.undefNegBody;
    }
    if (c.undefPosBody + c.undefNegBody >= 2)
        return true;
    return Propagate_DeriveFromConstraint(c);
}

bool MODEL_GENERATOR::Impl::Propagate_DeriveFromConstraint(GCONSTRAINT const& c) {
    if (c.undefPosBody == 1) {
        for (size_t i = 0; i < c.separator; ++i) {
            unsigned a = c[i].atom.index;
            if (value(a) == V_UNDEF) {
                Propagate_Derive_False(a);
                break;
            }
        }
        return true;
    }
    if (c.undefNegBody == 1) {
        for (size_t i = c.separator; i < c.size(); ++i) {
            unsigned a = c[i].atom.index;
            if (value(a) == V_UNDEF) {
                Propagate_Derive_MustBeTrue(a);
                break;
            }
        }
        return true;
    }
    return false;
}

void MODEL_GENERATOR::Impl::addWeight(GWEAKCONSTRAINT const& w, std::vector<uint64_t>* into) {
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
    if (inRange)
        in.cost.weights[l - 1] += wcWeight[i];
}

void MODEL_GENERATOR::Impl::weakSatisfied(GWEAKCONSTRAINT& w) {
    save(w.satisfied);
    w.satisfied = 1;
    if (!counters.elimWCCost.empty())
        addWeight(w, &counters.elimWCCost);
}

namespace {

int compareCosts(COST const& a, COST const& b) {
    unsigned n = a.levels < b.levels ? a.levels : b.levels;
    for (unsigned i = n; i-- > 0;) {
        if (a.weights[i] != b.weights[i])
            return a.weights[i] < b.weights[i] ? -1 : 1;
    }
    return 0;
}

// compareCosts of `a` with `weight` added at level l (1-based; no level
// outside 1..a.levels) against b, without building the sum.
int compareCostsWithAdded(COST const& a, int l, uint32_t weight, COST const& b) {
    unsigned n = a.levels < b.levels ? a.levels : b.levels;
    unsigned added = l >= 1 && unsigned(l) <= a.levels ? unsigned(l - 1) : UINT_MAX;
    for (unsigned i = n; i-- > 0;) {
        CostWeight x = a.weights[i];
        if (i == added)
            x += weight;
        if (x != b.weights[i])
            return x < b.weights[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

bool MODEL_GENERATOR::Impl::costExceedsBest(COST const& cost) const {
    if (!g.bestCost)
        return false;
    int r = compareCosts(cost, *g.bestCost);
    return g.optimumKnown ? r > 0 : r >= 0;
}

bool MODEL_GENERATOR::Impl::possibleInferenceFromWeakConstraint(GWEAKCONSTRAINT const& w,
                                                                COST const& cost) const {
    if (w.undefPosBody + w.undefNegBody != 1 || !g.bestCost)
        return false;
    unsigned i = wcIndex(w);
    int r = compareCostsWithAdded(cost, wcLevel[i], wcWeight[i], *g.bestCost);
    return g.optimumKnown ? r > 0 : r >= 0;
}

bool MODEL_GENERATOR::Impl::weakCount(GWEAKCONSTRAINT& w, bool positive) {
    if (positive) {
        save(w.undefPosBody);
        --w.undefPosBody;
    } else {
        save(w.undefNegBody);
        --w.undefNegBody;
    }
    if (possibleInferenceFromWeakConstraint(w, I->cost)) {
        Propagate_DeriveFromConstraint(w);
        return true;
    }
    if (w.undefPosBody == 0 && w.undefNegBody == 0) {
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

bool MODEL_GENERATOR::Impl::loseSupport(GRULE& r) {
    unsigned b = (*r.head)[r.trueHeadPosition - 1].index;
    saveSupport(b);
    --potentiallySupportingRules[b];
    pushComponentOf(b);
    if (potentiallySupportingRules[b] == 0)
        return false;
    save(r.trueHeadPosition);
    r.trueHeadPosition = 0;
    return true;
}

bool MODEL_GENERATOR::Impl::Propagate_RuleBecomesSatisfiedByBody(GRULE& r) {
    if (r.satisfaction == 0) {
        ++counters.clausesSatisfied;
        if (pvcOnSatisfaction(r))
            ++counters.pvcEliminated;
        save(r.satisfaction);
        r.satisfaction = GRULE::SAT_BODY_FALSE;
        return Propagate_RuleSatisfaction_AdjustPotentialSupport(r, nullptr);
    }
    if (r.satisfaction == GRULE::SAT_HEAD_TRUE) {
        save(r.satisfaction);
        r.satisfaction = GRULE::SAT_HEAD_TRUE | GRULE::SAT_BODY_FALSE;
    }
    if (r.trueHeadPosition == 0)
        return true;
    return loseSupport(r);
}

bool MODEL_GENERATOR::Impl::Propagate_RuleSatisfaction_AdjustPotentialSupport(GRULE& r,
                                                                              unsigned const* t) {
    if (!r.head)
        return true;
    TDISJUNCTION<GATOM> const& head = *r.head;
    for (unsigned pos = 0; pos < head.size(); ++pos) {
        unsigned h = head[pos].index;
        if (t && h == *t) {
            save(r.trueHeadPosition);
            r.trueHeadPosition = pos + 1;
            continue;
        }
        saveSupport(h);
        unsigned c = --potentiallySupportingRules[h];
        uint8_t v = value(h);
        if (gusComponentsExist && v != V_FALSE)
            pushComponentOf(h);
        switch (c) {
        case 0:
            if (v == V_UNDEF)
                Propagate_Derive_False(h);
            else if (v == V_MBT || isTrueV(v))
                return false;
            break;
        case 1:
            if (v == V_MBT || isTrueV(v)) {
                if (!Propagate_OnePotentiallySupportingRule(h))
                    return false;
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
    GRULE* support = nullptr;
    for (GRULE* r : headOccurrences[a].rules) {
        if (r->satisfaction == 0 && r->trueHeadPosition == 0) {
            support = r;
            break;
        }
        if (r->trueHeadPosition != 0 && (*r->head)[r->trueHeadPosition - 1].index == a) {
            support = r;
            break;
        }
    }
    if (!support)
        return false;
    GRULE& r = *support;
    if (r.mbtHead > 1)
        return false;
    if (r.body) {
        GCONJUNCTION const& b = *r.body;
        for (size_t i = 0; i < b.size(); ++i) {
            uint8_t v = value(b[i].atom.index);
            if (i < b.separator ? v == V_FALSE : (v == V_MBT || isTrueV(v)))
                return false;
        }
    }
    for (GATOM const& hg : *r.head) {
        unsigned h = hg.index;
        if (h == a)
            continue;
        uint8_t v = value(h);
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_False(h);
    }
    if (!r.body)
        return true;
    GCONJUNCTION const& b = *r.body;
    for (size_t i = 0; i < b.separator; ++i) {
        unsigned x = b[i].atom.index;
        uint8_t v = value(x);
        if (v == V_FALSE)
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_MustBeTrue(x);
    }
    for (size_t i = b.separator; i < b.size(); ++i) {
        unsigned x = b[i].atom.index;
        uint8_t v = value(x);
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_False(x);
    }
    return true;
}

bool MODEL_GENERATOR::Impl::Propagate_DeriveFromRule(GRULE const& r) {
    if (r.mbtPosBody > 0) {
        if (r.undefHead == 1) {
            for (GATOM const& h : *r.head) {
                if (value(h.index) == V_UNDEF) {
                    Propagate_Derive_MustBeTrue(h.index);
                    break;
                }
            }
            return true;
        }
    } else if (r.undefHead == 1) {
        for (GATOM const& h : *r.head) {
            uint8_t v = value(h.index);
            if (v == V_UNDEF) {
                deriveTrueFromUndefined(h.index);
                break;
            }
            if (v == V_MBT) {
                deriveTrueFromMustBeTrue(h.index);
                break;
            }
        }
        return true;
    }
    GCONJUNCTION const* b = r.body;
    if (r.undefPosBody - r.mbtPosBody == 1) {
        for (size_t i = 0; i < b->separator; ++i) {
            unsigned x = (*b)[i].atom.index;
            if (value(x) == V_UNDEF) {
                Propagate_Derive_False(x);
                break;
            }
        }
        return true;
    }
    if (r.undefNegBody == 1) {
        for (size_t i = b->separator; i < b->size(); ++i) {
            unsigned x = (*b)[i].atom.index;
            if (value(x) == V_UNDEF) {
                Propagate_Derive_MustBeTrue(x);
                break;
            }
        }
        return true;
    }
    return false;
}

bool MODEL_GENERATOR::Impl::Propagate_DeriveMBTFromHead(GRULE const& r) {
    unsigned m = UINT_MAX;
    for (GATOM const& h : *r.head) {
        if (value(h.index) == V_MBT) {
            m = h.index;
            break;
        }
    }
    if (m == UINT_MAX)
        return true;
    if (potentiallySupportingRules[m] == 1 && r.mbtHead > 1)
        return false;
    deriveTrueFromMustBeTrue(m);
    addChosenTrue(m);
    return true;
}

// ---------------------------------------------------------------------------
// Event handlers
// ---------------------------------------------------------------------------

namespace {

// The head-true step of a rule whose head atom a has just become true.
inline bool ruleHeadBecameTrue(MODEL_GENERATOR::Impl& m, GRULE& r, unsigned a) {
    if (r.satisfaction == 0) {
        ++m.counters.clausesSatisfied;
        if (m.pvcOnSatisfaction(r))
            ++m.counters.pvcEliminated;
        m.save(r.satisfaction);
        r.satisfaction = GRULE::SAT_HEAD_TRUE;
        return m.Propagate_RuleSatisfaction_AdjustPotentialSupport(r, &a);
    }
    if (r.satisfaction == GRULE::SAT_BODY_FALSE) {
        m.save(r.satisfaction);
        r.satisfaction = GRULE::SAT_BODY_FALSE | GRULE::SAT_HEAD_TRUE;
        return true;
    }
    if (r.trueHeadPosition != 0)
        return m.loseSupport(r);
    return true;
}

} // namespace

bool MODEL_GENERATOR::Impl::PropagateNegative(unsigned a) {
    if (aggregateAtom[a]) {
        if (!aggregateFalseInference(a))
            return false;
    } else if (!aggregateOccurrences[a].empty() && !PropagateInAggregate(a, false)) {
        return false;
    }
    for (GRULE* r : posBodyOccurrences[a].rules)
        if (!Propagate_RuleBecomesSatisfiedByBody(*r))
            return false;
    for (GCONSTRAINT* c : posConstraintOccurrences[a])
        if (c->satisfied == 0)
            constraintSatisfied(*c);
    for (GWEAKCONSTRAINT* w : posWeakConstraintOccurrences[a])
        if (w->satisfied == 0)
            weakSatisfied(*w);
    for (GRULE* rp : negBodyOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.undefNegBody);
        --r.undefNegBody;
        if (openLiterals(r) < 2) {
            if (!Propagate_DeriveFromRule(r))
                return false;
        } else if (r.undefPosBody == 0 && r.undefNegBody == 0 && r.mbtHead != 0) {
            if (!Propagate_DeriveMBTFromHead(r))
                return false;
        }
        if (r.undefPosBody + r.undefNegBody == r.mbtPosBody)
            ++counters.pvcIntroduced;
    }
    for (GRULE* rp : headOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.undefHead);
        --r.undefHead;
        if (openLiterals(r) < 2 && !Propagate_DeriveFromRule(r))
            return false;
        if (r.undefHead == 0)
            ++counters.pvcIntroduced;
    }
    for (GCONSTRAINT* c : negConstraintOccurrences[a])
        if (c->satisfied == 0 && !constraintCount(*c, false))
            return false;
    for (GWEAKCONSTRAINT* w : negWeakConstraintOccurrences[a])
        if (w->satisfied == 0 && !weakCount(*w, false))
            return false;
    return true;
}

bool MODEL_GENERATOR::Impl::PropagateMustBeTrue(unsigned a) {
    if (aggregateAtom[a]) {
        if (!aggregateMustBeTrueInference(a))
            return false;
    } else if (!aggregateOccurrences[a].empty() && !PropagateInAggregate(a, true)) {
        return false;
    }
    for (GRULE* r : negBodyOccurrences[a].rules)
        if (!Propagate_RuleBecomesSatisfiedByBody(*r))
            return false;
    for (GCONSTRAINT* c : negConstraintOccurrences[a])
        if (c->satisfied == 0)
            constraintSatisfied(*c);
    for (GWEAKCONSTRAINT* w : negWeakConstraintOccurrences[a])
        if (w->satisfied == 0)
            weakSatisfied(*w);
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    for (GRULE* rp : headOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.mbtHead);
        ++r.mbtHead;
        if (r.undefPosBody == 0 && r.undefNegBody == 0 && !Propagate_DeriveMBTFromHead(r))
            return false;
    }
    for (GRULE* rp : posBodyOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.mbtPosBody);
        ++r.mbtPosBody;
        if (openLiterals(r) < 2 && !Propagate_DeriveFromRule(r))
            return false;
        if (r.undefPosBody + r.undefNegBody == r.mbtPosBody)
            ++counters.pvcIntroduced;
    }
    for (GCONSTRAINT* c : posConstraintOccurrences[a])
        if (c->satisfied == 0 && !constraintCount(*c, true))
            return false;
    for (GWEAKCONSTRAINT* w : posWeakConstraintOccurrences[a])
        if (w->satisfied == 0 && !weakCount(*w, true))
            return false;
    return true;
}

bool MODEL_GENERATOR::Impl::PropagatePositiveFromMustBeTrue(unsigned a) {
    for (GRULE* r : negBodyOccurrences[a].rules)
        if (!Propagate_RuleBecomesSatisfiedByBody(*r))
            return false;
    for (GRULE* r : headOccurrences[a].rules)
        if (!ruleHeadBecameTrue(*this, *r, a))
            return false;
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    for (GRULE* rp : posBodyOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.undefPosBody);
        save(r.mbtPosBody);
        --r.undefPosBody;
        --r.mbtPosBody;
        if (openLiterals(r) < 2) {
            if (!Propagate_DeriveFromRule(r))
                return false;
        } else if (r.undefPosBody == 0 && r.undefNegBody == 0 && r.mbtHead != 0) {
            if (!Propagate_DeriveMBTFromHead(r))
                return false;
        }
    }
    return true;
}

bool MODEL_GENERATOR::Impl::PropagatePositiveFromUndefined(unsigned a) {
    if (!aggregateOccurrences[a].empty() && !PropagateInAggregate(a, true))
        return false;
    for (GRULE* r : negBodyOccurrences[a].rules)
        if (!Propagate_RuleBecomesSatisfiedByBody(*r))
            return false;
    for (GRULE* r : headOccurrences[a].rules)
        if (!ruleHeadBecameTrue(*this, *r, a))
            return false;
    for (GCONSTRAINT* c : negConstraintOccurrences[a])
        if (c->satisfied == 0)
            constraintSatisfied(*c);
    for (GWEAKCONSTRAINT* w : negWeakConstraintOccurrences[a])
        if (w->satisfied == 0)
            weakSatisfied(*w);
    if (potentiallySupportingRules[a] == 1 && !Propagate_OnePotentiallySupportingRule(a))
        return false;
    for (GRULE* rp : posBodyOccurrences[a].rules) {
        GRULE& r = *rp;
        if (r.satisfaction != 0)
            continue;
        save(r.undefPosBody);
        --r.undefPosBody;
        if (openLiterals(r) < 2) {
            if (!Propagate_DeriveFromRule(r))
                return false;
        } else if (r.undefPosBody == 0 && r.undefNegBody == 0 && r.mbtHead != 0) {
            if (!Propagate_DeriveMBTFromHead(r))
                return false;
        }
        if (r.undefPosBody + r.undefNegBody == r.mbtPosBody)
            ++counters.pvcIntroduced;
    }
    for (GCONSTRAINT* c : posConstraintOccurrences[a])
        if (c->satisfied == 0 && !constraintCount(*c, true))
            return false;
    for (GWEAKCONSTRAINT* w : posWeakConstraintOccurrences[a])
        if (w->satisfied == 0 && !weakCount(*w, true))
            return false;
    return true;
}
