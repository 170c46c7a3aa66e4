/*
 * Rewrites a rule so that its predicates carry, as letters after a '#' in their names, which
 * arguments arrive bound. The name helpers write and parse that suffix, and the bound-set helpers
 * test one atom against a set of variables. adornRule ties them together: it seeds the set from
 * the adorned head, repeatedly picks a literal through isPermissible and isPreferable, hands it to
 * adornAndAddLiteralToBody and then widens the set. The order matters, because a literal's letters
 * depend on what earlier placements bound.
 */
#include "analysis/adornment.h"

#include <cstring>

namespace velmor::analysis {

namespace {

using LITERAL_T = TLITERAL<ATOM>;
using BODY_T = TCONJUNCTION<LITERAL_T>;
using RULE_T = TRULE<ATOM, LITERAL_T>;

PREDICATE_NAMES::TYPE kindOf(const ATOM& a) { return ATOM::Predicates.kinds[a.pred]; }

bool hasArgs(const ATOM& a) { return a.getArity() != 0; }

bool isKind(const ATOM& a, PREDICATE_NAMES::TYPE k) { return kindOf(a) == k; }

bool isEdbOrBuiltin(const ATOM& a) {
    return isKind(a, PREDICATE_NAMES::PRED_EDB) || isKind(a, PREDICATE_NAMES::PRED_BUILTIN);
}

// Stands in for a null parameter list, so argsOf can return a reference and callers can loop
// without a null test.
const std::vector<TERM> noArgs;

const std::vector<TERM>& argsOf(const ATOM& a) {
    const std::vector<TERM>* p = a.getParams();
    return p ? *p : noArgs;
}

}  // namespace

// A leading '#' alone does not make a name adorned, and a name containing "#query" needs a second
// '#'. So p#bf and #query#b are adorned, while p, #count and #query are not.
bool isAdorned(const char* name) {
    const char* first = std::strchr(name, '#');
    if (!first)
        return false;
    if (std::strstr(name, "#query"))
        return first != std::strrchr(name, '#');
    return name[0] != '#';
}

bool isAdorned(const NAMES_ITEM& item) { return isAdorned(item.name); }

std::string getUnadornedName(const char* name) {
    if (!isAdorned(name))
        return name;
    return std::string(name, std::strrchr(name, '#'));
}

std::string getUnadornedName(const NAMES_ITEM& item) { return getUnadornedName(item.name); }

std::string getAdornment(const char* name) {
    if (!isAdorned(name))
        return std::string();
    return std::string(std::strrchr(name, '#') + 1);
}

ATOM buildAdornedAtom(const ATOM& atom, const std::string& adornment) {
    if (!hasArgs(atom))
        return atom;
    std::string name = atom.getPredName();
    name += "#";
    name += adornment;
    return ATOM(name.c_str(), atom.getParams(), kindOf(atom), false);
}

ATOM buildUnadornedAtom(const ATOM& atom) {
    const std::string name = getUnadornedName(atom.getPredName());
    return ATOM(name.c_str(), atom.getParams(), kindOf(atom), false);
}

bool isBound(const TERM& t, const BOUND_VARIABLES& bound) {
    return !t.isVariable() || bound.count(t) != 0;
}

// Constants get a 'b' too: with X bound, p(X,Y,3) becomes p#bfb(X,Y,3).
LITERAL_T adornLiteral(const LITERAL_T& literal, const BOUND_VARIABLES& bound) {
    std::string a;
    for (const TERM& t : argsOf(literal.atom))
        a += isBound(t, bound) ? 'b' : 'f';
    return LITERAL_T(literal.negative, buildAdornedAtom(literal.atom, a));
}

// A query receives no bindings, so just its non-variable arguments are bound: p(1,X) becomes
// p#bf(1,X).
ATOM adornQueryAtom(const ATOM& atom) {
    std::string a;
    for (const TERM& t : argsOf(atom))
        a += t.isVariable() ? 'f' : 'b';
    return buildAdornedAtom(atom, a);
}

// Uses the atom's own suffix as the filter: p#bf(X,Y) keeps X alone. An atom without adornment has
// an empty suffix, so the loop ends at once and no argument is kept.
ATOM magic(const ATOM& atom) {
    const std::string adornment = getAdornment(atom.getPredName());
    const std::vector<TERM>& args = argsOf(atom);
    std::vector<TERM> kept;
    for (size_t i = 0; i < args.size() && i < adornment.size(); ++i)
        if (adornment[i] == 'b')
            kept.push_back(args[i]);
    return ATOM(atom.getPredName(), &kept, kindOf(atom), true);
}

bool fullyBound(const LITERAL_T& literal, const BOUND_VARIABLES& bound) {
    for (const TERM& t : argsOf(literal.atom))
        if (t.isVariable() && !bound.count(t))
            return false;
    return true;
}

bool hasBoundTerms(const ATOM& atom, const BOUND_VARIABLES& bound) {
    for (const TERM& t : argsOf(atom))
        if (isBound(t, bound))
            return true;
    return false;
}

unsigned getNumberBoundTerms(const ATOM& atom, const BOUND_VARIABLES& bound) {
    unsigned n = 0;
    for (const TERM& t : argsOf(atom))
        if (isBound(t, bound))
            ++n;
    return n;
}

// Pairs the letters after the last '#' with the arguments by position. A constant under a 'b' adds
// nothing, since the set holds variables alone.
void getBoundVars(const ATOM& atom, BOUND_VARIABLES& bound) {
    const std::vector<TERM>& args = argsOf(atom);
    if (args.empty())
        return;
    const char* name = atom.getPredName();
    const char* last = std::strrchr(name, '#');
    if (!last)
        return;
    const char* letters = last + 1;
    const size_t count = std::strlen(letters);
    for (size_t i = 0; i < args.size() && i < count; ++i)
        if (letters[i] == 'b' && args[i].isVariable())
            bound.insert(args[i]);
}

void updateBoundVars(BOUND_VARIABLES& bound, const LITERAL_T& literal) {
    for (const TERM& t : argsOf(literal.atom))
        if (t.isVariable())
            bound.insert(t);
}

// Decides whether a literal can be placed with what is bound so far. Negated literals and
// comparisons need every argument bound; equality, addition and multiplication need one, and a
// constant counts, so X = 3 passes with an empty set.
bool isPermissible(const LITERAL_T& literal, const BOUND_VARIABLES& bound) {
    const ATOM& a = literal.atom;
    if (!hasArgs(a))
        return true;
    const bool builtin = isKind(a, PREDICATE_NAMES::PRED_BUILTIN);
    // The range test relies on the comparison predicates having consecutive numbers.
    if (literal.negative ||
        (builtin && a.pred >= BUILTIN_UNEQUAL && a.pred <= BUILTIN_GREATER_OR_EQUAL))
        return fullyBound(literal, bound);
    if (builtin && a.pred == BUILTIN_EQUAL)
        return hasBoundTerms(a, bound);
    if (builtin && (a.pred == BUILTIN_ADDITION || a.pred == BUILTIN_MULTIPLICATION))
        return hasBoundTerms(a, bound);
    // Other built-ins with arguments are refused here, so adornRule leaves them for its final
    // pass.
    return !builtin;
}

// The first test that applies decides, so the order of the tests is part of the rule. False makes
// adornRule switch to the later candidate.
bool isPreferable(const LITERAL_T& la, const LITERAL_T& lb, const BOUND_VARIABLES& bound) {
    const ATOM& a = la.atom;
    const ATOM& b = lb.atom;
    const bool aProp = !hasArgs(a), bProp = !hasArgs(b);
    if (aProp && isKind(a, PREDICATE_NAMES::PRED_UNDEF))
        return true;
    if (aProp && isKind(a, PREDICATE_NAMES::PRED_EDB))
        return true;
    if (aProp && isKind(a, PREDICATE_NAMES::PRED_IDB))
        return false;
    if (bProp && isKind(b, PREDICATE_NAMES::PRED_EDB))
        return false;
    if (bProp && isKind(b, PREDICATE_NAMES::PRED_IDB))
        return true;
    const bool aBound = hasBoundTerms(a, bound), bBound = hasBoundTerms(b, bound);
    if (aBound && !bBound)
        return true;
    if (aBound && bBound && isEdbOrBuiltin(a))
        return true;
    if (aBound && bBound && isKind(b, PREDICATE_NAMES::PRED_IDB)) {
        if (fullyBound(la, bound))
            return true;
        if (fullyBound(lb, bound))
            return false;
        return getNumberBoundTerms(a, bound) >= getNumberBoundTerms(b, bound);
    }
    if (!aBound && !bBound && (isEdbOrBuiltin(a) || isKind(b, PREDICATE_NAMES::PRED_IDB)))
        return true;
    // Reached, for example, when b has a bound argument and a has none, so b takes over.
    return false;
}

// Numbers places across the rule: with two heads and three body literals, heads are 1 and 2, body
// literals 3 to 5, and a literal found nowhere gives 6. Equal body literals share the position of
// the first. A query returns before the cast, because its generator need not be a rule.
unsigned getLiteralPosition(const LITERAL_T& literal, ADORNMENT_GENERATOR generator, AG_TYPE type) {
    if (type == AG_QUERY)
        return 0;
    const RULE_T& rule = *static_cast<const RULE_T*>(generator);
    const size_t heads = rule.head ? rule.head->size() : 0;
    const size_t bodySize = rule.body ? rule.body->size() : 0;
    if (type == AG_RULE) {
        if (heads && literal.atom == (*rule.head)[0])
            return 1;
    } else {
        for (size_t h = 0; h < heads; ++h)
            if (literal.atom == (*rule.head)[h])
                return unsigned(h + 1);
    }
    for (size_t i = 0; i < bodySize; ++i)
        if ((*rule.body)[i] == literal)
            return unsigned(heads + 1 + i);
    return unsigned(heads + bodySize + 1);
}

void adornAndAddLiteralToBody(const LITERAL_T& literal, BODY_T& body, AG_TYPE type,
                              ADORNMENT_GENERATOR generator, BOUND_VARIABLES& bound,
                              ADORNED_CALLS& calls) {
    // The lookup uses the literal before adornment, as adorning it changes its predicate.
    const unsigned pos = getLiteralPosition(literal, generator, type);
    if (isKind(literal.atom, PREDICATE_NAMES::PRED_IDB)) {
        if (hasArgs(literal.atom)) {
            LITERAL_T a = adornLiteral(literal, bound);
            calls.push_back(ADORNED_CALL{a.atom.pred, pos});
            body.push_back(std::move(a));
        } else {
            calls.push_back(ADORNED_CALL{literal.atom.pred, pos});
            body.push_back(literal);
        }
        return;
    }
    body.push_back(literal);
}

// The rule needs a head with at least one atom; the first atom is the one adorned and kept in the
// result.
RULE_T adornRule(const RULE_T& rule, const NAMES_ITEM& adornedName, AG_TYPE type,
                 ADORNMENT_GENERATOR generator, ADORNED_CALLS& calls) {
    const ATOM& h = (*rule.head)[0];
    TDISJUNCTION<ATOM> head;
    if (hasArgs(h))
        head.push_back(ATOM(adornedName.name, h.getParams(), kindOf(h), false));
    else
        head.push_back(h);
    if (!rule.hasBody()) {
        if (!hasArgs(h))
            return rule;
        return RULE_T(&head, nullptr);
    }

    BOUND_VARIABLES bound;
    getBoundVars(head[0], bound);
    std::vector<LITERAL_T> candidates(rule.body->begin(), rule.body->end());
    BODY_T body;
    // With p#bf(X,Y) :- q(Z,Y), r(X,Z) over database predicates, X starts bound. q is the first
    // permissible literal but has no bound argument, so r displaces it and binds Z; q follows and
    // finds Z bound.
    while (!candidates.empty()) {
        size_t c = 0;
        while (c < candidates.size() && !isPermissible(candidates[c], bound))
            ++c;
        if (c == candidates.size())
            break;
        for (size_t d = c + 1; d < candidates.size(); ++d)
            if (isPermissible(candidates[d], bound) &&
                !isPreferable(candidates[c], candidates[d], bound))
                c = d;
        const LITERAL_T chosen = candidates[c];
        adornAndAddLiteralToBody(chosen, body, type, generator, bound, calls);
        // Widening comes after the literal is adorned, or its own variables would all read 'b'. A
        // literal with no bound argument adds nothing to the set.
        if (hasArgs(chosen.atom) && hasBoundTerms(chosen.atom, bound))
            updateBoundVars(bound, chosen);
        candidates.erase(candidates.begin() + c);
    }
    // Leftovers keep their body order and get their letters from the final set, which they no
    // longer extend.
    for (const LITERAL_T& l : candidates)
        adornAndAddLiteralToBody(l, body, type, generator, bound, calls);
    body.compute_separator();
    RULE_T result;
    result.head = std::make_unique<TDISJUNCTION<ATOM>>(std::move(head));
    result.body = std::make_unique<BODY_T>(std::move(body));
    result.body->compute_separator();
    return result;
}

}  // namespace velmor::analysis
