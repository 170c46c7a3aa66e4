// Templates of the ground-rule tables of the unsolved remainder.
//
// Invariant: entry j of bodyLiterals belongs to the flag column flagStart + j;
// a flag text "0" means the literal is decided and left out, anything else
// keeps it.
//
// How it works: every unsolved rule or constraint stores its ground
// instances as rows of a table "grule<n>"; its GRuleNode tells how a row
// becomes a ground rule: which value columns hold the arguments of the head
// atoms and of the unsolved body literals, which flag column belongs to
// which body literal, and how aggregate literals over unsolved predicates
// are rebuilt.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmor::database {
class Table;
}
class SqlStatementGenerator;

// One aggregate literal of a template.
struct AggrInfo {
    std::string functionName;
    std::string predicateName;
    bool lowerIsVariable = false;
    bool upperIsVariable = false;
    bool lowerInclusive = false;
    bool upperInclusive = false;
    bool assignment = false;
    unsigned lowerGuard = 0;
    unsigned upperGuard = 0;
    std::vector<unsigned> variablePositions;
    std::vector<std::pair<unsigned, unsigned>> columnBindings;
    // Number of arguments of the inner literal (for the text form).
    unsigned innerArity = 0;
};

struct GRuleNode {
    // Per head atom: the predicate name, then the value-column index of each
    // argument.
    std::vector<std::vector<std::string>> headLiterals;
    // Per unsolved body literal in flag-column order: the predicate name
    // ("not " prefixed when negative), then the column of each argument.
    std::vector<std::vector<std::string>> bodyLiterals;
    std::vector<std::pair<std::string, unsigned>> unstratifiedLiterals;
    std::vector<AggrInfo> aggregateInfos;
    unsigned flagStart = 0;
    bool isConstraint = false;

    // The text form of one fetched row: the ground rule or constraint with
    // the undecided body literals, the aggregate literals included.
    std::string printGRule(const std::vector<std::string> &row) const;
    // The SELECT of the rows none of whose head atoms is already a row of its
    // head table. setDifference is the generator's set-difference text;
    // " NOT EXISTS " gives the form with correlated NOT EXISTS sub-queries.
    // A constraint has no head atoms to test: every row is selected. names,
    // when given, writes the table and column names as its dialect reads
    // them.
    std::string getQuery(const velmor::database::Table &tableEntry, const std::string &setDifference,
                         const SqlStatementGenerator *names = nullptr) const;
    // The columns of the ground-rule table tableName that hold the arguments
    // of unstratified literal j, as a list; literalTable and literalColumns
    // receive that literal's table and its columns.
    std::string getUnstratAttrList(const std::string &tableName, unsigned j, std::string &literalTable,
                                   std::string &literalColumns) const;
};
