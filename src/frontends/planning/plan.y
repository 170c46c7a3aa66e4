/* Grammar of planning problem files (".plan").
 *
 * How it works: an LALR(1) parser over the tokens of plan_scanner.l.  It
 * builds no rules: every declaration goes to processDecl and every
 * statement to processRule (plan_records.h); the statements with a shape of
 * their own (nonexecutable, executable, inertial, total, default) are
 * checked and recorded here as the plain statements they stand for.  The
 * goal is kept in the state's goal.  Every action works on the front-end's
 * state and on the reading of the file (plan_records.h), the two parse
 * parameters of this pure parser, which ReadPlanningFile hands over; the
 * scanner gets the reading.  The only error recovery point is the whole
 * file.
 *
 * Invariants:
 *  - every semantic value is owned by its stack entry until an action
 *    consumes it; the %destructor declarations release what error recovery
 *    drops;
 *  - every error reported here is counted in the reading status, a stack
 *    overflow included, so a file read only in part stops the run.
 */
%define api.prefix {planyy}
%define api.pure full
%parse-param {velmor::planning::PlanningState& plan} {velmor::planning::PlanReading& reading}
%lex-param {velmor::planning::PlanReading& reading}

%code requires {
#include <string>
#include <vector>
#include "frontends/planning/plan_records.h"

namespace velmor::planning {
struct PlanCondition {
    KLITERALS* ifPart = nullptr;
    KLITERALS* afterPart = nullptr;
};
}  // namespace velmor::planning
}

%code provides {
int planyylex(PLANYYSTYPE* value, velmor::planning::PlanReading& reading);
}

%code {
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/options.h"
#include "core/print.h"
#include "frontends/planning/plan.h"
#include "language/parser.h"


using namespace velmor::planning;
using velmor::print_list;

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
/* The messages bison produces itself, in this program's words. */
#define YY_(msg) PlanParserMessage(msg)
static const char* PlanParserMessage(const char* msg) {
    if (std::strcmp(msg, "memory exhausted") == 0) return "parser stack overflow";
    return msg;
}

namespace {

void Report(PlanReading& reading, const char* message) {
    velmor::language::ReportReadError(&reading.status, message);
    ++reading.status.errors;
}

// Literals joined by "," for the messages about goals.
std::string LiteralsText(const KLITERALS* literals) {
    std::ostringstream out;
    if (literals != nullptr) print_list(out, *literals, ",");
    return out.str();
}

KLITERALS* TakeList(KLITERALS* list) {
    if (list != nullptr && list->empty()) {
        delete list;
        return nullptr;
    }
    return list;
}

// The literal "not" plus the complement of `literal` (its strong negation
// flipped); under -FPc the literal itself, which the translation turns
// into the same literal.
KLITERAL InertiaLiteral(const PlanningState& plan, const KLITERAL& literal) {
    if (plan.settings.languageC) return literal;
    KLITERAL result(true, literal.atom);
    result.atom.negative = !literal.atom.negative;
    return result;
}

void Nonexecutable(PlanningState& plan, PlanReading& reading, KLITERALS* list, PlanCondition* cond) {
    if (cond->afterPart != nullptr) Report(reading, "No after part allowed in nonexecutable statements");
    KLITERALS after;
    if (cond->ifPart != nullptr) after = *cond->ifPart;
    if (list != nullptr) {
        for (const KLITERAL& a : *list) {
            if (a.naf)
                Report(reading, "Negation as failure not allowed for A in rule: nonexecutable A if B");
            else if (!plan.isAction(a.atom.name))
                Report(reading, "Only actions allowed for A in rule: nonexecutable A if B");
            after.push_back(a);
        }
    }
    processRule(plan, reading.status, nullptr, nullptr, &after, false);
}

void Executable(PlanningState& plan, PlanReading& reading, KATOM* atom, PlanCondition* cond) {
    if (plan.settings.languageC)
        Report(reading, "Executable not allowed in Frontend -FPc");
    else if (!plan.isAction(atom->name))
        Report(reading, "Only actions allowed for A in rule: executable A if B");
    if (cond->afterPart != nullptr) Report(reading, "No after part allowed in executable statements");
    const bool saved = plan.init;
    plan.init = false;
    processRule(plan, reading.status, atom, cond->ifPart, nullptr, true);
    plan.init = saved;
}

void Inertial(PlanningState& plan, PlanReading& reading, KLITERALS* list, PlanCondition* cond) {
    if (plan.settings.languageC && (cond->ifPart != nullptr || cond->afterPart != nullptr))
        Report(reading, "inertial ... if... after ... not allowed in Frontend -FPc");
    KLITERALS ifPart, afterPart;
    if (cond->ifPart != nullptr) ifPart = *cond->ifPart;
    if (cond->afterPart != nullptr) afterPart = *cond->afterPart;
    if (list == nullptr) return;
    for (const KLITERAL& a : *list) {
        if (a.naf) Report(reading, "Negation as failure not allowed for A in rule: inertial A if B after C");
        ifPart.push_back(InertiaLiteral(plan, a));
        afterPart.push_back(a);
        processRule(plan, reading.status, &a.atom, &ifPart, &afterPart, false);
    }
}

void Total(PlanningState& plan, PlanReading& reading, KATOM* atom, PlanCondition* cond) {
    if (atom->negative) Report(reading, "True negation not allowed for A in rule: total A if B after C");
    if (plan.settings.languageC)
        Report(reading, "Total not allowed in Frontend -FPc");
    else if (!plan.isFluent(atom->name))
        Report(reading, "Only fluents allowed for A in rule: total A if B");
    processRule(plan, reading.status, atom, cond->ifPart, cond->afterPart, true);
}

void Default(PlanningState& plan, PlanReading& reading, KLITERALS* list) {
    if (list == nullptr) return;
    for (const KLITERAL& a : *list) {
        if (a.naf) Report(reading, "Negation as failure not allowed for A in rule: default A");
        KLITERALS ifPart(1, InertiaLiteral(plan, a));
        processRule(plan, reading.status, &a.atom, &ifPart, nullptr, false);
    }
}

// After a syntax error the rest of the file is skipped: its tokens are
// read (lexical errors are still reported, lines still counted) and
// dropped, and the parse ends, so one error is one recovery.
void SkipRestOfFile(PlanReading& reading, int& lookahead, PLANYYSTYPE& value) {
    if (lookahead == PLANYYEOF) return;
    if (lookahead == PTOK_ID || lookahead == PTOK_NUMBER) delete value.text;
    for (int token = planyylex(&value, reading); token != 0; token = planyylex(&value, reading))
        if (token == PTOK_ID || token == PTOK_NUMBER) delete value.text;
    lookahead = PLANYYEOF;
}

// A goal query; `written` is the length in the file, -1 for none.
void GoalQuery(PlanningState& plan, KLITERALS* literals, int written) {
    if (plan.goal) {
        const int given = plan.settings.maxPlanLength;
        const int newLength = given >= 0 ? given : (written >= 0 ? written : 0);
        const int oldLength = given >= 0 ? given : (plan.maxPlanLengthParsed > 0 ? plan.maxPlanLengthParsed : 0);
        std::cerr << "Warning: goal: " << LiteralsText(literals) << "? (" << newLength
                  << (written >= 0 ? ") replaces goal: " : ") replaces goal:") << LiteralsText(plan.goal.get())
                  << "? (" << oldLength << ")" << std::endl;
        plan.goal.reset();
    }
    if (written >= 0) {
        if (plan.settings.maxPlanLength < 0) plan.maxPlanLengthParsed = written;
    } else {
        plan.maxPlanLengthParsed = -1;
    }
    if (literals != nullptr) plan.goal = std::make_unique<KLITERALS>(*literals);
}

// An integer of the file: checked against the integer bound.
int CheckedNumber(PlanReading& reading, int value) {
    const int bound = reading.program.maxInteger;
    if (bound != -1 && value > bound) Report(reading, "number outside of given integer range");
    return value;
}

// A number read: the program notes the largest one.
int NumberRead(PlanReading& reading, int value) {
    int& seen = reading.program.maxIntegerSeen;
    if (value > seen) seen = value;
    return value;
}

int MaxintValue(PlanReading& reading) {
    const int bound = reading.program.maxInteger;
    if (bound == -1) Report(reading, "#maxint used but no upper integer bound (option -N) given");
    return bound;
}

std::string* Identifier(PlanReading& reading, std::string* text) {
    if (text->size() >= 1002) {
        text->resize(1001);
        Report(reading, "identifier too long, truncated to 1001 characters");
    }
    return text;
}

KLITERAL* Builtin(const char* name, std::vector<std::string>* params) {
    KLITERAL* literal = new KLITERAL(false, KATOM(false, name, std::move(*params)));
    delete params;
    return literal;
}

std::vector<std::string>* Params(std::string* a, std::string* b = nullptr, std::string* c = nullptr) {
    auto* params = new std::vector<std::string>();
    for (std::string* p : {a, b, c}) {
        if (p == nullptr) continue;
        params->push_back(std::move(*p));
        delete p;
    }
    return params;
}

}  // namespace
}

%union {
    std::string* text;
    int num;
    const char* op;
    velmor::planning::KATOM* atom;
    velmor::planning::KLITERAL* literal;
    velmor::planning::KLITERALS* literals;
    std::vector<std::string>* terms;
    velmor::planning::PlanCondition* cond;
}

%token <text> PTOK_ID PTOK_NUMBER
%token PTOK_ERROR
%token PTOK_INITIALLY PTOK_GOAL PTOK_CAUSED PTOK_IF PTOK_AFTER PTOK_ACTIONS PTOK_FLUENTS
%token PTOK_NONEXECUTABLE PTOK_EXECUTABLE PTOK_NOCONCURRENCY PTOK_SECUREPLAN PTOK_INERTIAL
%token PTOK_ALWAYS PTOK_DEFAULT PTOK_REQUIRES PTOK_COSTS PTOK_WHERE PTOK_TOTAL PTOK_FORBIDDEN
%token PTOK_TIME PTOK_FALSE PTOK_NOT
%token PTOK_COMMA PTOK_DOT PTOK_COLON PTOK_PLUS PTOK_STAR PTOK_EQUAL PTOK_LPAREN PTOK_RPAREN
%token PTOK_EQ PTOK_NE PTOK_LT PTOK_GT PTOK_LE PTOK_GE PTOK_QUERY PTOK_ANON PTOK_BAR PTOK_NEG
%token PTOK_MAXINT PTOK_INT PTOK_SUCC

%type <text> identifier term cost_value cost_spec
%type <num> integer number
%type <op> comparison arithmetic
%type <atom> atom simple_atom caused_head
%type <literal> literal builtin
%type <literals> literal_list requires_part where_part
%type <terms> term_list
%type <cond> condition_part

%destructor { delete $$; } <text> <atom> <literal> <literals> <terms>
%destructor { if ($$) { delete $$->ifPart; delete $$->afterPart; delete $$; } } <cond>

%%

plan_file
    : sections
    | error                             { ++reading.status.errors; SkipRestOfFile(reading, yychar, yylval); }
    ;

sections
    : %empty
    | sections declaration_section
    | sections statement_section
    ;

declaration_section
    : PTOK_ACTIONS { plan.declType = 0; } PTOK_COLON declarations
    | PTOK_FLUENTS { plan.declType = 1; } PTOK_COLON declarations
    ;

declarations
    : declaration
    | declarations declaration
    ;

declaration
    : atom requires_part PTOK_DOT
        {
            processDecl(plan, reading.status, $1, $2, nullptr, nullptr);
            if (plan.settings.languageC) {
                const bool saved = plan.init;
                plan.init = (plan.declType == 1);
                processRule(plan, reading.status, $1, $2, nullptr, true);
                plan.init = saved;
            }
            delete $1; delete $2;
        }
    | atom requires_part PTOK_COSTS cost_spec { plan.timeAllowed = true; } where_part { plan.timeAllowed = false; } PTOK_DOT
        {
            if (plan.settings.languageC) Report(reading, "Costs not allowed inPlanning Language C");
            processDecl(plan, reading.status, $1, $2, $4, $6);
            delete $1; delete $2; delete $4; delete $6;
        }
    ;

requires_part
    : %empty                            { $$ = nullptr; }
    | PTOK_REQUIRES literal_list        { $$ = $2; }
    ;

where_part
    : %empty                            { $$ = nullptr; }
    | PTOK_WHERE literal_list           { $$ = $2; }
    ;

cost_spec
    : cost_value                        { plan.costsUsed = true; $$ = $1; $$->append(":1"); }
    | cost_value PTOK_COLON cost_value  { plan.costsUsed = plan.costLevelsUsed = true;
                                          $$ = $1; $$->append(":"); $$->append(*$3); delete $3; }
    ;

cost_value
    : PTOK_TIME                         { $$ = new std::string("T$1"); }
    | integer                           { $$ = new std::string(std::to_string($1)); }
    | identifier                        { if (!std::isupper(static_cast<unsigned char>((*$1)[0])))
                                              Report(reading, "Action costs or cost levels should be 'time', a number, or a variable");
                                          $$ = $1; }
    ;

statement_section
    : PTOK_INITIALLY { plan.init = true; } PTOK_COLON statements
    | PTOK_ALWAYS { plan.init = false; } PTOK_COLON statements
    | PTOK_GOAL PTOK_COLON goal_query
    ;

statements
    : statement PTOK_DOT
    | statements statement PTOK_DOT
    ;

caused_head
    : atom                              { $$ = $1; }
    | PTOK_FALSE                        { $$ = nullptr; }
    ;

condition_part
    : %empty                            { $$ = new PlanCondition(); }
    | PTOK_IF literal_list              { $$ = new PlanCondition(); $$->ifPart = TakeList($2); }
    | PTOK_AFTER literal_list           { $$ = new PlanCondition(); $$->afterPart = TakeList($2); }
    | PTOK_IF literal_list PTOK_AFTER literal_list
                                        { $$ = new PlanCondition(); $$->ifPart = TakeList($2);
                                          $$->afterPart = TakeList($4); }
    ;

statement
    : PTOK_CAUSED caused_head condition_part
        { processRule(plan, reading.status, $2, $3->ifPart, $3->afterPart, false); delete $2; delete $3->ifPart; delete $3->afterPart; delete $3; }
    | atom
        { processRule(plan, reading.status, $1, nullptr, nullptr, false); delete $1; }
    | PTOK_NONEXECUTABLE literal_list condition_part
        { Nonexecutable(plan, reading, $2, $3); delete $2; delete $3->ifPart; delete $3->afterPart; delete $3; }
    | PTOK_FORBIDDEN literal_list
        { processRule(plan, reading.status, nullptr, $2, nullptr, false); delete $2; }
    | PTOK_FORBIDDEN literal_list PTOK_AFTER literal_list
        { processRule(plan, reading.status, nullptr, $2, $4, false); delete $2; delete $4; }
    | PTOK_EXECUTABLE atom condition_part
        { Executable(plan, reading, $2, $3); delete $2; delete $3->ifPart; delete $3->afterPart; delete $3; }
    | PTOK_INERTIAL literal_list condition_part
        { Inertial(plan, reading, $2, $3); delete $2; delete $3->ifPart; delete $3->afterPart; delete $3; }
    | PTOK_TOTAL atom condition_part
        { Total(plan, reading, $2, $3); delete $2; delete $3->ifPart; delete $3->afterPart; delete $3; }
    | PTOK_DEFAULT literal_list
        { Default(plan, reading, $2); delete $2; }
    | PTOK_NOCONCURRENCY
        { if (plan.settings.minActions == 0 && plan.settings.maxActions == 0) plan.settings.maxActions = 1; }
    | PTOK_SECUREPLAN
        { if (plan.settings.languageC) Report(reading, "Secure Planning not allowed in Frontend -FPc");
          if ((plan.settings.mode & 2) == 0) plan.settings.mode |= 1; }
    ;

simple_atom
    : identifier                        { $$ = new KATOM(false, std::move(*$1)); delete $1; }
    | PTOK_NEG identifier               { $$ = new KATOM(true, std::move(*$2)); delete $2; }
    ;

integer
    : number                            { $$ = CheckedNumber(reading, $1); }
    | PTOK_MAXINT                       { $$ = MaxintValue(reading); }
    ;

number
    : PTOK_NUMBER                       { $$ = NumberRead(reading, static_cast<int>(std::strtoul($1->c_str(), nullptr, 10)));
                                          delete $1; }
    ;

literal_list
    : %empty                            { $$ = nullptr; }
    | literal                           { $$ = new KLITERALS(); $$->push_back(std::move(*$1)); delete $1; }
    | literal_list PTOK_COMMA literal   { $$ = $1 ? $1 : new KLITERALS(); $$->push_back(std::move(*$3)); delete $3; }
    ;

literal
    : atom                              { $$ = new KLITERAL(false, std::move(*$1)); delete $1; }
    | PTOK_NOT atom                     { if (plan.settings.languageC) Report(reading, "Negation as failure not allowed in Planning Language C");
                                          $$ = new KLITERAL(true, std::move(*$2)); delete $2; }
    | builtin                           { $$ = $1; }
    ;

goal_query
    : literal_list PTOK_QUERY PTOK_LPAREN number PTOK_RPAREN
                                        { GoalQuery(plan, $1, $4); delete $1; }
    | literal_list PTOK_QUERY           { GoalQuery(plan, $1, -1); delete $1; }
    ;

atom
    : simple_atom                       { $$ = $1; }
    | identifier PTOK_LPAREN term_list PTOK_RPAREN
                                        { $$ = new KATOM(false, std::move(*$1), std::move(*$3)); delete $1; delete $3; }
    | PTOK_NEG identifier PTOK_LPAREN term_list PTOK_RPAREN
                                        { $$ = new KATOM(true, std::move(*$2), std::move(*$4)); delete $2; delete $4; }
    ;

builtin
    : PTOK_INT PTOK_LPAREN term PTOK_RPAREN
                                        { $$ = Builtin("#int", Params($3)); }
    | PTOK_SUCC PTOK_LPAREN term PTOK_COMMA term PTOK_RPAREN
                                        { $$ = Builtin("#succ", Params($3, $5)); }
    | comparison PTOK_LPAREN term PTOK_COMMA term PTOK_RPAREN
                                        { $$ = Builtin($1, Params($3, $5)); }
    | term comparison term              { $$ = Builtin($2, Params($1, $3)); }
    | arithmetic PTOK_LPAREN term PTOK_COMMA term PTOK_COMMA term PTOK_RPAREN
                                        { $$ = Builtin($1, Params($3, $5, $7)); }
    | term PTOK_EQUAL term arithmetic term
                                        { $$ = Builtin($4, Params($3, $5, $1)); }
    ;

term_list
    : term                              { $$ = Params($1); }
    | term_list PTOK_COMMA term         { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

comparison
    : PTOK_EQ                           { $$ = "=="; }
    | PTOK_NE                           { $$ = "!="; }
    | PTOK_LT                           { $$ = "<"; }
    | PTOK_GT                           { $$ = ">"; }
    | PTOK_LE                           { $$ = "<="; }
    | PTOK_GE                           { $$ = ">="; }
    ;

arithmetic
    : PTOK_PLUS                         { $$ = "+"; }
    | PTOK_STAR                         { $$ = "*"; }
    ;

identifier
    : PTOK_ID                           { $$ = Identifier(reading, $1); }
    ;

term
    : identifier                        { $$ = $1; }
    | integer                           { $$ = new std::string(std::to_string($1)); }
    | PTOK_ANON                         { $$ = new std::string("_"); }
    | PTOK_TIME                         { if (!plan.timeAllowed) Report(reading, "Keyword 'time' not allowed here");
                                          $$ = new std::string("T$1"); }
    ;

%%

int planyyerror(velmor::planning::PlanningState&, velmor::planning::PlanReading& reading,
                const char* message) {
    velmor::language::ReportReadError(&reading.status, message);
    // A stack overflow ends the parse with the rest of the file unread: it
    // must stop the run like any other error.
    if (std::strcmp(message, "parser stack overflow") == 0) ++reading.status.errors;
    return 0;
}
