// List terms and their rewriting into "#" built-in atoms.
//
// How it works: while a statement is read, each list term becomes a
// placeholder term (XVARIABLE) standing for a fresh variable of the
// statement; its description (the elements, or head and tail) is kept in
// XTermTable under that variable's number.  When the statement is complete
// the placeholders are replaced by their variables and the meaning of each
// list is added to the body as atoms of "#" function built-ins: a list in a
// head (or in a literal that constructs lists) is built from its parts with
// #pack, #cat and #packDummy; a list in a body is taken apart with
// #memberNth, #head, #tail and #unpack.  Deferred #packHTok tests come last.
//
// Invariants: all list state lives for one statement and is cleared after
// its rewriting (and after a statement dropped by error recovery); only the
// counter of the generated "cat" variables runs for the whole reading.
#pragma once

#include <string>
#include <vector>

#include "language/model.h"

namespace velmor {
namespace language {

struct RuleReading;

// The placeholder of a new list term of the form name ("List", "LISTHT",
// "LISTBUILTINONE").
TERM newXTERM(const std::string& name, const std::vector<TERM>& terms, TERM::TYPE type);
// Appends the variables inside the list behind a placeholder.
void variablesInComplexTerm(std::vector<TERM>& variables, const TERM& term);
// The atoms that express the list behind a placeholder; mode "HTLHEAD"
// (construct) or "HTLBODY" (take apart).
std::vector<ATOM> buildXTermAtom(RuleReading& reading, const TERM& term, const std::string& mode);
bool checkListHead(const std::vector<TERM>& terms);
void rewriteXTermsInHead(RuleReading& reading, TDISJUNCTION<ATOM>& head,
                         TCONJUNCTION<TLITERAL<ATOM> >& body);
void rewriteXTermsInBody(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >& body);
// Both rewritings (the head part only with a head), then the list state of
// the statement is cleared.
void rewriteXTerms(RuleReading& reading, TDISJUNCTION<ATOM>* head,
                   TCONJUNCTION<TLITERAL<ATOM> >* body);
// A query with list terms becomes the rule aux___query(V...) :- query, and
// the query the single literal aux___query(V...).
bool rewriteQuery(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >& query);

// The grammar's list productions (they take ownership of their arguments).
TERM ListOfElements(std::vector<TERM>* elements);
TERM ListHeadTail(TERM* head, TERM* tail);
TERM ListHeadTailVariable(RuleReading& reading, TERM* head, const char* tail);
// Rewrites the list terms of an auxiliary rule's body filed while the
// enclosing statement is still being read (the table is kept).
void RewriteListsOfAuxiliaryBody(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >& body);

}  // namespace language
}  // namespace velmor
