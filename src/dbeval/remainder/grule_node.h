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

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/rule.h"

namespace velmor::database {
class Table;
}

namespace velmor::dbeval {

class SqlStatementGenerator;
class TableCatalog;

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
    // The aggregate's position in the body of the template's rule.
    size_t literal = 0;
};

struct GRuleNode {
    // Per head atom: the predicate name, then the value-column index of each
    // argument.
    std::vector<std::vector<std::string>> headLiterals;
    // Per unsolved body literal in flag-column order: the predicate name
    // ("not " prefixed when negative), then the column of each argument.
    std::vector<std::vector<std::string>> bodyLiterals;
    std::vector<AggrInfo> aggregateInfos;
    // The indices of aggregateInfos in the order memory's grounder meets
    // their aggregates: a row's aggregates are rebuilt in this order, so
    // that a false one stops the row before a later one is refused.
    std::vector<size_t> groundingOrder;
    unsigned flagStart = 0;
    bool isConstraint = false;
    // The rule (or constraint) the template stores, as the program has it:
    // a refused row names it.
    std::shared_ptr<const TRULE<ATOM, TLITERAL<ATOM>>> source;

    // The text form of one fetched row: the ground rule or constraint with
    // the undecided body literals, the aggregate literals included.
    std::string printGRule(const std::vector<std::string>& row) const;
    // Whether an aggregate of the template assigns a guard variable that no
    // value column holds (an assignment over undecided atoms): such a row
    // is refused when read, as the grounder refuses the rule once it meets
    // the aggregate, also where a head is true already.
    bool assignsUnboundValue() const;
    // The SELECT of the rows none of whose head atoms is already a row of its
    // head table. setDifference is the generator's set-difference text;
    // " NOT EXISTS " gives the form with correlated NOT EXISTS sub-queries.
    // A constraint has no head atoms to test: every row is selected, and so
    // is every row of a template that assigns a value no column holds (see
    // assignsUnboundValue), whatever its heads. The head tables are those of
    // the run's table map; names, when given, writes the table and column
    // names as its dialect reads them.
    std::string getQuery(const TableCatalog& tables, const velmor::database::Table& tableEntry,
                         const std::string& setDifference,
                         const SqlStatementGenerator* names = nullptr) const;
    // The statements that prepare the ground-rule table tableEntry for
    // reading (names as for getQuery), in order:
    // - a kept body literal whose atom the database decided true after the
    //   row was stored (a later statement made it true) is settled: a row
    //   with such a negative literal goes, its body being false; such a
    //   positive literal is decided (flag 0, one fewer in the count), and
    //   the row goes at once when another row already says all it then
    //   says;
    // - a rule's row goes when another row (g2) has a smaller count, the
    //   same values wherever g2 has one and keeps only literals the row
    //   keeps as well: g2's ground rule has the same head and a smaller
    //   body. (A decided positive literal is true in the database but not
    //   part of the ground program, so the row that still keeps it must be
    //   the one to go.)
    // noNulls[c] true: value column c holds no NULL in any row (the
    // statements change no value column), so the comparison of c is a
    // plain equality, which an index over such columns serves; without it
    // each row is compared with every other one.
    std::vector<std::string> cleaningStatements(const TableCatalog& tables,
                                                const velmor::database::Table& tableEntry,
                                                const SqlStatementGenerator* names = nullptr,
                                                const std::vector<bool>& noNulls = {}) const;
    // " AND ..." conditions under which the row of the table (by its table
    // name) says no less than the row `other` on the value and flag
    // columns; the flag column `decided` counts as decided in the row.
    std::string subsumedCondition(const velmor::database::Table& tableEntry,
                                  const std::string& other, size_t decided,
                                  const SqlStatementGenerator* names,
                                  const std::vector<bool>& noNulls = {}) const;
};

}  // namespace velmor::dbeval
