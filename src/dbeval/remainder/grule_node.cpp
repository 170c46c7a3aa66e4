// The read-only operations of a ground-rule template: the text form of a
// row, the query of the rows still to be read, and the columns of an
// unstratified literal.
#include "dbeval/remainder/grule_node.h"

#include <cstdlib>
#include <iostream>

#include "database/directives.h"
#include "dbeval/statements/column_text.h"
#include "dbeval/statements/sql_generator.h"

namespace velmor::dbeval {

using database::Table;

namespace {

// Column indexes are kept as decimal text. An index past the end of the row yields the static
// empty string, which outlives the call and so can be returned by reference; text that is no
// number reads as column 0.
const std::string& at(const std::vector<std::string>& row, const std::string& column) {
    static const std::string none;
    size_t c = std::strtoul(column.c_str(), nullptr, 10);
    return c < row.size() ? row[c] : none;
}

// name(v1,...,vn) with the row's values at the entry's columns.
void printEntry(std::string& out, const std::vector<std::string>& entry,
                const std::vector<std::string>& row) {
    out += entry.front();
    // An entry holding just the name is an atom without arguments and gets no parentheses. The
    // entry must not be empty, as its front is read first.
    if (entry.size() < 2)
        return;
    out += "(";
    for (size_t k = 1; k < entry.size(); ++k) {
        if (k > 1)
            out += ",";
        out += column_text::constantSpelling(at(row, entry[k]));
    }
    out += ")";
}

// A guard: the row's value at its column for a variable, else its value.
std::string guardText(bool isVariable, unsigned guard, const std::vector<std::string>& row) {
    // The guard is stored unsigned but may stand for a negative number: 4294967293 is printed as
    // -3.
    if (!isVariable)
        return std::to_string(static_cast<int>(guard));
    return guard < row.size() ? row[guard] : std::string();
}

// L <= #f{X1,... : p(...)} <= U with the row's values for the bound
// arguments of the inner literal; a missing guard (0 below, the largest
// integer above, both inclusive) is left out.
void printAggregate(std::string& out, const AggrInfo& a, const std::vector<std::string>& row) {
    // A constant 0 is dropped only when inclusive; the exclusive form "0 < " is a real bound and
    // stays.
    const bool lower =
        a.lowerIsVariable || static_cast<int>(a.lowerGuard) != 0 || !a.lowerInclusive;
    const bool upper =
        a.upperIsVariable || static_cast<int>(a.upperGuard) != 2147483647 || !a.upperInclusive;
    if (lower)
        out +=
            guardText(a.lowerIsVariable, a.lowerGuard, row) + (a.lowerInclusive ? " <= " : " < ");
    out += a.functionName + "{";
    for (size_t k = 0; k < a.variablePositions.size(); ++k)
        out += (k ? "," : "") + std::string("X") + std::to_string(a.variablePositions[k]);
    out += " : " + a.predicateName;
    if (a.innerArity > 0) {
        out += "(";
        for (unsigned i = 0; i < a.innerArity; ++i) {
            if (i)
                out += ",";
            std::string value = "X" + std::to_string(i);
            // The first binding for argument i whose column lies within the row wins; otherwise
            // the placeholder stays. With innerArity 2 and the one binding (1,3), the arguments
            // are X0 and the spelled value of row[3].
            for (const auto& b : a.columnBindings)
                if (b.first == i && b.second < row.size()) {
                    value = column_text::constantSpelling(row[b.second]);
                    break;
                }
            out += value;
        }
        out += ")";
    }
    out += "}";
    if (upper)
        out +=
            (a.upperInclusive ? " <= " : " < ") + guardText(a.upperIsVariable, a.upperGuard, row);
}

std::string plainName(const std::string& name, const SqlStatementGenerator* names) {
    return names ? names->sqlName(name) : name;
}

// Columns count from 0 but fallback names from 1, so column 2 without an attribute becomes "a3".
std::string columnName(const Table& t, size_t c, const SqlStatementGenerator* names) {
    return plainName(c < t.attributes.size() ? t.attributes[c].name : "a" + std::to_string(c + 1),
                     names);
}

// x.(column c of t) = y.(column d of u). A constant of a ground rule has one
// column, typed as one of the places that hold it: the places of the other
// type compare with it as text.
std::string sameValue(const std::string& x, const Table& t, size_t c, const std::string& y,
                      const Table& u, size_t d, const SqlStatementGenerator* names,
                      const char* equals) {
    const std::string left = x + "." + columnName(t, c, names),
                      right = y + "." + columnName(u, d, names);
    // Without a generator, or with a column whose type is unknown, the two sides are compared
    // directly using the caller's equals text. Otherwise the generator writes the comparison from
    // both types and equals is not used.
    if (!names || c >= t.attributes.size() || d >= u.attributes.size())
        return left + equals + right;
    return names->columnsEqual(left, t.attributes[c].type, right, u.attributes[d].type);
}

}  // namespace

// With head {p,0}, body {q,1} and flagStart 2, the row (a,b,1) gives "p(a) :- q(b)." when the
// values are spelled unchanged; the row (a,b,0) drops q and leaves the fact "p(a).".
std::string GRuleNode::printGRule(const std::vector<std::string>& row) const {
    std::string out;
    if (!isConstraint)
        for (size_t h = 0; h < headLiterals.size(); ++h) {
            if (h)
                out += " v ";
            printEntry(out, headLiterals[h], row);
        }
    std::string body;
    for (size_t j = 0; j < bodyLiterals.size(); ++j) {
        size_t flag = flagStart + j;
        // A row too short to have this flag keeps the literal.
        if (flag < row.size() && row[flag] == "0")
            continue;
        if (!body.empty())
            body += ", ";
        printEntry(body, bodyLiterals[j], row);
    }
    for (const AggrInfo& a : aggregateInfos) {
        if (!body.empty())
            body += ", ";
        printAggregate(body, a, row);
    }
    if (!body.empty())
        out += (isConstraint ? ":- " : " :- ") + body;
    return out + ".";
}

// Value columns lie below flagStart, so a variable guard at or beyond it has no value column in
// the row. Constant guards are skipped because their number is a value and not a column.
bool GRuleNode::assignsUnboundValue() const {
    for (const AggrInfo& a : aggregateInfos)
        if ((a.lowerIsVariable && a.lowerGuard >= flagStart) ||
            (a.upperIsVariable && a.upperGuard >= flagStart))
            return true;
    return false;
}

// Take one head {p,0} over table grule1, p unmapped and names null. The NOT EXISTS form is "SELECT
// t.* FROM grule1 t WHERE NOT EXISTS ( SELECT 1 FROM p t0 WHERE t.a1=t0.a1 )"; the other form
// appends setDifference and "SELECT t.* FROM grule1 t, p t0 WHERE t.a1=t0.a1" to the base query.
std::string GRuleNode::getQuery(const TableCatalog& tables, const Table& tableEntry,
                                const std::string& setDifference,
                                const SqlStatementGenerator* names) const {
    const std::string T = plainName(tableEntry.name, names);
    const std::string base = "SELECT t.* FROM " + T + " t";
    // The match is exact, surrounding blanks included; other text is pasted between the selects as
    // a set operator.
    const bool notExists = setDifference == " NOT EXISTS ";
    std::string text = base;
    if (isConstraint || assignsUnboundValue())
        return text;
    // One head atom already present is enough to drop a row, so the tests are joined by AND or by
    // successive differences. The alias carries the head index, which keeps two heads over the
    // same table apart.
    for (size_t i = 0; i < headLiterals.size(); ++i) {
        const std::vector<std::string>& entry = headLiterals[i];
        const Table* head = tables.idbMapping(entry.front());
        const std::string H = plainName(head ? head->name : entry.front(), names);
        const std::string ti = "t" + std::to_string(i);
        std::string condition;
        // A head without arguments gets no condition, so a single row in its table rules out all
        // the ground rows. Element 0 of an entry is the name, hence argument k meets head column k
        // - 1.
        for (size_t k = 1; k < entry.size(); ++k) {
            size_t c = std::strtoul(entry[k].c_str(), nullptr, 10);
            condition += k == 1 ? " WHERE " : " AND ";
            if (head)
                condition += sameValue("t", tableEntry, c, ti, *head, k - 1, names, "=");
            else
                condition += "t.a" + std::to_string(c + 1) + "=" + ti + ".a" + std::to_string(k);
        }
        if (notExists)
            text += std::string(i == 0 ? " WHERE" : " AND") + " NOT EXISTS ( SELECT 1 FROM " + H +
                    " " + ti + condition + " )";
        else
            text += setDifference + base + ", " + H + " " + ti + condition;
    }
    return text;
}

// Condition under which the row named other covers a row of T: its values match and the literals
// it keeps are among those T keeps. The text begins with " AND ", so the caller must already have
// a condition in front. Passing the column count as decided means that no literal is singled out.
std::string GRuleNode::subsumedCondition(const Table& tableEntry, const std::string& other,
                                         size_t decided, const SqlStatementGenerator* names,
                                         const std::vector<bool>& noNulls) const {
    const std::string T = plainName(tableEntry.name, names);
    const size_t n = tableEntry.attributes.size();
    std::string s;
    for (size_t c = 0; c < flagStart && c < n; ++c) {
        const std::string col = columnName(tableEntry, c, names);
        // A NULL in other matches whatever T holds. Columns marked in noNulls need just the
        // equality; those beyond the end of that vector count as nullable.
        if (c < noNulls.size() && noNulls[c])
            s += " AND " + T + "." + col + " = " + other + "." + col;
        else
            s += " AND ( " + other + "." + col + " IS NULL OR ( " + T + "." + col +
                 " IS NOT NULL AND " + T + "." + col + " = " + other + "." + col + " ) )";
    }
    // The last two columns are not flags and are left out. With flagStart 2 and n 6 the flags are
    // columns 2 and 3. Adding 2 to c, instead of subtracting it from n, avoids unsigned
    // wrap-around.
    for (size_t c = flagStart; c + 2 < n; ++c) {
        const std::string col = columnName(tableEntry, c, names);
        // The caller asks for '1' in this column of T, so demanding '0' in other also stops a row
        // from covering itself.
        if (c == decided)
            s += " AND " + other + "." + col + " = '0'";
        else
            s += " AND ( " + other + "." + col + " = '0' OR ( " + other + "." + col +
                 " = '1' AND " + T + "." + col + " = '1' ) )";
    }
    return s;
}

// Builds the statements without running them; they must be run in the order returned. Each literal
// is settled in turn, and the closing DELETE compares the counts that the UPDATEs have lowered.
std::vector<std::string> GRuleNode::cleaningStatements(const TableCatalog& tables,
                                                       const Table& tableEntry,
                                                       const SqlStatementGenerator* names,
                                                       const std::vector<bool>& noNulls) const {
    std::vector<std::string> statements;
    const size_t n = tableEntry.attributes.size();
    if (n < 2)
        return statements;
    const std::string T = plainName(tableEntry.name, names);
    const std::string count = columnName(tableEntry, n - 1, names);
    for (size_t j = 0; j < bodyLiterals.size() && flagStart + j + 2 < n; ++j) {
        const std::vector<std::string>& entry = bodyLiterals[j];
        // The prefix is four characters long: "not q" is looked up as q. A literal without a
        // mapping is passed over and its flag stays as it is.
        const bool negative = entry.front().compare(0, 4, "not ") == 0;
        const Table* literal = tables.mappingOf(negative ? entry.front().substr(4) : entry.front());
        if (!literal)
            continue;
        // True when the literal's table has a row w equal to the ground row's argument values;
        // without arguments, when that table has any row at all.
        std::string holds = "EXISTS ( SELECT 1 FROM " + plainName(literal->name, names) + " w";
        for (size_t k = 1; k < entry.size(); ++k)
            holds += (k == 1 ? " WHERE " : " AND ") +
                     sameValue("w", *literal, k - 1, T, tableEntry,
                               std::strtoul(entry[k].c_str(), nullptr, 10), names, " = ");
        holds += " )";
        const std::string flag = columnName(tableEntry, flagStart + j, names);
        const std::string kept = T + "." + flag + " = '1' AND " + holds;
        // The atom holds, so its negation is false and the body can no longer be satisfied: the
        // whole row goes and no flag needs changing.
        if (negative) {
            statements.push_back("DELETE FROM " + T + " WHERE " + kept);
            continue;
        }
        // A row that another row says all of once the literal is decided
        // goes; the others keep the literal no longer.
        statements.push_back("DELETE FROM " + T + " WHERE " + kept +
                             " AND EXISTS ( SELECT 1 FROM " + T + " g2 WHERE 1 = 1" +
                             subsumedCondition(tableEntry, "g2", flagStart + j, names, noNulls) +
                             " )");
        // Must come after the DELETE, which still looks for '1' in this flag. Flag and count
        // change in one statement to stay in step: a row with count 3 loses this literal and has
        // 2.
        statements.push_back("UPDATE " + T + " SET " + flag + " = '0', " + count + " = " + count +
                             " - 1 WHERE " + kept);
    }
    // The strictly smaller count keeps a row from removing itself and equal rows from removing
    // each other. With the same values, flags (1,0) and count 1 remove flags (1,1) and count 2.
    // Constraint tables do not get this last pass.
    if (!isConstraint)
        statements.push_back("DELETE FROM " + T + " WHERE EXISTS ( SELECT 1 FROM " + T +
                             " g2 WHERE g2." + count + " < " + T + "." + count +
                             subsumedCondition(tableEntry, "g2", n, names, noNulls) + " )");
    return statements;
}

}  // namespace velmor::dbeval
