// The well-founded closure at the start of a run and the greatest
// unfounded sets of cyclic head-cycle-free components.
//
// How the unfounded-set check works: every founded atom of a checked
// component keeps a source, the rule that founded it, and a depth above the
// depth of every body atom in the component of that rule.  A rule founds
// its head while the head is not false, the rule's body is not false, no
// head atom of it outside the component is true or must-be-true, and every
// positive body atom in the component (aggregate atoms aside) is founded.
// Sources stand on founded atoms of smaller depth, so they never go round
// in a circle.  A check of component c:
//   1. drops the sources that no longer found their atom; an atom that has
//      another rule standing on founded atoms below its depth takes that
//      one and keeps everything built on it, otherwise it is lost together
//      with every atom whose source stands on it and that finds no such
//      rule either;
//   2. runs the counting fixpoint of a full check over the lost atoms and
//      the atoms not founded at the last check that are not false now,
//      starting from the atoms still founded.
// What stays lost is the greatest unfounded set of c, the same set a full
// recomputation gives, whichever way the interpretation moved since the
// last check: every founded atom has a founding chain in the current
// interpretation, so the founded set can only grow from them to the least
// fixpoint.  Sources and depths are never trailed: backtracking only adds
// foundings, so a source valid before it is valid after it.
//
// Invariants between checks: an atom is founded exactly when it has a
// source; gusMark is GUS_UNMARKED, gusActive is false and gusQueue is
// empty.
#include <algorithm>

#include "generator/search.h"

namespace {

// gusMark: not touched by the check under way; lost (or never founded) and
// examined again in it; founded by the counting fixpoint of it.
enum : uint8_t { GUS_UNMARKED = 0, GUS_LOST = 1, GUS_FOUNDED_NOW = 2 };

} // namespace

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
    if (gusComponentsExist) {
        gusSource.assign(componentOf.size(), nullptr);
        gusMark.assign(componentOf.size(), GUS_UNMARKED);
        gusDepth.assign(componentOf.size(), 0);
    }
}

void MODEL_GENERATOR::Impl::queueGusComponentsAgain() {
    if (!gusComponentsExist)
        return;
    for (unsigned c = 0; c < gusComponent.size(); ++c)
        if (gusComponent[c])
            gusComponentQueue.push(c);
    // A new run founds every atom afresh.
    std::fill(gusSource.begin(), gusSource.end(), nullptr);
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

// r has a head atom in c; with no other head atom nothing outside c can
// make it true.  Inlined: the check of every source runs it once per atom.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::canFound(GRULE const& r,
                                                                   unsigned c) const {
    return (!r.body || !(rs(r).satisfaction & RuleState::SAT_BODY_FALSE)) &&
           (r.head->size() == 1 || !trueByExternal(r, c));
}

unsigned MODEL_GENERATOR::Impl::headInComponent(GRULE const& r, unsigned c) const {
    for (GATOM const& h : *r.head) {
        unsigned a = h.index;
        if (a < componentOf.size() && componentOf[a] == c)
            return a;
    }
    return UINT_MAX;
}

// A body atom holds a rule back while it is not founded, or while it was
// founded by the counting fixpoint under way (its turn on gusQueue then
// releases the rule).  Atoms outside c and aggregate atoms never count.
unsigned MODEL_GENERATOR::Impl::unfoundedBodyAtomsInC(unsigned c, GRULE const& r) const {
    if (!r.body)
        return 0;
    unsigned n = 0;
    GCONJUNCTION const& b = *r.body;
    for (size_t i = 0; i < b.separator; ++i) {
        unsigned a = b[i].atom.index;
        if (a < componentOf.size() && componentOf[a] == c && !aggregateAtom[a] &&
            (!gusSource[a] || gusMark[a] == GUS_FOUNDED_NOW))
            ++n;
    }
    return n;
}

// r founds an atom of depth `depth` on founded atoms below it.
bool MODEL_GENERATOR::Impl::foundsBelow(GRULE const& r, unsigned depth, unsigned c) const {
    return canFound(r, c) && foundedBodyDepth(r, c) < depth;
}

// The greatest depth of the body atoms in c of r, all founded; UINT_MAX
// when one is not founded.
unsigned MODEL_GENERATOR::Impl::foundedBodyDepth(GRULE const& r, unsigned c) const {
    unsigned depth = 0;
    if (!r.body)
        return depth;
    GCONJUNCTION const& b = *r.body;
    for (size_t i = 0; i < b.separator; ++i) {
        unsigned a = b[i].atom.index;
        if (a < componentOf.size() && componentOf[a] == c && !aggregateAtom[a]) {
            if (!gusSource[a])
                return UINT_MAX;
            if (gusDepth[a] > depth)
                depth = gusDepth[a];
        }
    }
    return depth;
}

// Another rule than x's source that founds x below its depth, or null.
GRULE* MODEL_GENERATOR::Impl::sourceBelow(unsigned x, unsigned c) const {
    if (value(x) == V_FALSE)
        return nullptr;
    for (GRULE* r : headOccurrences[x].rules)
        if (r != gusSource[x] && foundsBelow(*r, gusDepth[x], c))
            return r;
    return nullptr;
}

void MODEL_GENERATOR::Impl::markLost(unsigned x) {
    if (gusMark[x] != GUS_UNMARKED || value(x) == V_FALSE)
        return;
    gusMark[x] = GUS_LOST;
    gusLost.push_back(x);
}

// x's source no longer founds it: x takes another source below its depth
// if it has one, otherwise it is lost, and so, through the recursive part
// of the positive-body occurrences, is every founded atom whose source
// stands on it and that finds no other source below its depth.
void MODEL_GENERATOR::Impl::loseSource(unsigned x, unsigned c) {
    if (GRULE* other = sourceBelow(x, c)) {
        gusSource[x] = other;
        return;
    }
    gusSource[x] = nullptr;
    markLost(x);
    gusWork.clear();
    gusWork.push_back(x);
    while (!gusWork.empty()) {
        unsigned y = gusWork.back();
        gusWork.pop_back();
        GRULEPTRS const& occ = posBodyOccurrences[y];
        for (unsigned k = 0; k < occ.separator; ++k) {
            GRULE* r = occ.rules[k];
            unsigned h = headInComponent(*r, c);
            if (h == UINT_MAX || gusSource[h] != r)
                continue;
            if (GRULE* other = sourceBelow(h, c)) {
                gusSource[h] = other;
                continue;
            }
            gusSource[h] = nullptr;
            markLost(h);
            gusWork.push_back(h);
        }
    }
}

void MODEL_GENERATOR::Impl::findUnfounded(unsigned c) {
    gusLost.clear();
    gusUnfounded.clear();
    unsigned const *first, *last;
    graphComponentNodes(groundGraph, c, first, last);

    // 1. Founded atoms whose source no longer founds them; atoms not
    // founded at the last check that are not false now are examined again.
    for (unsigned const* p = first; p != last; ++p) {
        unsigned x = *p;
        if (aggregateAtom[x])
            continue;
        GRULE* r = gusSource[x];
        if (!r)
            markLost(x);
        else if (value(x) == V_FALSE || !canFound(*r, c))
            loseSource(x, c);
    }
    if (gusLost.empty())
        return;

    // 2. The counting fixpoint over the lost atoms: a rule whose positive
    // body in c is founded founds its head at once, the others wait for
    // their body atoms on gusQueue.
    for (unsigned x : gusLost) {
        for (GRULE* r : headOccurrences[x].rules) {
            if (!canFound(*r, c))
                continue;
            unsigned n = unfoundedBodyAtomsInC(c, *r);
            if (n == 0) {
                foundNow(x, r, c);
                break;
            }
            r->gusCounter = n;
            r->gusActive = true;
            gusActiveRules.push_back(r);
        }
    }
    propagateGUS(c);

    // What stays lost is unfounded; the marks are cleared for the next
    // check.
    for (unsigned x : gusLost) {
        gusMark[x] = GUS_UNMARKED;
        if (!gusSource[x])
            gusUnfounded.push_back(x);
    }
    for (GRULE* r : gusActiveRules)
        r->gusActive = false;
    gusActiveRules.clear();
    std::sort(gusUnfounded.begin(), gusUnfounded.end());
}

// Founding by the counting fixpoint: every body atom in c of r is founded.
void MODEL_GENERATOR::Impl::foundNow(unsigned x, GRULE* r, unsigned c) {
    gusDepth[x] = foundedBodyDepth(*r, c) + 1;
    gusSource[x] = r;
    gusMark[x] = GUS_FOUNDED_NOW;
    gusQueue.push(V_TRUE_UNDEF, x);
}

void MODEL_GENERATOR::Impl::propagateGUS(unsigned c) {
    while (!gusQueue.empty()) {
        unsigned x = gusQueue.pop().second;
        GRULEPTRS const& occ = posBodyOccurrences[x];
        for (unsigned k = 0; k < occ.separator; ++k) {
            GRULE& r = *occ.rules[k];
            if (!r.gusActive || --r.gusCounter != 0)
                continue;
            r.gusActive = false;
            unsigned h = headInComponent(r, c);
            if (h != UINT_MAX && !gusSource[h])
                foundNow(h, &r, c);
        }
    }
}

bool MODEL_GENERATOR::Impl::computeGUS(unsigned c) {
    findUnfounded(c);
    for (unsigned y : gusUnfounded) {
        uint8_t v = value(y);
        if (v == V_MBT || isTrueV(v))
            return false;
        if (v == V_UNDEF)
            Propagate_Derive_False(y);
    }
    return true;
}
