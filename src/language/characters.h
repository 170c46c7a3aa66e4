// How the readers name a character they do not know.
//
// How it works: a reader's scanner reports a character outside its
// language as "syntax error (C)". C is the character as the input holds it
// when it is printable ASCII; a whole UTF-8 character (two to four bytes,
// which the scanners match as one lexeme) is shown once, with its code
// point and the hint that only quoted strings hold such characters; a
// carriage return is shown as \r, and another control character or a byte
// that begins no UTF-8 character as \xNN, so that a message never writes a
// raw control byte to the terminal.
//
// Invariants: the text is one line of printable characters, apart from
// the UTF-8 character itself; `length` is 1, or the length of a whole
// UTF-8 sequence in `text`.
#pragma once

#include <string>

namespace velmor::language {

std::string UnknownCharacterMessage(const char* text, int length);

}  // namespace velmor::language
