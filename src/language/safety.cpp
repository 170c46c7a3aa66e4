/*
 * Decides whether the plain variables of a rule, conjunction or weight get their values from
 * somewhere. isBindingLiteral says which literals supply values, and Saves searches a conjunction
 * for one that supplies a given variable. The isSafe and safeWeights checks put that question for
 * variables in heads, in literals that do not bind, and in weights and levels. A search covers the
 * whole conjunction, so the order of its literals does not matter.
 */
#include "language/safety.h"

namespace velmor {
namespace language {

using CONJ_T = TCONJUNCTION<TLITERAL<ATOM> >;

namespace {

bool IsComparison(const ATOM& atom) {
    return !atom.isAggregate() && isComparisonBuiltin(atom.getIndex()) &&
           atom.getKind() == PREDICATE_NAMES::PRED_BUILTIN;
}

bool IsValue(const TERM& t) { return t.isConstant() || t.isInt(); }

// Every VARIABLE argument of the atom is saved by one of the conjunctions.
bool VariablesSaved(const ATOM& atom, const CONJ_T& first, const CONJ_T* second) {
    const std::vector<TERM>* params = atom.getParams();
    if (!params)
        return true;
    for (const TERM& t : *params) {
        if (!t.isVariable())
            continue;
        if (Saves(first, t))
            continue;
        if (second && Saves(*second, t))
            continue;
        return false;
    }
    return true;
}

const CONJ_T* ConjunctionOf(const AGGREGATEATOM& aggregate) {
    return aggregate.func ? &aggregate.func->conjunction : nullptr;
}

}  // namespace

bool HasArgument(const ATOM& atom, const TERM& t) {
    const std::vector<TERM>* params = atom.getParams();
    if (!params)
        return false;
    for (const TERM& p : *params)
        if (p == t)
            return true;
    return false;
}

// Positive ordinary atoms bind, and so do "#" function atoms; negated literals and comparisons
// just test values, and an aggregate binds when it is an assignment.
bool isBindingLiteral(const TLITERAL<ATOM>& literal) {
    if (literal.negative)
        return false;
    const ATOM& atom = literal.atom;
    if (atom.isAggregate())
        return atom.getAggregate().assignment;
    return !IsComparison(atom);
}

bool Saves(const CONJ_T& conjunction, const TERM& variable) {
    for (const TLITERAL<ATOM>& lit : conjunction) {
        const ATOM& atom = lit.atom;
        if (isBindingLiteral(lit)) {
            if (atom.isAggregate()) {
                // An assignment gives its value to the lower term, so it saves that variable and
                // none inside the aggregate.
                if (atom.getAggregate().lower == variable)
                    return true;
            } else if (HasArgument(atom, variable)) {
                return true;
            }
        } else if (!lit.negative && !atom.isAggregate() && atom.getIndex() == BUILTIN_EQUAL &&
                   IsComparison(atom) && atom.getArity() == 2) {
            const TERM& a = atom.getParam(0);
            const TERM& b = atom.getParam(1);
            // Equality saves a variable just against a value: X == 3 saves X, but X == Y saves
            // neither, even when another literal saves Y.
            if ((a == variable && IsValue(b)) || (b == variable && IsValue(a)))
                return true;
        }
    }
    return false;
}

bool isSafe(const CONJ_T& conjunction) {
    for (const TLITERAL<ATOM>& lit : conjunction) {
        // A binding literal needs no check here: p(X), not q(X) passes, while not q(X) alone
        // fails.
        if (isBindingLiteral(lit))
            continue;
        const ATOM& atom = lit.atom;
        if (!atom.isAggregate()) {
            if (!VariablesSaved(atom, conjunction, nullptr))
                return false;
            continue;
        }
        const AGGREGATEATOM& aggregate = atom.getAggregate();
        if (aggregate.lower.isVariable() && !Saves(conjunction, aggregate.lower))
            return false;
        if (aggregate.upper.isVariable() && !Saves(conjunction, aggregate.upper))
            return false;
        const CONJ_T* inner = ConjunctionOf(aggregate);
        if (!inner)
            continue;
        for (const TLITERAL<ATOM>& m : *inner) {
            if (isBindingLiteral(m) || m.atom.isAggregate())
                continue;
            // Inside an aggregate, a variable may be saved by the inner conjunction or by the one
            // around it.
            if (!VariablesSaved(m.atom, conjunction, inner))
                return false;
        }
    }
    return true;
}

bool isSafe(const TRULE<ATOM, TLITERAL<ATOM> >& rule) {
    if (rule.head) {
        for (const ATOM& h : *rule.head) {
            const std::vector<TERM>* params = h.getParams();
            if (!params)
                continue;
            for (const TERM& t : *params) {
                if (!t.isVariable())
                    continue;
                // Without a body nothing can save a head variable, so the fact p(X) is unsafe
                // while p(a) is safe.
                if (!rule.body || !Saves(*rule.body, t))
                    return false;
            }
        }
    }
    return !rule.body || isSafe(*rule.body);
}

bool safeWeights(const TERM& weight, const TERM& level, const CONJ_T& conjunction) {
    // Constants need no saving, so a weight of 3 passes even with an empty conjunction.
    if (weight.isVariable() && !Saves(conjunction, weight))
        return false;
    if (level.isVariable() && !Saves(conjunction, level))
        return false;
    return true;
}

}  // namespace language
}  // namespace velmor
