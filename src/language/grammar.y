/* Rule-language grammar.
 *
 * How it works: a pure LALR(1) parser over the tokens of scanner.l, whose
 * parse parameters are the reading under way (language/parser.h), which
 * it hands to every building operation, and the reading's scanner, which
 * it hands to yylex.  Every
 * statement is handed to the program-building operations (build.h) the
 * moment its last token is read: aggregates are standardised
 * (aggregates.h), list terms rewritten into "#" built-in atoms (lists.h),
 * and the statement is checked for safety and filed in the reading's
 * program.
 *
 * Invariants:
 *  - every semantic value is owned by its stack entry until an action
 *    consumes it; values dropped by error recovery are released by the
 *    %destructor declarations;
 *  - the per-statement reader state (variable numbering, list table) is
 *    reset after every statement, also after one abandoned by error
 *    recovery;
 *  - token texts live in the reading's token-text pool, which is rewound
 *    between statements.
 */
%define api.pure full
%parse-param {velmor::language::RuleReading& reading} {void* scanner}
%lex-param {void* scanner}

%code requires {
#include <string>
#include <vector>
#include "language/model.h"
#include "language/parser.h"
using velmor::AGGREGATEPRED;
using velmor::ATOM;
using velmor::BUILTIN_ADDITION;
using velmor::BUILTIN_EQUAL;
using velmor::BUILTIN_GREATER;
using velmor::BUILTIN_GREATER_OR_EQUAL;
using velmor::BUILTIN_INT;
using velmor::BUILTIN_LESS;
using velmor::BUILTIN_LESS_OR_EQUAL;
using velmor::BUILTIN_MULTIPLICATION;
using velmor::BUILTIN_SUCC;
using velmor::BUILTIN_UNEQUAL;
using velmor::TCONJUNCTION;
using velmor::TDISJUNCTION;
using velmor::TERM;
using velmor::TLITERAL;
using velmor::TRULE;
namespace velmor { namespace language {
struct WeightLevel;
} }
}

%code provides {
/* The scanner's routine (a reentrant flex scanner over the reading's
 * scanner, scanner.l). */
int yylex(YYSTYPE* value, void* scanner);
namespace velmor::language {
// Runs the grammar over the reading's scanner: 0 accepted, 1 error
// recovery ran out of input, 2 stack overflow (counted as an error, so a
// program cut short never runs as if complete).
int RunGrammar(RuleReading& reading);
}
}

%code {
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "language/aggregates.h"
#include "language/build.h"
#include "language/lists.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "language/token_text.h"

using namespace velmor::language;

namespace {

/* The lookahead token may already have been read when a statement ends; its
 * text must survive the rewinding of the token-text pool. */
void ReleaseTextsAtStatementEnd(TokenTexts& texts, int lookahead, YYSTYPE& value) {
    if (lookahead == TOK_ID || lookahead == TOK_NUMBER || lookahead == TOK_HASHNAME)
        value.text = texts.release(value.text);
    else
        texts.release(nullptr);
}

}  // namespace

/* Every message of the grammar, bison's own syntax errors included, is
 * one of the statement being read (build.h). */
#define yyerror(reading, scanner, message) ReportStatementError(reading, message)

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
/* The messages bison produces itself, in this program's words. */
#define YY_(msg) ParserMessage(msg)
static const char* ParserMessage(const char* msg) {
    if (std::strcmp(msg, "memory exhausted") == 0) return "parser stack overflow";
    return msg;
}
}

%union {
    char* text;
    unsigned num;
    TERM* term;
    std::vector<TERM>* terms;
    ATOM* atom;
    TLITERAL<ATOM>* literal;
    TDISJUNCTION<ATOM>* head;
    TCONJUNCTION<TLITERAL<ATOM> >* body;
    TRULE<ATOM, TLITERAL<ATOM> >* rule;
    AGGREGATEPRED* aggr;
    velmor::language::WeightLevel* wl;
    std::vector<unsigned>* oids;
}

%token <text> TOK_ID 258 TOK_NUMBER 259 TOK_HASHNAME 260
%token TOK_ERROR 261 TOK_DIRECTIVE_END 262
%token TOK_COMMA 263 TOK_DOT 264 TOK_COLON 265 TOK_SEMICOLON 266 TOK_EXCL 267
%token TOK_PLUS 268 TOK_STAR 269 TOK_EQUAL 270 TOK_BAR 271 TOK_OR 272
%token TOK_IMPLIES 273 TOK_WEAK_IMPLIES 274 TOK_ANON 275
%token TOK_LPAREN 276 TOK_RPAREN 277 TOK_LBRACKET 278 TOK_RBRACKET 279
%token TOK_LBRACE 280 TOK_RBRACE 281
%token TOK_EQ 282 TOK_NE 283 TOK_LT 284 TOK_GT 285 TOK_LE 286 TOK_GE 287
%token TOK_INT 288 TOK_SUCC 289
%token TOK_ANY 290 TOK_AVG 291 TOK_COUNT 292 TOK_MAX 293 TOK_MIN 294 TOK_SUM 295 TOK_TIMES 296
%token TOK_NOT 297 TOK_MINUS 298 TOK_MAXINT 299 TOK_QUERY 300
/* #import and #export carry the line they were read on */
%token <num> TOK_IMPORT 301 TOK_EXPORT 302

%type <text> identifier object_name import_types type_list export_condition
%type <num> integer comparison arith_op aggregate_function
%type <term> term target number_term maxint_definition list weight level decimal
%type <terms> terms
%type <atom> atom builtin aggregate_atom
%type <literal> literal
%type <head> head
%type <body> body
%type <rule> rule rule_core strict_rule
%type <aggr> aggregate
%type <wl> weight_level
%type <oids> parents parent_list

%destructor { delete $$; } <term> <terms> <atom> <literal> <head> <body> <rule> <aggr> <oids>
%destructor { DeleteWeightLevel($$); } <wl>

/* "[" after a weak constraint's "." always opens its weight and level. */
%expect 1

%%

program
    : %empty
    | program statement     { EndOfStatement(); ReleaseTextsAtStatementEnd(reading.texts, yychar, yylval); }
    | error                 { reading.countError(); AbandonStatement();
                              ReleaseTextsAtStatementEnd(reading.texts, yychar, yylval); }
    ;

statement
    : directive TOK_DIRECTIVE_END
    | object
    | rule_statement
    | query
    | maxint_definition TOK_DOT         { MaxintStatement(reading, $1); }
    ;

maxint_definition
    : TOK_MAXINT TOK_EQUAL term         { $$ = $3; }
    ;

/* ---- objects ---------------------------------------------------------- */

object
    : object_name parents { OpenObject(reading, $1, $2); } TOK_LBRACE object_rules TOK_RBRACE
                                        { CloseObject(); delete $2; }
    ;

object_rules
    : %empty
    | object_rules rule_statement       { EndOfStatement(); ReleaseTextsAtStatementEnd(reading.texts, yychar, yylval); }
    ;

parents
    : %empty                            { $$ = nullptr; }
    | TOK_COLON parent_list             { $$ = $2; }
    ;

object_name
    : identifier                        { $$ = $1; }
    ;

parent_list
    : identifier                        { $$ = newOIDindex(reading, new std::vector<unsigned>(), $1); }
    | parent_list TOK_COMMA identifier  { $$ = newOIDindex(reading, $1, $3); }
    ;

/* ---- rules ------------------------------------------------------------ */

rule_statement
    : rule                              { newRule(reading, $1); }
    | strict_rule                       { NewStrictRule(reading, $1); }
    | constraint
    | weak_constraint
    ;

rule
    : rule_core TOK_DOT                 { $$ = $1; }
    ;

strict_rule
    : rule_core TOK_EXCL                { $$ = $1; }
    ;

rule_core
    : head                              { $$ = FinishRule(reading, $1, nullptr); }
    | head TOK_IMPLIES                  { $$ = FinishRule(reading, $1, nullptr); }
    | head TOK_IMPLIES body             { $$ = FinishRule(reading, $1, $3); }
    | identifier TOK_LPAREN number_term TOK_DOT TOK_DOT number_term TOK_RPAREN
                                        { $$ = RangeFact(reading, $1, $3, $6); }
    ;

constraint
    : TOK_IMPLIES body TOK_DOT          { FinishConstraint(reading, $2); }
    ;

weak_constraint
    : TOK_WEAK_IMPLIES body TOK_DOT weight_level
                                        { FinishWeakConstraint(reading, $2, $4); }
    ;

query
    : body TOK_QUERY                    { QueryStatement(reading, $1); }
    ;

/* ---- heads, bodies, literals, atoms ----------------------------------- */

head
    : atom                              { $$ = new TDISJUNCTION<ATOM>(); $$->push_back(std::move(*$1)); delete $1; }
    | head head_or atom                 { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

head_or
    : TOK_OR | TOK_BAR | TOK_SEMICOLON
    ;

body
    : literal                           { $$ = new TCONJUNCTION<TLITERAL<ATOM> >(); $$->add(std::move(*$1)); delete $1; }
    | body TOK_COMMA literal            { $$ = $1; AddUniqueLiteral(*$$, *$3); delete $3; }
    ;

literal
    : atom                              { $$ = new TLITERAL<ATOM>(false, std::move(*$1)); delete $1; }
    | TOK_NOT atom                      { $$ = new TLITERAL<ATOM>(true, std::move(*$2)); delete $2; }
    | builtin                           { $$ = new TLITERAL<ATOM>(false, std::move(*$1)); delete $1; }
    | aggregate_atom                    { $$ = new TLITERAL<ATOM>(false, std::move(*$1)); delete $1; }
    | TOK_NOT aggregate_atom            { $$ = new TLITERAL<ATOM>(true, std::move(*$2)); delete $2; }
    ;

atom
    : identifier                        { $$ = NewAtom($1, nullptr); }
    | TOK_MINUS identifier              { $$ = newNegativeATOM(reading.program, $2, nullptr); }
    | identifier TOK_LPAREN terms TOK_RPAREN
                                        { $$ = NewAtom($1, $3); delete $3; }
    | TOK_MINUS identifier TOK_LPAREN terms TOK_RPAREN
                                        { $$ = newNegativeATOM(reading.program, $2, $4); delete $4; }
    ;

terms
    : term                              { $$ = new std::vector<TERM>(); $$->push_back(*$1); delete $1; }
    | terms TOK_COMMA term              { $$ = $1; $$->push_back(*$3); delete $3; }
    ;

/* ---- built-ins -------------------------------------------------------- */

builtin
    : comparison TOK_LPAREN term TOK_COMMA term TOK_RPAREN
                                        { $$ = NewBuiltin2($1, $3, $5); }
    | term comparison term              { $$ = NewBuiltin2($2, $1, $3); }
    | TOK_HASHNAME TOK_LPAREN terms TOK_RPAREN
                                        { $$ = NewFunctionAtom($1, $3); delete $3; }
    | TOK_INT TOK_LPAREN term TOK_RPAREN
                                        { RequireMaxint(reading, "arithmetics is only supported if #maxint has been set");
                                          $$ = NewBuiltin1(BUILTIN_INT, $3); }
    | TOK_SUCC TOK_LPAREN term TOK_COMMA term TOK_RPAREN
                                        { RequireMaxint(reading, "arithmetics is only supported if #maxint has been set");
                                          $$ = NewBuiltin2(BUILTIN_SUCC, $3, $5); }
    | arith_op TOK_LPAREN term TOK_COMMA term TOK_COMMA term TOK_RPAREN
                                        { $$ = NewBuiltin3($1, $3, $5, $7); }
    | target TOK_EQUAL term arith_op term
                                        { $$ = NewBuiltin3($4, $3, $5, $1); }
    | maxint_definition arith_op term   { $$ = MaxintArithmetic(reading, $2, $1, $3); }
    ;

comparison
    : TOK_EQ    { $$ = BUILTIN_EQUAL; }
    | TOK_NE    { $$ = BUILTIN_UNEQUAL; }
    | TOK_LT    { $$ = BUILTIN_LESS; }
    | TOK_GT    { $$ = BUILTIN_GREATER; }
    | TOK_LE    { $$ = BUILTIN_LESS_OR_EQUAL; }
    | TOK_GE    { $$ = BUILTIN_GREATER_OR_EQUAL; }
    ;

arith_op
    : TOK_PLUS  { RequireMaxint(reading, "arithmetics is only supported if #maxint has been set"); $$ = BUILTIN_ADDITION; }
    | TOK_STAR  { RequireMaxint(reading, "arithmetics is only supported if #maxint has been set"); $$ = BUILTIN_MULTIPLICATION; }
    ;

/* ---- aggregates ------------------------------------------------------- */

aggregate_atom
    : term TOK_LT aggregate             { $$ = AggregateAtom(reading, $1, false, nullptr, true, $3); }
    | term TOK_LE aggregate             { $$ = AggregateAtom(reading, $1, true, nullptr, true, $3); }
    | target TOK_EQUAL aggregate        { $$ = AggregateAtom(reading, new TERM(*$1), true, $1, true, $3); }
    | term TOK_GE aggregate             { $$ = AggregateAtom(reading, nullptr, true, $1, true, $3); }
    | term TOK_GT aggregate             { $$ = AggregateAtom(reading, nullptr, true, $1, false, $3); }
    | aggregate TOK_LT term             { $$ = AggregateAtom(reading, nullptr, true, $3, false, $1); }
    | aggregate TOK_LE term             { $$ = AggregateAtom(reading, nullptr, true, $3, true, $1); }
    | aggregate TOK_EQUAL term          { $$ = AggregateAtom(reading, new TERM(*$3), true, $3, true, $1); }
    | aggregate TOK_GE term             { $$ = AggregateAtom(reading, $3, true, nullptr, true, $1); }
    | aggregate TOK_GT term             { $$ = AggregateAtom(reading, $3, false, nullptr, true, $1); }
    | term TOK_LT aggregate TOK_LT term { $$ = AggregateAtom(reading, $1, false, $5, false, $3); }
    | term TOK_LT aggregate TOK_LE term { $$ = AggregateAtom(reading, $1, false, $5, true, $3); }
    | term TOK_LE aggregate TOK_LT term { $$ = AggregateAtom(reading, $1, true, $5, false, $3); }
    | term TOK_LE aggregate TOK_LE term { $$ = AggregateAtom(reading, $1, true, $5, true, $3); }
    ;

aggregate
    : aggregate_function TOK_LBRACE terms TOK_COLON body TOK_RBRACE
                                        { $$ = NewAggregatePred(reading, $1, $3, $5); }
    ;

aggregate_function
    : TOK_ANY   { $$ = 0; }
    | TOK_AVG   { $$ = 1; }
    | TOK_COUNT { $$ = 2; }
    | TOK_MAX   { $$ = 3; }
    | TOK_MIN   { $$ = 4; }
    | TOK_SUM   { $$ = 5; }
    | TOK_TIMES { $$ = 6; }
    ;

/* ---- terms ------------------------------------------------------------ */

term
    : identifier                        { $$ = new TERM(newTERM($1)); }
    | number_term                       { $$ = $1; }
    | TOK_ANON                          { $$ = new TERM(AnonymousVariable()); }
    | TOK_MAXINT                        { $$ = new TERM(MaxintTerm(reading)); }
    | TOK_MINUS term                    { ReportStatementError(reading, "Cannot use true negation for terms"); reading.countError(); $$ = $2; }
    | list                              { $$ = $1; }
    ;

target
    : identifier                        { $$ = new TERM(newTERM($1)); }
    | number_term                       { $$ = $1; }
    | TOK_ANON                          { $$ = new TERM(AnonymousVariable()); }
    ;

identifier
    : TOK_ID                            { $$ = CheckIdentifierLength(reading, $1); }
    | TOK_OR                            { $$ = reading.texts.store("v", 1); }
    ;

number_term
    : integer                           { $$ = new TERM(NumberTerm(reading, $1)); }
    ;

integer
    : TOK_NUMBER                        { $$ = static_cast<unsigned>(std::strtoul($1, nullptr, 10)); }
    ;

list
    : TOK_LBRACKET terms TOK_RBRACKET   { $$ = new TERM(ListOfElements($2)); }
    | TOK_LBRACKET term TOK_BAR list TOK_RBRACKET
                                        { $$ = new TERM(ListHeadTail($2, $4)); }
    | TOK_LBRACKET term TOK_BAR identifier TOK_RBRACKET
                                        { $$ = new TERM(ListHeadTailVariable(reading, $2, $4)); }
    | TOK_LBRACKET TOK_RBRACKET         { $$ = new TERM("[]"); }
    ;

/* ---- weights and levels ----------------------------------------------- */

weight_level
    : %empty                            { $$ = CheckedWeightLevel(reading, 1, new TERM(1000, 0), new TERM(1, 0)); }
    | TOK_LBRACKET TOK_COLON level TOK_RBRACKET
                                        { $$ = CheckedWeightLevel(reading, 2, new TERM(1000, 0), $3); }
    | TOK_LBRACKET weight TOK_COLON TOK_RBRACKET
                                        { $$ = CheckedWeightLevel(reading, 3, $2, new TERM(1, 0)); }
    | TOK_LBRACKET weight TOK_COLON level TOK_RBRACKET
                                        { $$ = CheckedWeightLevel(reading, 4, $2, $4); }
    ;

weight
    : identifier                        { $$ = new TERM(newTERM($1)); }
    | decimal                           { $$ = $1; }
    ;

level
    : identifier                        { $$ = new TERM(newTERM($1)); }
    | integer                           { $$ = new TERM(static_cast<int>($1), 0); }
    ;

decimal
    : integer                           { $$ = WeightTerm(reading, $1, nullptr); }
    | integer TOK_DOT TOK_NUMBER        { $$ = WeightTerm(reading, $1, $3); }
    ;

/* ---- database directives ---------------------------------------------- */

directive
    : import_directive
    | export_directive
    ;

import_directive
    : TOK_IMPORT TOK_LPAREN TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID
      import_types TOK_RPAREN TOK_DOT
                                        { ImportDirective(reading, $3, $5, $7, $9, $11, $12, $1); }
    ;

import_types
    : %empty                            { $$ = reading.texts.store("", 0); }
    | TOK_COMMA TOK_ID TOK_COLON type_list
                                        { $$ = ImportTypes(reading, $2, $4); }
    ;

type_list
    : TOK_ID                            { $$ = $1; }
    | type_list TOK_COMMA TOK_ID        { std::string s = std::string($1) + ", " + $3;
                                          $$ = reading.texts.store(s.data(), s.size()); }
    ;

export_directive
    : TOK_EXPORT TOK_LPAREN TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID TOK_COMMA TOK_ID
      export_condition TOK_RPAREN TOK_DOT
                                        { ExportDirective(reading, $3, $5, $7, $9, $11, $12, $1); }
    ;

export_condition
    : %empty                            { $$ = reading.texts.store("", 0); }
    | TOK_COMMA TOK_ID                  { $$ = $2; }
    ;

%%

int velmor::language::RunGrammar(RuleReading& reading) {
    RestartStatementErrors();
    const int result = yyparse(reading, reading.scanner);
    if (result == 2) reading.countError();
    return result;
}
