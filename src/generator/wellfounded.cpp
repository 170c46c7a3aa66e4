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
// Step 1 looks at the component's pending atoms in the component's node
// order (increasing atom numbers), which acts on the same atoms in the same
// order as a walk over all of them: an atom that is not pending has a
// source that still founds it and is not false.  The pending atoms are
// listed where the events happen (assign, a rule becoming body-false) and
// by the check itself (the atoms it leaves without a source).
// What stays lost is the greatest unfounded set of c, the same set a full
// recomputation gives, whichever way the interpretation moved since the
// last check: every founded atom has a founding chain in the current
// interpretation, so the founded set can only grow from them to the least
// fixpoint.  Sources and depths are never trailed: backtracking only adds
// foundings, so a source valid before it is valid after it.
//
// Invariants between checks: an atom is founded exactly when it has a
// source; gusMark is GUS_UNMARKED, gusActive is false and gusQueue is
// empty; every atom of a checked component without a source is pending,
// unless the component is marked to be walked whole.
#include <algorithm>

#include "core/check.h"
#include "generator/search.h"

namespace velmor::generator {

namespace {

// gusMark: not touched by the check under way; lost (or never founded) and
// examined again in it; founded by the counting fixpoint of it.
enum : uint8_t { GUS_UNMARKED = 0, GUS_LOST = 1, GUS_FOUNDED_NOW = 2 };

}  // namespace

bool MODEL_GENERATOR::Impl::occursInSomeBody(unsigned a) const {
    // Aggregate elements count as body occurrences: their bounds must hear
    // about the atom becoming false.
    FlatOccurrences::Parts parts = flat.all(a);
    for (unsigned p = FlatOccurrences::kBodyRules; p < flat.partsPerOwner(); ++p)
        if (!parts[p].empty())
            return true;
    return aggregateElement[a] != 0;
}

void MODEL_GENERATOR::Impl::queueAllGusComponents() {
    unsigned n = graphComponentCount(groundGraph.get());
    gusComponent.assign(n, 0);
    for (unsigned c = 0; c < n; ++c) {
        if (graphComponentIsCyclic(groundGraph.get(), c) &&
            graphComponentIsHCF(groundGraph.get(), c)) {
            gusComponent[c] = 1;
            if (!gusComponentsExist) {
                gusComponentQueue.create(n);
                gusComponentsExist = true;
            }
            gusComponentQueue.push(c);
        }
    }
    if (gusComponentsExist) {
        gusAtom.assign(componentOf.size(), GusAtom());
        gusPending.assign(n, {});
        gusScanAll.assign(n, 1);
    }
}

void MODEL_GENERATOR::Impl::queueGusComponentsAgain() {
    if (!gusComponentsExist)
        return;
    for (unsigned c = 0; c < gusComponent.size(); ++c)
        if (gusComponent[c])
            gusComponentQueue.push(c);
    // A new run founds every atom afresh.
    std::fill(gusAtom.begin(), gusAtom.end(), GusAtom());
    for (std::vector<unsigned>& pending : gusPending)
        pending.clear();
    std::fill(gusScanAll.begin(), gusScanAll.end(), 1);
    gusTrailSeen = 0;
}

void MODEL_GENERATOR::Impl::buildGusLists() {
    auto checked = [this](unsigned a) {
        return a < componentOf.size() && componentOf[a] != UINT_MAX &&
               gusComponent[componentOf[a]] && !aggregateAtom[a];
    };
    gusBody.clear();
    // bit 1: a checked atom (its becoming false matters); bit 2: a head atom
    // whose becoming must-be-true or true matters.
    gusAssignWatch.assign(GATOMSET::SIZE, 0);
    for (unsigned a = 0; a < componentOf.size(); ++a)
        if (checked(a))
            gusAssignWatch[a] = 1;
    for (unsigned r = 0; r < rules.size(); ++r) {
        for (unsigned a : ruleAtoms.body(r, 0))
            if (checked(a))
                gusBody.add(a);
        gusBody.closePart();
        FlatAtoms::Slice head = ruleAtoms.head(r);
        uint8_t flags = head.end() - head.begin() > 1 ? kGusMultiHead : 0;
        for (unsigned h : head)
            if (checked(h))
                flags |= kGusHeadChecked;
        // A head atom becoming must-be-true or true can end this rule's
        // founding of the head atoms in other components.
        if (flags == (kGusMultiHead | kGusHeadChecked))
            for (unsigned a : head)
                for (unsigned h : head)
                    if (checked(h) &&
                        (a >= componentOf.size() || componentOf[a] != componentOf[h])) {
                        gusAssignWatch[a] |= 2;
                        flags |= kGusExternalHeads;
                    }
        ruleState[r].gusWatch = flags;
    }
    gusWaiting.assign(rules.size(), 0);
    gusNodes.clear();
    for (unsigned c = 0; c < gusComponent.size(); ++c) {
        if (gusComponent[c]) {
            const unsigned *first, *last;
            graphComponentNodes(groundGraph.get(), c, first, last);
            for (const unsigned* p = first; p != last; ++p)
                if (!aggregateAtom[*p])
                    gusNodes.add(*p);
        }
        gusNodes.closePart();
    }
}

bool MODEL_GENERATOR::Impl::ComputeWellFounded(GINTERPRET& in) {
    // 1. the limit of the branch and bound
    startBranchAndBound(g);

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
    for (const GRULE& r : rules) {
        if (rs(r).satisfaction == 0 && openLiterals(r) < 2 && !Propagate_DeriveFromRule(r)) {
            clearQueuesOnFailure();
            return false;
        }
    }

    // 4. constraints with at most one open literal
    for (const GCONSTRAINT& c : constraints) {
        if (cs(c).satisfied == 0 && cs(c).open() < 2 && !Propagate_DeriveFromConstraint(c)) {
            clearQueuesOnFailure();
            return false;
        }
    }

    // 5. weak constraints whose violation already costs too much
    for (const GWEAKCONSTRAINT& w : weakConstraints) {
        if (ws(w).satisfied == 0 && ws(w).open() == 1 &&
            possibleInferenceFromWeakConstraint(w, in.cost))
            Propagate_DeriveFromConstraint(w);
    }

    return Propagate();
}

bool MODEL_GENERATOR::Impl::trueByExternal(unsigned r, unsigned c) const {
    const RuleState& st = ruleState[r];
    if (!(st.satisfaction & RuleState::SAT_HEAD_TRUE) && st.mbtHead == 0)
        return false;
    for (unsigned a : ruleAtoms.head(r)) {
        if (a < componentOf.size() && componentOf[a] == c)
            continue;
        uint8_t v = value(a);
        if (v == V_MBT || isTrueV(v))
            return true;
    }
    return false;
}

// r has a head atom in c; with no other head atom nothing outside c can
// make it true.  A rule without a body is never marked body-false.
// Inlined: the check of every source runs it once per atom.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::canFound(unsigned r, unsigned c) const {
    return !(ruleState[r].satisfaction & RuleState::SAT_BODY_FALSE) &&
           (!(ruleState[r].gusWatch & kGusMultiHead) || !trueByExternal(r, c));
}

[[gnu::always_inline]] inline unsigned MODEL_GENERATOR::Impl::headInComponent(unsigned r,
                                                                              unsigned c) const {
    for (unsigned a : ruleAtoms.head(r))
        if (a < componentOf.size() && componentOf[a] == c)
            return a;
    return UINT_MAX;
}

// A body atom holds a rule back while it is not founded, or while it was
// founded by the counting fixpoint under way (its turn on gusQueue then
// releases the rule).  Atoms outside c and aggregate atoms never count.
unsigned MODEL_GENERATOR::Impl::unfoundedBodyAtomsInC(unsigned c, unsigned r) const {
    unsigned n = 0;
    for (unsigned a : gusBody.of(r, 0)) {
        const GusAtom& b = gusAtom[a];
        n += componentOf[a] == c && (b.source == kNoSource || b.mark == GUS_FOUNDED_NOW);
    }
    return n;
}

// r founds an atom of depth `depth` on founded atoms below it.
[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::foundsBelow(unsigned r, unsigned depth,
                                                                      unsigned c) const {
    return canFound(r, c) && foundedBodyDepth(r, c) < depth;
}

// The greatest depth of the body atoms in c of r, all founded; UINT_MAX
// when one is not founded.
unsigned MODEL_GENERATOR::Impl::foundedBodyDepth(unsigned r, unsigned c) const {
    unsigned depth = 0;
    for (unsigned a : gusBody.of(r, 0)) {
        if (componentOf[a] != c)
            continue;
        const GusAtom& b = gusAtom[a];
        if (b.source == kNoSource)
            return UINT_MAX;
        if (b.depth > depth)
            depth = b.depth;
    }
    return depth;
}

// Another rule than x's source that founds x below its depth, or kNoSource.
unsigned MODEL_GENERATOR::Impl::sourceBelow(unsigned x, unsigned c) const {
    if (value(x) == V_FALSE)
        return kNoSource;
    const GusAtom& ax = gusAtom[x];
    for (unsigned r : flat.head(x))
        if (r != ax.source && foundsBelow(r, ax.depth, c))
            return r;
    return kNoSource;
}

// x has no source: examined again in this check unless it is false, when it
// stays pending for a check after backtracking.
void MODEL_GENERATOR::Impl::markLost(unsigned x) {
    GusAtom& ax = gusAtom[x];
    if (ax.mark != GUS_UNMARKED)
        return;
    if (value(x) == V_FALSE) {
        notePending(x);
        return;
    }
    ax.mark = GUS_LOST;
    gusLost.push_back(x);
}

void MODEL_GENERATOR::Impl::catchUpGusTrail() {
    // Local bounds: the notes never touch the trail.
    const std::pair<int, TruthValue>* entry = I->atomTrail.data() + gusTrailSeen;
    const std::pair<int, TruthValue>* last = I->atomTrail.data() + I->atomTrail.size();
    const uint8_t* watch = gusAssignWatch.data();
    for (; entry != last; ++entry) {
        int a = entry->first;
        if (a >= 0 && watch[a])
            noteGusAssignment(unsigned(a), entry->second);
    }
    gusTrailSeen = I->atomTrail.size();
}

// An atom false now that has a source; one that became must-be-true or
// true from undefined.
void MODEL_GENERATOR::Impl::noteGusAssignment(unsigned a, uint8_t old) {
    uint8_t v = value(a);
    if (v == V_FALSE) {
        if (a < gusAtom.size() && gusAtom[a].source != kNoSource)
            notePending(a);
    } else if (old == V_UNDEF && v != V_UNDEF && (gusAssignWatch[a] & 2)) {
        noteExternalHead(a);
    }
}

// a became must-be-true or true: the head atoms in other components that
// a rule with a in the head founds may be founded no longer.
void MODEL_GENERATOR::Impl::noteExternalHead(unsigned a) {
    unsigned ca = a < componentOf.size() ? componentOf[a] : UINT_MAX;
    for (unsigned r : flat.head(a)) {
        if (!(ruleState[r].gusWatch & kGusExternalHeads))
            continue;
        for (unsigned h : ruleAtoms.head(r))
            if (h != a && h < gusAtom.size() && gusAtom[h].source == r && componentOf[h] != ca)
                notePending(h);
    }
}

// Rule r became body-false, or (with external heads) head-true or one with
// a must-be-true head atom: the atoms it founds may be founded no longer.
void MODEL_GENERATOR::Impl::noteRuleFounding(unsigned r) {
    for (unsigned h : ruleAtoms.head(r))
        if (h < gusAtom.size() && gusAtom[h].source == r)
            notePending(h);
}

// Every atom of c that the first step of a check acts on is pending.
bool MODEL_GENERATOR::Impl::pendingCoversHolds(unsigned c) const {
    for (unsigned x : gusNodes.of(c, 0)) {
        const GusAtom& ax = gusAtom[x];
        bool acts = ax.source == kNoSource ? value(x) != V_FALSE
                                           : value(x) == V_FALSE || !canFound(ax.source, c);
        if (acts && !ax.listed)
            return false;
    }
    return true;
}

// x's source no longer founds it: x takes another source below its depth
// if it has one, otherwise it is lost, and so, through the recursive part
// of the positive-body occurrences, is every founded atom whose source
// stands on it and that finds no other source below its depth.
void MODEL_GENERATOR::Impl::loseSource(unsigned x, unsigned c) {
    unsigned other = sourceBelow(x, c);
    gusAtom[x].source = other;
    if (other != kNoSource)
        return;
    markLost(x);
    gusWork.clear();
    gusWork.push_back(x);
    while (!gusWork.empty()) {
        unsigned y = gusWork.back();
        gusWork.pop_back();
        FlatOccurrences::Slice occ = flat.bodyRules(y, 0);
        const unsigned* last = occ.begin() + gusRecursiveBodyRules[y];
        for (const unsigned* k = occ.begin(); k != last; ++k) {
            unsigned r = *k;
            unsigned h = headInComponent(r, c);
            if (h == UINT_MAX || gusAtom[h].source != r)
                continue;
            unsigned alt = sourceBelow(h, c);
            gusAtom[h].source = alt;
            if (alt != kNoSource)
                continue;
            markLost(h);
            gusWork.push_back(h);
        }
    }
}

void MODEL_GENERATOR::Impl::findUnfounded(unsigned c) {
    gusLost.clear();
    gusUnfounded.clear();

    // 1. Founded atoms whose source no longer founds them; atoms not
    // founded at the last check that are not false now are examined again.
    std::vector<unsigned>& pending = gusPending[c];
    auto examine = [this, c](unsigned x) {
        unsigned r = gusAtom[x].source;
        if (r == kNoSource)
            markLost(x);
        else if (value(x) == V_FALSE || !canFound(r, c))
            loseSource(x, c);
    };
    if (I->logging)
        catchUpGusTrail();
    if (gusScanAll[c] || !I->logging) {
        gusScanAll[c] = !I->logging;
        for (unsigned x : pending)
            gusAtom[x].listed = 0;
        pending.clear();
        for (unsigned x : gusNodes.of(c, 0))
            examine(x);
    } else {
        VELMOR_CHECK(pendingCoversHolds(c), "the pending atoms cover the unfounded-set scan");
        gusScan.swap(pending);
        for (unsigned x : gusScan)
            gusAtom[x].listed = 0;
        if (gusScan.size() > 1)
            std::sort(gusScan.begin(), gusScan.end());
        for (unsigned x : gusScan)
            examine(x);
        gusScan.clear();
    }
    if (gusLost.empty())
        return;

    // 2. The counting fixpoint over the lost atoms: a rule whose positive
    // body in c is founded founds its head at once, the others wait for
    // their body atoms on gusQueue.
    for (unsigned x : gusLost) {
        for (unsigned r : flat.head(x)) {
            if (!canFound(r, c))
                continue;
            unsigned n = unfoundedBodyAtomsInC(c, r);
            if (n == 0) {
                foundNow(x, r, c);
                break;
            }
            gusWaiting[r] = n;
            gusActiveRules.push_back(r);
        }
    }
    propagateGUS(c);

    // What stays lost is unfounded; the marks are cleared for the next
    // check.
    for (unsigned x : gusLost) {
        GusAtom& ax = gusAtom[x];
        ax.mark = GUS_UNMARKED;
        if (ax.source == kNoSource) {
            gusUnfounded.push_back(x);
            notePending(x);
        }
    }
    for (unsigned r : gusActiveRules)
        gusWaiting[r] = 0;
    gusActiveRules.clear();
    std::sort(gusUnfounded.begin(), gusUnfounded.end());
}

// Founding by the counting fixpoint: every body atom in c of r is founded.
void MODEL_GENERATOR::Impl::foundNow(unsigned x, unsigned r, unsigned c) {
    GusAtom& ax = gusAtom[x];
    ax.depth = foundedBodyDepth(r, c) + 1;
    ax.source = r;
    ax.mark = GUS_FOUNDED_NOW;
    gusQueue.push(V_TRUE_UNDEF, x);
}

void MODEL_GENERATOR::Impl::propagateGUS(unsigned c) {
    while (!gusQueue.empty()) {
        unsigned x = gusQueue.pop().second;
        FlatOccurrences::Slice occ = flat.bodyRules(x, 0);
        const unsigned* last = occ.begin() + gusRecursiveBodyRules[x];
        for (const unsigned* k = occ.begin(); k != last; ++k) {
            unsigned r = *k;
            uint32_t& waiting = gusWaiting[r];
            if (waiting == 0 || --waiting != 0)
                continue;
            unsigned h = headInComponent(r, c);
            if (h != UINT_MAX && gusAtom[h].source == kNoSource)
                foundNow(h, r, c);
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

}  // namespace velmor::generator
