// A rule as one SQL statement: head, positive body, FROM clause with its
// semi-naive variants, negated literals, the filter of rows already present,
// and the pre and post statements that set up and rotate the tables.
#include <cstring>
#include <iostream>

#include "core/check.h"
#include "core/internal_error.h"
#include "core/options.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/statements/sql_text.h"

namespace velmor::dbeval {

using database::Table;

namespace {

using sqltext::placeholder;
using sqltext::positionOf;

// A string shorter than the prefix gives false: compare then sees only the characters that exist
// and finds the two unequal.
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// Literals that pass this test are read from a table. The FROM clause, the join conditions and the
// count of delta variants use the same test, so an alias named in a condition is also declared in
// FROM.
bool SqlStatementGenerator::isOrdinary(const ATOM& a) const {
    return !a.isAggregate() && isBuiltIn(a.getPredName()) == BI_NONE;
}

// Decides whether a literal reads a table that the current component is still filling. The rules
// from the component's separator onwards are searched for a head with this predicate; null rules
// and rules without a head are passed over, and with no current component the answer is false.
bool SqlStatementGenerator::isRecursiveLiteral(const std::string& q) const {
    if (!currentComponent)
        return false;
    // These work predicates count as recursive on their name alone, without a search for a head
    // that defines them.
    if (isWorkPredicate(q) && startsWith(q, "grule"))
        return true;
    // The prefix is dropped before the search, so the work predicate u_p is recursive exactly when
    // p is the head of one of the component's recursive rules.
    std::string base = isWorkPredicate(q) && startsWith(q, "u_") ? q.substr(2) : q;
    const auto& rules = currentComponent->rules;
    for (size_t k = currentComponent->separator; k < rules.size(); ++k) {
        const Rule* r = rules[k];
        if (r && r->head)
            for (const ATOM& h : *r->head)
                if (base == h.getPredName())
                    return true;
    }
    return false;
}

// Gives 2 when a recursive statement already fills the table, 1 when only an exit statement does,
// and 0 when neither does. A hit among the exit statements does not return at once, because a
// recursive one must take precedence. The search relies on targetTable, which fileStatement sets.
int SqlStatementGenerator::tableState(const std::string& table) const {
    int s = 0;
    if (exitStatements)
        for (const StmSQL& st : *exitStatements)
            if (st.targetTable == table)
                s = 1;
    if (recursiveStatements)
        for (const StmSQL& st : *recursiveStatements)
            if (st.targetTable == table)
                return 2;
    return s;
}

// Variable indexes from FreshVariable upwards are reserved for the generator. A rule that already
// used one could be joined by accident with a variable made here, so head and body are both
// checked before any clause is built.
void SqlStatementGenerator::checkFreshVariables(const Rule& rule) const {
    auto check = [](const ATOM& a) {
        const std::vector<TERM>* params = a.getParams();
        if (params)
            for (const TERM& t : *params)
                if ((t.isVariable() || t.isXVariable()) && t.index >= FreshVariable)
                    InternalError("a rule reaches the variables the SQL generator makes");
    };
    if (rule.head)
        for (const ATOM& h : *rule.head)
            check(h);
    if (rule.body)
        for (const Literal& l : *rule.body)
            check(l.atom);
}

// Counts and prints the error once per generator, however many rules need the bound. Generation
// goes on afterwards, so callers must look at the error count.
void SqlStatementGenerator::reportMissingBound() {
    if (boundReported)
        return;
    boundReported = true;
    ++errors;
    std::cerr << "Arithmetic built-ins used but no upper integer bound (option -N) given"
              << std::endl;
}

// Each statement doubles the filled range, so the number of statements grows with the logarithm of
// the bound. For bound 5: 0 is inserted, then c=1 adds 1, c=2 adds 2 and 3, and c=4 takes only
// rows with a1 <= 1 and adds 4 and 5. The counter is wider than int, so doubling it past a large
// bound does not overflow. A negative bound gives no rows.
std::vector<std::string> SqlStatementGenerator::integerTableRows(int bound) const {
    std::vector<std::string> rows;
    if (bound < 0)
        return rows;
    std::string t = sqlName(integerTable);
    rows.push_back("INSERT INTO " + t + " VALUES(0)");
    // The table holds 0..c-1; one statement adds c..2c-1 (up to the bound).
    for (long long c = 1; c <= bound; c *= 2)
        rows.push_back("INSERT INTO " + t +
                       frameQuery("SELECT a1 + " + std::to_string(c) + " FROM " + t +
                                  " WHERE a1 <= " + std::to_string(bound - c)));
    return rows;
}

// The table is created by the first statement that needs it and shared by later ones, and its drop
// is queued at the same time. With a negative maxInteger the error is reported and the table is
// still created, but stays empty.
void SqlStatementGenerator::addIntegerTable(StmSQL* stm) {
    if (integerTableCreated)
        return;
    stm->pre.push_back("CREATE TABLE " + sqlName(integerTable) + " ( a1 INTEGER" + tableEnd());
    integerTableCreated = true;
    dropStatements.push_back("DROP TABLE " + sqlName(integerTable));
    if (maxInteger < 0)
        reportMissingBound();
    for (std::string& s : integerTableRows(maxInteger))
        stm->pre.push_back(std::move(s));
}

// This table holds exactly one row, so selecting constants from it yields one result row. Like the
// integer table, it is created once and its drop is queued with it.
void SqlStatementGenerator::addConstTable(StmSQL* stm) {
    if (constTableCreated)
        return;
    stm->pre.push_back("CREATE TABLE " + sqlName(constTable) + " ( a1 " + columnType + tableEnd());
    constTableCreated = true;
    dropStatements.push_back("DROP TABLE " + sqlName(constTable));
    stm->pre.push_back("INSERT INTO " + sqlName(constTable) + " VALUES('1')");
}

// Translates one rule. The rule is taken by value, so the steps that receive it by reference work
// on this copy. A rule without a head or body gives an empty statement before any shared state is
// touched. Only the first head atom decides the target table.
StmSQL SqlStatementGenerator::createStatement(Rule rule, bool recursive) {
    StmSQL stm;
    if (!rule.hasHead() || !rule.body)
        return stm;
    checkFreshVariables(rule);
    // The clause record is shared by the methods that build this statement. It is reset here and
    // again before the return, so no condition of one rule can leak into the next; a path that
    // left early without the second reset would trip this check on the next call.
    VELMOR_CHECK(clauses().empty(), "the clause record is empty outside createStatement");
    clauses() = RuleClauses();
    resolveAggregateAtom(rule, &stm);
    const std::string P = rule.head->front().getPredName();
    const std::string T = getTableName(P);
    auto found = tables.IDBTables.find(P);
    Table* M = found != tables.IDBTables.end() ? &found->second : nullptr;
    // A non-recursive rule for a view needs no table, as its query becomes part of the view's
    // text. This call must come before the query is built: it can turn a view into a table, and
    // ruleQuery and fileStatement then read the changed isView through M.
    if (!(M && M->isView) || recursive)
        createPreStatement(rule, &stm, recursive);
    const bool semi = semiNaive && recursive;
    const std::string query = ruleQuery(rule, &stm, semi, T, M);
    fileStatement(rule.head->front(), T, M, semi, query, &stm);
    clauses() = RuleClauses();
    return stm;
}

// The steps depend on each other. The head sets the select list and may set a FROM, the body adds
// join conditions, and built-ins are replaced before the FROM variants are copied from fromText.
// Negation and the filter come last because they extend or rewrite the finished query.
std::string SqlStatementGenerator::ruleQuery(Rule& rule, StmSQL* stm, bool semi,
                                             const std::string& T, const Table* M) {
    const bool ground = resolveHeadAtom(rule, stm);
    const std::string bodyList = resolvePositiveBodyAtom(rule);
    narrowChecks(rule, stm, 0);
    // A head without variables over a body with some: the body only has to
    // have a row, and the head is selected from the constant table then.
    const bool wrap = ground && !bodyList.empty() && !isMySQL();
    std::string headSelect, headFrom;
    // For p(1) :- q(X) the body becomes SELECT DISTINCT of q's column AS a0, and the head is later
    // selected from the constant table under the condition that the count of those rows is above
    // zero.
    if (wrap) {
        headSelect = selectText;
        headFrom = fromText;
        selectText = "SELECT DISTINCT " + bodyList;
        // From here selectText holds body columns while the stored select items still describe the
        // head, so later replacements must work on the text and not rebuild it from the items.
        selectIsHead = false;
        // Without this the constant table would also be joined into the body query.
        fromText.clear();
    }
    BuiltinReplacement replacements = resolveBuiltInAtom(rule);
    const std::vector<std::string> froms = fromVariants(rule, semi);
    std::string Q = unionOfVariants(froms, "");
    // Kept for comparison: resolving negated literals can rewrite Q in place, and a query rebuilt
    // from the FROM variants would lose that rewriting.
    const std::string before = Q;
    // Must be set before the negated literals are resolved, since that step chooses between NOT
    // EXISTS and set difference by this flag.
    correlatedNegation = isMySQL() || negationNeedsBody(rule);
    const std::string negated = resolveNegativeBodyAtom(rule, froms, replacements, &Q);
    // A view has no stored rows to compare with, so it gets no filter. The last argument tells
    // whether a WHERE is already open, which decides how a MySQL filter is joined on.
    const std::string filter = M && M->isView
                                   ? std::string()
                                   : presentRowsFilter(rule.head->front().getPredName(), T, semi,
                                                       !whereText.empty() || !negated.empty());
    const bool perVariant = correlatedNegation && froms.size() > 1 && Q == before;
    if (perVariant) {
        // NOT EXISTS conditions bind to one select only: every variant of
        // the union gets the negated literals (and, on MYSQL, the filter).
        Q = unionOfVariants(froms, negated + (isMySQL() ? filter : ""));
    } else {
        Q += negated;
    }
    // In the excluded case each variant already carries the filter, and adding it again would
    // attach it to the last select of the union only.
    if (!(perVariant && isMySQL())) {
        // The wrapping comes before the filter is appended, so present rows are compared with the
        // head's constants and not with the body columns inside the count.
        if (wrap)
            Q = headSelect + headFrom + " WHERE ( SELECT COUNT (*) FROM ( " + Q + ") dummy ) > 0";
        Q += filter;
    }
    return Q;
}

// With r recursive literals there are 2^r - 1 variants, one for each non-empty choice of literals
// that read a delta table. For r = 2, masks 1, 2 and 3 take the delta for the first literal, the
// second, and both. Mask 0 is left out since it would join only older rows, whose results were
// derived in earlier rounds. Outside semi-naive evaluation mask 0 is the one variant and reads the
// full tables.
std::vector<std::string> SqlStatementGenerator::fromVariants(const Rule& rule, bool semi) const {
    unsigned r = 0;
    for (size_t k = 0; k < rule.body->separator; ++k) {
        const ATOM& a = (*rule.body)[k].atom;
        if (isOrdinary(a) && isRecursiveLiteral(a.getPredName()))
            ++r;
    }
    std::vector<std::string> froms;
    if (semi && r > 0) {
        for (unsigned m = 1; m < (1u << r); ++m)
            froms.push_back(createFromStatement(rule, m));
    } else {
        froms.push_back(createFromStatement(rule, 0));
    }
    return froms;
}

// The variants can share one select list and one WHERE because their aliases are the same
// whichever table stands behind them. The tail is repeated in each select, which is what a
// condition bound to a single select needs.
std::string SqlStatementGenerator::unionOfVariants(const std::vector<std::string>& froms,
                                                   const std::string& tail) const {
    std::string Q;
    for (size_t k = 0; k < froms.size(); ++k)
        Q += (k ? " UNION " : "") + selectText + froms[k] + whereText + tail;
    return Q;
}

// Keeps rows already known from being derived again. In a semi-naive round a row can sit in three
// places: the previous delta, the full table, or the delta being filled by another rule of the
// same round. Leaving one out would let old rows count as new and could keep the fixpoint from
// ending.
std::string SqlStatementGenerator::presentRowsFilter(const std::string& P, const std::string& T,
                                                     bool semi, bool conditioned) const {
    const std::string dT = workTableName(deltaPrefix, T),
                      d1T = workTableName(previousDeltaPrefix, T);
    if (!isMySQL()) {
        if (semi)
            return setDifference + "(SELECT * FROM " + sqlName(d1T) + ")" + setDifference +
                   "(SELECT * FROM " + sqlName(T) + ")" + setDifference + "(SELECT * FROM " +
                   sqlName(dT) + ")";
        return setDifference + "(SELECT * FROM " + sqlName(T) + ")";
    }
    // On MySQL the comparison is written out column by column. It has to be null-safe: with a
    // plain equality a row holding NULL would never match its stored copy and would look new in
    // each round.
    std::string cond;
    for (size_t u = 0; u < headItems().size(); ++u)
        cond += (u ? " AND (" : " WHERE (") +
                sqlName(attributeName(P, static_cast<unsigned>(u + 1))) + dialect.nullSafeEqual +
                headItems()[u].text + ")";
    const std::string intro = conditioned ? " AND" : " WHERE";
    if (semi)
        return intro + setDifference + "(SELECT * FROM " + sqlName(d1T) + cond + ") AND" +
               setDifference + "(SELECT * FROM " + sqlName(T) + cond + ") AND" + setDifference +
               "(SELECT * FROM " + sqlName(dT) + cond + ")";
    return intro + setDifference + "(SELECT * FROM " + sqlName(T) + cond + ")";
}

// Outside views the query is inserted into the delta table in a semi-naive round, else into the
// table itself. For a view nothing is inserted; the query joins the text that defines it.
void SqlStatementGenerator::fileStatement(const ATOM& head, const std::string& T, Table* M,
                                          bool semi, const std::string& Q, StmSQL* stm) {
    std::string statement;
    if (!(M && M->isView)) {
        statement =
            "INSERT INTO " + sqlName(semi ? workTableName(deltaPrefix, T) : T) + frameQuery(Q);
        if (semi)
            createPostStatement(head.getPredName(), head.getArity(), stm);
    } else {
        // Several rules can define one view. Each adds its query with UNION, so the statement made
        // here covers the rules filed so far and not just this one.
        if (!M->sql.empty())
            M->sql += " UNION ";
        M->sql += Q;
        statement = createView(M, head.getArity());
    }
    // The need for the integer table is read off the finished text, by the alias that follows its
    // name. A change to that alias where built-ins are resolved must be repeated here, or the
    // table would not be created.
    if (statement.find(sqlName(integerTable) + " builtInAlias") != std::string::npos)
        addIntegerTable(stm);
    stm->stmt = statement;
    stm->lastCount = 0;
    stm->targetTable = T;
}

// Keeps the joined text and the item list in step; the text must be appended before it is moved
// into the list. The value flag marks constants, which later replacements must leave alone.
void SqlStatementGenerator::addSelectItem(std::string text, bool value) {
    selectText += (selectItems.empty() ? "SELECT DISTINCT " : ", ") + text;
    selectItems.push_back({std::move(text), value});
}

// Constants are skipped, so a head constant spelled like a placeholder keeps its text. That is why
// the replacement runs on the items and the text is rebuilt from them, while a wrapped body
// select, which has no items, is edited directly.
void SqlStatementGenerator::replaceInSelect(const std::string& key, const std::string& value) {
    if (!selectIsHead) {
        replaceAll(selectText, key, value);
        return;
    }
    bool changed = false;
    for (SelectItem& item : selectItems)
        if (!item.value && replaceAll(item.text, key, value) > 0)
            changed = true;
    if (!changed)
        return;
    selectText.clear();
    for (const SelectItem& item : selectItems)
        selectText += (selectText.empty() ? "SELECT DISTINCT " : ", ") + item.text;
}

// Looks only where replaceInSelect would replace: the whole text of a body select, or the
// non-constant items of a head.
bool SqlStatementGenerator::selectMentions(const std::string& text) const {
    if (!selectIsHead)
        return selectText.find(text) != std::string::npos;
    for (const SelectItem& item : selectItems)
        if (!item.value && item.text.find(text) != std::string::npos)
            return true;
    return false;
}

// Builds the select list in the order of the head's columns and returns true when no term is a
// variable. In that case FROM names the one-row constant table. Null, list and functional terms
// count as constant here.
bool SqlStatementGenerator::resolveHeadAtom(const Rule& rule, StmSQL* stm) {
    const ATOM& h = rule.head->front();
    const std::string P = h.getPredName();
    selectItems.clear();
    selectIsHead = true;
    // A head without arguments still needs a column to store, so it becomes the single value
    // 'true'.
    if (h.getArity() == 0) {
        addSelectItem("'true'", true);
        fromText = " FROM " + sqlName(constTable);
        addConstTable(stm);
        return true;
    }
    bool allConstant = true;
    const Body& body = *rule.body;
    for (unsigned k = 1; k <= h.getArity(); ++k) {
        const TERM& t = h.getParam(k - 1);
        if (t.isVariable()) {
            allConstant = false;
            std::string item;
            bool ordinary = false;
            // The first ordinary literal with the variable supplies the column and ends the
            // search. A built-in's placeholder is kept only until then: with the variable in a
            // built-in at position 1 and in q at position 2, q's column wins.
            for (size_t b = 0; b < body.separator && !ordinary; ++b) {
                const ATOM& a = body[b].atom;
                unsigned kp = positionOf(a, t);
                if (!kp)
                    continue;
                T_BUILTIN kind = isBuiltIn(a.getPredName());
                // The alias number is the literal's position in the body, counted from 1 with
                // built-ins included. The join conditions and the FROM clause count the same way,
                // and the aliases match only while they do.
                unsigned i = static_cast<unsigned>(b + 1);
                if (kind == BI_NONE && !a.isAggregate()) {
                    item = sqlName(alias(getTableName(a.getPredName()), i, ALIAS_POSITIVE, 0)) +
                           "." + sqlName(attributeName(a.getPredName(), kp));
                    // An integer column feeding a head column of text (a
                    // position of both sorts): as the text that column holds
                    // for it, so that set operations see one type.
                    if (isNumericType(attributeType(a.getPredName(), kp)) &&
                        !isNumericType(attributeType(P, k)))
                        item = asText(item);
                    ordinary = true;
                } else if (kind != BI_NONE && item.empty()) {
                    const bool external = kind == BI_EXTERNAL || kind == BI_LIST;
                    item = placeholder(external, i, kp);
                    // An integer that a built-in gives, for a column of
                    // text: as the text that column holds for it.
                    if (!external && !isNumericType(attributeType(P, k)))
                        item = asText(item);
                }
            }
            if (!item.empty())
                addSelectItem(item, false);
        } else if (t.isConstant() || t.isInt()) {
            // Every constant is a value, whatever its spelling ("NULL"
            // too): only the null term stands for SQL's NULL.
            std::string v = t.isInt() ? std::to_string(t.getInt()) : constantText(t);
            // Outside MySQL the cast gives the constant the type of the head column, so that the
            // union and set difference built around it meet matching types.
            addSelectItem(isMySQL() ? sqlString(v)
                                    : "CAST(" + sqlString(v) + " AS " + attributeType(P, k) + ")",
                          true);
        } else if (t.isNull()) {
            // No value: a term of a remainder row that no literal binds.
            addSelectItem(
                dialect.castNullHead ? "CAST(NULL AS " + attributeType(P, k) + ")" : "NULL", true);
        } else {
            // A list or functional term has no value of its own here.
            addSelectItem("NULL", true);
        }
    }
    if (allConstant) {
        fromText = " FROM " + sqlName(constTable);
        addConstTable(stm);
        return true;
    }
    return false;
}

// Adds the join and constant conditions to whereText and returns the columns bound to variables,
// which ruleQuery selects when it wraps the body. Literals without arguments contribute nothing
// here, though they still appear in FROM.
std::string SqlStatementGenerator::resolvePositiveBodyAtom(const Rule& rule) {
    std::string list;
    unsigned c = 0;
    const Body& body = *rule.body;
    // Looks at whereText on each call, so the first condition opens the WHERE and later ones
    // continue it with AND.
    auto sepW = [this]() { return whereText.empty() ? " WHERE (" : " AND ("; };
    for (size_t b = 0; b < body.separator; ++b) {
        const ATOM& a = body[b].atom;
        if (!isOrdinary(a) || a.getArity() == 0)
            continue;
        const std::string Q = a.getPredName();
        const std::string A =
            sqlName(alias(getTableName(Q), static_cast<unsigned>(b + 1), ALIAS_POSITIVE, 0));
        for (unsigned k = 1; k <= a.getArity(); ++k) {
            const TERM& t = a.getParam(k - 1);
            const std::string col = A + "." + sqlName(attributeName(Q, k));
            if (t.isVariable()) {
                // The running names a0, a1 and so on keep the columns distinct when the query is
                // nested as a derived table, even if a variable occurs several times.
                list += (list.empty() ? "" : ", ") + col + " AS a" + std::to_string(c++);
                // A variable repeated inside one literal, as in q(X,X), equates the two columns of
                // the same alias.
                for (unsigned k2 = k + 1; k2 <= a.getArity(); ++k2)
                    if (a.getParam(k2 - 1) == t)
                        whereText += sepW() +
                                     joinEquality(col, attributeType(Q, k),
                                                  A + "." + sqlName(attributeName(Q, k2)),
                                                  attributeType(Q, k2)) +
                                     ")";
                // Each literal is joined only to the next one that shares the variable. For q(X),
                // r(X), s(X) this gives q=r here and r=s when r is visited, which together imply
                // q=s.
                for (size_t b2 = b + 1; b2 < body.separator; ++b2) {
                    const ATOM& a2 = body[b2].atom;
                    if (!isOrdinary(a2) || a2.getArity() == 0)
                        continue;
                    unsigned kp = positionOf(a2, t);
                    if (!kp)
                        continue;
                    const std::string other =
                        sqlName(alias(getTableName(a2.getPredName()), static_cast<unsigned>(b2 + 1),
                                      ALIAS_POSITIVE, 0)) +
                        "." + sqlName(attributeName(a2.getPredName(), kp));
                    whereText += sepW() +
                                 joinEquality(col, attributeType(Q, k), other,
                                              attributeType(a2.getPredName(), kp)) +
                                 ")";
                    break;
                }
            } else if (t.isConstant()) {
                whereText += sepW() + col + "=" + sqlString(constantText(t)) + ")";
            } else if (t.isInt()) {
                // Bare against a numeric column, as text against a text one.
                std::string v = std::to_string(t.getInt());
                whereText += sepW() + col + "=" +
                             (isNumericType(attributeType(Q, k)) ? v : sqlString(v)) + ")";
            }
        }
    }
    return list;
}

// The bits of mask are used up from the lowest, one for each recursive literal in body order. Mask
// 2 over two recursive literals reads the full table for the first and the delta for the second.
// Once the remaining bits are zero, later literals read full tables.
std::string SqlStatementGenerator::createFromStatement(const Rule& rule, unsigned mask) const {
    std::string text = fromText;
    const std::string headName = rule.head->front().getPredName();
    const bool unsolvedHead = isWorkPredicate(headName) && startsWith(headName, "u_");
    const Body& body = *rule.body;
    for (size_t b = 0; b < body.separator; ++b) {
        const ATOM& a = body[b].atom;
        // An ordinary literal without arguments passes this test too. It adds no condition, but an
        // empty table in the join leaves no rows, which makes the literal false.
        if (!isOrdinary(a))
            continue;
        const std::string T = getTableName(a.getPredName());
        std::string prefix;
        if (mask != 0 && isRecursiveLiteral(a.getPredName())) {
            if (mask & 1u)
                prefix = unsolvedHead ? deltaPrefix : previousDeltaPrefix;
            mask >>= 1;
        }
        // The alias comes from the base table's name even when a delta table is read, so the
        // select list and WHERE fit each variant unchanged.
        text += (text.empty() ? " FROM " : ", ") + sqlName(workTableName(prefix, T)) + " " +
                sqlName(alias(T, static_cast<unsigned>(b + 1), ALIAS_POSITIVE, 0));
    }
    return text;
}

// Collects what must run before the rule's statement. Tables are made only when no earlier
// statement or the database has them. For a semi-naive recursive head, the rows of the exit rules
// must end up in the previous delta, with the full table and the new delta empty. If a recursive
// statement already targets the table, nothing is added.
void SqlStatementGenerator::createPreStatement(Rule rule, StmSQL* stm, bool recursive) {
    const ATOM& head = rule.head->front();
    const std::string N = head.getPredName();
    unsigned n = head.getArity();
    const std::string T = getTableName(N);
    auto found = tables.IDBTables.find(N);
    Table* M = found != tables.IDBTables.end() ? &found->second : nullptr;
    SqlCatalog* db = catalogue();

    unsigned asked = n;
    // The call can change asked: when the table exists, the arity it reports replaces the head's.
    // Without a catalogue the table is taken as absent.
    int rc = db ? db->existTable(T, asked) : 0;
    if (rc == 1)
        n = asked;
    const int s = tableState(T);
    const HeadTable table{N, T, n, M};
    std::vector<std::string> made;
    if (!semiNaive || !recursive) {
        if (s == 0 && rc == 0)
            made.push_back(createTable("", N, n));
    } else if (s != 2 && deltaTablesMade.count(T)) {
        made = refillDeltaTables(T);
    } else if (s == 0 && rc == 0) {
        // A recursive head is filled by inserts over several rounds, which needs a table.
        if (M)
            M->isView = false;
        made = makeDeltaTables(
            table, {createTable(deltaPrefix, N, n), createTable(previousDeltaPrefix, N, n)});
    } else if (s == 1 || s == 0) {
        // The view has to become a table before the rename that follows, since that rename works
        // on a table.
        if (s == 1 && M && M->isView)
            made = viewAsTable(table);
        // Renaming turns the exit rules' rows into the first delta without copying them. It must
        // come before makeDeltaTables creates an empty table under the freed name.
        made.push_back(renameTable(T, workTableName(previousDeltaPrefix, T)));
        const std::vector<std::string> rest =
            makeDeltaTables(table, {createTable(deltaPrefix, N, n)});
        made.insert(made.end(), rest.begin(), rest.end());
    }
    // Runs after the head's isView was cleared, so a body literal on the recursive predicate
    // itself is not created as a view.
    makeBodyViews(*rule.body, db);
    for (std::string& m : made)
        stm->pre.push_back(std::move(m));
}

std::vector<std::string> SqlStatementGenerator::refillDeltaTables(const std::string& T) {
    // The delta tables of T exist. When an earlier component made them (a
    // disjunctive rule evaluated there has T in its head), its fixpoint
    // left both empty and every row in T: the rows become the first delta
    // again, as the rename of a fresh table would make them.
    const TPROGRAM<Rule>*& by = deltaTablesMade[T];
    // A second recursive rule for T in the same component finds the work done. Refilling again
    // would move rows that already belong to this fixpoint.
    if (by == currentComponent)
        return {};
    by = currentComponent;
    // The copy must precede the delete, or the rows would be lost.
    return {"INSERT INTO " + sqlName(workTableName(previousDeltaPrefix, T)) +
                frameQuery("SELECT * FROM " + sqlName(T)),
            "DELETE FROM " + sqlName(T)};
}

// Completes a list that already creates or renames the delta tables: it adds the empty full table,
// registers both delta tables for cleaning up, and records the component as their maker for
// refillDeltaTables.
std::vector<std::string> SqlStatementGenerator::makeDeltaTables(const HeadTable& head,
                                                                std::vector<std::string> made) {
    made.push_back(createTable("", head.predicate, head.arity));
    cleanStatement(workTableName(previousDeltaPrefix, head.table), false);
    cleanStatement(workTableName(deltaPrefix, head.table), false);
    deltaTablesMade[head.table] = currentComponent;
    return made;
}

std::vector<std::string> SqlStatementGenerator::viewAsTable(const HeadTable& head) {
    // The view an exit rule made becomes the table the recursion fills.
    Table* M = head.mapping;
    std::vector<std::string> made;
    std::string drop = "DROP VIEW " + sqlName(M->name);
    made.push_back(drop);
    // The queued drop of the view is taken out, because at clean-up the name will belong to a
    // table. The match is on the exact text of the statement.
    for (auto it = dropStatements.begin(); it != dropStatements.end(); ++it)
        if (*it == drop) {
            dropStatements.erase(it);
            break;
        }
    made.push_back(createTable("", head.predicate, head.arity));
    // The rows come from the view's stored query, so this works although the view itself has just
    // been dropped.
    made.push_back("INSERT INTO " + sqlName(M->name) + frameQuery(M->sql));
    M->isView = false;
    return made;
}

// Covers the positive and the negated literals. Unlike the head's statements, which wait in the
// pre list, the views are created at once through the catalogue if there is one.
void SqlStatementGenerator::makeBodyViews(const Body& body, SqlCatalog* db) {
    // Views that the body reads are made now, before the statement runs.
    auto makeView = [&](const ATOM& a) {
        if (a.isAggregate() || a.getKind() == PREDICATE_NAMES::PRED_EDB)
            return;
        auto v = tables.IDBTables.find(a.getPredName());
        // A view whose text is still empty has had no rule filed for it, so there is nothing to
        // create.
        if (v == tables.IDBTables.end() || !v->second.isView || v->second.sql.empty())
            return;
        unsigned count = static_cast<unsigned>(v->second.attributes.size());
        int exists = db ? db->existTable(v->second.name, count) : 0;
        if (exists == 0) {
            std::string create =
                createView(&v->second, static_cast<unsigned>(v->second.attributes.size()));
            if (db)
                db->executeUpdate(create);
            cleanStatement(v->second.name, true);
        } else if (exists == -1) {
            // An existing view of another arity is only reported; it is neither replaced nor
            // registered for cleaning up.
            std::cerr << "la vista esiste con differente arita':" << v->second.name << std::endl;
        }
    };
    for (size_t b = 0; b < body.separator; ++b)
        makeView(body[b].atom);
    for (size_t b = body.separator; b < body.size(); ++b)
        makeView(body[b].atom);
}

// Rotates the tables at the end of a round: the previous delta is added to the full table and
// dropped, the new delta takes its name, and an empty delta is created. The order matters, since
// the rename needs the old name to be free and the insert needs the old rows.
void SqlStatementGenerator::createPostStatement(const std::string& N, unsigned n, StmSQL* stm) {
    const std::string T = getTableName(N);
    // An earlier recursive statement for the same table already carries the rotation. A second one
    // in the same round would push the fresh rows into the full table before any rule had read
    // them as a delta.
    if (tableState(T) == 2) {
        stm->post.clear();
        return;
    }
    const std::string d1T = workTableName(previousDeltaPrefix, T),
                      dT = workTableName(deltaPrefix, T);
    stm->post = {"INSERT INTO " + sqlName(T) + frameQuery("SELECT * FROM " + sqlName(d1T)),
                 "DROP TABLE " + sqlName(d1T), renameTable(dT, d1T),
                 createTable(deltaPrefix, N, n)};
}

// Take p(X) :- q(X,Y), not r(Y) with q(1,2), q(1,3) and r(2). After projection the set difference
// would remove 1 because of q(1,2), although q(1,3) still supports it. Since Y is missing from the
// head, this returns true and NOT EXISTS is used, which tests each body row.
bool SqlStatementGenerator::negationNeedsBody(const Rule& rule) const {
    // Taking rows away after the projection to the head is right only when
    // the head fixes every variable of the negated literal.
    const Body& body = *rule.body;
    for (size_t idx = body.separator; idx < body.size(); ++idx) {
        const ATOM& N = body[idx].atom;
        for (unsigned k = 0; k < N.getArity(); ++k) {
            const TERM& t = N.getParam(k);
            if (!t.isVariable())
                continue;
            bool inHead = false;
            for (const ATOM& h : *rule.head)
                if (positionOf(h, t))
                    inHead = true;
            if (!inHead)
                return true;
        }
    }
    return false;
}

// Returns text to append to the query, and may also change the query itself when a negated
// argument is the result of an external function. Negated literals are numbered from 1 on their
// own, apart from the positive ones.
std::string SqlStatementGenerator::resolveNegativeBodyAtom(
    Rule& rule, const std::vector<std::string>& fromTexts, const BuiltinReplacement& replacements,
    std::string* query) {
    std::string result;
    const Body& body = *rule.body;
    unsigned j = 0;
    for (size_t idx = body.separator; idx < body.size(); ++idx) {
        const ATOM& N = body[idx].atom;
        const std::string TN = getTableName(N.getPredName());
        const std::string rawAlias = alias(TN, ++j, ALIAS_NEGATIVE, 0);
        const NegatedTable table{N, TN, rawAlias, sqlName(rawAlias)};
        const std::string cond = negatedCondition(body, table, replacements, *query);
        // The first condition opens a WHERE unless the positive body already did; the text
        // gathered so far counts as well, so a second negated literal continues with AND.
        if (correlatedNegation)
            result += (!whereText.empty() || !result.empty() ? " AND" : " WHERE") +
                      std::string(" NOT EXISTS ") + "(SELECT * FROM " + sqlName(TN) + " " +
                      table.name + (cond.empty() ? "" : " WHERE " + cond) + ")";
        else
            result += exceptMembers(table, cond, fromTexts);
    }
    return result;
}

// Builds one equality for each argument that is a constant or has a binding. A variable for which
// negatedBinding returns nothing adds none. If no condition is left, a single row in the negated
// table is enough to make the literal fail.
std::string SqlStatementGenerator::negatedCondition(const Body& body, const NegatedTable& table,
                                                    const BuiltinReplacement& replacements,
                                                    std::string& query) {
    const ATOM& N = table.atom;
    const std::string pred = N.getPredName();
    std::string cond;
    auto add = [&cond](const std::string& part) {
        cond += (cond.empty() ? "(" : " AND (") + part + ")";
    };
    for (unsigned k = 1; k <= N.getArity(); ++k) {
        const TERM& t = N.getParam(k - 1);
        const std::string col = table.name + "." + sqlName(attributeName(pred, k));
        if (t.isConstant())
            add(col + "=" + sqlString(constantText(t)));
        else if (!t.isVariable() && !t.isXVariable())
            add(col + "=" + sqlString(std::to_string(t.getInt())));
        else if (std::string u = negatedBinding(body, t, col, table, k, replacements, query);
                 !u.empty())
            add(u);
    }
    return cond;
}

// Returns the equality that ties one argument to the positive body. An empty result means that no
// positive literal binds the variable, or that the binding was made by rewriting the clauses
// instead.
std::string SqlStatementGenerator::negatedBinding(const Body& body, const TERM& t,
                                                  const std::string& col, const NegatedTable& table,
                                                  unsigned k,
                                                  const BuiltinReplacement& replacements,
                                                  std::string& query) {
    const std::string pred = table.atom.getPredName();
    // The first ordinary literal that binds the variable gives the join; else
    // the first built-in that binds it gives its value.
    bool builtinBound = false;
    std::string u;
    for (size_t b = 0; b < body.separator; ++b) {
        const ATOM& a = body[b].atom;
        unsigned kp = positionOf(a, t);
        if (!kp || a.isAggregate())
            continue;
        const unsigned i = static_cast<unsigned>(b + 1);
        T_BUILTIN kind = isBuiltIn(a.getPredName());
        if (kind == BI_NONE)
            return joinEquality(
                col, attributeType(pred, k),
                sqlName(alias(getTableName(a.getPredName()), i, ALIAS_POSITIVE, 0)) + "." +
                    sqlName(attributeName(a.getPredName(), kp)),
                attributeType(a.getPredName(), kp));
        if (builtinBound)
            continue;
        // Only the first built-in counts, but the loop goes on, because an ordinary literal
        // further along replaces what was found here.
        builtinBound = true;
        if (kind == BI_EXTERNAL || kind == BI_LIST) {
            u.clear();
            bindFunctionResult(placeholder(true, i, kp), col, table, replacements, query);
        } else {
            // The placeholder stands for the built-in's value until it is resolved; if an
            // expression was recorded for it, that expression is compared with the column.
            std::string R = placeholder(false, i, kp);
            auto e = replacements.find(R);
            if (e != replacements.end())
                R = e->second;
            u = col + "=" + (isNumericType(attributeType(pred, k)) ? R : asText(R));
        }
    }
    return u;
}

void SqlStatementGenerator::bindFunctionResult(const std::string& R0, const std::string& col,
                                               const NegatedTable& table,
                                               const BuiltinReplacement& replacements,
                                               std::string& query) {
    // The function's result is the negated literal's column: where the
    // result is used, the column stands, read from a copy of the table
    // joined into the query.
    auto e = replacements.find(R0);
    const std::string E = e != replacements.end() ? e->second : R0;
    std::string key, value;
    // The recorded expression may contain the placeholder itself. Then only the placeholder is
    // exchanged and the expression around it is kept: with R0 inside f(R0), R0 becomes f(col).
    // Otherwise the entire expression gives way to the column.
    if (E != R0 && E.find(R0) != std::string::npos) {
        key = R0;
        value = E;
        replaceAll(value, R0, col);
    } else {
        key = E;
        value = col;
    }
    // Only keys with a dot, as in alias.column, are replaced; for others the clauses stay as they
    // are.
    if (key.find('.') == std::string::npos)
        return;
    replaceAll(whereText, key, value);
    replaceInSelect(key, value);
    if (replaceAll(query, key, value) > 0) {
        // The column just inserted refers to the negated literal's alias, which the query does not
        // declare. It is renamed to the alias with an added r, and the next step puts a copy of
        // the table under that name into each FROM. The select list and whereText keep the plain
        // alias, under which exceptMembers joins the table.
        replaceAll(query, table.name, sqlName(table.rawAlias + "r"));
        replaceAll(query, "FROM",
                   "FROM " + sqlName(table.tableName) + " " + sqlName(table.rawAlias + "r") + ",");
    }
}

// Builds the rows to take away: the same select over the same variants, each joined with the
// negated table under cond. A row for which the negated literal finds a match thus appears here
// and is removed. The brackets make the union complete before the difference is applied.
std::string SqlStatementGenerator::exceptMembers(const NegatedTable& table, const std::string& cond,
                                                 const std::vector<std::string>& fromTexts) const {
    std::string result = setDifference + "(";
    for (size_t f = 0; f < fromTexts.size(); ++f) {
        result += selectText + fromTexts[f] + ", " + sqlName(table.tableName) + " " + table.name +
                  whereText;
        if (!cond.empty())
            result += (whereText.empty() ? " WHERE " : " AND ") + cond;
        if (f + 1 < fromTexts.size())
            result += " UNION ";
    }
    return result + ")";
}

}  // namespace velmor::dbeval
