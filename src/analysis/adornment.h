// Adornments and sideways information passing for the magic-set rewriting.
//
// How it works
//   The adorned form of a predicate p called with a pattern of bound ("b")
//   and free ("f") arguments is the predicate p#bf (one letter per
//   argument); its magic predicate is magic_p#bf (interned with the magic
//   flag of its name item) and keeps only the bound arguments.  A predicate
//   without arguments is never adorned: it keeps its own name, and its magic
//   predicate is magic_p.
//
//   adornRule places the body literals of a rule one by one, starting from
//   the variables bound in its (adorned) head: the next literal is the first
//   permissible one unless a later permissible literal is preferable
//   (literals that receive a binding first; among those database and
//   built-in literals first; among bound rule-defined literals a fully bound
//   one, then the one with more bound arguments; ties keep body order).  A
//   placed literal with a bound argument binds all its variables.  Every
//   rule-defined body literal is adorned with the bindings it receives and
//   reported in the caller's ADORNED_CALLS with the place it came from, in
//   placement order; the magic rewriting (magic.h) files them in its
//   worklist.  This header knows nothing of that worklist.
//
// Invariants
//   - Adorned and magic predicates are interned in ATOM::Predicates like any
//     other; adorned ones with the kind of the unadorned predicate.
//   - The body built by adornRule keeps the placement order, so a positive
//     literal may follow a negative one; its separator is recomputed, and
//     the magic rewriting regroups every body before it reaches the program.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/rule.h"

namespace velmor::analysis {

// The kind of place that produces an adornment.
enum AG_TYPE : int {
    AG_QUERY = 0,            // the query (or a constraint, treated like one)
    AG_RULE = 1,             // a rule whose head has one atom
    AG_DISJUNCTIVE_RULE = 2  // a rule whose head has two or more atoms
};

// The producing object, compared by address: a rule, or the query
// conjunction of a ground query.
using ADORNMENT_GENERATOR = const void*;

// A rule-defined literal adornRule placed: its (adorned) predicate and its
// place in the generator (getLiteralPosition).
struct ADORNED_CALL {
    unsigned pred;
    unsigned position;
};
using ADORNED_CALLS = std::vector<ADORNED_CALL>;

// Bound variables (variables only), in term order.
using BOUND_VARIABLES = std::set<TERM>;

bool isAdorned(const NAMES_ITEM& item);
bool isAdorned(const char* name);
std::string getUnadornedName(const NAMES_ITEM& item);
std::string getUnadornedName(const char* name);
// The text after the last "#" of an adorned name ("" otherwise).
std::string getAdornment(const char* name);

ATOM buildAdornedAtom(const ATOM& atom, const std::string& adornment);
ATOM buildUnadornedAtom(const ATOM& atom);
TLITERAL<ATOM> adornLiteral(const TLITERAL<ATOM>& literal, const BOUND_VARIABLES& bound);
ATOM adornQueryAtom(const ATOM& atom);
ATOM magic(const ATOM& atom);

bool isBound(const TERM& t, const BOUND_VARIABLES& bound);
bool fullyBound(const TLITERAL<ATOM>& literal, const BOUND_VARIABLES& bound);
bool hasBoundTerms(const ATOM& atom, const BOUND_VARIABLES& bound);
unsigned getNumberBoundTerms(const ATOM& atom, const BOUND_VARIABLES& bound);
void getBoundVars(const ATOM& atom, BOUND_VARIABLES& bound);
void updateBoundVars(BOUND_VARIABLES& bound, const TLITERAL<ATOM>& literal);

bool isPermissible(const TLITERAL<ATOM>& literal, const BOUND_VARIABLES& bound);
// Whether candidate a stays preferred over a later candidate b.
bool isPreferable(const TLITERAL<ATOM>& a, const TLITERAL<ATOM>& b, const BOUND_VARIABLES& bound);

unsigned getLiteralPosition(const TLITERAL<ATOM>& literal, ADORNMENT_GENERATOR generator,
                            AG_TYPE type);
void adornAndAddLiteralToBody(const TLITERAL<ATOM>& literal, TCONJUNCTION<TLITERAL<ATOM>>& body,
                              AG_TYPE type, ADORNMENT_GENERATOR generator, BOUND_VARIABLES& bound,
                              ADORNED_CALLS& calls);
// The adorned rule; the rule-defined literals it placed are appended to
// `calls`.
TRULE<ATOM, TLITERAL<ATOM>> adornRule(const TRULE<ATOM, TLITERAL<ATOM>>& rule,
                                      const NAMES_ITEM& adornedName, AG_TYPE type,
                                      ADORNMENT_GENERATOR generator, ADORNED_CALLS& calls);

}  // namespace velmor::analysis
