// Aggregate standardisation and equality binding.
//
// How it works: every aggregate leaves the reader in one shape: integer
// guards inclusive (a strict lower guard L becomes L+1, a strict upper U
// becomes U-1) and a conjunction of exactly one positive literal.  When the
// written conjunction needs more (several literals, or context from the
// enclosing body), it is replaced by one atom of an auxiliary predicate
// "aux#<description>" defined by an auxiliary rule that is filed like any
// rule.  The description is canonical up to renaming of variables (its
// literals in atom order), so equal aggregates share their auxiliary
// predicate; the auxiliary rule's body keeps the written order.  The
// auxiliary body takes only what the set needs: a negated literal or an
// unrelated literal of the body would make the auxiliary predicate depend
// on predicates the set does not read.  A variable the body binds outside
// the aggregate - by a literal or by an assignment's guard - is global to
// the set; a set that reads an assigned variable it does not bind takes
// the assignment into its auxiliary body.
//
// Equality binding replaces a variable compared with "==" to a constant (or
// to a lower-numbered variable) everywhere in the statement before its
// safety is checked.
//
// Invariants: the enclosing statement's variable numbering survives the
// filing of an auxiliary rule; messages are counted in the reading status.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "language/model.h"

namespace velmor {
namespace language {

struct RuleReading;

using GUARD = std::pair<TERM, bool>;  // guard term, inclusive

GUARD standardizeGuard(RuleReading& reading, const TERM& guard, bool inclusive, bool isLower);
// Builds the aggregate atom; takes ownership of the AGGREGATEPRED.
ATOM* newAggregate(const GUARD& lower, const GUARD& upper, AGGREGATEPRED* aggregate);
// `head` is the head of the enclosing rule (none for constraints, weak
// constraints and queries): a literal of the body over one of its
// predicates is left out of an auxiliary body that is safe without it, for
// it would make the aggregate recursive with the rule it stands in while
// the conjunction itself does not read that predicate.
void standardizeBody(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >& body,
                     const TDISJUNCTION<ATOM>* head = nullptr);

// The auxiliary body of the aggregate at body index `at`: its conjunction
// and what the conjunction needs of the body (the binding literals sharing
// a variable with it, the assignments whose guard it reads and binds
// nowhere else, and the comparisons over its variables those decide).
bool buildAuxRuleBody(RuleReading& reading, const TCONJUNCTION<TLITERAL<ATOM> >& body, size_t at,
                      const TCONJUNCTION<TLITERAL<ATOM> >& conjunction,
                      TCONJUNCTION<TLITERAL<ATOM> >& result);
bool buildAuxAtom(RuleReading& reading, const AGGREGATEATOM& aggregate,
                  const TCONJUNCTION<TLITERAL<ATOM> >& body, size_t at,
                  const TCONJUNCTION<TLITERAL<ATOM> >& auxBody, ATOM& result);
// A variable of the set of the aggregate at body index `at` is global when
// the body binds it outside that aggregate: an argument of a literal that
// is no aggregate, or the guard of another aggregate (an assignment's).
bool isGlobalTo(const TERM& v, const TCONJUNCTION<TLITERAL<ATOM> >& body, size_t at);
std::string createAuxAtomName(const AGGREGATEATOM& aggregate,
                              const TCONJUNCTION<TLITERAL<ATOM> >& auxBody, unsigned arity);
bool checkBinding(const TLITERAL<ATOM>& literal, const TCONJUNCTION<TLITERAL<ATOM> >& body,
                  const TCONJUNCTION<TLITERAL<ATOM> >& conjunction);
bool isPartiallyBoundBy(const TLITERAL<ATOM>& l1, const TLITERAL<ATOM>& l2);
bool freeVarsToBeAggregatedOver(const AGGREGATEATOM& aggregate);

void bindTermOfBuiltinEquality(TDISJUNCTION<ATOM>* head, TCONJUNCTION<TLITERAL<ATOM> >* body);
void substitute(TCONJUNCTION<TLITERAL<ATOM> >& body, const TERM& newTerm, const TERM& oldTerm);

// The grammar's aggregate forms: null guards are the defaults (lower 0,
// upper 2147483647, inclusive).  Takes ownership of everything.
ATOM* AggregateAtom(RuleReading& reading, TERM* lower, bool lowerInclusive, TERM* upper,
                    bool upperInclusive, AGGREGATEPRED* aggregate);
AGGREGATEPRED* NewAggregatePred(RuleReading& reading, unsigned kind, std::vector<TERM>* variables,
                                TCONJUNCTION<TLITERAL<ATOM> >* conjunction);

}  // namespace language
}  // namespace velmor
