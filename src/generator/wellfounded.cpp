// The well-founded closure at the start of a run and the greatest
// unfounded sets of cyclic head-cycle-free components.
#include "generator/search.h"

bool MODEL_GENERATOR::Impl::occursInSomeBody(unsigned a) const {
    // Aggregate elements count as body occurrences: their bounds must hear
    // about the atom becoming false.
    return !posBodyOccurrences[a].rules.empty() || !negBodyOccurrences[a].rules.empty() ||
           !posConstraintOccurrences[a].empty() || !negConstraintOccurrences[a].empty() ||
           !posWeakConstraintOccurrences[a].empty() || !negWeakConstraintOccurrences[a].empty() ||
           !aggregateOccurrences[a].empty();
}

void MODEL_GENERATOR::Impl::queueAllGusComponents() {
    unsigned n = graphComponentCount(groundGraph);
    gusComponent.assign(n, 0);
    for (unsigned c = 0; c < n; ++c) {
        if (graphComponentIsCyclic(groundGraph, c) && graphComponentIsHCF(groundGraph, c)) {
            gusComponent[c] = 1;
            if (!gusComponentsExist) {
                gusComponentQueue.create(n);
                gusComponentsExist = true;
            }
            gusComponentQueue.push(c);
        }
    }
}

void MODEL_GENERATOR::Impl::queueGusComponentsAgain() {
    if (!gusComponentsExist)
        return;
    for (unsigned c = 0; c < gusComponent.size(); ++c)
        if (gusComponent[c])
            gusComponentQueue.push(c);
}

bool MODEL_GENERATOR::Impl::ComputeWellFounded(GINTERPRET& in) {
    // 1. the limit of the branch and bound
    if (!g.optimumKnown) {
        g.bestCost = std::make_unique<COST>(*g.costBound);
        if (g.costBoundGiven)
            g.optimumKnown = true;
    }
    if (!g.bestCost)
        g.bestCost = std::make_unique<COST>(*g.costBound);

    // 2. atoms without any possible support
    for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
        if (potentiallySupportingRules[a] != 0 || aggregateAtom[a] || in.values[a] != UNDEFINED)
            continue;
        if (occursInSomeBody(a)) {
            Propagate_Derive_False(a);
        } else {
            if (in.logging)
                in.atomTrail.emplace_back(int(a), in.values[a]);
            in.values[a] = FALSE;
        }
    }

    // 3. rules with at most one open literal
    for (GRULE const& r : rules) {
        if (rs(r).satisfaction == 0 && openLiterals(r) < 2 && !Propagate_DeriveFromRule(r)) {
            clearQueuesOnFailure();
            return false;
        }
    }

    // 4. constraints with at most one open literal
    for (GCONSTRAINT const& c : constraints) {
        if (cs(c).satisfied == 0 && cs(c).open() < 2 &&
            !Propagate_DeriveFromConstraint(c)) {
            clearQueuesOnFailure();
            return false;
        }
    }

    // 5. weak constraints whose violation already costs too much
    for (GWEAKCONSTRAINT const& w : weakConstraints) {
        if (ws(w).satisfied == 0 && ws(w).open() == 1 &&
            possibleInferenceFromWeakConstraint(w, in.cost))
            Propagate_DeriveFromConstraint(w);
    }

    return Propagate();
}

unsigned MODEL_GENERATOR::Impl::countPosBodyOccInC(unsigned c, GRULE const& r) const {
    if (!r.body)
        return 0;
    unsigned n = 0;
    GCONJUNCTION const& b = *r.body;
    for (size_t i = 0; i < b.separator; ++i) {
        unsigned a = b[i].atom.index;
        if (a < componentOf.size() && componentOf[a] == c && !aggregateAtom[a])
            ++n;
    }
    return n;
}

bool MODEL_GENERATOR::Impl::trueByExternal(GRULE const& r, unsigned c) const {
    if (!(rs(r).satisfaction & RuleState::SAT_HEAD_TRUE) && rs(r).mbtHead == 0)
        return false;
    for (GATOM const& h : *r.head) {
        unsigned a = h.index;
        if (a < componentOf.size() && componentOf[a] == c)
            continue;
        uint8_t v = value(a);
        if (v == V_MBT || isTrueV(v))
            return true;
    }
    return false;
}

bool MODEL_GENERATOR::Impl::computeGUS(unsigned c) {
    GINTERPRET& W = *gusInterpretation;
    unsigned const *first, *last;
    graphComponentNodes(groundGraph, c, first, last);
    bool allFalse = true;
    for (unsigned const* p = first; p != last; ++p) {
        unsigned x = *p;
        bool isFalse = value(x) == V_FALSE;
        if (isFalse) {
            W.values[x] = FALSE;
        } else {
            if (W.values[x] == MUST_BE_TRUE)
                --W.mbtCount;
            W.values[x] = UNDEFINED;
            allFalse = false;
        }
        bool founded = false;
        for (GRULE* rp : headOccurrences[x].rules) {
            GRULE& r = *rp;
            if (isFalse || founded) {
                r.gusActive = false;
                continue;
            }
            bool candidate = (!r.body || !(rs(r).satisfaction & RuleState::SAT_BODY_FALSE)) &&
                             !trueByExternal(r, c);
            if (!candidate) {
                r.gusActive = false;
                continue;
            }
            r.gusCounter = countPosBodyOccInC(c, r);
            if (r.gusCounter > 0) {
                r.gusActive = true;
            } else {
                if (!isTrueV(W.values[x])) {
                    W.values[x] = TRUE_FROM_UNDEFINED;
                    gusQueue.push(V_TRUE_UNDEF, x);
                }
                founded = true;
                r.gusActive = false;
            }
        }
    }
    if (allFalse)
        return true;
    return propagateGUS(c);
}

bool MODEL_GENERATOR::Impl::propagateGUS(unsigned c) {
    GINTERPRET& W = *gusInterpretation;
    while (!gusQueue.empty()) {
        unsigned x = gusQueue.pop().second;
        GRULEPTRS const& occ = posBodyOccurrences[x];
        for (unsigned k = 0; k < occ.separator; ++k) {
            GRULE& r = *occ.rules[k];
            if (!r.gusActive)
                continue;
            if (--r.gusCounter == 0) {
                r.gusActive = false;
                for (GATOM const& hg : *r.head) {
                    unsigned h = hg.index;
                    if (h < componentOf.size() && componentOf[h] == c) {
                        if (!isTrueV(W.values[h])) {
                            W.values[h] = TRUE_FROM_UNDEFINED;
                            gusQueue.push(V_TRUE_UNDEF, h);
                        }
                        break;
                    }
                }
            }
        }
    }
    unsigned const *first, *last;
    graphComponentNodes(groundGraph, c, first, last);
    for (unsigned const* p = first; p != last; ++p) {
        unsigned y = *p;
        if (W.values[y] != UNDEFINED || aggregateAtom[y])
            continue;
        uint8_t v = value(y);
        if (v == V_MBT || isTrueV(v)) {
            gusQueue.clear();
            return false;
        }
        if (v == V_UNDEF)
            Propagate_Derive_False(y);
    }
    return true;
}
