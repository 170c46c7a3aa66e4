// The unsolved remainder of the database-backed evaluation.
//
// How it works: a rule the database cannot decide completely (a disjunctive
// head, an ordinary body literal over an unsolved predicate, an unstratified
// negation, an aggregate over an unsolved predicate) stores its ground
// instances as rows of a table "grule<n>": value columns for the rule's
// terms, one flag column per unsolved ordinary body literal (1: the literal
// stays in the ground rule, 0: it is decided), the flags as text and their
// count. The possibly true atoms of an unsolved predicate p live in the
// table "u_" + p. After the evaluation the rows are read back, with the
// template (GRuleNode) of their table, into the rules and constraints of the
// ground program, or printed under -instantiate.
//
// The Solver members that do this are declared in the marked block at the
// end of class Solver (dbeval/solver.h); this header holds the free helpers
// they share, so the tests can reach them without a database (what memory's
// grounder makes of a rule is statements/memory_grounder.h).
//
// Invariants: a symbolic constant goes into a table as
// column_text::storedConstant gives it (dbeval/statements/column_text.h). A user's
// table holds plain texts: its values read as column_text::constantSpelling
// says, and output directives write the stored texts without the quotes.
// Every value that reaches SQL text is quoted with the generator's
// sqlString.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/atom.h"
#include "core/rule.h"
#include "core/term.h"
#include "database/directives.h"

namespace velmor::dbeval {

class SqlStatementGenerator;

namespace residue {

// The constant a column text stands for: an integer for a column of an
// exact integer type (SqlStatementGenerator::isExactIntegerType: leading
// digits, 0 when there are none); otherwise an integer for the digits of an
// integer of the program's range, else a symbol, given back its double
// quotes when the text is not a plain constant name.
TERM termOfColumn(const velmor::database::Table* mapping, unsigned position, const char* value);

// termOfColumn for many values, as the answer is read back: a text met
// before (the same constant in another row or table) costs one hash
// look-up instead of a search of the program's table of constants.
class ColumnTerms {
public:
    TERM operator()(const velmor::database::Table* mapping, unsigned position, const char* value,
                    size_t length);

private:
    std::unordered_map<std::string, TERM> texts;
};

// The atom of a predicate over terms, without touching the kind the
// predicate table records for it (a predicate it does not know yet becomes
// an IDB predicate).
ATOM atomOf(const std::string& name, std::vector<TERM>&& terms);

}  // namespace residue

}  // namespace velmor::dbeval
