/* Grammar of hypotheses and observations files.
 *
 * How it works: a file is a list of entries; an entry is an optionally
 * negated ground atom, a full stop and, optionally, a weight in square
 * brackets:   a.   not b(c,1).   p(x). [3]
 * Names and constant arguments are ID tokens, so quoted texts and digit
 * groups such as 12_5 serve as both.  Finished entries go to StoreEntry
 * with the line of their full stop, which their messages name.
 * There is no error recovery: the first syntax error ends the file, and it
 * is counted, so the run stops after reading.
 *
 * Invariants: every semantic value is owned by its stack entry until an
 * action consumes it; values left when the parse ends early are released
 * by the %destructor declarations.
 */
%define api.prefix {diagyy}
%define api.pure full
%parse-param {velmor::diagnosis::DiagReading& reading}
%lex-param {velmor::diagnosis::DiagReading& reading}

%code requires {
#include <string>
#include <vector>
#include "core/atom.h"
namespace velmor::diagnosis {
struct DiagReading;
}
#include "core/literal.h"
#include "core/term.h"
using velmor::ATOM;
using velmor::PREDICATE_NAMES;
using velmor::TERM;
using velmor::TLITERAL;
}

%code provides {
int diagyylex(DIAGYYSTYPE* value, velmor::diagnosis::DiagReading& reading);
}

%code {
#include <cstdlib>
#include <cstring>

#include "core/options.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_reader.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
/* The messages bison produces itself, in this program's words. */
#define YY_(msg) DiagParserMessage(msg)
static const char* DiagParserMessage(const char* msg) {
    if (std::strcmp(msg, "memory exhausted") == 0) return "parser stack overflow";
    return msg;
}

namespace {

using velmor::diagnosis::DiagReading;

ATOM* NewDiagAtom(DiagReading& reading, std::string* name, std::vector<TERM>* terms) {
    ATOM* atom = new ATOM(name->c_str(), terms, PREDICATE_NAMES::PRED_UNDEF);
    delete name;
    delete terms;
    velmor::diagnosis::setAtomIDB(reading.program, *atom);
    return atom;
}

TERM NumberArgument(DiagReading& reading, const std::string& digits) {
    const int value = std::atoi(digits.c_str());  /* at most 9 digits */
    int& seen = reading.program.maxIntegerSeen;
    if (value > seen) seen = value;
    return TERM(value, 0);
}

}  // namespace
}

%union {
    std::string* text;
    TERM* term;
    std::vector<TERM>* terms;
    ATOM* atom;
    TLITERAL<ATOM>* literal;
    int line;
}

%token <text> ID 258 NUMBER 259
%token ERROR 260
%token COMMA 261 ","
%token <line> DOT 262 "."
%token LPAREN 263 "(" RPAREN 264 ")"
%token NOT 265 LBRACKET 266 "[" RBRACKET 267 "]"

%type <text> name
%type <term> term
%type <terms> terms
%type <atom> atom
%type <literal> literal

%destructor { delete $$; } <text> <term> <terms> <atom> <literal>

%%

start
    : entries
    ;

separator
    : ","
    ;

entries
    : %empty
    | entries literal "."                       { velmor::diagnosis::StoreEntry(reading, $2, nullptr, $3); }
    | entries literal "." "[" NUMBER "]"        { velmor::diagnosis::StoreEntry(reading, $2, $5, $3); delete $5; }
    ;

literal
    : atom                                      { $$ = new TLITERAL<ATOM>(false, std::move(*$1)); delete $1; }
    | NOT atom                                  { $$ = new TLITERAL<ATOM>(true, std::move(*$2)); delete $2; }
    ;

atom
    : name                                      { $$ = NewDiagAtom(reading, $1, nullptr); }
    | name "(" terms ")"                        { $$ = NewDiagAtom(reading, $1, $3); }
    ;

terms
    : term                                      { $$ = new std::vector<TERM>(1, *$1); delete $1; }
    | terms separator term                      { $$ = $1; $$->push_back(*$3); delete $3; }
    ;

name
    : ID                                        { $$ = $1; }
    ;

term
    : ID                                        { $$ = new TERM($1->c_str()); delete $1; }
    | NUMBER                                    { $$ = new TERM(NumberArgument(reading, *$1)); delete $1; }
    ;

%%
