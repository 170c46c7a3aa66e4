// Reading rule-language programs into the program handed in.
//
// How it works: the scanner (scanner.l) cuts text into tokens and the LALR
// grammar (grammar.y) files every statement into the Program the caller
// handed in, the moment its last token is read; errors, the line and the
// file are kept in the caller's ReadStatus.  The grammar's actions and the
// scanner reach both through the pointers of the parse under way, set by a
// ParseScope for the duration of one parse (a flex scanner and a bison
// parser take no argument of their own; one pointer load per line end
// costs nothing).  The readers of the front-ends set the same scope, so
// the shared error routine names their file and line.  The functions below
// are the entry points for the driver and for the parts of the system that
// generate rule text (the planning front-end).
//
// Invariants:
//  - the status counts every error reported while reading; callers decide
//    by it (not by the return codes) whether to go on.
//  - the caller sets the status's file and line before a file is read
//    (line 1); messages carry them.
//  - ParseString / parseStringStream without a status read generated text:
//    the caller keeps ParserStateInternal true so that messages read
//    "Internal parser invocation: ..." and "$" names are accepted.
//  - outside a parse no pointer is set; the error routine then names no
//    file.
#ifndef VELMOR_LANGUAGE_PARSER_H
#define VELMOR_LANGUAGE_PARSER_H

#include <cstdio>
#include <sstream>
#include <string>

#include "core/program.h"
#include "core/read_status.h"
#include "language/settings.h"

namespace velmor {
namespace language {

// The program and the status of the parse under way.
struct ParseTarget {
    Program* program = nullptr;
    ReadStatus* status = nullptr;
};
inline ParseTarget gParse;

// Sets the parse under way for its lifetime and restores the one before
// (generated text may be read while a front-end's hook runs).
class ParseScope {
public:
    ParseScope(Program& program, ReadStatus& status) : saved_(gParse) { gParse = ParseTarget{&program, &status}; }
    ~ParseScope() { gParse = saved_; }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;

private:
    ParseTarget saved_;
};

// The program and the status of the parse under way (only while one is).
inline Program& ReadingProgram() { return *gParse.program; }
inline ReadStatus& ReadingStatus() { return *gParse.status; }

// The file of the parse under way, null outside a parse.
inline const char* ReadingFile() { return gParse.status != nullptr ? gParse.status->file : nullptr; }
// Counts one error of the parse under way (none outside a parse).
inline void CountReadError() {
    if (gParse.status != nullptr) ++gParse.status->errors;
}

}  // namespace language
}  // namespace velmor

// The grammar's entry point: parses the current scanner input (yyin) to its
// end.  0 accepted, 1 error recovery ran out of input, 2 stack overflow.
int yyparse();
// The error routine shared by every parser of the system: prints one line on
// standard error with file and line (or the internal-invocation prefix) and
// a final "." unless the message already ends in one.  Counts nothing.
int yyerror(const char* message);

// Hands the reader its settings; called once before anything is read (the
// defaults hold until then).
void SetReaderSettings(const ReaderSettings& settings);
// Parses an open file (not closed here) into the program, counting in the
// status.  Returns the yyparse result.
int ParseFile(FILE* file, Program& program, ReadStatus& status);
// Parses a piece of rule text with the grammar.  Returns true when no error
// was counted while reading it.
bool ParseString(const std::string& text, Program& program, ReadStatus& status);
// The same for generated text, with a status of its own.
bool ParseString(const std::string& text, Program& program);
// The same for the text accumulated in a string stream, which is emptied.
bool parseStringStream(std::ostringstream& stream, Program& program);
// Drops whatever input the scanner still holds and returns it to its
// initial state; the next read starts afresh on yyin.
void ResetScanner();

#endif
