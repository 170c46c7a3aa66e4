// The SQL statement generator of the database-support mode.
//
// How it works: the evaluation engine hands the generator the rules of each
// component in turn; for every rule it writes one StmSQL: the main INSERT
// (or CREATE VIEW), the statements to run before it, the statements to run
// after every semi-naive iteration, and the table it fills. Over the whole
// run it collects the statements that drop its work tables.
//
// A rule is assembled in three clause texts (selectText, fromText,
// whereText) by a fixed sequence: aggregates become literals over work
// tables agr_t<n> plus comparison built-ins; the head gives the select list;
// the positive body gives the join conditions; built-ins add conditions, or
// replace a placeholder column by the expression that computes it; the FROM
// clause is written once per semi-naive variant; negated literals and the
// rows already present are taken away by set difference (NOT EXISTS on
// MYSQL). The forms that differ between databases come from one record,
// `dialect` (sql_dialect.h), chosen once per run through setDialect.
//
// Safety: every value reaches SQL as a literal (symbols single-quoted with
// quotes doubled, and backslashes doubled on MYSQL; integers in decimal).
// Every generated table, alias and column name is written through sqlName
// as a delimited identifier in the dialect's quotes, whatever its spelling. User predicates never share a table with the work tables:
// defaultTableName moves a predicate whose name begins with a reserved
// prefix (u_, t_, d_, d1_, grule, aux_t, agr_t, tn, v_, b_integer, tmp_const,
// query_results) to "v_" + name, a map that is one-to-one. The engine's own
// work predicates (ground-rule and undefined-atom tables) are known only
// through registerWorkPredicate, never by their spelling.
//
// Invariants: the integer table b_integer and the constant table tmp_const
// are created by the pre statements of the first statement that needs them;
// dropStatements holds every DROP VIEW before every DROP TABLE.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/atomset.h"
#include "core/rule.h"
#include "database/directives.h"
#include "dbeval/sql_catalog.h"
#include "dbeval/sql_dialect.h"

class DBManager;
class AGGREGATEATOM;
class AGGREGATEFUNCTION;

// A query run right after the pre statements: a row it finds (its first
// column a value) ends the run with the message and that value.
struct ValueCheck {
    std::string query;
    std::string message;  // the value, when it is shown, goes in " (...)" before the final "."
    // How the rule's body narrows the check once its positive literals are
    // known (see narrowChecks): not at all, to the rows of the aggregate
    // table `table` the body joins (a value assigned), or to a body that
    // has some row (elements of an aggregate without groups), or to the
    // groups that the rest of the body reaches (elements of groups).
    enum class Scope { Table, JoinedRows, BodyRows, GroupRows } scope = Scope::Table;
    std::string table = {};
    std::string type = {};
    // JoinedRows: the guards of the rule's other aggregates that the
    // in-memory grounder tests before it assigns this value.
    std::vector<TLITERAL<ATOM>> guards = {};
    // GroupRows: each group variable with its column of the checked rows
    // and that column's type.
    struct Group {
        TERM variable;
        std::string column, type;
    };
    std::vector<Group> groups = {};
    // The body has a literal of the component being evaluated: the check
    // runs once its fixpoint is reached, over the component's tables.
    bool afterFixpoint = false;
};

struct StmSQL {
    std::string stmt;
    std::vector<std::string> pre;
    std::vector<std::string> post;
    uint32_t lastCount = 0;
    std::string targetTable;
    std::vector<ValueCheck> checks = {};
};

// The kind of a predicate name for the generator.
enum T_BUILTIN : unsigned {
    BI_SUCC = 0,
    BI_INT = 1,
    BI_PLUS = 2,
    BI_TIMES = 3,
    BI_LESS = 4,
    BI_GREATER = 5,
    BI_EXTERNAL = 6,
    BI_LESS_EQ = 7,
    BI_GREATER_EQ = 8,
    BI_EQUAL = 9,
    BI_UNEQUAL = 10,
    BI_LIST = 11,
    BI_NONE = 12
};

// Per rule: the SQL text written for a variable (a placeholder column or a
// column reference) -> the expression that computes it. Keys in strcmp
// order.
class BuiltinReplacement : public std::map<std::string, std::string, hFunction> {
public:
    // In every recorded expression equal to `text` its key is replaced by
    // `replacement`; in every other one `text` is. True when any changed.
    bool updateReplacement(std::string text, std::string replacement);
};

class SqlStatementGenerator {
public:
    using Rule = TRULE<ATOM, TLITERAL<ATOM>>;
    using Literal = TLITERAL<ATOM>;
    using Body = TCONJUNCTION<TLITERAL<ATOM>>;
    using Head = TDISJUNCTION<ATOM>;

    enum ALIAS_TYPE { ALIAS_POSITIVE = 0, ALIAS_NEGATIVE = 1, ALIAS_BUILTIN = 2, ALIAS_EXTERNAL = 3 };

    // Variables numbered from here on are made by the generator (the value
    // of an aggregate); rules read from input, and the rules the unsolved
    // remainder builds (variables from 100 and from 1000 on), stay far below.
    static constexpr unsigned FreshVariable = 1u << 20;
    // The longest name every dialect keeps whole (PostgreSQL cuts at 63).
    static constexpr size_t MaxNameLength = 63;

    std::string selectText;
    std::string fromText;
    std::string whereText;
    std::string integerTable = "b_integer";
    std::string auxTablePrefix = "aux_t";
    std::string aggregateTablePrefix = "agr_t";
    std::string constTable = "tmp_const";
    SqlDialect dialect;
    bool integerTableCreated = false;
    bool constTableCreated = false;
    unsigned aggregateCounter = 0;
    unsigned auxCounter = 0;
    unsigned indexCounter = 0;
    TPROGRAM<Rule> *currentComponent = nullptr;
    std::vector<StmSQL> *exitStatements = nullptr;
    std::vector<StmSQL> *recursiveStatements = nullptr;
    std::vector<std::string> dropStatements;
    DBManager *dbManager = nullptr;
    std::list<std::string> *externalFunctions = nullptr;
    bool semiNaive = true;
    std::string deltaPrefix = "d_";
    std::string previousDeltaPrefix = "d1_";
    std::string columnType = "VARCHAR(40)";
    std::string setDifference;
    std::map<std::string, std::vector<std::string>> agreedTypes;
    // The tables whose semi-naive delta tables exist, each with the
    // recursive component whose pre statements last prepared it (the delta
    // tables stay until the clean-up).
    std::map<std::string, const TPROGRAM<Rule> *> deltaTablesMade;

    // The catalogue the generator asks (defineMapping, views, the constant
    // table of sums). Null: the generator makes one over dbManager on first
    // use. Not owned.
    SqlCatalog *catalog = nullptr;
    // Errors reported by the generator (a missing integer bound, a name
    // too long for the database); the
    // engine ends the run when it is not 0 after translating.
    mutable unsigned errors = 0;

    SqlStatementGenerator(std::vector<StmSQL> *exitRuleStatements, std::vector<StmSQL> *recursiveRuleStatements,
                          DBManager *connection)
        : exitStatements(exitRuleStatements), recursiveStatements(recursiveRuleStatements), dbManager(connection) {}

    // True for a list built-in name: begins with "#" and ends with "head",
    // "tail", "pack", "cat", "memberNth", "packHTok", "unpack" or
    // "packDummy" (the atoms the list-term rewriting makes).
    static bool isListBuiltIn(const char *name);

    // Takes the forms of a dialect: with them its column type and its
    // set-difference operator.
    void setDialect(const SqlDialect &forms) {
        dialect = forms;
        columnType = forms.columnType + forms.exactCollation;
        setDifference = forms.setDifference;
    }

    // --- naming and small texts -------------------------------------------
    std::string getTableName(const std::string &predicate) const;
    std::string attributeName(const std::string &predicate, unsigned i) const;
    std::string attributeType(const std::string &predicate, unsigned i) const;
    std::string alias(const std::string &tableName, unsigned i, unsigned kind, unsigned j) const;
    static std::vector<std::string> split(const std::string &text, const std::string &separator);
    static std::vector<std::string> split2(const std::string &text);
    void normalizeFrom();
    std::string cleanStatement(const std::string &name, bool isView);
    std::string deleteSQL(const std::string &table, const std::string &keyColumns, const std::string &from,
                          const std::string &selectColumns) const;
    std::string insertSQL(const std::string &table, const std::string &query) const;
    std::string sqlExcept(const std::string &prefix, const std::string &predicate1, const std::string &condition1,
                          const std::string &predicate2, const std::string &condition2) const;

    // A table, view, alias or column name as this dialect reads it:
    // delimited, with its quotes doubled. A
    // name with dots is a qualified name: each part is treated alone.
    std::string sqlName(const std::string &name) const;
    // A symbolic value as an SQL string literal.
    std::string sqlString(const std::string &value) const;
    // The text of a constant: without enclosing double quotes.
    static std::string constantText(const TERM &t);
    // The table name of a predicate that no directive maps.
    std::string defaultTableName(const std::string &predicate) const;
    // The engine's own predicates (ground-rule tables "grule<n>", tables of
    // undefined atoms "u_<p>"): only registered names are treated as such.
    void registerWorkPredicate(const std::string &predicate) { workPredicates.insert(predicate); }
    bool isWorkPredicate(const std::string &predicate) const { return workPredicates.count(predicate) != 0; }
    // The kinds of a column type, whatever its case: numeric (integers,
    // decimals, floating point), an integer kind whose equal values have
    // equal texts, and character types (which take a value bound as text
    // unchanged).
    static bool isNumericType(const std::string &type);
    static bool isExactIntegerType(const std::string &type);
    static bool isCharacterType(const std::string &type);

    // --- tables, views, fact rows -----------------------------------------
    std::string createTable(const std::string &predicate, const std::string &tableName);
    std::string createTable(const std::string &prefix, const std::string &predicate, unsigned arity);
    // An index on the first column of a predicate's table (empty for a
    // table without columns). The tables are read by the NOT EXISTS tests
    // of negation and of the duplicate check; without an index a database
    // that plans them as nested scans (SQLite) is quadratic in the rows.
    // Names are unique within the run, so an index that follows a renamed
    // table never clashes with the index of the table made in its place.
    std::string createIndex(const std::string &tableName, const std::string &firstColumn);
    std::string createIndex(const std::string &prefix, const std::string &predicate, unsigned arity);
    // Default columns a1..an of columnType, or of types[i] where given (the
    // types of the values the table will hold).
    std::string createDefaultTable(const std::string &tableName, unsigned arity, std::vector<TableAttribute> &columns,
                                   const std::vector<std::string> *types = nullptr);
    // The column types of a fact table: INTEGER where every row holds an
    // integer, columnType elsewhere.
    std::vector<std::string> valueColumnTypes(unsigned arity, const std::vector<const std::vector<TERM> *> &rows) const;
    // One column type per class of argument positions that the rules
    // compare (see column_types.cpp), from the rules and constraints (head,
    // body; a constraint without head) and the facts. Called once, before
    // any table is made; agreedType then gives a position's type (from 1),
    // "" where nothing reaches it.
    void agreeColumnTypes(const std::vector<std::pair<const Head *, const Body *>> &rules, const VATOMSET *facts);
    std::string agreedType(const std::string &predicate, unsigned position) const;
    // The agreed types of a predicate's positions 1..arity ("" unknown).
    std::vector<std::string> agreedTypesOf(const std::string &predicate, unsigned arity) const;
    std::string createView(velmor::database::Table *mapping, unsigned arity);
    // origin: the rule whose ground-rule row the head is; the head's first
    // originColumns terms take the types of the columns that hold them in
    // that rule, the rest (the row's flags, their text and their count)
    // keep the types of their own values.
    void checkIDBType(Rule rule, bool alsoNegatedIDB, const Rule *origin = nullptr, unsigned originColumns = 0);
    std::string insertValues(const std::string &table, const std::vector<TERM> *arguments) const;
    std::string insertValues(const std::string &table, const std::vector<const char *> &values) const;

    // --- table mapping ------------------------------------------------------
    void defineMapping(Rule rule, bool alsoNegatedIDB);
    std::vector<TableAttribute> searchAttributes(const ATOM &head, const Rule &rule);

    // --- rule to statement --------------------------------------------------
    void createStatement(Rule rule, StmSQL *stm, bool recursive);
    bool resolveHeadAtom(const Rule &rule, StmSQL *stm);
    std::string resolvePositiveBodyAtom(const Rule &rule);
    std::string createFromStatement(const Rule &rule, unsigned mask) const;
    void createPreStatement(Rule rule, StmSQL *stm, bool recursive);
    void createPostStatement(const std::string &predicate, unsigned arity, StmSQL *stm);
    std::string resolveNegativeBodyAtom(Rule &rule, std::vector<std::string> fromTexts,
                                        BuiltinReplacement replacements, std::string *query);

    // --- built-ins ------------------------------------------------------------
    T_BUILTIN isBuiltIn(const std::string &name) const;
    BuiltinReplacement resolveBuiltInAtom(Rule rule);
    // sorts: per argument 'i' (an integer), 's' (a symbol) or 't' (a text
    // column, which may hold either: an integer as its decimal text);
    // missing entries are 'i'.
    void makeBuiltIn(Literal literal, T_BUILTIN kind, std::vector<std::string> arguments, std::string binding,
                     BuiltinReplacement &replacements, bool equality, std::string sorts = {});
    // x op y (op "<", "<=", ">" or ">=") in the order of terms: symbols by
    // their texts, below every integer; integers by value.
    std::string orderTest(const std::string &op, const std::string &x, char sx, const std::string &y,
                          char sy) const;
    // x == y (or x != y): terms of two sorts are never equal.
    std::string equalityTest(bool equal, const std::string &x, char sx, const std::string &y, char sy) const;
    // x op y (op " + ", " - " or " * ") computed in 64 bits where the
    // dialect's integers are narrower: operands not yet 64-bit (xWide,
    // yWide) are cast, integer literals only when both are.
    std::string widened(const std::string &x, bool xWide, const char *op, const std::string &y, bool yWide) const;
    // An integer expression as the text a text column holds for it.
    std::string asText(const std::string &x) const;
    // x = y for two columns of the given types: a numeric column against
    // one of text compares as the text that column holds for it.
    std::string columnsEqual(const std::string &x, const std::string &typeX, const std::string &y,
                             const std::string &typeY) const;
    // The join condition of two columns: x=y where both hold one sort of
    // value, else columnsEqual.
    std::string joinEquality(const std::string &x, const std::string &typeX, const std::string &y,
                             const std::string &typeY) const;
    bool finalizeStatement(std::string *text, BuiltinReplacement replacements) const;
    int searchElement(const Rule &rule, const TERM &term, unsigned i, unsigned j, std::string &out, T_BUILTIN kind,
                      std::string *type = nullptr) const;
    bool testEqual(const Rule &rule, size_t literal) const;

    // --- aggregates -----------------------------------------------------------
    // The columns of an aggregate's table and the statements that fill it.
    struct AggregateTable {
        std::vector<TableAttribute> columns;
        std::vector<std::string> fill;
    };
    // Where the body binds a variable of an aggregate's groups: the body
    // literal and the argument position (literal -1: the integer table
    // holds its values), and the column type.
    struct AggregateBinding {
        int literal = -1;
        unsigned position = 0;
        std::string type;
    };
    // One aggregate literal on its way to SQL: what its steps share.
    struct AggregateParts {
        std::string inner, table;  // the inner predicate; the aggregate table K
        TERM value;                // the value term
        std::vector<std::string> conditions;  // on the inner table's rows "t"
        std::vector<TERM> globals;            // the group variables
        std::vector<unsigned> globalPositions;
        std::vector<std::string> items;  // of the elements' SELECT
        std::string symbolValue;         // the test that an element's value is a symbol
        bool valueAsText = false;
        std::vector<AggregateBinding> bindings;  // per group variable
        std::vector<std::string> groups, xGroups;
        std::string elements;  // the query of the elements
    };
    void resolveAggregateAtom(Rule &rule, StmSQL *stm);
    void translateAggregateAtom(const AGGREGATEATOM &aggregate, unsigned kind, AggregateTable &table, StmSQL *stm,
                                const Rule &rule, Body &newBody);
    // The steps of translateAggregateAtom, in order.
    void aggregateConditions(const AGGREGATEFUNCTION &f, const Rule &rule, AggregateParts &parts) const;
    void aggregateElements(const AGGREGATEFUNCTION &f, unsigned kind, AggregateParts &parts) const;
    void aggregateColumns(const AGGREGATEATOM &aggregate, unsigned kind, const Rule &rule, AggregateParts &parts,
                          AggregateTable &table) const;
    void addSymbolCheck(unsigned kind, const AggregateParts &parts, StmSQL *stm) const;
    void fillAggregateTable(unsigned kind, const Rule &rule, const AggregateParts &parts, AggregateTable &table,
                            StmSQL *stm);
    std::string productQuery(const AggregateParts &parts, const std::string &value) const;
    void addGuardLiterals(const AGGREGATEATOM &aggregate, unsigned kind, const TERM &value, Body &newBody) const;
    AggregateBinding bindingOf(const Rule &rule, const TERM &variable) const;
    // The query of the empty value for every binding of the group variables
    // that the body's literals allow and the aggregate table K lacks.
    std::string emptyGroups(const Rule &rule, const std::vector<AggregateBinding> &bindings, const std::string &K,
                            const std::string &empty, StmSQL *stm);

    // The statements that create and fill the integer table, added to pre
    // once per run; a missing bound is reported.
    void addIntegerTable(StmSQL *stm);
    // The statements that fill b_integer with 0..bound: a few INSERTs, each
    // doubling the rows.
    std::vector<std::string> integerTableRows(int bound) const;

    // The head's select list, item by item (a value or an expression per
    // column), as resolveHeadAtom writes it; selectText is made of it while
    // it stands for the head. Replacements change expressions only: a
    // constant's text is never searched, cut or rewritten as SQL.
    struct SelectItem {
        std::string text;
        bool value;  // a constant's literal
    };
    const std::vector<SelectItem> &headItems() const { return selectItems; }
    // Replaces key by value in the select list (in its expressions while
    // it is the head's).
    void replaceInSelect(const std::string &key, const std::string &value);
    // Whether the select list's expressions mention text.
    bool selectMentions(const std::string &text) const;

private:
    std::vector<SelectItem> selectItems;
    const Rule *originRule = nullptr;
    unsigned originColumns = 0;
    std::string originType(const TERM &t) const;
    bool selectIsHead = false;
    void addSelectItem(std::string text, bool value);
    std::set<std::string> workPredicates;
    mutable std::set<std::string> reportedNames;
    std::unique_ptr<SqlCatalog> ownCatalog;
    bool boundReported = false;
    // Placeholders whose value successor or addition computes, in the rule
    // being translated: only these get the range guard of the integers.
    std::set<std::string> arithmeticPlaceholders;
    // The negated literals of the rule being translated are correlated NOT
    // EXISTS conditions (always on MYSQL; elsewhere when a negated literal
    // has a variable that the head does not fix).
    bool correlatedNegation = false;
    bool negationNeedsBody(const Rule &rule) const;

    SqlCatalog *catalogue();
    bool isMySQL() const { return dialect.notExists; }
    // " ) " and, on ORACLE, "NOLOGGING".
    std::string tableEnd() const;
    // "CREATE TABLE ", or the temporary or unlogged form the product takes
    // for a table of the run (m: the table's mapping, if any).
    std::string tableStart(const velmor::database::Table *m, bool delta) const;
    std::string renameTable(const std::string &from, const std::string &to) const;
    // " (" q ") ", or " " q " " on SQLSERVER and MYSQL.
    std::string frameQuery(const std::string &query) const;
    void addConstTable(StmSQL *stm);
    void reportMissingBound();
    // The text of a value, quoted or bare: a symbol as a string literal, an
    // integer in decimal.
    std::string valueLiteral(const TERM &t) const;
    // x as a number: a text column is read through a guarded cast, so a
    // value that is no number compares as NULL.
    std::string numeric(const std::string &x) const;
    ValueCheck rangeCheck(const ATOM &aggregate, const std::string &table, const std::string &type) const;
    // The checks of a rule's aggregates narrowed to what its body reaches,
    // as memory evaluates an aggregate only where the body's literals
    // hold: the positive literals and their joins (whereText right after
    // resolvePositiveBodyAtom). A body with a literal of the component
    // being evaluated has not all its rows yet: its checks wait for the
    // component's fixpoint.
    void narrowChecks(const Rule &rule, StmSQL *stm, size_t first);
    // The condition of an aggregate's guard literal over the rule's
    // positive literals (empty when a bound of it is not found there).
    std::string guardCondition(const Rule &rule, const Literal &guard);
    // The positions of the body's aggregate literals in the order the
    // in-memory grounder meets them.
    std::vector<size_t> aggregatesInGroundingOrder(const Body &body) const;
    // " FROM ... WHERE ..." of the rule's positive literals but those of
    // predicate (empty when no other is left).
    std::string rowsWithout(const Rule &rule, const std::string &predicate);
    // "x = y AND ...": each group column of the check equals the column of
    // the first literal of rowsWithout(rule, predicate) that binds its
    // variable (empty when one is not bound there).
    std::string groupsJoined(const Rule &rule, const std::string &predicate, const ValueCheck &check);
    // The condition that the number v is no 32-bit integer.
    std::string outsideIntegers(const std::string &v) const;
    // x (a number) as a 64-bit integer.
    std::string integerCast(const std::string &x) const;
    // x, a value of a column of type from, for a column of type to.
    std::string converted(const std::string &x, const std::string &from, const std::string &to) const;
    // The spelling of the symbol whose stored text is x (its quotes back
    // where storing took them), in byte order: symbols compare by it.
    std::string spelling(const std::string &x) const;
    const velmor::database::Table *mappingOf(const std::string &predicate) const;
    bool isRecursiveLiteral(const std::string &predicate) const;
    bool isOrdinary(const ATOM &atom) const;
    int tableState(const std::string &table) const;
    void checkFreshVariables(const Rule &rule) const;
};

// Replaces every occurrence of key in text by value, each search resuming
// after the inserted text; returns the number of replacements.
unsigned replaceAll(std::string &text, const std::string &key, const std::string &value);
