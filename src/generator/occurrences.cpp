// Per-atom occurrence lists and the initial counters of ground rules,
// constraints and weak constraints.
#include "generator/search.h"

#include <iostream>

#include "core/end_of_run.h"

namespace {

template <class V>
void growTo(V& v, size_t n) {
    if (v.size() < n)
        v.resize(n);
}

bool sameTerms(std::vector<TERM> const& a, std::vector<TERM> const& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].index != b[i].index)
            return false;
    return true;
}

} // namespace

// Every level sum of the run stays within kCostLevelLimit: the cost the run
// starts from plus all weights of a level, were every weak constraint
// violated at once. Checked once here, so that adding a weight during the
// search needs no check.
void MODEL_GENERATOR::Impl::checkCostLimit(COST const& start) const {
    std::vector<CostWeight> total(start.weights);
    for (size_t i = 0; i < wcWeight.size(); ++i) {
        int l = wcLevel[i];
        if (l < 1 || size_t(l) > total.size() || addWithinCostLimit(total[l - 1], wcWeight[i]))
            continue;
        printCostLimitError(std::cerr, unsigned(l));
        StopRun(1);
    }
}

bool MODEL_GENERATOR::Impl::initialiseLinearDataStructures(GINTERPRET& interp) {
    size_t n = GATOMSET::SIZE;
    growTo(headOccurrences, n);
    growTo(posBodyOccurrences, n);
    growTo(negBodyOccurrences, n);
    growTo(posConstraintOccurrences, n);
    growTo(negConstraintOccurrences, n);
    growTo(posWeakConstraintOccurrences, n);
    growTo(negWeakConstraintOccurrences, n);
    if (potentiallySupportingRules.size() < n)
        potentiallySupportingRules.resize(n, 0);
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

    aggregateAtom.assign(n, 0);
    aggregateInfo.clear();
    aggregateSets.clear();
    if (hasAggregates || AGGREGATEATOM::aggregateFunctionsCount > 0) {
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
        wcWeight[i] = uint32_t(weakConstraints[i].getWeight());
        wcLevel[i] = weakConstraints[i].getLevel();
    }
    checkCostLimit(interp.cost);

    ruleState.assign(rules.size(), RuleState());
    constraintState.assign(constraints.size(), ConjunctionState());
    weakState.assign(weakConstraints.size(), ConjunctionState());
    bool consistent = initialiseRules(interp) && initialiseConstraints(interp);
    if (consistent)
        initialiseWeakConstraints(interp);
    buildFlatOccurrences();
    return consistent;
}

// The flat lists are the pointer lists turned into item numbers, kept in
// their order: the propagation visits occurrences as the lists hold them.
namespace {

// The positive and the negative part of a body (none: two empty parts).
void addBody(FlatAtoms& into, GCONJUNCTION const* body) {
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

} // namespace

void MODEL_GENERATOR::Impl::buildFlatOccurrences() {
    ruleAtoms.clear();
    for (GRULE const& r : rules) {
        if (r.head)
            for (GATOM const& h : *r.head)
                ruleAtoms.add(h.index);
        ruleAtoms.closePart();
        addBody(ruleAtoms, r.body);
    }
    constraintAtoms.clear();
    for (GCONSTRAINT const& c : constraints)
        addBody(constraintAtoms, &c);
    weakAtoms.clear();
    for (GWEAKCONSTRAINT const& w : weakConstraints)
        addBody(weakAtoms, &w);
    flat.clear();
    size_t n = GATOMSET::SIZE;
    aggregateElement.assign(n, 0);
    for (size_t a = 0; a < n; ++a) {
        aggregateElement[a] = !aggregateOccurrences[a].empty();
        for (GRULE* r : headOccurrences[a].rules)
            flat.add(ruleNumber(*r));
        flat.closePart();
        for (GRULEPTRS const* list : {&posBodyOccurrences[a], &negBodyOccurrences[a]}) {
            for (GRULE* r : list->rules)
                flat.add(ruleNumber(*r));
            flat.closePart();
        }
        for (auto const* list : {&posConstraintOccurrences[a], &negConstraintOccurrences[a]}) {
            for (GCONSTRAINT* c : *list)
                flat.add(uint32_t(c - constraints.data()));
            flat.closePart();
        }
        for (auto const* list :
             {&posWeakConstraintOccurrences[a], &negWeakConstraintOccurrences[a]}) {
            for (GWEAKCONSTRAINT* w : *list)
                flat.add(uint32_t(wcIndex(*w)));
            flat.closePart();
        }
    }
    if (gusComponentsExist)
        buildGusLists();
}

void MODEL_GENERATOR::Impl::freeLinearDataStructures() {
    headOccurrences.clear();
    posBodyOccurrences.clear();
    negBodyOccurrences.clear();
    posConstraintOccurrences.clear();
    negConstraintOccurrences.clear();
    posWeakConstraintOccurrences.clear();
    negWeakConstraintOccurrences.clear();
    potentiallySupportingRules.clear();
    aggregateOccurrences.clear();
    aggregateAtomsOfFunction.clear();
    flat.clear();
    ruleAtoms.clear();
    constraintAtoms.clear();
    weakAtoms.clear();
    aggregateElement.clear();
    ruleState.clear();
    constraintState.clear();
    weakState.clear();
}

bool MODEL_GENERATOR::Impl::sameComponentInHead(GRULE const& rule, unsigned atom) const {
    if (!rule.head || atom >= componentOf.size())
        return false;
    unsigned c = componentOf[atom];
    if (c == UINT_MAX)
        return false;
    for (GATOM const& h : *rule.head) {
        if (h.index != atom && h.index < componentOf.size() && componentOf[h.index] == c)
            return true;
    }
    return false;
}

// Front entries are kept before the separator; the order within each part
// carries no meaning, so a front insertion swaps the new entry with the first
// entry after the separator instead of shifting the list.
void MODEL_GENERATOR::Impl::registerSplit(GRULEPTRS& list, GRULE* rule, bool front) {
    list.rules.push_back(rule);
    if (front) {
        std::swap(list.rules[list.separator], list.rules.back());
        ++list.separator;
    }
}

bool MODEL_GENERATOR::Impl::initialiseRules(GINTERPRET const& interp) {
    for (GRULE& r : rules) {
        RuleState& st = rs(r);
        st = RuleState();
        bool violated = true;
        if (r.head) {
            unsigned pos = 0;
            for (GATOM const& h : *r.head) {
                ++pos;
                unsigned a = h.index;
                registerSplit(headOccurrences[a], &r,
                              gusComponentsExist && sameComponentInHead(r, a));
                uint8_t v = interp.values[a];
                if (v == V_UNDEF) {
                    ++st.undefHead;
                    violated = false;
                } else if (v == V_MBT) {
                    ++st.undefHead;
                    ++st.mbtHead;
                    violated = false;
                } else if (isTrueV(v)) {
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
            GCONJUNCTION const& b = *r.body;
            for (size_t i = 0; i < b.size(); ++i) {
                unsigned a = b[i].atom.index;
                uint8_t v = interp.values[a];
                if (i < b.separator) {
                    registerSplit(posBodyOccurrences[a], &r,
                                  gusComponentsExist && sameComponentInHead(r, a));
                    if (aggregateAtom[a])
                        updateAggregatesLinearStructures(a);
                    if (v == V_UNDEF) {
                        ++st.undefBody[0];
                        violated = false;
                    } else if (v == V_MBT) {
                        ++st.undefBody[0];
                        ++st.mbtPosBody;
                    } else if (v == V_FALSE) {
                        st.satisfaction |= RuleState::SAT_BODY_FALSE;
                        st.trueHeadPosition = 0;
                        violated = false;
                    }
                } else {
                    negBodyOccurrences[a].rules.push_back(&r);
                    if (aggregateAtom[a])
                        updateAggregatesLinearStructures(a);
                    if (v == V_UNDEF) {
                        ++st.undefBody[1];
                        violated = false;
                    } else if (v == V_MBT || isTrueV(v)) {
                        st.satisfaction |= RuleState::SAT_BODY_FALSE;
                        st.trueHeadPosition = 0;
                        violated = false;
                    }
                }
            }
        }
        if (r.head) {
            unsigned pos = 0;
            for (GATOM const& h : *r.head) {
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
bool initialiseConjunction(C const& c, ConjunctionState& st, GINTERPRET const& interp,
                           Register reg) {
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

} // namespace

bool MODEL_GENERATOR::Impl::initialiseConstraints(GINTERPRET const& interp) {
    for (GCONSTRAINT& c : constraints) {
        bool violated = initialiseConjunction(c, cs(c), interp, [&](unsigned a, bool positive) {
            (positive ? posConstraintOccurrences : negConstraintOccurrences)[a].push_back(&c);
            if (aggregateAtom[a])
                updateAggregatesLinearStructures(a);
        });
        if (violated)
            return false;
    }
    return true;
}

void MODEL_GENERATOR::Impl::initialiseWeakConstraints(GINTERPRET& interp) {
    for (size_t i = 0; i < weakConstraints.size(); ++i) {
        GWEAKCONSTRAINT& w = weakConstraints[i];
        bool violated = initialiseConjunction(w, weakState[i], interp, [&](unsigned a, bool positive) {
            (positive ? posWeakConstraintOccurrences : negWeakConstraintOccurrences)[a]
                .push_back(&w);
            if (aggregateAtom[a])
                updateAggregatesLinearStructures(a);
        });
        if (violated) {
            int l = wcLevel[i];
            if (interp.logging)
                interp.costTrail.emplace_back(
                    l, (l >= 1 && unsigned(l) <= interp.cost.levels) ? interp.cost.weights[l - 1]
                                                                     : 0u);
            if (l >= 1 && unsigned(l) <= interp.cost.levels)
                interp.cost.weights[l - 1] += wcWeight[i];
        }
    }
}

void MODEL_GENERATOR::Impl::updateAggregatesLinearStructures(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    if (f >= aggregateAtomsOfFunction.size())
        return;
    AggregateSetCache const& set = setOf(f);
    for (size_t k = 0; k < set.atoms.size(); ++k) {
        unsigned e = set.atoms[k];
        std::vector<AggregateOccurrence>& occ = aggregateOccurrences[e];
        bool present = false;
        for (AggregateOccurrence const& o : occ) {
            if (o.function == f && sameTerms(o.terms, set.elementTerms[k])) {
                present = true;
                break;
            }
        }
        if (!present)
            occ.push_back(AggregateOccurrence{f, set.elementTerms[k]});
    }
    std::vector<unsigned>& atoms = aggregateAtomsOfFunction[f];
    for (unsigned x : atoms)
        if (x == g)
            return;
    atoms.push_back(g);
}
