/* Grammar of SQL query files.
 *
 * How it works: a pure LALR(1) parser over the tokens of sql_scanner.l,
 * whose parse parameter is the reading of the file (sql_reading.h).  The
 * actions build the syntax of each statement (sql_tree.h) in the
 * reading's pool; a schema declaration is recorded at once, a query
 * statement is translated into rules when it is complete
 * (sql_translate.h).  UNION and
 * EXCEPT have the same precedence and group from the left; INTERSECT
 * binds tighter.
 *
 * Invariants:
 *  - every syntax error, scanner error and stack overflow is reported
 *    through sqlyyerror, which counts it in the reading status, so a file read
 *    in part never runs;
 *  - semantic values point into the pool, which the entry point clears
 *    when the parse ends, however it ends.
 */
%define api.prefix {sqlyy}
%define api.token.prefix {SQLTOK_}
%define api.pure full
%parse-param {velmor::sql::SqlReading& reading}
%lex-param {velmor::sql::SqlReading& reading}

%code requires {
#include <string>
#include <vector>
#include "frontends/sql/sql_reading.h"
#include "frontends/sql/sql_tree.h"
}

%code provides {
/* For the scanner: token texts live in the reading's pool. */
namespace velmor::sql {
const std::string* SqlTokenText(SqlReading& reading, const char* text, int length);
}
int sqlyylex(SQLYYSTYPE* value, velmor::sql::SqlReading& reading);
}

%code {
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/options.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"

using namespace velmor::sql;

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YY_(msg) SqlParserMessage(msg)
static const char* SqlParserMessage(const char* msg) {
    if (std::strcmp(msg, "memory exhausted") == 0) return "parser stack overflow";
    return msg;
}

namespace {

BinTree* Leaf(SqlReading& reading, SSC_Node* node) {
    BinTree* t = reading.pool.make<BinTree>();
    t->node = node;
    return t;
}

BinTree* Operator(SqlReading& reading, int code, BinTree* left, BinTree* right) {
    BinTree* t = Leaf(reading, reading.pool.make<SSC_Operator>(code));
    t->left = left;
    t->right = right;
    return t;
}

BinTree* Number(SqlReading& reading, const std::string* text, bool negative) {
    return Leaf(reading, reading.pool.make<SSC_Constant>(*text, false, negative));
}

SqlQuery* NewQuery(SqlReading& reading, SqlQuery::Kind kind) {
    SqlQuery* q = reading.pool.make<SqlQuery>();
    q->kind = kind;
    q->line = reading.status.line;
    return q;
}

SqlQuery* SetOperation(SqlReading& reading, SqlQuery::Kind kind, SqlQuery* left, SqlQuery* right) {
    SqlQuery* q = NewQuery(reading, kind);
    q->left = left;
    q->right = right;
    return q;
}

std::vector<std::string>* Names(SqlReading& reading) {
    return reading.pool.make<std::vector<std::string>>();
}

}  // namespace
}

%union {
    const std::string* text;
    int code;
    velmor::sql::BinTree* tree;
    velmor::sql::SelectBlock* block;
    velmor::sql::SqlQuery* query;
    std::vector<std::string>* names;
    velmor::sql::FromItem* from;
    velmor::sql::ViewDefinition* view;
    std::vector<velmor::sql::ViewDefinition>* views;
    std::vector<velmor::sql::SelectBlock*>* blocks;
}

%token <text> IDENT EXACT_NUMBER APPROX_NUMBER STRING
%token <code> COMPARISON
%token WITH RECURSIVE AS UNION EXCEPT ALL INTERSECT SELECT DISTINCT FROM TABLE WHERE
%token BETWEEN VALUES IN AND OR UNLESS SUCH THAT EXISTS NOT DATALOG_SCHEMA

%type <text> unsigned_number
%type <code> set_operator
%type <names> ident_list opt_column_list
%type <query> query_statement with_query with_body query_expression query_term query_primary values
%type <block> select_block select_list select_items from_list
%type <tree> value_expression term factor primary value column_reference opt_where
%type <tree> search_condition boolean_term boolean_factor comparison
%type <from> table_reference correlation opt_correlation
%type <view> view_definition
%type <views> view_list
%type <blocks> exception_clause exists_disjunction exists_conjunction opt_such_that

%%

sql_file
    : statement ';'
    | sql_file statement ';'
    ;

statement
    : schema_statement
    | query_statement                       { reading.translator.translateStatement($1); }
    ;

/* ---- schema declarations ------------------------------------------------ */

schema_statement
    : DATALOG_SCHEMA relation_declaration
    | schema_statement ',' relation_declaration
    ;

relation_declaration
    : IDENT '(' ident_list ')'              { reading.translator.declareSchema(*$1, *$3); }
    ;

ident_list
    : IDENT                                 { $$ = Names(reading); $$->push_back(*$1); }
    | ident_list ',' IDENT                  { $$ = $1; $$->push_back(*$3); }
    ;

/* ---- statements, views and exceptions ----------------------------------- */

query_statement
    : with_query
    | query_expression
    ;

with_query
    : WITH opt_recursive view_list exception_clause with_body
                                            { $$ = NewQuery(reading, SqlQuery::With); $$->right = $5;
                                              $$->views = std::move(*$3); $$->exceptionBlocks = *$4; }
    ;

opt_recursive
    : %empty
    | RECURSIVE
    ;

view_list
    : view_definition                       { $$ = reading.pool.make<std::vector<ViewDefinition>>();
                                              $$->push_back(*$1); }
    | view_list ',' view_definition         { $$ = $1; $$->push_back(*$3); }
    ;

with_body
    : with_query
    | query_expression
    ;

view_definition
    : IDENT opt_column_list AS '(' query_statement ')'
                                            { $$ = reading.pool.make<ViewDefinition>();
                                              $$->name = *$1;
                                              $$->columnsGiven = $2 != nullptr;
                                              if ($2) $$->columns = *$2;
                                              $$->body = $5; }
    ;

opt_column_list
    : %empty                                { $$ = nullptr; }
    | '(' ident_list ')'                    { $$ = $2; }
    ;

exception_clause
    : %empty                                { $$ = reading.pool.make<std::vector<SelectBlock*>>(); }
    | UNLESS exists_disjunction opt_such_that
                                            { $$ = $2; $$->insert($$->end(), $3->begin(), $3->end()); }
    ;

exists_disjunction
    : '(' EXISTS select_block ')'           { $$ = reading.pool.make<std::vector<SelectBlock*>>(); $$->push_back($3); }
    | '(' EXISTS select_block ')' OR exists_disjunction
                                            { $$ = $6; $$->insert($$->begin(), $3); }
    ;

opt_such_that
    : %empty                                { $$ = reading.pool.make<std::vector<SelectBlock*>>(); }
    | SUCH THAT exists_conjunction          { $$ = $3; }
    ;

exists_conjunction
    : '(' opt_not EXISTS select_block ')'   { $$ = reading.pool.make<std::vector<SelectBlock*>>(); $$->push_back($4); }
    | '(' opt_not EXISTS select_block ')' AND exists_conjunction
                                            { $$ = $7; $$->insert($$->begin(), $4); }
    ;

opt_not
    : %empty
    | NOT
    ;

/* ---- query expressions --------------------------------------------------- */

query_expression
    : query_term
    | query_expression set_operator opt_all query_term
                                            { $$ = SetOperation(reading, $2 ? SqlQuery::Except : SqlQuery::Union, $1, $4); }
    ;

set_operator
    : UNION                                 { $$ = 0; }
    | EXCEPT                                { $$ = 1; }
    ;

opt_all
    : %empty
    | ALL
    ;

query_term
    : query_primary
    | query_term INTERSECT opt_all query_primary
                                            { $$ = SetOperation(reading, SqlQuery::Intersect, $1, $4); }
    ;

query_primary
    : select_block                          { $$ = NewQuery(reading, SqlQuery::Block); $$->block = $1; }
    | VALUES values                         { $$ = $2; }
    | TABLE IDENT                           { $$ = NewQuery(reading, SqlQuery::Table); $$->relation = *$2; }
    | '(' query_expression ')'              { $$ = $2; }
    ;

values
    : value                                 { $$ = NewQuery(reading, SqlQuery::Values); $$->values.push_back($1); }
    | values ',' value                      { $$ = $1; $$->values.push_back($3); }
    ;

/* ---- query blocks -------------------------------------------------------- */

select_block
    : SELECT opt_quantifier select_list FROM from_list opt_where
                                            { $$ = $3; $$->from = std::move($5->from); $$->where = $6;
                                              $$->line = reading.status.line; }
    ;

opt_quantifier
    : %empty
    | ALL                                   { std::cerr << "Warning: ALL: Datalog doesn't support duplicates"; }
    | DISTINCT
    ;

select_list
    : '*'                                   { $$ = reading.pool.make<SelectBlock>(); $$->star = true; }
    | select_items
    ;

select_items
    : value_expression                      { $$ = reading.pool.make<SelectBlock>(); $$->items.push_back({$1, std::string()}); }
    | value_expression opt_as IDENT         { $$ = reading.pool.make<SelectBlock>(); $$->items.push_back({$1, *$3}); }
    | select_items ',' value_expression     { $$ = $1; $$->items.push_back({$3, std::string()}); }
    | select_items ',' value_expression opt_as IDENT
                                            { $$ = $1; $$->items.push_back({$3, *$5}); }
    ;

opt_as
    : %empty
    | AS
    ;

value_expression
    : term
    | value_expression '+' term             { $$ = Operator(reading, kOpAdd, $1, $3); }
    | value_expression '-' term             { $$ = Operator(reading, kOpSubtract, $1, $3); }
    ;

term
    : factor
    | term '*' factor                       { $$ = Operator(reading, kOpMultiply, $1, $3); }
    | term '/' factor                       { $$ = Operator(reading, kOpDivide, $1, $3); }
    ;

factor
    : primary
    | '+' primary                           { $$ = $2; }
    | '-' primary                           { $$ = $2->node->kind == SSC_Node::kConstant &&
                                                       !static_cast<SSC_Constant*>($2->node)->isString
                                                   ? Number(reading, &static_cast<SSC_Constant*>($2->node)->text, true)
                                                   : Operator(reading, kOpMinus, $2, nullptr); }
    ;

primary
    : unsigned_number                       { $$ = Number(reading, $1, false); }
    | STRING                                { $$ = Leaf(reading, reading.pool.make<SSC_Constant>(*$1, true)); }
    | column_reference
    ;

from_list
    : table_reference                       { $$ = reading.pool.make<SelectBlock>(); $$->from.push_back(*$1); }
    | from_list ',' table_reference         { $$ = $1; $$->from.push_back(*$3); }
    ;

table_reference
    : IDENT opt_correlation                 { $$ = $2; $$->relation = *$1; }
    | '(' query_statement ')' opt_correlation
                                            { $$ = $4; $$->subquery = $2; }
    | TABLE '(' query_statement ')' opt_correlation
                                            { $$ = $5; $$->subquery = $3; }
    ;

opt_correlation
    : %empty                                { $$ = reading.pool.make<FromItem>(); }
    | correlation
    | AS correlation                        { $$ = $2; }
    ;

correlation
    : IDENT opt_column_list                 { $$ = reading.pool.make<FromItem>(); $$->correlation = *$1;
                                              if ($2) $$->columns = *$2; }
    ;

opt_where
    : %empty                                { $$ = nullptr; }
    | WHERE search_condition                { $$ = $2; }
    ;

search_condition
    : boolean_term
    | search_condition OR boolean_term      { $$ = Operator(reading, kOpOr, $1, $3); }
    ;

boolean_term
    : boolean_factor
    | boolean_term AND boolean_factor       { $$ = Operator(reading, kOpAnd, $1, $3); }
    ;

boolean_factor
    : comparison
    | NOT comparison                        { $$ = Operator(reading, kOpNot, $2, nullptr); }
    ;

comparison
    : value COMPARISON value                { $$ = Operator(reading, $2, $1, $3); }
    ;

value
    : unsigned_number                       { $$ = Number(reading, $1, false); }
    | '+' unsigned_number                   { $$ = Number(reading, $2, false); }
    | '-' unsigned_number                   { $$ = Number(reading, $2, true); }
    | STRING                                { $$ = Leaf(reading, reading.pool.make<SSC_Constant>(*$1, true)); }
    | column_reference
    ;

column_reference
    : IDENT                                 { $$ = Leaf(reading, reading.pool.make<SSC_RelSpec>(std::string(), *$1)); }
    | IDENT '.' IDENT                       { $$ = Leaf(reading, reading.pool.make<SSC_RelSpec>(*$1, *$3)); }
    ;

unsigned_number
    : EXACT_NUMBER
    | APPROX_NUMBER
    ;

%%

const std::string* velmor::sql::SqlTokenText(SqlReading& reading, const char* text, int length) {
    return reading.pool.make<std::string>(text, static_cast<std::size_t>(length));
}
