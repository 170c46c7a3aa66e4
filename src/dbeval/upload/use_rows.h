// The rows of the USE directives' tables, read as facts of the program.
//
// How it works: before the strong negation constraints and the rewriting,
// the driver has ReadUseTables read the rows of every USE directive once,
// through a connection of their own to the directive's data source: the
// rows of its AS query when it has one, else those of its table. Every
// value becomes a term by one rule (useValueTerm, below) and every row an
// atom of the directive's predicate. For a predicate that has rules the
// atom joins the program as a rule without body, as a fact the program
// writes does. For any other predicate the program names, the rows are
// not kept in the program: they go, converted, to a file of the run's own
// (removed when closed), with the kinds of each column's values and the
// longest constant (Table::streamed and its counts); the evaluation agrees
// the column types with those kinds as with facts, makes a table of the run
// for the predicate and writes the rows there once (ReadStreamedRows,
// Solver::uploadUseRows), the program's own facts of the predicate
// joining them. So the client holds a row at a time, whatever the size of
// the table. From there on nothing tells a row from a fact the program
// writes: the evaluation prints, joins, compares, counts and checks strong
// negation on them as on program facts, with the column types their
// values give. The directive moves from the directives' EDBTables to
// their usedTables: the evaluation only makes a missing table of the
// working database that the directive describes and fills it with the
// directive's query, as the directive asks (Solver::fillUsedTables). A
// USE of a working database's own table without a query, for a predicate
// that also has rules, stays in EDBTables: the evaluation refuses to work
// in a table it did not make.
//
// The rule, for the text the driver gives for a value (whatever the
// column's declared or actual type; an INTEGER 7 is the text 7):
//  - an optional "-" and digits: that integer, by its value (007 is 7,
//    -0 and 00 are 0);
//  - a text in double quotes, with no double quote inside: the quoted
//    constant it spells ("it's" is the program's "it's");
//  - a plain constant name (a lower-case letter, then letters, digits,
//    "_"): that constant;
//  - any other text: the quoted constant of exactly that text (Abc is
//    "Abc", "x " keeps its blank, 1.5 is "1.5").
// NULL, the empty text, an integer outside the range of integer terms, and
// a text with a double quote elsewhere or a control character have no term
// that the program could write: the run stops before the evaluation (exit
// 1, nothing written) with a message that names the table, the column and
// the value.
//
// Invariant: two values read as the same term exactly when the program
// writes them as the same constant; a stop leaves the program unchanged
// apart from the rows of the directives read before.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "database/directives.h"

namespace velmor::dbeval {

// The term a value of a USE table stands for; none where it has none.
std::optional<TERM> useValueTerm(const std::string& text);

// Reads the rows of the USE directives into the program (see above);
// false after a failure, its message printed (the driver ends the run).
bool ReadUseTables(Program& program, velmor::database::AuxiliaryDirective& directives);

// The rows of a streamed directive (Table::streamed), once, in the order
// read: per row the text of each value and whether it is an integer (the
// decimal integer, else the constant's stored text); then the table's file
// of rows (Table::rows) is closed. A failure leaves by EvaluationFailed.
void ReadStreamedRows(
    const velmor::database::Table& table,
    const std::function<void(const std::vector<std::string>&, const std::vector<bool>&)>& each);

}  // namespace velmor::dbeval
