// Program-building operations of the rule-language grammar.
//
// How it works: the grammar's actions call these functions to make terms and
// atoms and to file finished statements.  Filing numbers nothing anew: the
// variables were numbered by LocalVariables while the statement was read.
// Before a statement is filed its equalities are bound (aggregates.h) and
// its safety is checked (safety.h); an unsafe statement is reported, counted
// in the reading status and dropped.  Statements go into the program of the
// reading they are handed (language/parser.h): facts of predicates that only have
// facts to its facts; once a predicate heads a rule (or a disjunctive fact)
// it becomes rule-defined and its facts move to its rules as rules without
// body.  Only called while the reading is under way.
//
// Invariants:
//  - LocalVariables is reset when a statement has been filed (or dropped);
//  - predicate kinds only move from PRED_UNDEF to PRED_EDB or PRED_IDB and
//    from PRED_EDB to PRED_IDB here.
#pragma once

#include <string>
#include <vector>

#include "core/program.h"
#include "language/model.h"

namespace velmor {
namespace language {

struct RuleReading;

// ---- error messages of the statement being read ----

// Reports an error of the statement being read through the shared error
// routine (language/parser.h), at most
// kShownStatementErrors per statement, so that one broken statement does
// not print a screenful of the errors that follow from it; the next one
// says that the rest are not shown (they are still counted by whoever
// counts them). The count starts anew after each statement end the
// scanner reads ("." "?" or a directive's line end) and at each parse.
constexpr unsigned kShownStatementErrors = 3;
int ReportStatementError(RuleReading& reading, const char* message);
void RestartStatementErrors();

// ---- operations other parts of the system use too ----

// A variable (upper-case first letter, numbered by LocalVariables) or a
// symbolic constant.
TERM newTERM(const char* name);
ATOM* newBuiltin(unsigned builtin, const std::vector<TERM>* terms);
// The strongly negated atom "-name"; its predicate goes into the program's
// negative atoms.
ATOM* newNegativeATOM(Program& program, const char* name, const std::vector<TERM>* terms);

// File a statement.  Each takes ownership of what it is given.
void newRule(RuleReading& reading, TRULE<ATOM, TLITERAL<ATOM> >* rule);
void newConstraint(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >* body);
// weightLevel null: the weight format was rejected, nothing is filed.
void newWeakConstraint(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >* body,
                       const TERM* weight, const TERM* level);

std::vector<unsigned>* newOIDindex(RuleReading& reading, std::vector<unsigned>* list,
                                   const char* name);
void set_defeasible(RuleReading& reading, const ATOM& atom, const std::vector<unsigned>& parents);

struct WeightLevel {
    TERM weight;
    TERM level;
};
void DeleteWeightLevel(WeightLevel* wl);

// ---- grammar helpers ----

ATOM* NewAtom(const char* name, const std::vector<TERM>* terms);
ATOM* NewFunctionAtom(const char* name, const std::vector<TERM>* terms);
ATOM* NewBuiltin1(unsigned builtin, TERM* a);
ATOM* NewBuiltin2(unsigned builtin, TERM* a, TERM* b);
ATOM* NewBuiltin3(unsigned builtin, TERM* a, TERM* b, TERM* c);
ATOM* MaxintArithmetic(RuleReading& reading, unsigned op, TERM* left, TERM* right);

TERM AnonymousVariable();
TERM MaxintTerm(RuleReading& reading);
TERM NumberTerm(RuleReading& reading, unsigned value);
// A weight in thousandths from its integer part and fraction digits (or
// null); null when it does not fit.
TERM* WeightTerm(RuleReading& reading, unsigned integerPart, const char* fraction);
char* CheckIdentifierLength(RuleReading& reading, char* text);
// Reports message (counted) when no integer bound is set.
void RequireMaxint(RuleReading& reading, const char* message);

TRULE<ATOM, TLITERAL<ATOM> >* FinishRule(RuleReading& reading, TDISJUNCTION<ATOM>* head,
                                         TCONJUNCTION<TLITERAL<ATOM> >* body);
TRULE<ATOM, TLITERAL<ATOM> >* RangeFact(RuleReading& reading, const char* name, TERM* from,
                                        TERM* to);
void NewStrictRule(RuleReading& reading, TRULE<ATOM, TLITERAL<ATOM> >* rule);
void FinishConstraint(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >* body);
void FinishWeakConstraint(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >* body,
                          WeightLevel* wl);
void QueryStatement(RuleReading& reading, TCONJUNCTION<TLITERAL<ATOM> >* body);
void MaxintStatement(RuleReading& reading, TERM* value);
WeightLevel* CheckedWeightLevel(RuleReading& reading, unsigned format, TERM* weight, TERM* level);
void AddUniqueLiteral(TCONJUNCTION<TLITERAL<ATOM> >& body, const TLITERAL<ATOM>& literal);
// Makes a predicate rule-defined; facts read for it before become rules
// without body.
void PromoteToIDB(Program& program, unsigned pred);

void OpenObject(RuleReading& reading, const char* name, std::vector<unsigned>* parents);
void CloseObject();

// The #import and #export directives; line is the line their keyword was
// read on, which a failed connection names.
void ImportDirective(RuleReading& reading, const char* source, char* user, char* password,
                     char* select, const char* predicate, const char* types, unsigned line);
char* ImportTypes(RuleReading& reading, const char* keyword, char* types);
void ExportDirective(RuleReading& reading, const char* source, char* user, char* password,
                     const char* predicate, const char* table, char* condition, unsigned line);

// Statement boundaries: EndOfStatement after a statement was read,
// AbandonStatement after error recovery dropped one (the grammar then
// releases the token texts).
void EndOfStatement();
void AbandonStatement();

}  // namespace language
}  // namespace velmor
