/* Grammar of the database-support directives file (".typ").
 *
 * How it works: one USEDB directive, then USEFUNCTION directives, USE and
 * CREATE directives in any mix, at most one QUERY directive, and OUTPUT and
 * DBOUTPUT directives in any mix; a pure parser. Each accepted directive goes into the
 * record readDirectivesFile fills (the reading's `into`; the reading,
 * database/directives_reading.h, is the parse parameter) after its
 * consistency check; each directive has an error production that prints
 * its usage text and skips to the directive's closing ".", so one bad
 * directive costs one counted error and parsing goes on with the next.
 *
 * Invariants:
 *  - the reading's attrList and cursor belong to one USE or CREATE
 *    directive: both are reset when the directive ends, however it ends;
 *    every parse has a reading of its own.
 *  - data source, user and password reach the store without the double
 *    quotes a quoted STRING carries.
 *  - every error except "syntax error" and "Type definition error" is
 *    counted in the reading's type_parser_error, a parser stack overflow
 *    included.
 */
%define api.prefix {typeyy}
%define api.token.prefix {TT_}
%define api.pure full
%parse-param {velmor::database::DirectivesReading& reading}
%lex-param {velmor::database::DirectivesReading& reading}

%code top {
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
}

%code requires {
#include <string>
#include "database/directives_reading.h"

using velmor::database::AuxiliaryDirective;
using velmor::database::DefaultDialect;
using velmor::database::Function;
using velmor::database::OutputDirective;
using velmor::database::SourceDB;
using velmor::database::Table;
using velmor::database::TableAttribute;
using velmor::database::DirectivesReading;
using velmor::database::outConsistency;
using velmor::database::typeConsistency;
using velmor::database::typeyyerror;
}

%code provides {
int typeyylex(TYPEYYSTYPE* value, velmor::database::DirectivesReading& reading);
}

%code {
namespace {

// A parser stack overflow is an error of the file like any other: counted,
// so that a partly read file is not used.
const char *ParserMessage(DirectivesReading &reading, const char *text) {
    if (std::strcmp(text, "memory exhausted") == 0) {
        ++reading.type_parser_error;
        return "parser stack overflow";
    }
    return text;
}

// A quoted STRING without its quotes.
std::string Unquoted(const std::string &text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Takes the text of a semantic value and frees it.
std::string Take(std::string *text) {
    std::string value = text ? *text : std::string();
    delete text;
    return value;
}

// The data source of a directive whose keyword was read on line.
SourceDB *Source(const DirectivesReading &reading, std::string *source, std::string *user,
                 std::string *password, int line) {
    return new SourceDB{Unquoted(Take(source)), Unquoted(Take(user)), Unquoted(Take(password)),
                        reading.place(line)};
}

void EndTableDirective(DirectivesReading &reading) {
    reading.attrList.clear();
    reading.cursor = 0;
}

void Count(DirectivesReading &reading, const char *message) {
    typeyyerror(reading, message);
    ++reading.type_parser_error;
}

void Usage(DirectivesReading &reading, const char *usage) {
    std::ostringstream msg;
    msg << "Directive is defined as: \n\t" << usage;
    Count(reading, msg.str().c_str());
}

void AddType(DirectivesReading &reading, const std::string &type) {
    if (reading.cursor < reading.attrList.size())
        reading.attrList[reading.cursor++].type = type;
    else
        typeyyerror(reading, "Type definition error\n");
}

// A USE or CREATE mapping; stored when it passes its check.
void StoreTable(DirectivesReading &reading, bool edb, std::string tableName, std::string alias,
                std::string sql, bool view, bool keep, const SourceDB &source) {
    Table table;
    table.setName(tableName);
    table.alias = alias.empty() ? tableName : alias;
    table.sql = sql;
    table.isView = view;
    table.keep = keep;
    table.attributes = reading.attrList;
    table.sourceDB = source;
    auto &tables = edb ? reading.into.EDBTables : reading.into.IDBTables;
    if (typeConsistency(reading, table, tables, reading.cursor, reading.into.sourceDB.dataSource))
        tables[table.alias] = table;
    else
        Count(reading, edb ? "Error in USE directive" : "Error in CREATE directive");
    EndTableDirective(reading);
}

void StoreOutput(DirectivesReading &reading, OutputDirective directive, const char *rejection) {
    if (outConsistency(reading, directive, reading.into.outDirectives))
        reading.into.setOutDirective(directive);
    else
        Count(reading, rejection);
}

}  // namespace

#define YY_(Msgid) ParserMessage(reading, Msgid)
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%union {
    std::string *text;
    SourceDB *source;
    bool flag;
    int line;
}

/* The keywords that name a data source carry their line. */
%token <line> USEDB FROM DBOUTPUT IN
%token USEFUNCTION USE CREATE VIEW QUERY AS MAPTO KEEP_AFTER_EXECUTION
%token OUTPUT APPEND OVERWRITE IN LIKE POSTGRES ORACLE DB2 SQLSERVER MYSQL
%token PRIMARY KEY BAD_CHARACTER
%token <text> STRING HASHID

%type <text> likeclause as mapto outas typename
%type <source> from in
%type <flag> view keepclause mode

%destructor { delete $$; } <text> <source>

%%

directives
    : usedb usefunctions tables query outputs
    | error
        {
            // Nothing can be resynchronised at this level: the rest of the
            // file is skipped, counted once.
            ++reading.type_parser_error;
            YYACCEPT;
        }
    ;

usedb
    : USEDB STRING ':' STRING ':' STRING likeclause '.'
        {
            SourceDB *source = Source(reading, $2, $4, $6, $1);
            AuxiliaryDirective &into = reading.into;
            into.sourceDB = *source;
            delete source;
            into.dialect = Take($7);
            into.dialectChosen = !into.dialect.empty();
            if (!into.dialectChosen)
                into.dialect = DefaultDialect;
        }
    | USEDB error '.'
        { Usage(reading, "USEDB DataSourceName:UserName:Password \n\t\t[LIKE {POSTGRES | ORACLE | DB2 | SQLSERVER | MYSQL}]."); }
    ;

likeclause
    : %empty            { $$ = new std::string(); }
    | LIKE POSTGRES     { $$ = new std::string("POSTGRES"); }
    | LIKE ORACLE       { $$ = new std::string("ORACLE"); }
    | LIKE DB2          { $$ = new std::string("DB2"); }
    | LIKE SQLSERVER    { $$ = new std::string("SQLSERVER"); }
    | LIKE MYSQL        { $$ = new std::string("MYSQL"); }
    ;

tables
    : %empty
    | tables table
    ;

table
    : use
    | create
    ;

usefunctions
    : %empty
    | usefunctions function
    ;

function
    : USEFUNCTION HASHID MAPTO HASHID '.'
        {
            Function f;
            f.dbName = Take($2);
            f.progName = Take($4);
            reading.into.functions[f.progName] = f;
        }
    ;

query
    : %empty
    | QUERY STRING '.'
        {
            Table t;
            t.setName(Take($2));
            t.alias = "#query";
            t.keep = true;
            reading.into.IDBTables["#query"] = t;
        }
    | QUERY error '.'           { Usage(reading, "QUERY TableName."); }
    ;

use
    : USE STRING attributeclause as from mapto '.'
        {
            const bool keep = reading.keepEDB;
            StoreTable(reading, true, Take($2), Take($6), Take($4), false, keep, *$5);
            delete $5;
        }
    | USE error '.'
        {
            Usage(reading, "USE TableName [( AttributeList )] \n\t\t[AS ( \"SQL-stm\" )] [FROM DataSourceName:UserName:Password] \n\t\tMAPTO EdbPredName [( TypeList )].");
            EndTableDirective(reading);
        }
    ;

create
    : CREATE view STRING attributeclause as mapto keepclause '.'
        { StoreTable(reading, false, Take($3), Take($6), Take($5), $2, $7, SourceDB()); }
    | CREATE error '.'
        {
            Usage(reading, "CREATE [VIEW] TableName [( AttributeList )] [AS ( \"SQL-stm\" )] \n\t\tMAPTO IdbPredName [( TypeList )] [KEEP_AFTER_EXECUTION].");
            EndTableDirective(reading);
        }
    ;

view
    : %empty            { $$ = false; }
    | VIEW              { $$ = true; }
    ;

attributeclause
    : %empty
    | '(' attributelist ')'
    ;

attributelist
    : STRING                    { reading.attrList.emplace_back(Take($1), ""); }
    | attributelist ',' STRING  { reading.attrList.emplace_back(Take($3), ""); }
    ;

as
    : %empty                    { $$ = new std::string(); }
    | AS '(' STRING ')'
        {
            const std::string text = Take($3);
            $$ = new std::string(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string());
        }
    ;

from
    : %empty
        {
            $$ = new SourceDB(reading.into.sourceDB);
            reading.keepEDB = true;
        }
    | FROM STRING ':' STRING ':' STRING
        {
            $$ = Source(reading, $2, $4, $6, $1);
            reading.keepEDB = $$->dataSource == reading.into.sourceDB.dataSource;
        }
    ;

mapto
    : %empty                        { $$ = new std::string(); }
    | MAPTO STRING                  { $$ = $2; }
    | MAPTO STRING '(' typelist ')' { $$ = $2; }
    ;

typelist
    : typename                  { AddType(reading, Take($1)); }
    | typelist ',' typename     { AddType(reading, Take($3)); }
    ;

typename
    : STRING                    { $$ = $1; }
    | STRING '(' STRING ')'
        {
            $$ = new std::string(Take($1) + "(" + Take($3) + ")");
        }
    ;

keepclause
    : %empty                    { $$ = false; }
    | KEEP_AFTER_EXECUTION      { $$ = true; }
    ;

outputs
    : %empty
    | outputs output
    ;

output
    : dboutput
    | out
    ;

dboutput
    : DBOUTPUT STRING ':' STRING ':' STRING '.'
        {
            OutputDirective d;
            d.predName = "#ALL#";
            SourceDB *source = Source(reading, $2, $4, $6, $1);
            d.sourceDB = *source;
            delete source;
            d.overwrite = true;
            StoreOutput(reading, d, "Error in DBOUTPUT directive");
        }
    | DBOUTPUT error '.'        { Usage(reading, "DBOUTPUT DataSourceName:UserName:Password."); }
    ;

out
    : OUTPUT mode STRING outas in '.'
        {
            OutputDirective d;
            d.predName = Take($3);
            const std::string as = Take($4);
            d.tableName = as.empty() ? d.predName : as;
            d.sourceDB = *$5;
            delete $5;
            d.overwrite = $2;
            StoreOutput(reading, d, "Error in OUTPUT directive");
        }
    | OUTPUT error '.'
        { Usage(reading, "OUTPUT [{APPEND | OVERWRITE}] PredName \n\t\t[AS TableName] IN DataSourceName:UserName:Password."); }
    ;

mode
    : %empty            { $$ = true; }
    | APPEND            { $$ = false; }
    | OVERWRITE         { $$ = true; }
    ;

outas
    : %empty            { $$ = new std::string(); }
    | AS STRING         { $$ = $2; }
    ;

in
    : IN STRING ':' STRING ':' STRING   { $$ = Source(reading, $2, $4, $6, $1); }
    ;

%%
