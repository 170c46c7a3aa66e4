// Aggregate literals in SQL. Each aggregate literal of a rule is computed
// before the rule into a work table agr_t<n>: column a1 holds the value,
// then one column per variable the aggregate shares with the rest of the
// body (its groups). In the rule the literal becomes a positive literal
// over that table plus comparison built-ins for its guards. The table's
// predicate is named "#agr_t<n>", a name no program can write, so it never
// meets a user predicate.
//
// How the table is filled:
//  - The elements: the distinct tuples of the aggregated variables (with
//    the group's values) over the rows of the inner literal's table that
//    match its constants and its repeated variables. A variable of the
//    inner literal that is neither aggregated nor shared is projected away.
//  - #count, #sum, #min and #max are the SQL functions over the elements;
//    #times, which SQL lacks, multiplies the elements of a group one by one
//    in a recursive query, in ascending order, holding a product that
//    reaches 2^62 there as the in-memory bounds hold it.
//  - The value of an empty set is the one the in-memory evaluation gives:
//    0 for #count and #sum, 1 for #times, 2147483647 for #min and
//    -2147483648 for #max. Without groups the one row is made by COALESCE;
//    with groups a second statement adds the empty value for every binding
//    of the group variables that the body's literals allow and the table
//    has no row for (a superset of the body's bindings: the rule joins the
//    table with its body anyway).
//  - Text columns are read as numbers through the guarded cast; a group
//    column takes the type of the body column that binds its variable, so
//    the rule compares like with like.
#include <climits>
#include <iostream>
#include <set>
#include <sstream>

#include "core/internal_error.h"
#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/print.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/statements/memory_grounder.h"
#include "dbeval/statements/sql_text.h"

namespace velmor::dbeval {

using database::Table;

namespace {

using sqltext::positionOf;

bool containsTerm(const std::vector<TERM>& terms, const TERM& t) {
    for (const TERM& x : terms)
        if (x == t)
            return true;
    return false;
}

struct AggregateForm {
    const char* function;  // empty: #times, computed by the recursive query
    long long emptyValue;
    const char* type;
};

// By kind: #any, #avg, #count, #max, #min, #sum, #times.
const AggregateForm forms[] = {{"", 0, ""},
                               {"AVG", 0, "VARCHAR(40)"},
                               {"COUNT", 0, "INTEGER"},
                               {"MAX", INT_MIN, "INTEGER"},
                               {"MIN", INT_MAX, "INTEGER"},
                               {"SUM", 0, "BIGINT"},
                               {"", 1, "BIGINT"}};

// The products of #times are held at 2^62, as saturatingProduct holds them.
const char* const heldProduct = "4611686018427387904";
const char* const belowHeld = "4611686018427387903";

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (size_t k = 0; k < items.size(); ++k)
        out += (k ? separator : "") + items[k];
    return out;
}

}  // namespace

void SqlStatementGenerator::resolveAggregateAtom(Rule& rule, StmSQL* stm) {
    if (!rule.body)
        return;
    Body newBody;
    const Body& body = *rule.body;
    // Per body position: the rank in the grounder's order of an
    // aggregate, and the guard literals it became.
    const std::vector<size_t> order = aggregatesInGroundingOrder(body);
    std::vector<size_t> rank(body.size(), 0);
    for (size_t r = 0; r < order.size(); ++r)
        rank[order[r]] = r;
    std::vector<std::vector<Literal>> guards(body.size());
    std::vector<std::pair<size_t, size_t>> ranges;  // (body position, check) of the assigned values
    for (size_t b = 0; b < body.separator; ++b) {
        const Literal& lit = body[b];
        if (!lit.atom.isAggregate()) {
            newBody.add(lit);
            continue;
        }
        const AGGREGATEATOM& g = lit.atom.getAggregate();
        const unsigned kind = g.getKind();
        AggregateTable table;
        const size_t before = newBody.size();
        if (kind > AGGR_TIMES)
            std::cerr << "Wrong aggregate type." << std::endl;
        else if (kind >= AGGR_AVG && g.hasFunction())
            translateAggregateAtom(g, kind, table, stm, rule, newBody);
        for (size_t n = before + 1; n < newBody.size(); ++n)
            guards[b].push_back(newBody[n]);
        const std::string K = runTableName(aggregateTablePrefix + std::to_string(aggregateCounter));
        if (g.assignment && (kind == AGGR_SUM || kind == AGGR_TIMES) && !table.columns.empty()) {
            ranges.emplace_back(b, stm->checks.size());
            stm->checks.push_back(rangeCheck(lit.atom, K, table.columns.front().type));
        }
        Table t;
        t.setName(K);
        t.alias = "#" + K;
        t.attributes = table.columns;
        tables.setIDBTablesValue(t);
        stm->pre.push_back(createTable("", t.alias, static_cast<unsigned>(table.columns.size())));
        for (std::string& fill : table.fill)
            stm->pre.push_back(std::move(fill));
        ++aggregateCounter;
    }
    for (size_t b = body.separator; b < body.size(); ++b)
        newBody.add(body[b]);
    // A value out of range ends the run where memory assigns it: after the
    // guards of the aggregates the grounder tests first.
    for (const auto& range : ranges)
        for (size_t other = 0; other < body.separator; ++other)
            if (rank[other] < rank[range.first] && body[other].atom.isAggregate())
                for (const Literal& guard : guards[other])
                    stm->checks[range.second].guards.push_back(guard);
    *rule.body = newBody;
}

// The grounder's body order, as far as it places aggregates. Under -OGo0
// and -OGo1 they keep their written order: the join follows the written
// order, or sorts the positive literals by estimated size, stably, where an
// aggregate's size is unknown, and moves only built-ins. Under -OGo2 (the
// default) the grounder's own ordering places them, asked without the
// sizes: no estimate of a literal's size moves an aggregate against
// another one (they all cost the same, more than any other literal).
std::vector<size_t> SqlStatementGenerator::aggregatesInGroundingOrder(const Body& body) const {
    std::vector<size_t> order;
    for (size_t b = 0; b < body.separator; ++b)
        if (body[b].atom.isAggregate())
            order.push_back(b);
    if (groundingReorder < 2 || order.size() < 2)
        return order;
    order.clear();
    for (unsigned b : memory_grounder::groundingOrder(body, groundingReorder, maxInteger))
        if (body[b].atom.isAggregate())
            order.push_back(b);
    return order;
}

// A sum or a product assigned to a variable must be an integer of the
// language, as in memory, which refuses the run otherwise with this message.
ValueCheck SqlStatementGenerator::rangeCheck(const ATOM& aggregate, const std::string& table,
                                             const std::string& type) const {
    const std::string v = isNumericType(type) ? std::string("a1") : numeric("a1");
    std::ostringstream message;
    message << "The value of " << aggregate << " is outside the integer range";
    ValueCheck check{"SELECT " + v + " FROM " + sqlName(table) + " WHERE " + outsideIntegers(v),
                     message.str()};
    check.scope = ValueCheck::Scope::JoinedRows;
    check.table = table;
    check.type = type;
    return check;
}

std::string SqlStatementGenerator::rowsWithout(const Rule& rule, const std::string& predicate) {
    Rule rest = rule;
    Body kept;
    const Body& body = *rule.body;
    for (size_t b = 0; b < body.size(); ++b)
        if (b >= body.separator || body[b].atom.getPredName() != predicate)
            kept.add(body[b]);
    *rest.body = kept;
    const std::string saved = whereText;
    whereText.clear();
    resolvePositiveBodyAtom(rest);
    const std::string from = createFromStatement(rest, 0);
    std::string rows = from.empty() ? std::string() : from + whereText;
    whereText = saved;
    return rows;
}

std::string SqlStatementGenerator::groupsJoined(const Rule& rule, const std::string& predicate,
                                                const ValueCheck& check) {
    const Body& body = *rule.body;
    std::string joined;
    for (const ValueCheck::Group& g : check.groups) {
        // The literals of rowsWithout keep their order: their aliases count
        // the positive literals but those of predicate.
        std::string found;
        unsigned r = 0;
        for (size_t b = 0; b < body.separator && found.empty(); ++b) {
            const ATOM& a = body[b].atom;
            if (a.getPredName() == predicate)
                continue;
            ++r;
            const unsigned k = isOrdinary(a) ? positionOf(a, g.variable) : 0;
            if (!k)
                continue;
            const std::string P = a.getPredName();
            const std::string col = sqlName(alias(getTableName(P), r, ALIAS_POSITIVE, 0)) + "." +
                                    sqlName(attributeName(P, k));
            found = joinEquality(g.column, g.type, col, attributeType(P, k));
        }
        if (found.empty())
            return {};
        joined += (joined.empty() ? "" : " AND ") + found;
    }
    return joined;
}

std::string SqlStatementGenerator::negationsHold(const Rule& rule, const std::string& predicate,
                                                 bool joined) {
    const Body& body = *rule.body;
    // The column of the first literal of rowsWithout that binds v.
    auto columnOf = [&](const TERM& v, std::string& type) -> std::string {
        unsigned r = 0;
        for (size_t b = 0; b < body.separator && joined; ++b) {
            const ATOM& a = body[b].atom;
            if (a.getPredName() == predicate)
                continue;
            ++r;
            const unsigned k = isOrdinary(a) ? positionOf(a, v) : 0;
            if (!k)
                continue;
            const std::string P = a.getPredName();
            type = attributeType(P, k);
            return sqlName(alias(getTableName(P), r, ALIAS_POSITIVE, 0)) + "." +
                   sqlName(attributeName(P, k));
        }
        return {};
    };
    std::string conditions;
    for (size_t b = body.separator; b < body.size(); ++b) {
        const ATOM& n = body[b].atom;
        const std::string N = n.getPredName();
        if (!isOrdinary(n) || isRecursiveLiteral(N))
            continue;
        const std::string A = sqlName("nx" + std::to_string(b));
        std::string where;
        bool bound = true;
        for (unsigned k = 1; k <= n.getArity() && bound; ++k) {
            const TERM& t = n.getParam(k - 1);
            const std::string col = A + "." + sqlName(attributeName(N, k));
            std::string part;
            if (t.isConstant()) {
                part = col + "=" + sqlString(constantText(t));
            } else if (t.isInt()) {
                const std::string v = std::to_string(t.getInt());
                part = col + "=" + (isNumericType(attributeType(N, k)) ? v : sqlString(v));
            } else {
                std::string type;
                const std::string other = columnOf(t, type);
                bound = !other.empty();
                if (bound)
                    part = joinEquality(col, attributeType(N, k), other, type);
            }
            if (bound)
                where += (where.empty() ? " WHERE (" : " AND (") + part + ")";
        }
        if (bound)
            conditions += " AND NOT EXISTS (SELECT 1 FROM " + sqlName(getTableName(N)) + " " + A +
                          where + ")";
    }
    return conditions;
}

std::string SqlStatementGenerator::outsideIntegers(const std::string& v) const {
    return v + " > " + std::to_string(INT_MAX) + " OR " + v + " < " + std::to_string(INT_MIN);
}

void SqlStatementGenerator::narrowChecks(const Rule& rule, StmSQL* stm, size_t first) {
    if (first >= stm->checks.size())
        return;
    const Body& body = *rule.body;
    bool recursive = false;
    for (size_t b = 0; b < body.separator; ++b)
        if (isOrdinary(body[b].atom) && isRecursiveLiteral(body[b].atom.getPredName()))
            recursive = true;
    for (size_t c = first; c < stm->checks.size(); ++c)
        stm->checks[c].afterFixpoint = recursive;
    const std::string from = createFromStatement(rule, 0);
    if (from.empty())
        return;
    const std::string rows = from + whereText;
    const bool conditions = !whereText.empty();
    auto more = [conditions]() { return conditions ? " AND (" : " WHERE ("; };
    for (size_t c = first; c < stm->checks.size(); ++c) {
        ValueCheck& check = stm->checks[c];
        if (check.scope == ValueCheck::Scope::BodyRows) {
            // The rows of the body without the aggregate's own table:
            // memory meets the elements wherever the rest of the body
            // holds, also where a literal then fixes the value.
            const std::string others = rowsWithout(rule, "#" + check.table);
            const std::string negations = negationsHold(rule, "#" + check.table, !others.empty());
            if (!others.empty())
                check.query += " AND EXISTS (SELECT 1" + others +
                               (others.find(" WHERE ") == std::string::npos && !negations.empty()
                                    ? " WHERE 1=1"
                                    : "") +
                               negations + ")";
            else
                check.query += negations;
        } else if (check.scope == ValueCheck::Scope::GroupRows) {
            // The elements of the groups that the rest of the body reaches.
            const std::string others = rowsWithout(rule, "#" + check.table);
            const std::string joined = groupsJoined(rule, "#" + check.table, check);
            if (!others.empty() && !joined.empty())
                check.query += " AND EXISTS (SELECT 1" + others +
                               (others.find(" WHERE ") == std::string::npos ? " WHERE " : " AND ") +
                               joined + negationsHold(rule, "#" + check.table, true) + ")";
        } else if (check.scope == ValueCheck::Scope::JoinedRows) {
            const std::string predicate = "#" + check.table;
            for (size_t b = 0; b < body.separator; ++b) {
                if (body[b].atom.getPredName() != predicate)
                    continue;
                const std::string col =
                    sqlName(alias(getTableName(predicate), static_cast<unsigned>(b + 1),
                                  ALIAS_POSITIVE, 0)) +
                    "." + sqlName(attributeName(predicate, 1));
                const std::string v = isNumericType(check.type) ? col : numeric(col);
                std::string guarded;
                for (const Literal& guard : check.guards) {
                    const std::string condition = guardCondition(rule, guard);
                    if (!condition.empty())
                        guarded += " AND (" + condition + ")";
                }
                check.query = "SELECT " + v + rows + more() + outsideIntegers(v) + ")" + guarded;
                // The check runs after the fixpoint: until then the rule
                // leaves the value out, or the statement would store it.
                if (recursive)
                    whereText += (whereText.empty() ? " WHERE (NOT (" : " AND (NOT (") +
                                 outsideIntegers(v) + "))";
                break;
            }
        }
        check.scope = ValueCheck::Scope::Table;
    }
}

std::string SqlStatementGenerator::guardCondition(const Rule& rule, const Literal& guard) {
    const ATOM& a = guard.atom;
    const T_BUILTIN kind = isBuiltIn(a.getPredName());
    const char* op = kind == BI_LESS      ? "<"
                     : kind == BI_LESS_EQ ? "<="
                     : kind == BI_EQUAL   ? "="
                                          : nullptr;
    if (!op || a.getArity() != 2)
        return {};
    // An integer, or the first column of a positive literal that holds the
    // variable, read as a number.
    const Body& body = *rule.body;
    auto operand = [&](const TERM& t) -> std::string {
        if (t.isInt())
            return std::to_string(t.getInt());
        if (!t.isVariable())
            return {};
        for (size_t b = 0; b < body.separator; ++b) {
            const ATOM& l = body[b].atom;
            const unsigned k = isOrdinary(l) ? positionOf(l, t) : 0;
            if (!k)
                continue;
            const std::string P = l.getPredName();
            const std::string col =
                sqlName(alias(getTableName(P), static_cast<unsigned>(b + 1), ALIAS_POSITIVE, 0)) +
                "." + sqlName(attributeName(P, k));
            return isNumericType(attributeType(P, k)) ? col : numeric(col);
        }
        return {};
    };
    const std::string x = operand(a.getParam(0)), y = operand(a.getParam(1));
    return x.empty() || y.empty() ? std::string() : x + " " + op + " " + y;
}

std::string SqlStatementGenerator::integerCast(const std::string& x) const {
    switch (dialect.numeric) {
        case SqlDialect::Numeric::Regexp:
            return "CAST(" + x + " AS SIGNED)";
        case SqlDialect::Numeric::Glob:
            return "CAST(" + x + " AS INTEGER)";
        default:
            return "CAST(" + x + " AS BIGINT)";
    }
}

std::string SqlStatementGenerator::converted(const std::string& x, const std::string& from,
                                             const std::string& to) const {
    const bool a = isNumericType(from), b = isNumericType(to);
    if (a == b)
        return x;
    return b ? numeric(x) : asText(x);
}

SqlStatementGenerator::AggregateBinding SqlStatementGenerator::bindingOf(const Rule& rule,
                                                                         const TERM& v) const {
    const Body& body = *rule.body;
    AggregateBinding found;
    found.type = "INTEGER";
    // The table is filled once, before the rule's component is evaluated:
    // an ordinary literal outside the recursive component first (its rows
    // are all there), then a built-in, whose values are integers of the
    // integer table. The rows of a literal of the component are not there
    // yet: for an integer column the integer table stands in for them, as
    // it holds every integer of the program.
    enum Pass { Settled, BuiltIn, Recursive };
    for (Pass pass : {Settled, BuiltIn, Recursive})
        for (size_t b = 0; b < body.separator; ++b) {
            const ATOM& a = body[b].atom;
            const unsigned k = a.isAggregate() ? 0 : positionOf(a, v);
            if (!k)
                continue;
            const bool builtin = isBuiltIn(a.getPredName()) != BI_NONE;
            const bool recursive = !builtin && isRecursiveLiteral(a.getPredName());
            if (builtin != (pass == BuiltIn) || recursive != (pass == Recursive))
                continue;
            if (builtin)
                return found;
            found.type = attributeType(a.getPredName(), k);
            if (recursive && isNumericType(found.type))
                return found;
            found.literal = static_cast<int>(b);
            found.position = k;
            return found;
        }
    return found;  // bound by another aggregate: an integer
}

void SqlStatementGenerator::translateAggregateAtom(const AGGREGATEATOM& aggregate, unsigned kind,
                                                   AggregateTable& table, StmSQL* stm,
                                                   const Rule& rule, Body& newBody) {
    const AGGREGATEFUNCTION& f = aggregate.getAggregateFunction();
    if (f.conjunction.empty())
        return;
    for (const TERM& v : f.variables)
        if (v.isVariable() && v.index >= FreshVariable)
            InternalError("an aggregate reaches the variables the SQL generator makes");
    AggregateParts parts;
    parts.inner = f.getAtom().getPredName();
    parts.table = runTableName(aggregateTablePrefix + std::to_string(aggregateCounter));
    parts.value =
        aggregate.assignment ? aggregate.lower : TERM::variable(FreshVariable + aggregateCounter);
    aggregateConditions(f, rule, parts);
    aggregateElements(f, kind, parts);
    aggregateColumns(aggregate, kind, rule, parts, table);
    addSymbolCheck(kind, parts, stm);
    fillAggregateTable(kind, rule, parts, table, stm);
    std::vector<TERM> arguments{parts.value};
    arguments.insert(arguments.end(), parts.globals.begin(), parts.globals.end());
    newBody.add(Literal(ATOM(("#" + parts.table).c_str(), &arguments, PREDICATE_NAMES::PRED_IDB)));
    if (!aggregate.assignment)
        addGuardLiterals(aggregate, kind, parts.value, newBody);
}

// The conditions on the inner table's rows (its constants and repeated
// variables) and its shared variables, the groups.
void SqlStatementGenerator::aggregateConditions(const AGGREGATEFUNCTION& f, const Rule& rule,
                                                AggregateParts& parts) const {
    const ATOM& inner = f.getAtom();
    const std::string& P = parts.inner;
    auto col = [&](unsigned k) { return "t." + sqlName(attributeName(P, k)); };
    const Body& body = *rule.body;
    auto inBody = [&](const TERM& v) {
        for (size_t b = 0; b < body.size(); ++b)
            if (!body[b].atom.isAggregate() && positionOf(body[b].atom, v))
                return true;
        return false;
    };
    for (unsigned k = 1; k <= inner.getArity(); ++k) {
        const TERM& t = inner.getParam(k - 1);
        const unsigned first = positionOf(inner, t);
        const bool numericColumn = isNumericType(attributeType(P, k));
        if (first != k) {
            parts.conditions.push_back(col(k) + " = " + col(first));
        } else if (t.isInt()) {
            const std::string v = std::to_string(t.getInt());
            parts.conditions.push_back(col(k) + " = " + (numericColumn ? v : sqlString(v)));
        } else if (t.isConstant()) {
            // No symbol is stored in an integer column.
            parts.conditions.push_back(numericColumn ? std::string("1 = 0")
                                                     : col(k) + " = " + sqlString(constantText(t)));
        } else if (t.isVariable() && !containsTerm(f.variables, t) && inBody(t)) {
            parts.globals.push_back(t);
            parts.globalPositions.push_back(k);
        }
    }
}

// The elements' aggregated variables (the first one is the value, read as
// a number from a text column).
void SqlStatementGenerator::aggregateElements(const AGGREGATEFUNCTION& f, unsigned kind,
                                              AggregateParts& parts) const {
    const ATOM& inner = f.getAtom();
    auto col = [&](unsigned k) { return "t." + sqlName(attributeName(parts.inner, k)); };
    for (const TERM& v : f.variables) {
        const unsigned k = positionOf(inner, v);
        if (!k)
            continue;
        std::string item = col(k);
        if (parts.items.empty() && kind != AGGR_COUNT &&
            !isNumericType(attributeType(parts.inner, k))) {
            item = numeric(item);
            parts.symbolValue = col(k) + " IS NOT NULL AND " + item + " IS NULL";
        }
        parts.items.push_back(item + " AS e" + std::to_string(parts.items.size() + 1));
    }
    if (parts.items.empty())
        parts.items.push_back("1 AS e1");
}

// The table's columns: the value, then the group columns g1, g2, ... in
// the type of the body column that binds each; an assignment to a
// variable that a text column binds holds the value as that column's
// text. The elements' query ends here.
void SqlStatementGenerator::aggregateColumns(const AGGREGATEATOM& aggregate, unsigned kind,
                                             const Rule& rule, AggregateParts& parts,
                                             AggregateTable& table) const {
    std::string valueType = forms[kind].type;
    if (aggregate.assignment) {
        const AggregateBinding b = bindingOf(rule, parts.value);
        if (b.literal >= 0 && b.position > 0 && !isNumericType(b.type)) {
            valueType = b.type;
            parts.valueAsText = true;
        }
    }
    table.columns.emplace_back("a1", valueType);
    for (size_t j = 0; j < parts.globals.size(); ++j) {
        parts.bindings.push_back(bindingOf(rule, parts.globals[j]));
        const std::string g = "g" + std::to_string(j + 1);
        const unsigned k = parts.globalPositions[j];
        parts.items.push_back(converted("t." + sqlName(attributeName(parts.inner, k)),
                                        attributeType(parts.inner, k), parts.bindings[j].type) +
                              " AS " + g);
        parts.groups.push_back(g);
        parts.xGroups.push_back("x." + g);
        table.columns.emplace_back("a" + std::to_string(j + 2), parts.bindings[j].type);
    }
    parts.elements =
        "SELECT DISTINCT " + joined(parts.items, ", ") + " FROM " +
        sqlName(getTableName(parts.inner)) + " t" +
        (parts.conditions.empty() ? "" : " WHERE " + joined(parts.conditions, " AND "));
}

// A sum, product, minimum or maximum over a symbol ends the run, as in
// memory (an average is the database's own and reads numbers only). The
// check is narrowed to what the body reaches (narrowChecks): the groups it
// reaches, or without groups a body that has a row.
void SqlStatementGenerator::addSymbolCheck(unsigned kind, const AggregateParts& parts,
                                           StmSQL* stm) const {
    if (parts.symbolValue.empty() || kind == AGGR_AVG)
        return;
    std::vector<std::string> conditions = parts.conditions;
    conditions.push_back(parts.symbolValue);
    ValueCheck check{
        "SELECT 'symbol' FROM " + sqlName(getTableName(parts.inner)) + " t WHERE " +
            joined(conditions, " AND "),
        "Error: the free variable inside the aggregate can be \ninstantiated only with integers "
        "values"};
    check.scope =
        parts.globals.empty() ? ValueCheck::Scope::BodyRows : ValueCheck::Scope::GroupRows;
    for (size_t j = 0; j < parts.globals.size(); ++j) {
        const unsigned k = parts.globalPositions[j];
        check.groups.push_back({parts.globals[j], "t." + sqlName(attributeName(parts.inner, k)),
                                attributeType(parts.inner, k)});
    }
    check.table = parts.table;
    stm->checks.push_back(std::move(check));
}

// The statements that fill the table: the value of each group over its
// elements, then the empty value for the groups without elements.
void SqlStatementGenerator::fillAggregateTable(unsigned kind, const Rule& rule,
                                               const AggregateParts& parts, AggregateTable& table,
                                               StmSQL* stm) {
    const AggregateForm& form = forms[kind];
    const std::string empty = std::to_string(form.emptyValue);
    const std::string insert = "INSERT INTO " + sqlName(parts.table);
    const std::string groupList = parts.xGroups.empty() ? "" : ", " + joined(parts.xGroups, ", ");
    const std::string groupBy =
        parts.xGroups.empty() ? "" : " GROUP BY " + joined(parts.xGroups, ", ");
    // Without groups the one row holds the empty value when there is no
    // element.
    auto value = [&](const std::string& function) {
        const std::string v =
            parts.xGroups.empty() ? "COALESCE(" + function + ", " + empty + ")" : function;
        return parts.valueAsText ? asText(v) : v;
    };
    if (kind == AGGR_TIMES) {
        table.fill.push_back(insert + " " + productQuery(parts, value("MAX(m.p)")));
    } else {
        const std::string function =
            kind == AGGR_COUNT ? std::string("COUNT(*)") : std::string(form.function) + "(x.e1)";
        table.fill.push_back(insert + frameQuery("SELECT " + value(function) + groupList +
                                                 " FROM (" + parts.elements + ") x" + groupBy));
    }
    if (!parts.globals.empty())
        table.fill.push_back(
            insert + frameQuery(emptyGroups(rule, parts.bindings, parts.table,
                                            parts.valueAsText ? sqlString(empty) : empty, stm)));
}

// #times by a recursive query. e: the elements numbered within their group
// by ascending value; m: the running products. A factor 0 comes first and
// keeps the product 0; otherwise the products only grow, so the largest is
// the group's (value: the select item over MAX(m.p)).
std::string SqlStatementGenerator::productQuery(const AggregateParts& parts,
                                                const std::string& value) const {
    const std::string E = sqlName(parts.table + "_e"), M = sqlName(parts.table + "_m");
    std::vector<std::string> eCols{"v"}, mCols{"p"}, eG, mG, same;
    for (const std::string& g : parts.groups) {
        eCols.push_back(g);
        mCols.push_back(g);
        eG.push_back("e." + g);
        mG.push_back("m." + g);
        same.push_back("e." + g + " = m." + g);
    }
    eCols.push_back("n");
    mCols.push_back("n");
    const std::string groupList = parts.xGroups.empty() ? "" : ", " + joined(parts.xGroups, ", ");
    const std::string partition =
        parts.groups.empty() ? "" : "PARTITION BY " + joined(parts.xGroups, ", ") + " ";
    const std::string eGroups = eG.empty() ? "" : ", " + joined(eG, ", ");
    const std::string divide = dialect.numeric == SqlDialect::Numeric::Regexp ? " DIV " : " / ";
    same.push_back("e.n = m.n + 1");
    return "WITH RECURSIVE " + E + " (" + joined(eCols, ", ") + ") AS (SELECT x.e1" + groupList +
           ", ROW_NUMBER() OVER (" + partition + "ORDER BY x.e1) FROM (" + parts.elements +
           ") x), " + M + " (" + joined(mCols, ", ") + ") AS (SELECT " + integerCast("e.v") +
           eGroups + ", e.n FROM " + E +
           " e WHERE e.n = 1 UNION ALL SELECT CASE WHEN e.v > 0 AND m.p > " + belowHeld + divide +
           "e.v THEN " + heldProduct + " ELSE m.p * e.v END" + eGroups + ", e.n FROM " + M +
           " m, " + E + " e WHERE " + joined(same, " AND ") + ") SELECT " + value +
           (mG.empty() ? "" : ", " + joined(mG, ", ")) + " FROM " + M + " m" +
           (mG.empty() ? "" : " GROUP BY " + joined(mG, ", "));
}

// The comparison built-ins of a guarded aggregate's value.
void SqlStatementGenerator::addGuardLiterals(const AGGREGATEATOM& aggregate, unsigned kind,
                                             const TERM& value, Body& newBody) const {
    const TERM &L = aggregate.lower, &U = aggregate.upper;
    auto literal = [](unsigned builtin, const TERM& x, const TERM& y) {
        return Literal(ATOM::fromIndex(builtin, std::vector<TERM>{x, y}));
    };
    if (L == U && (L.isVariable() || L.isInt())) {
        newBody.add(literal(BUILTIN_EQUAL, L, value));
        return;
    }
    // The maximum of an empty set lies below every lower guard, 0 included.
    if (L.isVariable() || (L.isInt() && (L.getInt() != 0 || kind == AGGR_MAX)))
        newBody.add(
            literal(aggregate.lowerInclusive ? BUILTIN_LESS_OR_EQUAL : BUILTIN_LESS, L, value));
    if (U.isVariable() || (U.isInt() && U.getInt() != INT_MAX))
        newBody.add(
            literal(aggregate.upperInclusive ? BUILTIN_LESS_OR_EQUAL : BUILTIN_LESS, value, U));
}

std::string SqlStatementGenerator::emptyGroups(const Rule& rule,
                                               const std::vector<AggregateBinding>& bindings,
                                               const std::string& K, const std::string& empty,
                                               StmSQL* stm) {
    const Body& body = *rule.body;
    std::vector<std::string> from, where, select{empty}, missing;
    std::set<int> tables;
    auto columnOf = [&](int literal, unsigned position) {
        if (literal < 0)
            return std::string("a1");
        return sqlName(attributeName(body[literal].atom.getPredName(), position));
    };
    for (size_t j = 0; j < bindings.size(); ++j) {
        const AggregateBinding& b = bindings[j];
        // A variable that no literal binds takes the integer table's values,
        // under an alias of its own.
        const std::string alias =
            b.literal >= 0 ? "t" + std::to_string(b.literal) : "i" + std::to_string(j);
        if (b.literal < 0 || !tables.count(b.literal)) {
            const bool integers = b.literal < 0;
            if (integers)
                addIntegerTable(stm);
            from.push_back(sqlName(integers ? integerTable
                                            : getTableName(body[b.literal].atom.getPredName())) +
                           " " + alias);
            if (b.literal >= 0)
                tables.insert(b.literal);
        }
        const std::string here = alias + "." + columnOf(b.literal, b.position);
        select.push_back(here);
        missing.push_back("y." + sqlName("a" + std::to_string(j + 2)) + " = " + here);
    }
    // Within the literals joined, the positions that hold one variable
    // agree (each variable against the position that binds it).
    for (const AggregateBinding& b : bindings) {
        if (b.literal < 0)
            continue;
        const TERM& v = body[b.literal].atom.getParam(b.position - 1);
        for (int n : tables) {
            const ATOM& a = body[n].atom;
            if (!isOrdinary(a))
                continue;
            for (unsigned k = 1; k <= a.getArity(); ++k)
                if (a.getParam(k - 1) == v && !(n == b.literal && k == b.position))
                    where.push_back("t" + std::to_string(n) + "." + columnOf(n, k) + " = t" +
                                    std::to_string(b.literal) + "." +
                                    columnOf(b.literal, b.position));
        }
    }
    where.push_back("NOT EXISTS (SELECT 1 FROM " + sqlName(K) + " y WHERE " +
                    joined(missing, " AND ") + ")");
    return "SELECT DISTINCT " + joined(select, ", ") + " FROM " + joined(from, ", ") + " WHERE " +
           joined(where, " AND ");
}

}  // namespace velmor::dbeval
