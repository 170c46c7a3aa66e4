// Per-atom occurrence lists and the initial counters of ground rules,
// constraints and weak constraints.
#include "generator/search.h"

#include <iostream>

#include "core/end_of_run.h"

namespace velmor::generator {

namespace {

// Grows a container to n entries but never shrinks it, so existing entries keep their contents.
template <class V>
void growTo(V& v, size_t n) {
    if (v.size() < n)
        v.resize(n);
}

// Two term lists are equal when they agree in length and, position by position, in type and index.
bool sameTerms(const std::vector<TERM>& a, const std::vector<TERM>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].index != b[i].index)
            return false;
    return true;
}

}  // namespace

// Every level sum of the run stays within kCostLevelLimit: the cost the run
// starts from plus all weights of a level, were every weak constraint
// violated at once. Checked once here, so that adding a weight during the
// search needs no check.
void MODEL_GENERATOR::Impl::checkCostLimit(const COST& start) const {
    std::vector<CostWeight> total(start.weights);
    for (size_t i = 0; i < wcWeight.size(); ++i) {
        int l = wcLevel[i];
        // The range test comes first because levels count from 1 and index the array at l - 1.
        // Weights on a level outside the array are skipped; the others are added up in total as
        // the loop goes.
        if (l < 1 || size_t(l) > total.size() || addWithinCostLimit(total[l - 1], wcWeight[i]))
            continue;
        printCostLimitError(std::cerr, unsigned(l));
        StopRun(1);
    }
}

bool MODEL_GENERATOR::Impl::initialiseLinearDataStructures(GINTERPRET& interp) {
    // Builds all per-atom and per-rule structures for a new ground program, in a fixed order:
    // aggregate data, weights, occurrence counts, placed occurrences, and then the tables derived
    // from them. Returns false if a rule or constraint is already violated under interp.
    size_t n = GATOMSET::SIZE;
    // Only missing entries are zeroed here, while initialiseRules increments the counts. They
    // start from zero because freeLinearDataStructures empties the array.
    if (potentiallySupportingRules.size() < n)
        potentiallySupportingRules.resize(n, 0);
    // aggregate elements exist only where aggregate atoms do (below)
    bool aggregates = hasAggregates || AGGREGATEATOM::aggregateFunctionsCount > 0;
    if (aggregates)
        growTo(aggregateOccurrences, n);
    growTo(aggregateAtomsOfFunction, aggregateFunctionCount);
    if (positiveLookaheadDone.size() < n)
        positiveLookaheadDone.resize(n, 0);
    if (negativeLookaheadDone.size() < n)
        negativeLookaheadDone.resize(n, 0);
    if (binaryNegativeOccurrences.size() < n)
        binaryNegativeOccurrences.resize(n, 0);
    if (binaryPositiveOccurrences.size() < n)
        binaryPositiveOccurrences.resize(n, 0);

    // The aggregate flags and sets have to be ready before the rules and constraints are read,
    // since both passes look them up for each literal.
    aggregateAtom.assign(n, 0);
    aggregateInfo.clear();
    aggregateSets.clear();
    if (aggregates) {
        aggregateInfo.resize(n);
        aggregateSets.resize(aggregateFunctionCount);
        for (unsigned a = 0; a < n; ++a) {
            if (GATOM::fromIndex(a).isAggregate()) {
                aggregateAtom[a] = 1;
                cacheAggregateAtom(a);
            }
        }
    }
    wcWeight.resize(weakConstraints.size());
    wcLevel.resize(weakConstraints.size());
    for (size_t i = 0; i < weakConstraints.size(); ++i) {
        // Weights and levels are copied into plain arrays, which the limit check and the initial
        // cost below read.
        wcWeight[i] = uint32_t(weakConstraints[i].getWeight());
        wcLevel[i] = weakConstraints[i].getLevel();
    }
    checkCostLimit(interp.cost);

    ruleState.assign(rules.size(), RuleState());
    constraintState.assign(constraints.size(), ConjunctionState());
    weakState.assign(weakConstraints.size(), ConjunctionState());
    countOccurrences();
    // A violated rule skips the constraints, and any violation skips the weak constraints, so the
    // cost is not changed for an interpretation that is given up anyway. The lists are then only
    // partly filled.
    bool consistent = initialiseRules(interp) && initialiseConstraints(interp);
    if (consistent)
        initialiseWeakConstraints(interp);
    flat.finishPlacing();
    // Swapping with an empty vector releases the memory, which clear() would keep. These counters
    // are needed only while rules are being placed.
    std::vector<uint32_t>().swap(headFront);
    buildFlatOccurrences();
    // The lists were rebuilt, so they get a new key; one taken from the old lists no longer
    // matches.
    flatListsKey = velmor::checker::FlatRules::newKey();
    // The partner table is indexed by position in the item array, so it can be built only after
    // every occurrence has its final place.
    buildConstraintPartners();
    return consistent;
}

void MODEL_GENERATOR::Impl::buildConstraintPartners() {
    constraintPartners.clear();
    // popped is empty when no constraint is binary. The partner table then stays empty too, and
    // binaryOccurrences falls back to the counters.
    if (popped.empty())
        return;
    constraintPartners.assign(flat.itemCount(), 0);
    const uint32_t* items = flat.itemData();
    for (unsigned a = 0; a < flat.owners(); ++a)
        for (unsigned sign = 0; sign < 2; ++sign)
            for (const uint32_t& ci : flat.constraints(a, sign)) {
                const uint32_t first = binaryLiterals[2 * std::size_t{ci}];
                if (first == kNotBinary)
                    continue;
                // Literals are coded as twice the atom plus one if negated. For ":- p, not q" with
                // atoms 5 and 7 the pair is 10 and 15: seen from atom 5 the partner is 15, so the
                // entry holds atom 7 shifted by two, together with kPoppedTrue.
                const uint32_t partner = first == 2 * a + sign ? binaryLiterals[2 * ci + 1] : first;
                // The low bits name the popped state that makes the partner literal fail and so
                // satisfies the constraint: true for a negated atom, false for a plain one.
                const uint32_t fails = (partner & 1) ? kPoppedTrue : kPoppedFalse;
                // The position comes from the address of the list entry, so the loop variable must
                // remain a reference into the item array; a copy would give a meaningless offset.
                constraintPartners[size_t(&ci - items)] = (partner >> 1) << 2 | fails;
            }
}

// The first pass of the occurrence lists' build: their lengths.
void MODEL_GENERATOR::Impl::countOccurrences() {
    // Must count exactly what the initialise functions place later, with the same part for each
    // literal. The lists are laid out from these lengths, so an occurrence placed but not counted
    // would have no room.
    size_t n = GATOMSET::SIZE;
    flat.keepParts(!constraints.empty(), !weakConstraints.empty());
    flat.startCounting(n);
    for (const GRULE& r : rules) {
        if (r.head)
            for (const GATOM& h : *r.head)
                flat.count(h.index, FlatOccurrences::kHead);
        if (r.body)
            for (size_t i = 0; i < r.body->size(); ++i)
                flat.count((*r.body)[i].atom.index,
                           FlatOccurrences::kBodyRules + (i < r.body->separator ? 0 : 1));
    }
    for (const GCONSTRAINT& c : constraints)
        for (size_t i = 0; i < c.size(); ++i)
            flat.count(c[i].atom.index, FlatOccurrences::kConstraints + (i < c.separator ? 0 : 1));
    for (const GWEAKCONSTRAINT& w : weakConstraints)
        for (size_t i = 0; i < w.size(); ++i)
            flat.count(w[i].atom.index,
                       FlatOccurrences::kWeakConstraints + (i < w.separator ? 0 : 1));
    flat.layOut();
    if (gusComponentsExist) {
        // The front counters start at zero and exist only when gusComponentsExist is set, the same
        // condition under which placeRule uses them.
        headFront.assign(n, 0);
        gusRecursiveBodyRules.assign(n, 0);
    }
}

// The flat lists are the pointer lists turned into item numbers, kept in
// their order: the propagation visits occurrences as the lists hold them.
namespace {

// The positive and the negative part of a body (none: two empty parts).
void addBody(FlatAtoms& into, const GCONJUNCTION* body) {
    // Closes exactly two parts whatever the body looks like, because readers find a body by
    // counting parts. With three literals and separator 1 the first part closes before the second
    // literal; with no negative literals, or no body, the test after the loop closes the positive
    // part.
    size_t n = body ? body->size() : 0, separator = body ? body->separator : 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == separator)
            into.closePart();
        into.add((*body)[i].atom.index);
    }
    if (separator >= n)
        into.closePart();
    into.closePart();
}

}  // namespace

void MODEL_GENERATOR::Impl::buildFlatOccurrences() {
    // Each rule adds three parts in rule order: head, positive body, negative body. The head part
    // is closed even when there is no head, otherwise the parts of all later rules would shift.
    ruleAtoms.clear();
    for (const GRULE& r : rules) {
        if (r.head)
            for (const GATOM& h : *r.head)
                ruleAtoms.add(h.index);
        ruleAtoms.closePart();
        addBody(ruleAtoms, r.body.get());
    }
    constraintAtoms.clear();
    for (const GCONSTRAINT& c : constraints)
        addBody(constraintAtoms, &c);
    weakAtoms.clear();
    for (const GWEAKCONSTRAINT& w : weakConstraints)
        addBody(weakAtoms, &w);
    size_t n = GATOMSET::SIZE;
    aggregateElement.assign(n, 0);
    // Marks the atoms that occur in some aggregate set. It depends on aggregateOccurrences, which
    // the initialise passes fill, so it cannot run before them.
    for (size_t a = 0; a < aggregateOccurrences.size(); ++a)
        aggregateElement[a] = !aggregateOccurrences[a].empty();
    if (gusComponentsExist)
        buildGusLists();
}

void MODEL_GENERATOR::Impl::freeLinearDataStructures() {
    // This array must be emptied: a later initialisation only adds to the counts, and support left
    // from an old program would be counted again.
    potentiallySupportingRules.clear();
    aggregateOccurrences.clear();
    aggregateAtomsOfFunction.clear();
    flat.clear();
    ruleAtoms.clear();
    // The key changes with the lists here as well, so a key held from before does not pass for the
    // emptied ones.
    flatListsKey = velmor::checker::FlatRules::newKey();
    constraintAtoms.clear();
    weakAtoms.clear();
    aggregateElement.clear();
    ruleState.clear();
    constraintState.clear();
    binaryLiterals.clear();
    popped.clear();
    constraintPartners.clear();
    weakState.clear();
}

bool MODEL_GENERATOR::Impl::sameComponentInHead(const GRULE& rule, unsigned atom) const {
    // Looks for a head atom other than the given one in the same component. Atoms beyond the end
    // of componentOf, or marked UINT_MAX, belong to no component and never match. For a head "a |
    // b" the answer for a depends on b alone.
    if (!rule.head || atom >= componentOf.size())
        return false;
    unsigned c = componentOf[atom];
    if (c == UINT_MAX)
        return false;
    for (const GATOM& h : *rule.head) {
        if (h.index != atom && h.index < componentOf.size() && componentOf[h.index] == c)
            return true;
    }
    return false;
}

// Front entries (the rules with another head atom in the atom's component)
// are kept before the others; the order within each part carries no
// meaning, so a front insertion swaps the new entry with the first entry
// behind the front ones instead of shifting the list.
void MODEL_GENERATOR::Impl::placeRule(unsigned part, unsigned atom, const GRULE& rule) {
    unsigned ri = ruleNumber(rule);
    // Without such components, or without a second head atom from the atom's component, the rule
    // goes behind the front entries in the ordinary way.
    if (!gusComponentsExist || !sameComponentInHead(rule, atom)) {
        flat.place(atom, part, ri);
        return;
    }
    // Head and positive body lists have separate front counters. The one for bodies outlives the
    // build, whereas headFront is dropped once all rules are placed.
    std::vector<uint32_t>& front =
        part == FlatOccurrences::kHead ? headFront : gusRecursiveBodyRules;
    flat.placeFront(atom, part, ri, front[atom]);
}

bool MODEL_GENERATOR::Impl::initialiseRules(const GINTERPRET& interp) {
    // Sets the counters of each rule from the current values and places its occurrences. Stops at
    // the first violated rule, leaving the later ones unplaced.
    for (GRULE& r : rules) {
        RuleState& st = rs(r);
        st = RuleState();
        // A rule counts as violated until a literal shows otherwise: a head atom that is not
        // false, or a body literal that is undefined or false. A rule with an empty body and only
        // false head atoms therefore stays violated.
        bool violated = true;
        if (r.head) {
            unsigned pos = 0;
            for (const GATOM& h : *r.head) {
                ++pos;
                unsigned a = h.index;
                placeRule(FlatOccurrences::kHead, a, r);
                uint8_t v = interp.values[a];
                if (v == V_UNDEF) {
                    ++st.undefHead;
                    violated = false;
                } else if (v == V_MBT) {
                    // A must-be-true head atom counts as open, because it still needs support, but
                    // the rule can no longer be violated through it.
                    ++st.undefHead;
                    ++st.mbtHead;
                    violated = false;
                } else if (isTrueV(v)) {
                    // trueHeadPosition names the head atom as long as it is the only true one.
                    // With three true atoms it becomes 1, then 0 at the second, and stays 0 at the
                    // third because satisfaction is already set. A rule with two true head atoms
                    // supports neither.
                    if (st.satisfaction == 0) {
                        st.satisfaction = RuleState::SAT_HEAD_TRUE;
                        st.trueHeadPosition = pos;
                    } else if (st.trueHeadPosition != 0) {
                        st.trueHeadPosition = 0;
                    }
                    violated = false;
                }
            }
        }
        if (r.body) {
            const GCONJUNCTION& b = *r.body;
            for (size_t i = 0; i < b.size(); ++i) {
                unsigned a = b[i].atom.index;
                uint8_t v = interp.values[a];
                if (i < b.separator) {
                    placeRule(FlatOccurrences::kBodyRules, a, r);
                    if (aggregateAtom[a])
                        updateAggregatesLinearStructures(a);
                    if (v == V_UNDEF) {
                        ++st.undefBody[0];
                        violated = false;
                    } else if (v == V_MBT) {
                        // A must-be-true atom in the positive body is counted as open, yet
                        // violated is left alone: if all head atoms are false, the rule is
                        // violated although the atom is not fully true.
                        ++st.undefBody[0];
                        ++st.mbtPosBody;
                    } else if (v == V_FALSE) {
                        // A false body satisfies the rule and also removes its support for any
                        // head atom, so the position found in the head loop is dropped.
                        st.satisfaction |= RuleState::SAT_BODY_FALSE;
                        st.trueHeadPosition = 0;
                        violated = false;
                    }
                } else {
                    // Negative occurrences are placed directly, since the front order applies to
                    // heads and positive bodies only.
                    flat.place(a, FlatOccurrences::kBodyRules + 1, ruleNumber(r));
                    if (aggregateAtom[a])
                        updateAggregatesLinearStructures(a);
                    if (v == V_UNDEF) {
                        ++st.undefBody[1];
                        // For a negative literal must-be-true already counts as true and makes the
                        // body false, so no separate must-be-true counter is needed on this side.
                        violated = false;
                    } else if (v == V_MBT || isTrueV(v)) {
                        st.satisfaction |= RuleState::SAT_BODY_FALSE;
                        st.trueHeadPosition = 0;
                        violated = false;
                    }
                }
            }
        }
        // Support is counted after the body, which may have cleared trueHeadPosition. If one head
        // atom alone is true only that atom gains support; if the rule is unsatisfied every head
        // atom does; otherwise none.
        if (r.head) {
            unsigned pos = 0;
            for (const GATOM& h : *r.head) {
                ++pos;
                if ((st.trueHeadPosition != 0 && st.trueHeadPosition == pos) ||
                    (st.trueHeadPosition == 0 && st.satisfaction == 0))
                    ++potentiallySupportingRules[h.index];
            }
        }
        if (violated)
            return false;
    }
    return true;
}

namespace {

// Shared by constraints and weak constraints: counts and registers the
// literals; returns whether the constraint is violated already.
template <class C, class Register>
bool initialiseConjunction(const C& c, ConjunctionState& st, const GINTERPRET& interp,
                           Register reg) {
    // Unlike in a rule, a must-be-true atom in the positive part is not counted as open; it is
    // simply taken as true. A conjunction is violated when no literal is undefined or false, which
    // includes an empty one.
    st = ConjunctionState();
    bool violated = true;
    for (size_t i = 0; i < c.size(); ++i) {
        unsigned a = c[i].atom.index;
        uint8_t v = interp.values[a];
        bool positive = i < c.separator;
        reg(a, positive);
        if (positive) {
            if (v == V_UNDEF) {
                ++st.undefBody[0];
                violated = false;
            } else if (v == V_FALSE) {
                st.satisfied = 1;
                violated = false;
            }
        } else {
            if (v == V_UNDEF) {
                ++st.undefBody[1];
                violated = false;
            } else if (v == V_MBT || isTrueV(v)) {
                st.satisfied = 1;
                violated = false;
            }
        }
    }
    return violated;
}

}  // namespace

bool MODEL_GENERATOR::Impl::initialiseConstraints(const GINTERPRET& interp) {
    // Each constraint has two entries, at 2 * ci and 2 * ci + 1, both kNotBinary unless it has
    // exactly two literals over different atoms. A constraint that names one atom twice has no
    // partner and stays with the counters.
    binaryLiterals.assign(2 * constraints.size(), kNotBinary);
    bool anyBinary = false;
    for (size_t ci = 0; ci < constraints.size(); ++ci) {
        const GCONSTRAINT& c = constraints[ci];
        if (c.size() != 2 || c[0].atom.index == c[1].atom.index)
            continue;
        for (size_t k = 0; k < 2; ++k)
            binaryLiterals[2 * ci + k] = 2 * c[k].atom.index + (k < c.separator ? 0u : 1u);
        anyBinary = true;
    }
    popped.clear();
    if (anyBinary) {
        // Atoms that occur in no binary constraint remain kNotTracked. The others start with the
        // state that matches their current value, so atoms decided before the search are not taken
        // for open ones.
        popped.assign(GATOMSET::SIZE, kNotTracked);
        for (uint32_t lit : binaryLiterals)
            if (lit != kNotBinary)
                popped[lit >> 1] = poppedClass(interp.values[lit >> 1]);
    }
    for (GCONSTRAINT& c : constraints) {
        uint32_t ci = uint32_t(&c - constraints.data());
        bool violated = initialiseConjunction(c, cs(c), interp, [&](unsigned a, bool positive) {
            flat.place(a, FlatOccurrences::kConstraints + (positive ? 0 : 1), ci);
            if (aggregateAtom[a])
                updateAggregatesLinearStructures(a);
        });
        // The occurrences of the violated constraint are already placed, but the constraints after
        // it are not.
        if (violated)
            return false;
    }
    return true;
}

void MODEL_GENERATOR::Impl::initialiseWeakConstraints(GINTERPRET& interp) {
    for (size_t i = 0; i < weakConstraints.size(); ++i) {
        GWEAKCONSTRAINT& w = weakConstraints[i];
        bool violated =
            initialiseConjunction(w, weakState[i], interp, [&](unsigned a, bool positive) {
                flat.place(a, FlatOccurrences::kWeakConstraints + (positive ? 0 : 1), uint32_t(i));
                if (aggregateAtom[a])
                    updateAggregatesLinearStructures(a);
            });
        if (violated) {
            int l = wcLevel[i];
            // The old sum is logged before it is changed, so that undoing the trail can restore
            // it. A level outside the cost array is logged with 0 and adds nothing.
            if (interp.logging)
                interp.costTrail.emplace_back(l, (l >= 1 && unsigned(l) <= interp.cost.levels)
                                                     ? interp.cost.weights[l - 1]
                                                     : 0u);
            // The addition needs no overflow test because checkCostLimit has already added up all
            // weights of the level.
            if (l >= 1 && unsigned(l) <= interp.cost.levels)
                interp.cost.weights[l - 1] += wcWeight[i];
        }
    }
}

void MODEL_GENERATOR::Impl::updateAggregatesLinearStructures(unsigned g) {
    // Runs for each body literal over an aggregate atom, so the same atom can arrive many times;
    // both registrations below look for an existing entry first, which makes repeated calls
    // harmless.
    unsigned f = aggregateInfo[g].function;
    if (f >= aggregateAtomsOfFunction.size())
        return;
    const AggregateSetCache& set = setOf(f);
    for (size_t k = 0; k < set.atoms.size(); ++k) {
        unsigned e = set.atoms[k];
        std::vector<AggregateOccurrence>& occ = aggregateOccurrences[e];
        bool present = false;
        for (const AggregateOccurrence& o : occ) {
            // An atom may occur in one function's set with different terms, and each combination
            // gets its own entry. Only an equal function with equal terms counts as a duplicate.
            if (o.function == f && sameTerms(o.terms, set.elementTerms[k])) {
                present = true;
                break;
            }
        }
        if (!present)
            occ.push_back(AggregateOccurrence{f, set.elementTerms[k]});
    }
    // Several aggregate atoms can share one function, and each is listed once under it.
    std::vector<unsigned>& atoms = aggregateAtomsOfFunction[f];
    for (unsigned x : atoms)
        if (x == g)
            return;
    atoms.push_back(g);
}

}  // namespace velmor::generator
