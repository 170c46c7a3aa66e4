// Aggregate literals in SQL. Each aggregate literal of a rule is computed
// before the rule into a work table agr_t<n> (one row, or one row per binding
// of the variables it shares with the rest of the body); in the rule it
// becomes a positive literal over that table plus comparison built-ins for
// its guards. The table's predicate is named "#agr_t<n>", a name no program
// can write, so it never meets a user predicate.
#include <climits>
#include <iostream>
#include <set>

#include "core/internal_error.h"
#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "dbeval/sql_generator.h"
#include "dbeval/sql_text.h"

using velmor::database::Table;

namespace {

using sqltext::positionOf;

// Compares with TERM's own ==, so constants can match as well as variables.
bool containsTerm(const std::vector<TERM> &terms, const TERM &t) {
    for (const TERM &x : terms)
        if (x == t)
            return true;
    return false;
}

// One row per aggregate kind: the SQL function, the value a group without elements gets, and the
// column type of the result.
struct AggregateForm {
    const char *function;
    int emptyValue;
    const char *type;
};

}  // namespace

// Rebuilds the body literal by literal. The new body replaces *rule.body only after the loop,
// because translateAggregateAtom and getAgrJoinCondition read the original body and name their
// aliases t<n> after its positions.
void SqlStatementGenerator::resolveAggregateAtom(Rule &rule, StmSQL *stm) {
    if (!rule.body)
        return;
    // Indexed directly by the aggregate kind, so the rows must stay in the order of the kind
    // constants. The empty values of MAX and MIN are the identities of those functions: with
    // INT_MIN for an empty MAX, an upper guard such as value <= 5 holds and a lower guard such as
    // 2 <= value fails.
    static const AggregateForm forms[] = {{"", 0, ""},
                                          {"AVG", 0, "VARCHAR(40)"},
                                          {"COUNT", 0, "INTEGER"},
                                          {"MAX", INT_MIN, "INTEGER"},
                                          {"MIN", INT_MAX, "INTEGER"},
                                          {"SUM", 0, "INTEGER"},
                                          {"", 0, ""}};
    Body newBody;
    const Body &body = *rule.body;
    for (size_t b = 0; b < body.separator; ++b) {
        const Literal &lit = body[b];
        if (!lit.atom.isAggregate()) {
            newBody.add(lit);
            continue;
        }
        const AGGREGATEATOM &g = lit.atom.getAggregate();
        const unsigned kind = g.getKind();
        std::vector<TableAttribute> columns;
        std::string select;
        if (kind > AGGR_TIMES)
            std::cerr << "Wrong aggregate type." << std::endl;
        else if (kind >= AGGR_AVG && kind <= AGGR_SUM && g.hasFunction())
            translateAggregateAtom(g, forms[kind].function, forms[kind].emptyValue, forms[kind].type, columns, select,
                                   stm, rule, newBody);
        // translateAggregateAtom builds the same name from the same counter for the literal it
        // adds, so the counter may move on only after the table has been queued under this name.
        const std::string K = aggregateTablePrefix + std::to_string(aggregateCounter);
        Table t;
        t.setName(K);
        t.alias = "#" + K;
        t.attributes = columns;
        ad->setIDBTablesValue(t);
        // The CREATE has to precede the INSERT, and both have to follow what
        // translateAggregateAtom put into pre, because select may read the integer table queued
        // there.
        stm->pre.push_back(createTable("", t.alias, static_cast<unsigned>(columns.size())));
        stm->pre.push_back("INSERT INTO " + sqlName(K) + frameQuery(select));
        ++aggregateCounter;
    }
    for (size_t b = body.separator; b < body.size(); ++b)
        newBody.add(body[b]);
    *rule.body = newBody;
}

// Writes the query that fills the aggregate's table into select, its columns into columns, and
// appends to newBody the literal over that table followed by the guards. Elements without group
// terms give a single-row query; otherwise getAgrJoinCondition supplies the texts for grouping and
// for groups that have no element.
void SqlStatementGenerator::translateAggregateAtom(const AGGREGATEATOM &aggregate, const std::string &F,
                                                   int emptyValue, const std::string &type,
                                                   std::vector<TableAttribute> &columns, std::string &select,
                                                   StmSQL *stm, const Rule &rule, Body &newBody) {
    const AGGREGATEFUNCTION &f = aggregate.getAggregateFunction();
    if (f.conjunction.empty())
        return;
    const ATOM &inner = f.getAtom();
    const std::string innerName = inner.getPredName();
    const std::string T = sqlName(getTableName(innerName));
    const std::vector<TERM> &vars = f.variables;
    // Such a variable could coincide with the one made below for the aggregate's value, which
    // would silently join two unrelated terms.
    for (const TERM &v : vars)
        if (v.isVariable() && v.index >= FreshVariable)
            InternalError("an aggregate reaches the variables the SQL generator makes");
    const std::string K = aggregateTablePrefix + std::to_string(aggregateCounter);
    const TERM value = aggregate.assignment ? aggregate.lower : TERM::variable(FreshVariable);
    auto col = [&](unsigned k) { return sqlName(attributeName(innerName, k)); };

    // Arguments of the inner atom that are not aggregate variables are the group terms, kept in
    // argument order: for inner arguments X, G, H with variable X they are G, H.
    std::vector<TERM> globals;
    if (inner.getParams())
        for (const TERM &t : *inner.getParams())
            if (!containsTerm(vars, t))
                globals.push_back(t);
    // The grouped form is taken only when the inner name contains "aux#" and the atom has more
    // arguments than the aggregate has variables.
    const bool simple = innerName.find("aux#") == std::string::npos || vars.size() == inner.getArity();
    std::vector<TERM> arguments{value};
    if (simple) {
        columns.emplace_back("a1", type);
        std::string items;
        unsigned written = 0;
        for (unsigned y = 1; y <= vars.size(); ++y) {
            unsigned k = positionOf(inner, vars[y - 1]);
            if (!k)
                continue;
            // The alias number follows the order of the variables, not of the inner columns, since
            // the outer query aggregates t.a1. DISTINCT covers all of them, so elements (5, x) and
            // (5, y) both count and their SUM is 10.
            items += (written ? ", " : "") + col(k) + " AS a" + std::to_string(y);
            ++written;
        }
        select = "SELECT " + F + "(t.a1) FROM ( SELECT DISTINCT " + items + " ";
        std::string emptyRow;
        // SUM over no rows is NULL in SQL. A union with a row of zeros makes it 0 and leaves other
        // sums unchanged; the row needs one '0' per selected column, so two columns give '0', '0'.
        if (F == "SUM") {
            emptyRow = " UNION SELECT '0'";
            for (unsigned k = 1; k < written; ++k)
                emptyRow += ", '0'";
            emptyRow += " FROM " + sqlName(constTable);
            // The table is created at once through the catalogue, not queued in pre, and the flag
            // keeps later sums from creating it again. Its single row makes the SELECT of zeros
            // return one row.
            if (!constTableCreated) {
                constTableCreated = true;
                SqlCatalog *db = catalogue();
                std::string create = "CREATE TABLE " + sqlName(constTable) + " ( a1 " + columnType + tableEnd();
                if (db)
                    db->executeUpdate(create);
                dropStatements.push_back("DROP TABLE " + sqlName(constTable));
                if (db)
                    db->executeUpdate("INSERT INTO " + sqlName(constTable) + " VALUES('1')");
            }
        }
        select += "FROM " + T + emptyRow + " ) t";
    } else {
        // J lists the group columns of the inner table, such as "t.a2, t.a3" for groups at
        // positions 2 and 3. It serves both as select list and as GROUP BY.
        std::string J;
        for (size_t k = 0; k < globals.size(); ++k)
            J += (k ? ", " : "") + std::string("t.") + col(positionOf(inner, globals[k]));
        columns.emplace_back("a1", type);
        // The value takes slot 0, which getAgrJoinCondition skips, so its group terms start at 1.
        std::vector<TERM> terms{value};
        terms.insert(terms.end(), globals.begin(), globals.end());
        std::string W, I, H;
        getAgrJoinCondition(inner, terms, rule, W, I, H, columns, stm);
        // Yields rows only for groups that occur in the inner table. The value comes first and the
        // groups follow, as in the table's columns.
        select = "SELECT " + F + "(t." + col(1) + "), " + J + " FROM " + T + " t GROUP BY " + J;
        // W is empty when no group variable was found in the body; then there are no bindings to
        // complete. Otherwise A pairs W and J by position: "t0.a1, t1.a2" with "t.a2, t.a3" gives
        // (t0.a1 = t.a2) AND (t1.a2 = t.a3).
        if (!W.empty()) {
            std::vector<std::string> ws = split(W, ", "), js = split(J, ", ");
            std::string A;
            for (size_t k = 0; k < ws.size() && k < js.size(); ++k)
                A += (k ? " AND (" : "(") + ws[k] + " = " + js[k] + ")";
            const std::string v = std::to_string(emptyValue);
            // SQLite takes no member of a compound query in parentheses.
            const bool open = dialect.parenthesisedMembers;
            // Adds the empty value for bindings the body's tables hold but the inner table lacks.
            // Both sides of the set difference carry the same constant v, so they compare by group
            // alone. The other branch tests each binding with a subquery correlated through A.
            if (!isMySQL())
                select += std::string(open ? " UNION (SELECT " : " UNION SELECT ") + v + ", " + W + " FROM " + I + H +
                          " GROUP BY " + W + setDifference + "SELECT " + v + ", " + J + " FROM " + I + ", " + T +
                          " t" + H + (H.empty() ? " WHERE " : " AND ") + A + " GROUP BY " + J + (open ? ")" : "");
            else
                select += std::string(open ? " UNION (SELECT " : " UNION SELECT ") + v + ", " + W + " FROM " + I + H +
                          (H.empty() ? " WHERE" : " AND") + setDifference + "(SELECT " + J + " FROM " + T +
                          " t WHERE " + A + ") GROUP BY " + W + (open ? ")" : "");
        }
        arguments.insert(arguments.end(), globals.begin(), globals.end());
    }
    // The argument order, value then groups, must match the column order of the table. The literal
    // goes in before the guards, which use the value it binds.
    newBody.add(Literal(ATOM(("#" + K).c_str(), &arguments, PREDICATE_NAMES::PRED_IDB)));

    // An assignment passes its lower term as the value argument, so the table literal alone binds
    // it and no guard is needed.
    if (aggregate.assignment)
        return;
    const TERM &L = aggregate.lower, &U = aggregate.upper;
    auto literal = [](unsigned builtin, const TERM &x, const TERM &y) {
        return Literal(ATOM::fromIndex(builtin, std::vector<TERM>{x, y}));
    };
    // Equal bounds need one test: 3 and 3 become 3 = value.
    if (L == U && (L.isVariable() || L.isInt())) {
        newBody.add(literal(BUILTIN_EQUAL, L, value));
        return;
    }
    if (L.isVariable() || (L.isInt() && L.getInt() != 0))
        newBody.add(literal(aggregate.lowerInclusive ? BUILTIN_LESS_OR_EQUAL : BUILTIN_LESS, L, value));
    // The value is the left operand here, so an inclusive upper bound of 5 reads value <= 5.
    if (U.isVariable() || (U.isInt() && U.getInt() != INT_MAX))
        newBody.add(literal(aggregate.upperInclusive ? BUILTIN_LESS_OR_EQUAL : BUILTIN_LESS, value, U));
}

void SqlStatementGenerator::getAgrJoinCondition(const ATOM &inner, const std::vector<TERM> &terms, const Rule &rule,
                                                std::string &W, std::string &I, std::string &H,
                                                std::vector<TableAttribute> &columns, StmSQL *stm) {
    const Body &body = *rule.body;
    const std::string innerName = inner.getPredName();
    const Table *innerMapping = mappingOf(innerName);
    std::set<size_t> joined;
    for (size_t gi = 1; gi < terms.size(); ++gi) {
        const TERM &g = terms[gi];
        if (!g.isVariable())
            continue;
        // The separator stands for "not found", since the search covers only positions below it.
        size_t n = body.separator;
        unsigned k = 0;
        for (size_t b = 0; b < body.separator; ++b) {
            const ATOM &a = body[b].atom;
            if (a.isAggregate() || a.isPropositional())
                continue;
            if ((k = positionOf(a, g))) {
                n = b;
                break;
            }
        }
        if (n == body.separator)
            continue;
        const ATOM &lit = body[n].atom;
        const bool builtin = isBuiltIn(lit.getPredName()) != BI_NONE;
        unsigned innerPosition = positionOf(inner, g);
        // Prefers the inner predicate's mapped column, so the work table keeps its name and type.
        // The fallback numbers from the current size: with a1 present, the first group becomes a2.
        if (innerMapping && innerPosition && innerPosition <= innerMapping->attributes.size())
            columns.push_back(innerMapping->attributes[innerPosition - 1]);
        else
            columns.emplace_back("a" + std::to_string(columns.size() + 1), attributeType(lit.getPredName(), k));
        // A variable bound by a built-in draws its values from the integer table, which must be
        // queued before the caller queues the INSERT that reads it.
        if (builtin && !integerTableCreated)
            addIntegerTable(stm);
        auto colOf = [&](const ATOM &a, unsigned position) {
            return isBuiltIn(a.getPredName()) != BI_NONE ? std::string("a1")
                                                         : sqlName(attributeName(a.getPredName(), position));
        };
        const std::string tn = "t" + std::to_string(n);
        W += (W.empty() ? "" : ", ") + tn + "." + colOf(lit, k);
        // A table literal such as p(X, Y) that binds two group variables is listed once, and both
        // read the same alias.
        if (!joined.count(n)) {
            I += (I.empty() ? "" : ", ") + sqlName(builtin ? integerTable : getTableName(lit.getPredName())) + " " + tn;
            joined.insert(n);
        }
        // A variable repeated within the literal must agree with itself: p(X, X) at position 0
        // adds t0.a1 = t0.a2 when its columns are a1 and a2.
        for (unsigned k2 = k + 1; k2 <= lit.getArity(); ++k2)
            if (lit.getParam(k2 - 1) == g)
                H += (H.empty() ? " WHERE " : " AND ") + tn + "." + colOf(lit, k) + " = " + tn + "." + colOf(lit, k2);
        // Later literals that share the variable narrow the bindings. Starting after n is enough
        // because n is the first usable literal containing it. Built-ins have no table of their
        // own to join.
        for (size_t m = n + 1; m < body.separator; ++m) {
            const ATOM &a = body[m].atom;
            if (a.isAggregate() || a.getArity() == 0 || isBuiltIn(a.getPredName()) != BI_NONE)
                continue;
            bool found = false;
            const std::string tm = "t" + std::to_string(m);
            for (unsigned k3 = 1; k3 <= a.getArity(); ++k3)
                if (a.getParam(k3 - 1) == g) {
                    H += (H.empty() ? " WHERE " : " AND ") + tn + "." + colOf(lit, k) + " = " + tm + "." +
                         sqlName(attributeName(a.getPredName(), k3));
                    found = true;
                }
            if (found && !joined.count(m)) {
                // The comma needs no test because the entry for literal n is already in I.
                I += ", " + sqlName(getTableName(a.getPredName())) + " " + tm;
                joined.insert(m);
            }
        }
    }
}
