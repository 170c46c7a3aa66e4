// Unfounded-set fixpoint and transformed rules.
//
// How it works: an unfounded set U with respect to a total interpretation I
// is a set of true atoms such that every rule with a head atom in U has a
// false body, a positive body atom in U, or a true head atom outside U.
//   - FixpointR shrinks a candidate set X by removing, until nothing changes,
//     every atom h that has a rule whose body is true, whose positive body
//     atoms all lie outside X and whose only true head atom is h.  The rule
//     supports h whatever unfounded subset of X is chosen, so h is in none.
//     Removal only makes further removals possible, so the result does not
//     depend on the order; it is computed with a work queue and per-rule
//     counts of positive body atoms still in X, in time linear in the rules.
//     For a head-cycle-free program the remainder is the greatest unfounded
//     subset of X; otherwise it only bounds it.
//   - TransformAllRules builds the guess program over X: the disjunctive fact
//     of the atoms of X that are in S, and for each rule with a true body and
//     all its true head atoms h1..hk in X, with b1..bm its positive body atoms
//     in X, the rule b1 v ... v bm :- h1, ..., hk (the constraint
//     :- h1, ..., hk when m = 0).  Reading a true atom as "in U", its models
//     are exactly the unfounded subsets of X that meet S.
//   - addTransformedRule makes one rule's guess form, or its reduct form
//     h1 v ... v hk :- b1, ..., bm (used to build the graph of the remainder).
//
// An atom is true in I when its value is MUST_BE_TRUE or above 3, and false
// when its value is exactly FALSE.  A candidate set is a GATOMSET with a
// separate count of its members; the two are always updated together.
#pragma once

#include <vector>

#include "checker/flat_rules.h"
#include "checker/recent_models.h"
#include "core/interpret.h"
#include "core/rule.h"

namespace velmor::checker {

inline bool mcIsTrue(const GINTERPRET& I, const GATOM& a) {
    const TruthValue v = I.values[a.index];
    return v == MUST_BE_TRUE || isTrueValue(v);
}
inline bool mcIsFalse(const GINTERPRET& I, const GATOM& a) { return I.values[a.index] == FALSE; }

// Shrinks X (with `count` members) to the remainder of the fixpoint.
void FixpointR(const GRULES& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count);
void FixpointR(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count);
void FixpointR(const FlatRules& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count);

// Whether the rule places a condition on the unfounded subsets of X: its
// body is true, no positive body atom is one of its head atoms, it has a
// true head atom and all its true head atoms lie in X.
bool constrainsUnfoundedSets(const GRULE& rule, const GINTERPRET& I, const GATOMSET& X);

// Builder of one transformed rule.
template <class R>
struct RULE_FACTORY {
    TDISJUNCTION<GATOM> head;
    TCONJUNCTION<TLITERAL<GATOM> > body;
    std::vector<R>* rules;
    GCONSTRAINTS* constraints;
    bool headEmpty = true;
    bool bodyEmpty = true;

    RULE_FACTORY(std::vector<R>* r, GCONSTRAINTS* c) : rules(r), constraints(c) {}
};

// Transforms one rule into its guess form (guess = true) or its reduct form,
// emitting it through the factory.  False when the rule places no condition
// on unfounded subsets of X (nothing emitted).
bool addTransformedRule(const GRULE& rule, const GINTERPRET& I, const GATOMSET& X,
                        RULE_FACTORY<GRULE>& factory, bool guess);

// Appends the guess program of X to the output vectors; returns the number
// of source rules that produced a rule or constraint (the disjunctive fact is
// not counted).  `domain`, when given, lists in ascending order a superset of
// the members of X (otherwise every ground atom is looked at).
unsigned TransformAllRules(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                           const GATOMSET& X, GRULES& outRules, GCONSTRAINTS& outConstraints,
                           const std::vector<unsigned>* domain = nullptr);
unsigned TransformAllRules(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, const GATOMSET& S,
                           const GATOMSET& X, GRULES& outRules, GCONSTRAINTS& outConstraints,
                           const std::vector<unsigned>* domain = nullptr);

// Decides whether the rules and constraints (over atoms of X) have a model:
// each rule is the clause of its head atoms and its negated body atoms, each
// constraint the clause of its negated body atoms.  When satisfiable and
// `out` is given, out receives the true atoms of the model found (all other
// flags cleared).  Literals over atoms outside X are read as FALSE atoms.
bool run_satz(const GRULES& rules, const GCONSTRAINTS& constraints, const GATOMSET& X,
              GATOMSET* out, const std::vector<unsigned>* domain = nullptr);

// Decides the guess program of X over the rules, as TransformAllRules
// followed by run_satz would, but writes the clauses for the search
// directly instead of building the guess program as rules, and first tries
// the unfounded sets found lately as models of those clauses.  True when an
// unfounded subset of X meeting S exists; its atoms then go to `out`.
bool SearchUnfoundedSet(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out,
                        const std::vector<unsigned>* domain = nullptr);
bool SearchUnfoundedSet(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out,
                        const std::vector<unsigned>* domain = nullptr);
bool SearchUnfoundedSet(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out,
                        const std::vector<unsigned>* domain = nullptr);
// The unfounded sets that SearchUnfoundedSet tries before its search
// (checker/recent_models.h); kept for the whole run.
RecentModels& RecentUnfoundedSets();

}  // namespace velmor::checker
