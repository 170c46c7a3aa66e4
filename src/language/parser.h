// Reading rule-language programs into the global program.
//
// How it works: the scanner (scanner.l) cuts text into tokens and the LALR
// grammar (grammar.y) files every statement into the program lists the
// moment its last token is read.  The functions below are the entry points
// for the driver and for the parts of the system that generate rule text
// (the planning front-end, the query treatment).
//
// Invariants:
//  - parser_errors counts every error reported while reading; callers decide
//    by it (not by the return codes) whether to go on.
//  - parser_file / parser_line must be set by the caller before a file is
//    read (parser_line = 1); messages carry them.
//  - ParseString / parseStringStream read generated text: the caller keeps
//    ParserStateInternal true so that messages read
//    "Internal parser invocation: ..." and "$" names are accepted.
#ifndef VELMOR_LANGUAGE_PARSER_H
#define VELMOR_LANGUAGE_PARSER_H

#include <cstdio>
#include <sstream>
#include <string>

#include "language/settings.h"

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
// Parses an open file (not closed here).  Returns the yyparse result.
int ParseFile(FILE* file);
// Parses a piece of rule text with the grammar.  Returns true when no error
// was counted while reading it.
bool ParseString(const std::string& text);
// The same for the text accumulated in a string stream, which is emptied.
bool parseStringStream(std::ostringstream& stream);
// Drops whatever input the scanner still holds and returns it to its
// initial state; the next read starts afresh on yyin.
void ResetScanner();

#endif
