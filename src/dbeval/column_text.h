// How a constant of the program is written into a table column as text,
// and read back.
//
// How it works: a symbolic constant goes into a column as storedConstant
// gives it: without its enclosing double quotes where reading it back
// restores them (p("a b") is stored as a b and comes back as "a b"), with
// them where the bare text would read back as another constant (p("c") is
// stored as "c", apart from p(c); p("1") apart from p(1)). constantSpelling
// is the reading: a stored text, or a plain text of a user's table, as the
// program spells the constant. The SQL statement generator writes values
// through storedConstant; the remainder's templates and the read-back of
// the answer spell them through constantSpelling.
//
// Invariant: constantSpelling(storedConstant(s)) == s for every spelling s
// of a symbolic constant.
#pragma once

#include <string>

namespace velmor::dbeval {

namespace column_text {

// The spelling of a stored symbolic value as a program constant: bare when it
// is a plain constant name, an integer or a list text, else in double quotes.
std::string constantSpelling(const std::string &value);

// The text under which the symbolic constant `spelling` (as the program
// writes it) is stored: the inverse of constantSpelling.
std::string storedConstant(const std::string &spelling);

// Whether the text is an integer in decimal: an optional "-", then digits.
bool integerText(const std::string &text);

}  // namespace column_text

}  // namespace velmor::dbeval
