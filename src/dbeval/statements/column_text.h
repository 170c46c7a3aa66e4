// How a constant of the program is written into a table column as text,
// and read back.
//
// How it works: a symbolic constant goes into a column as storedConstant
// gives it: without its enclosing double quotes where reading it back
// restores them (p("a b") is stored as a b and comes back as "a b"), with
// them where the bare text would read back as another constant (p("c") is
// stored as "c", apart from p(c); p("1") apart from p(1)). A symbol without
// quotes that no such text stands for (an #import of type CONST makes
// symbols spelled exactly as a column's text: it's, NULL, the symbol 12,
// apart from "it's", "NULL" and the integer 12) is stored behind the mark
// kBareMark, a control character no constant of the program begins with (a
// quoted one that does keeps its quotes). constantSpelling is the reading:
// a stored text, or a plain text of a user's table, as the program spells
// the constant. The SQL statement generator writes values
// through storedConstant; the remainder's templates and the read-back of
// the answer spell them through constantSpelling.
//
// Invariant: constantSpelling(storedConstant(s)) == s for every spelling s
// of a symbolic constant, and a stored text behind the mark is a symbol
// (never an integer, whatever its digits).
#pragma once

#include <string>

namespace velmor::dbeval {

namespace column_text {

// The mark before the stored text of a symbol spelled without quotes that
// would read back as another constant.
constexpr char kBareMark = '\x1f';

// Whether the stored text is a symbol behind the mark.
inline bool marked(const std::string& value) {
    return !value.empty() && value.front() == kBareMark;
}

// A stored text without its mark: what a database function (the list
// functions, a USEFUNCTION function) is handed, since it works on texts
// (the list rewriting's pieces such as "[" or "a,b" are such texts).
inline std::string unmarked(std::string value) {
    if (marked(value))
        value.erase(0, 1);
    return value;
}

// The spelling of a stored symbolic value as a program constant: the text
// after the mark when it has one; bare when it is a plain constant name, an
// integer or a list text; else in double quotes.
std::string constantSpelling(const std::string& value);

// The text under which the symbolic constant `spelling` (as the program
// writes it) is stored: the inverse of constantSpelling.
std::string storedConstant(const std::string& spelling);

// Whether the text is an integer in decimal: an optional "-", then digits.
bool integerText(const std::string& text);

// Whether the text is a plain constant name: a lower-case ASCII letter,
// then ASCII letters, digits and "_".
bool constantName(const std::string& text);

}  // namespace column_text

}  // namespace velmor::dbeval
