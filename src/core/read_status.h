// The status of reading one input: which file, which line, how many errors.
//
// How it works: whoever hands a reader its input hands it a ReadStatus too;
// the reader's scanner counts the line ends in it, and every error the
// reader reports is counted in it and carries its file and line. The driver
// keeps one for all the files of a run, so that it stops after reading when
// any file had an error.
//
// Invariants: `errors` only grows while a reader runs; `line` is 0 only
// while a file is being opened (a message then names the file alone); `file` is "" for
// standard input and null for text the system generates itself, which is
// how the readers tell generated text from input (language/parser.h).
#pragma once

#include <string>

namespace velmor {

struct ReadStatus {
    const char* file = nullptr;
    int line = 1;
    int errors = 0;
    // A hint printed, with the file's name, after the first error reported
    // while it is set (then cleared): why the file's text may be wrong.
    const char* firstErrorHint = nullptr;
};

// Where the reader under way is: "FILE: line N" ("line N" on standard
// input), or "" when nothing is being read or the text is generated. Set by
// the rule-language reader, so that a fault found while a statement is
// filed (an arity conflict in the program model) names its place; null
// until a reader has run.
inline std::string (*gReadPosition)() = nullptr;

}  // namespace velmor
