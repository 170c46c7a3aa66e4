/* Grammar of SQL query files.
 *
 * How it works: an LALR(1) parser over the tokens of sql_scanner.l.  The
 * actions build the syntax of each statement (sql_tree.h) in the file's
 * pool; a schema declaration is recorded at once, a query statement is
 * translated into rules when it is complete (sql_translate.h).  UNION and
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

%code top {
/* Before the prefix macros rename yyerror: the shared error routine and
 * the parse under way (language/parser.h). */
#include "language/parser.h"
/* The generated parser is renamed; sqlyyparse below wraps it with the
 * start and end of a file. */
#define sqlyyparse velmor_sqlyyparse_generated
}

%code requires {
#include <string>
#include <vector>
#include "frontends/sql/sql_tree.h"
}

%code provides {
/* For the scanner: token texts live in the file's pool. */
namespace velmor::sql {
const std::string* SqlTokenText(const char* text, int length);
}
void sqlyyerror(const char* message);
}

%code {
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/options.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"

using namespace velmor::sql;

int sqlyylex();
void sqlyyrestart(FILE* file);

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YY_(msg) SqlParserMessage(msg)
static const char* SqlParserMessage(const char* msg) {
    if (std::strcmp(msg, "memory exhausted") == 0) return "parser stack overflow";
    return msg;
}

namespace {

SqlPool& Pool() {
    static SqlPool pool;
    return pool;
}

BinTree* Leaf(SSC_Node* node) {
    BinTree* t = Pool().make<BinTree>();
    t->node = node;
    return t;
}

BinTree* Operator(int code, BinTree* left, BinTree* right) {
    BinTree* t = Leaf(Pool().make<SSC_Operator>(code));
    t->left = left;
    t->right = right;
    return t;
}

BinTree* Number(const std::string* text, bool negative) {
    return Leaf(Pool().make<SSC_Constant>(*text, false, negative));
}

SqlQuery* NewQuery(SqlQuery::Kind kind) {
    SqlQuery* q = Pool().make<SqlQuery>();
    q->kind = kind;
    q->line = velmor::language::ReadingStatus().line;
    return q;
}

SqlQuery* SetOperation(SqlQuery::Kind kind, SqlQuery* left, SqlQuery* right) {
    SqlQuery* q = NewQuery(kind);
    q->left = left;
    q->right = right;
    return q;
}

std::vector<std::string>* Names() { return Pool().make<std::vector<std::string>>(); }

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
    | query_statement                       { SqlTranslator().translateStatement($1); }
    ;

/* ---- schema declarations ------------------------------------------------ */

schema_statement
    : DATALOG_SCHEMA relation_declaration
    | schema_statement ',' relation_declaration
    ;

relation_declaration
    : IDENT '(' ident_list ')'              { SqlTranslator().declareSchema(*$1, *$3); }
    ;

ident_list
    : IDENT                                 { $$ = Names(); $$->push_back(*$1); }
    | ident_list ',' IDENT                  { $$ = $1; $$->push_back(*$3); }
    ;

/* ---- statements, views and exceptions ----------------------------------- */

query_statement
    : with_query
    | query_expression
    ;

with_query
    : WITH opt_recursive view_list exception_clause with_body
                                            { $$ = NewQuery(SqlQuery::With); $$->right = $5;
                                              $$->views = std::move(*$3); $$->exceptionBlocks = *$4; }
    ;

opt_recursive
    : %empty
    | RECURSIVE
    ;

view_list
    : view_definition                       { $$ = Pool().make<std::vector<ViewDefinition>>();
                                              $$->push_back(*$1); }
    | view_list ',' view_definition         { $$ = $1; $$->push_back(*$3); }
    ;

with_body
    : with_query
    | query_expression
    ;

view_definition
    : IDENT opt_column_list AS '(' query_statement ')'
                                            { $$ = Pool().make<ViewDefinition>();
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
    : %empty                                { $$ = Pool().make<std::vector<SelectBlock*>>(); }
    | UNLESS exists_disjunction opt_such_that
                                            { $$ = $2; $$->insert($$->end(), $3->begin(), $3->end()); }
    ;

exists_disjunction
    : '(' EXISTS select_block ')'           { $$ = Pool().make<std::vector<SelectBlock*>>(); $$->push_back($3); }
    | '(' EXISTS select_block ')' OR exists_disjunction
                                            { $$ = $6; $$->insert($$->begin(), $3); }
    ;

opt_such_that
    : %empty                                { $$ = Pool().make<std::vector<SelectBlock*>>(); }
    | SUCH THAT exists_conjunction          { $$ = $3; }
    ;

exists_conjunction
    : '(' opt_not EXISTS select_block ')'   { $$ = Pool().make<std::vector<SelectBlock*>>(); $$->push_back($4); }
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
                                            { $$ = SetOperation($2 ? SqlQuery::Except : SqlQuery::Union, $1, $4); }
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
                                            { $$ = SetOperation(SqlQuery::Intersect, $1, $4); }
    ;

query_primary
    : select_block                          { $$ = NewQuery(SqlQuery::Block); $$->block = $1; }
    | VALUES values                         { $$ = $2; }
    | TABLE IDENT                           { $$ = NewQuery(SqlQuery::Table); $$->relation = *$2; }
    | '(' query_expression ')'              { $$ = $2; }
    ;

values
    : value                                 { $$ = NewQuery(SqlQuery::Values); $$->values.push_back($1); }
    | values ',' value                      { $$ = $1; $$->values.push_back($3); }
    ;

/* ---- query blocks -------------------------------------------------------- */

select_block
    : SELECT opt_quantifier select_list FROM from_list opt_where
                                            { $$ = $3; $$->from = std::move($5->from); $$->where = $6;
                                              $$->line = velmor::language::ReadingStatus().line; }
    ;

opt_quantifier
    : %empty
    | ALL                                   { std::cerr << "Warning: ALL: Datalog doesn't support duplicates"; }
    | DISTINCT
    ;

select_list
    : '*'                                   { $$ = Pool().make<SelectBlock>(); $$->star = true; }
    | select_items
    ;

select_items
    : value_expression                      { $$ = Pool().make<SelectBlock>(); $$->items.push_back({$1, std::string()}); }
    | value_expression opt_as IDENT         { $$ = Pool().make<SelectBlock>(); $$->items.push_back({$1, *$3}); }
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
    | value_expression '+' term             { $$ = Operator(kOpAdd, $1, $3); }
    | value_expression '-' term             { $$ = Operator(kOpSubtract, $1, $3); }
    ;

term
    : factor
    | term '*' factor                       { $$ = Operator(kOpMultiply, $1, $3); }
    | term '/' factor                       { $$ = Operator(kOpDivide, $1, $3); }
    ;

factor
    : primary
    | '+' primary                           { $$ = $2; }
    | '-' primary                           { $$ = $2->node->kind == SSC_Node::kConstant &&
                                                       !static_cast<SSC_Constant*>($2->node)->isString
                                                   ? Number(&static_cast<SSC_Constant*>($2->node)->text, true)
                                                   : Operator(kOpMinus, $2, nullptr); }
    ;

primary
    : unsigned_number                       { $$ = Number($1, false); }
    | STRING                                { $$ = Leaf(Pool().make<SSC_Constant>(*$1, true)); }
    | column_reference
    ;

from_list
    : table_reference                       { $$ = Pool().make<SelectBlock>(); $$->from.push_back(*$1); }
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
    : %empty                                { $$ = Pool().make<FromItem>(); }
    | correlation
    | AS correlation                        { $$ = $2; }
    ;

correlation
    : IDENT opt_column_list                 { $$ = Pool().make<FromItem>(); $$->correlation = *$1;
                                              if ($2) $$->columns = *$2; }
    ;

opt_where
    : %empty                                { $$ = nullptr; }
    | WHERE search_condition                { $$ = $2; }
    ;

search_condition
    : boolean_term
    | search_condition OR boolean_term      { $$ = Operator(kOpOr, $1, $3); }
    ;

boolean_term
    : boolean_factor
    | boolean_term AND boolean_factor       { $$ = Operator(kOpAnd, $1, $3); }
    ;

boolean_factor
    : comparison
    | NOT comparison                        { $$ = Operator(kOpNot, $2, nullptr); }
    ;

comparison
    : value COMPARISON value                { $$ = Operator($2, $1, $3); }
    ;

value
    : unsigned_number                       { $$ = Number($1, false); }
    | '+' unsigned_number                   { $$ = Number($2, false); }
    | '-' unsigned_number                   { $$ = Number($2, true); }
    | STRING                                { $$ = Leaf(Pool().make<SSC_Constant>(*$1, true)); }
    | column_reference
    ;

column_reference
    : IDENT                                 { $$ = Leaf(Pool().make<SSC_RelSpec>(std::string(), *$1)); }
    | IDENT '.' IDENT                       { $$ = Leaf(Pool().make<SSC_RelSpec>(*$1, *$3)); }
    ;

unsigned_number
    : EXACT_NUMBER
    | APPROX_NUMBER
    ;

%%

const std::string* velmor::sql::SqlTokenText(const char* text, int length) {
    return Pool().make<std::string>(text, static_cast<std::size_t>(length));
}

#undef sqlyyparse
int sqlyyparse() {
    sqlyyrestart(sqlyyin);
    SqlTranslator().beginFile();
    const int result = velmor_sqlyyparse_generated();
    SqlTranslator().endFile();
    Pool().clear();
    return result;
}
