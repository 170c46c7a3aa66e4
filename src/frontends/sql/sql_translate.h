// Translation of SQL query statements into rules of the program.
//
// How it works: every query block becomes one rule appended to the rules
// of the program the file is read into (sql_reading.h).  The run owns one
// Translator for all its SQL files.  Its
// head is an atom of the block's result name whose arguments are the
// select-list columns; its body has one atom per correlation of the FROM
// clause that some column reference mentions, with one argument per
// attribute of the correlation's relation (its schema).  Each mentioned
// (correlation, attribute) pair has a Binding, a variable or a constant;
// an equality of the WHERE clause unifies the two bindings, so equated
// columns share a variable and a column equated to a constant becomes
// that constant.
//
// Result names: the first query statement of a file writes to a fresh
// "sql2vel__intern<n>" name (remembered as the file's interesting
// predicate, the one printed), each further statement to the next fresh
// name; the counter runs over the whole run, so two files never share a
// name.  A view writes to its own name; a subquery in a FROM clause and the
// operands of EXCEPT and INTERSECT write to fresh names of their own:
//   A EXCEPT B     R(X..) :- A'(X..), not B'(X..).
//   A INTERSECT B  R(X..) :- A'(X..), B'(X..).
//   A UNION B      both operands write to R.
// Schemas come from DATALOG SCHEMA declarations, from the column list of a
// view or of a FROM subquery's correlation, or else from the names of the
// first block's select items.
//
// Every error ends the run at once with a message on standard error and an
// exit code: 1 and 2 for unresolvable or ambiguous attributes and for
// attributes a relation does not have, 3 for two different constants
// equated, 4 for constructs that are not supported, 8 for a correlation
// name used twice in one FROM clause, 9 for a correlation that is not in
// the FROM clause.
//
// Invariants:
//  - a block's correlations, bindings and head arguments live in its own
//    BlockContext, so a subquery translated in the middle of a block leaves
//    the enclosing block's state alone;
//  - every rule filed is safe and numbers its variables densely from 0; a
//    block whose rule would need more variables than a rule can hold reads
//    its relations through projections onto the columns it mentions.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/read_status.h"
#include "core/term.h"
#include "frontends/sql/sql_tree.h"

namespace velmor {
namespace sql {

// The value of one (correlation, attribute) pair, or of a constant operand.
struct Binding {
    bool isVariable = true;
    unsigned variable = 0;
    TERM constant;
};

// correlation -> attribute -> binding, both ordered by name.
class Bindings : public std::map<std::string, std::map<std::string, Binding>> {
public:
    // The binding of (c, a), or null.
    Binding* lookup(const std::string& c, const std::string& a);
    // Stores b for (c, a) unless (c, a) has a binding already; returns the
    // stored binding.
    Binding* insert(const std::string& c, const std::string& a, const Binding& b);
};

// The translation state of one query block.
struct BlockContext {
    std::map<std::string, std::string> correlations;  // correlation -> relation
    std::multimap<std::string, std::string>
        correlations_reverse;  // relation -> correlations, FROM order
    Bindings current_bindings;
    std::deque<Binding> constants;  // bindings of constant operands
    std::vector<Binding*> head_arguments;
    unsigned variable_names = 0;  // the next fresh variable
    int line = 0;
};

class Translator {
public:
    // Start of a file read into `program` (its messages name the status's
    // file): forgets the schemas of the previous file and takes the file's
    // first result name.
    void beginFile(Program& program, const ReadStatus& status);
    // End of a file (or a parse stopped by an error).
    void endFile();

    // DATALOG SCHEMA: the relation's attributes (a new declaration replaces
    // an earlier one).
    void declareSchema(const std::string& relation, const std::vector<std::string>& attributes);
    // Translates a query statement into the current result name and takes
    // the next name for the statement after it.
    void translateStatement(SqlQuery* query);

    // Select-list items of the block being translated (SSC_Node::process).
    void selectColumn(const SSC_RelSpec& column);
    void selectConstant(const SSC_Constant& constant);
    [[noreturn]] void complexSelectList();

    // The first result name of every file read, in reading order.
    const std::vector<std::string>& interestingPredicates() const { return interesting_; }

private:
    std::string nextName();
    unsigned translateQuery(const SqlQuery* query, const std::string& target);
    void translateWith(const SqlQuery* query, const std::string& target);
    unsigned translateSetOperation(const SqlQuery* query, const std::string& target);
    unsigned translateBlock(const SelectBlock* block, const std::string& target);
    unsigned translateValues(const SqlQuery* query, const std::string& target);
    unsigned translateTable(const SqlQuery* query, const std::string& target);
    // The column names a query's result gets when no list names them.
    std::vector<std::string> columnNames(const SqlQuery* query) const;
    void registerFromItem(const FromItem& item);

    void newcorrelation(const std::string& correlation, const std::string& relation);
    std::string infer_correlation_from_attribute(const std::string& attribute);
    Binding* resolve(const std::string& correlation, const std::string& attribute);
    Binding* constantBinding(const SSC_Constant& constant);
    void conditions_proc1(const BinTree* tree);
    Binding* scalar_in_conditions_proc(const BinTree* tree);
    void unify(Binding& b1, const Binding& b2);
    void setTo(unsigned variable, const Binding& b);

    void checkArity(const std::string& target, unsigned arity, int line);
    void integrate_rules(const std::string& target);
    // Replaces a body literal by one of a new predicate that holds only its
    // bound columns, defined by a rule over the whole relation.
    void project(std::pair<std::string, std::vector<TERM>>& literal,
                 const std::vector<bool>& bound);
    [[noreturn]] void fail(int code, const std::vector<std::string>& lines) const;
    std::string statementLine() const;

    std::map<std::string, std::vector<std::string>> sql_schemata_;
    std::vector<std::pair<std::string, std::string>>
        attribute_affiliations_;  // (attribute, relation)
    std::vector<std::string> querynames_;
    std::map<std::string, unsigned> arities_;  // result names written so far
    std::vector<std::string> interesting_;
    unsigned predicate_names_ = 0;
    BlockContext* block_ = nullptr;  // the block being translated
    int line_ = 0;                   // the line messages name
    // The program and the status of the file being read, null between files.
    Program* program_ = nullptr;
    const ReadStatus* status_ = nullptr;
};

// The text of a constant as stored in a TERM: an integer for an integer
// literal (false and a message in `error` when it is not one or does not
// fit), a symbolic constant for a string: the text itself when it reads as
// a symbol of the rule language (a lower-case letter followed by letters,
// digits and underscores), otherwise the text in double quotes.
bool ConstantTerm(const std::string& text, bool isString, bool negate, TERM& result,
                  std::string& error);

}  // namespace sql
}  // namespace velmor
