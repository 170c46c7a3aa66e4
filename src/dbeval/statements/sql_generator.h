// The SQL statement generator of the database-support mode.
//
// How it works: one generator serves a run. The engine sets it up once
// (setUp: the dialect's forms, semi-naive or not, the names of the integer
// and constant tables), hands it the database functions once it has looked
// them up (useExternalFunctions), and names the component whose rules come
// next (enterComponent). Everything the generator keeps over the run lives
// in one record, SqlRunNames: the forms, the names and counters of the work
// tables, the registry of the engine's work predicates, the delta tables
// made, the agreed column types, the statements that drop the work tables
// (cleanUpStatements) and the errors reported (errorCount). Its fields are
// the generator's own; the engine asks through the functions below.
//
// createStatement builds the statement of one rule and returns it as a
// value (StmSQL): the main INSERT (or CREATE VIEW), the statements to run
// before it, those to run after every semi-naive round, the checks, and the
// table it fills. The rule is assembled in a RuleClauses value (the clause
// texts selectText, fromText, whereText and the head's select list) that
// starts fresh for each rule and is emptied again when the statement is
// made; the built-ins' replacements are a value the steps hand on. The
// steps, in order: aggregates become literals over work tables agr_t<n>
// plus comparison built-ins; the head's tables are made or prepared (pre
// statements); the head gives the select list; the positive body gives the
// join conditions; built-ins add conditions, or replace a placeholder
// column by the expression that computes it; the FROM clause is written
// once per semi-naive variant; negated literals and the rows already
// present are taken away by set difference (NOT EXISTS on MYSQL); the query
// becomes the INSERT into the head's table (its delta table in a
// semi-naive round) or the view's query.
//
// Safety: every value reaches SQL as a literal (symbols single-quoted with
// quotes doubled, and backslashes doubled on MYSQL; integers in decimal).
// Every generated table, alias and column name is written through sqlName
// as a delimited identifier in the dialect's quotes, whatever its spelling.
// User predicates never share a table with the work tables:
// defaultTableName moves a predicate whose name begins with a reserved
// prefix (u_, t_, d_, d1_, grule, aux_t, agr_t, tn, v_, b_integer, tmp_const,
// query_results) to "v_" + name, a map that is one-to-one. The engine's own
// work predicates (ground-rule and undefined-atom tables) are known only
// through registerWorkPredicate, never by their spelling.
//
// Invariants: the setting-up comes before the first statement; the clause
// record is empty outside createStatement; the integer table b_integer and
// the constant table tmp_const are created by the pre statements of the
// first statement that needs them; the clean-up statements hold every DROP
// VIEW before every DROP TABLE.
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
#include "dbeval/statements/sql_catalog.h"
#include "dbeval/statements/sql_dialect.h"
#include "dbeval/statements/table_catalog.h"

namespace velmor {
class AGGREGATEATOM;
class AGGREGATEFUNCTION;
}

namespace velmor::database {
class DBManager;
}

namespace velmor::dbeval {

using database::DBManager;
using database::hFunction;
using database::Table;
using database::TableAttribute;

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
    bool updateReplacement(const std::string& text, const std::string& replacement);
};

// What a run fixes once, before its first statement (setUp).
struct SqlRunSetup {
    SqlDialect dialect;
    bool semiNaive = true;
    // The run's integer and constant tables (tests name their own), before
    // the run's tag is added (runTableName).
    std::string integerTable = "b_integer";
    std::string constTable = "tmp_const";
    // The type of text columns; empty: the dialect's column type with its
    // exact collation.
    std::string columnType = {};
    // The in-memory grounder's body ordering (-OGo), as
    // DBEvalSettings::groundingReorder.
    int groundingReorder = 2;
    // The tag of the run (WorkingDatabase::runTag): the tables whose names
    // would not depend on the program carry it. Empty: none (tests).
    std::string runTag = {};
};

// The per-run naming record: what the generator keeps from the first
// statement of a run to its clean-up. The forms and names are fixed by
// setUp; the rest grows as the rules are translated.
struct SqlRunNames {
    using Rule = TRULE<ATOM, TLITERAL<ATOM>>;

    SqlDialect dialect;
    std::string columnType = "VARCHAR(40)";
    bool semiNaive = true;
    int groundingReorder = 2;
    std::string integerTable = "b_integer";
    std::string constTable = "tmp_const";
    std::string runTag;
    // The program's integer bound, -1 when none.
    int maxInteger = -1;
    // The catalogue the generator asks (defineMapping, views, the constant
    // table of sums); not owned. Null: one over dbManager, made on first use.
    SqlCatalog* catalog = nullptr;
    DBManager* dbManager = nullptr;
    // The statement lists of the component being evaluated (not owned).
    std::vector<StmSQL>* exitStatements = nullptr;
    std::vector<StmSQL>* recursiveStatements = nullptr;
    // The names of the database functions ("#" functions; not owned): null
    // until the engine has looked them up.
    const std::list<std::string>* externalFunctions = nullptr;
    // The component whose rules are being translated (not owned).
    const TPROGRAM<Rule>* currentComponent = nullptr;

    bool integerTableCreated = false;
    bool constTableCreated = false;
    bool boundReported = false;
    unsigned aggregateCounter = 0;
    unsigned auxCounter = 0;
    unsigned indexCounter = 0;
    // Every DROP VIEW before every DROP TABLE (dropsOrdered).
    std::vector<std::string> dropStatements;
    std::map<std::string, std::vector<std::string>> agreedTypes;
    // The tables whose semi-naive delta tables exist, each with the
    // recursive component whose pre statements last prepared it (the delta
    // tables stay until the clean-up).
    std::map<std::string, const TPROGRAM<Rule>*> deltaTablesMade;
    // The engine's own work predicates (registerWorkPredicate).
    std::set<std::string> workPredicates;
    mutable std::set<std::string> reportedNames;
    // Errors reported by the generator (a missing integer bound, a name too
    // long for the database); the engine ends the run when it is not 0
    // after translating.
    mutable unsigned errors = 0;

    // dropStatements holds every DROP VIEW before every DROP TABLE.
    bool dropsOrdered() const;
};

// The head's select list, item by item (a value or an expression per
// column), as resolveHeadAtom writes it. Replacements change expressions
// only: a constant's text is never searched, cut or rewritten as SQL.
struct SqlSelectItem {
    std::string text;
    bool value;  // a constant's literal
};

// What one rule's statement is assembled in: the three clause texts, the
// head's select list and the facts of the rule that the steps share. Empty
// outside createStatement: every rule starts from a fresh value.
struct RuleClauses {
    std::string selectText;
    std::string fromText;
    std::string whereText;
    std::vector<SqlSelectItem> selectItems;
    // selectText is made of selectItems while it stands for the head.
    bool selectIsHead = false;
    // Placeholders whose value successor or addition computes: only these
    // get the range guard of the integers.
    std::set<std::string> arithmeticPlaceholders;
    // The negated literals are correlated NOT EXISTS conditions (always on
    // MYSQL; elsewhere when a negated literal has a variable that the head
    // does not fix).
    bool correlatedNegation = false;

    // A fresh value: what holds outside createStatement.
    bool empty() const {
        return selectText.empty() && fromText.empty() && whereText.empty() && selectItems.empty() &&
               !selectIsHead && arithmeticPlaceholders.empty() && !correlatedNegation;
    }
};

class SqlStatementGenerator : private SqlRunNames, private RuleClauses {
public:
    using Rule = SqlRunNames::Rule;
    using Literal = TLITERAL<ATOM>;
    using Body = TCONJUNCTION<TLITERAL<ATOM>>;
    using Head = TDISJUNCTION<ATOM>;
    using SelectItem = SqlSelectItem;

    enum ALIAS_TYPE {
        ALIAS_POSITIVE = 0,
        ALIAS_NEGATIVE = 1,
        ALIAS_BUILTIN = 2,
        ALIAS_EXTERNAL = 3
    };

    // Variables numbered from here on are made by the generator (the value
    // of an aggregate); rules read from input, and the rules the unsolved
    // remainder builds (variables from 100 and from 1000 on), stay far below.
    static constexpr unsigned FreshVariable = 1u << 20;
    // The longest name every dialect keeps whole (PostgreSQL cuts at 63).
    static constexpr size_t MaxNameLength = 63;
    // The prefixes of the run's work tables.
    static inline const std::string auxTablePrefix = "aux_t";
    static inline const std::string aggregateTablePrefix = "agr_t";
    static inline const std::string deltaPrefix = "d_";
    static inline const std::string previousDeltaPrefix = "d1_";

    // The set-difference text of the run's forms.
    const std::string& setDifference = dialect.setDifference;

    // The statements go to the engine's lists; the catalogue is the
    // connection's (the wrapper's, or one of its own).
    // The run's table map (the engine's; not owned).
    TableCatalog& tables;

    SqlStatementGenerator(TableCatalog& runTables, std::vector<StmSQL>* exitRuleStatements,
                          std::vector<StmSQL>* recursiveRuleStatements, SqlCatalog* catalogue)
        : tables(runTables) {
        exitStatements = exitRuleStatements;
        recursiveStatements = recursiveRuleStatements;
        catalog = catalogue;
    }
    // Over a connection: the catalogue is one of its own, made on first use.
    SqlStatementGenerator(TableCatalog& runTables, std::vector<StmSQL>* exitRuleStatements,
                          std::vector<StmSQL>* recursiveRuleStatements, DBManager* connection)
        : SqlStatementGenerator(runTables, exitRuleStatements, recursiveRuleStatements,
                                static_cast<SqlCatalog*>(nullptr)) {
        dbManager = connection;
    }
    SqlStatementGenerator(const SqlStatementGenerator&) = delete;
    SqlStatementGenerator& operator=(const SqlStatementGenerator&) = delete;

    // --- the run ----------------------------------------------------------
    // Fixes the forms and names of the run, once, before any statement.
    void setUp(const SqlRunSetup& setup);
    // The program's integer bound (its #maxint or -N), -1 when none.
    void setIntegerBound(int bound) { maxInteger = bound; }
    // Takes the forms of a dialect (and with them its column type), the
    // rest of the set-up unchanged.
    void setDialect(const SqlDialect& forms);
    // The database functions, once the engine has looked them up.
    void useExternalFunctions(const std::list<std::string>* names) { externalFunctions = names; }
    // The component whose rules are translated next.
    void enterComponent(const TPROGRAM<Rule>& component) { currentComponent = &component; }
    const SqlDialect& dialectForms() const { return dialect; }
    bool isSemiNaive() const { return semiNaive; }
    const std::string& textColumnType() const { return columnType; }
    const std::string& integerTableName() const { return integerTable; }
    const std::string& constTableName() const { return constTable; }
    unsigned errorCount() const { return errors; }
    // Reports, once per name, a name longer than the database keeps (limit
    // characters): only a name the directives give can be, the run's own
    // are fitted (fitName). Counts as an error.
    void reportLongName(const std::string& name, size_t limit) const;
    // The statements that drop the run's work tables, and forgetting them
    // once they ran.
    const std::vector<std::string>& cleanUpStatements() const { return dropStatements; }
    void forgetCleanUpStatements() { dropStatements.clear(); }

    // True for a list built-in name: begins with "#" and ends with "head",
    // "tail", "pack", "cat", "memberNth", "packHTok", "unpack" or
    // "packDummy" (the atoms the list-term rewriting makes).
    static bool isListBuiltIn(const char* name);

    // --- naming and small texts -------------------------------------------
    std::string getTableName(const std::string& predicate) const;
    std::string attributeName(const std::string& predicate, unsigned i) const;
    std::string attributeType(const std::string& predicate, unsigned i) const;
    std::string alias(const std::string& tableName, unsigned i, unsigned kind, unsigned j) const;
    static std::vector<std::string> split(const std::string& text, const std::string& separator);
    static std::vector<std::string> split2(const std::string& text);
    // Mends a FROM clause that lost an entry (a leading, trailing or
    // doubled separator, or nothing left after " FROM ").
    static void normalizeFrom(std::string& from);
    std::string cleanStatement(const std::string& name, bool isView);
    std::string deleteSQL(const std::string& table, const std::string& keyColumns,
                          const std::string& from, const std::string& selectColumns) const;
    std::string insertSQL(const std::string& table, const std::string& query) const;
    std::string sqlExcept(const std::string& prefix, const std::string& predicate1,
                          const std::string& condition1, const std::string& predicate2,
                          const std::string& condition2) const;

    // A table, view, alias or column name as this dialect reads it:
    // delimited, with its quotes doubled. A
    // name with dots is a qualified name: each part is treated alone.
    std::string sqlName(const std::string& name) const;
    // A symbolic value as an SQL string literal.
    std::string sqlString(const std::string& value) const;
    // The text of a constant: without enclosing double quotes.
    static std::string constantText(const TERM& t);
    // The table name of a predicate that no directive maps (at most
    // MaxNameLength characters, see fitName; a table of the run's own
    // predicates, isRunOwnPredicate, carries the run's tag).
    std::string defaultTableName(const std::string& predicate) const;
    // The same name whole, neither fitted nor tagged: the name DBOUTPUT
    // gives the predicate's table in its target.
    std::string predicateTableName(const std::string& predicate) const;
    // The name of a table of the run whose name would not depend on the
    // program (numbered tables, the constraint heads, the constant tables,
    // indexes): base, "_" and the run's tag, fitted; base without a tag.
    // Two runs beside each other then never want one such name.
    std::string runTableName(const std::string& base) const;
    // The predicates of the run's own whose table gets the tag: the
    // constraint heads, the query's, the ground-rule tables.
    bool isRunOwnPredicate(const std::string& predicate) const;
    // A name the run makes for its own work: kept whole when it has at most
    // MaxNameLength characters, else its first characters, "~" and the hash
    // of the whole name, MaxNameLength in all. The same on every call and on
    // every backend (so runs beside it see the same names), and two names
    // stay apart as far as 64 bits of hash keep them; "~" is in no name of
    // a program's predicate.
    static std::string fitName(const std::string& name);
    // The work table prefix + table of a table (delta, "u_" and "v_"
    // tables), fitted; without a prefix the table itself, whose name is
    // fitted already or is one a directive gives, which stays whole.
    static std::string workTableName(const std::string& prefix, const std::string& table) {
        return prefix.empty() ? table : fitName(prefix + table);
    }
    // The engine's own predicates (ground-rule tables "grule<n>", tables of
    // undefined atoms "u_<p>"): only registered names are treated as such.
    void registerWorkPredicate(const std::string& predicate) { workPredicates.insert(predicate); }
    // Registers "u_" + predicate, the predicate of the undecided atoms of an
    // unsolved predicate, and maps it (once) to a copy of the predicate's
    // mapping (a temporary table named workTableName("u_", its table)).
    // Returns the mapping.
    const Table& mapUndecided(const std::string& predicate);
    bool isWorkPredicate(const std::string& predicate) const {
        return workPredicates.count(predicate) != 0;
    }
    // The kinds of a column type, whatever its case: numeric (integers,
    // decimals, floating point), an integer kind whose equal values have
    // equal texts, and character types (which take a value bound as text
    // unchanged).
    static bool isNumericType(const std::string& type);
    static bool isExactIntegerType(const std::string& type);
    static bool isCharacterType(const std::string& type);

    // --- tables, views, fact rows -----------------------------------------
    std::string createTable(const std::string& predicate, const std::string& tableName);
    // The table a directive describes, with its columns and their types.
    std::string createTableOf(const velmor::database::Table& table) const;
    std::string createTable(const std::string& prefix, const std::string& predicate,
                            unsigned arity);
    // The name of the table those two make for a predicate (unquoted).
    std::string predicateTable(const std::string& prefix, const std::string& predicate) const;
    // An index on the first column of a predicate's table (empty for a
    // table without columns). The tables are read by the NOT EXISTS tests
    // of negation and of the duplicate check; without an index a database
    // that plans them as nested scans (SQLite) is quadratic in the rows.
    // Names are unique within the run, so an index that follows a renamed
    // table never clashes with the index of the table made in its place.
    // type: the column's SQL type, where a wide text column is keyed by its
    // first characters (SqlDialect::indexKeyChars).
    std::string createIndex(const std::string& tableName, const std::string& firstColumn,
                            const std::string& type = std::string());
    // A column of an index, as the dialect keys one of that type.
    std::string indexColumn(const std::string& column, const std::string& type) const;
    std::string createIndex(const std::string& prefix, const std::string& predicate,
                            unsigned arity);
    // Default columns a1..an of columnType, or of types[i] where given (the
    // types of the values the table will hold).
    std::string createDefaultTable(const std::string& tableName, unsigned arity,
                                   std::vector<TableAttribute>& columns,
                                   const std::vector<std::string>* types = nullptr);
    // The column types of a fact table: INTEGER where every row holds an
    // integer, columnType elsewhere.
    std::vector<std::string> valueColumnTypes(
        unsigned arity, const std::vector<const std::vector<TERM>*>& rows) const;
    // One column type per class of argument positions that the rules
    // compare (see column_types.cpp), from the rules and constraints (head,
    // body; a constraint without head) and the facts. Called once, before
    // any table is made; agreedType then gives a position's type (from 1),
    // "" where nothing reaches it. The text type of every column of the
    // run is then wide enough for the longest constant of the program.
    // streamed: the USE directives whose rows the run writes into its
    // tables, with their values' kinds and longest constant.
    void agreeColumnTypes(const std::vector<std::pair<const Head*, const Body*>>& rules,
                          const VATOMSET* facts,
                          const std::vector<velmor::database::Table>& streamed = {});
    std::string agreedType(const std::string& predicate, unsigned position) const;
    // The agreed types of a predicate's positions 1..arity ("" unknown).
    std::vector<std::string> agreedTypesOf(const std::string& predicate, unsigned arity) const;
    std::string createView(velmor::database::Table* mapping, unsigned arity);
    // origin: the rule whose ground-rule row the head is; the head's first
    // originColumns terms take the types of the columns that hold them in
    // that rule, the rest (the row's flags, their text and their count)
    // keep the types of their own values.
    void checkIDBType(const Rule& rule, bool alsoNegatedIDB, const Rule* origin = nullptr,
                      unsigned originColumns = 0);
    std::string insertValues(const std::string& table, const std::vector<TERM>* arguments) const;
    // The values as quoted texts, a null pointer as NULL.
    std::string insertValues(const std::string& table,
                             const std::vector<const char*>& values) const;

    // --- table mapping ------------------------------------------------------
    void defineMapping(const Rule& rule, bool alsoNegatedIDB);
    std::vector<TableAttribute> searchAttributes(const ATOM& head, const Rule& rule);

    // --- rule to statement --------------------------------------------------
    // The statement of one rule: its INSERT (or view), what runs before
    // and after it, its checks and the table it fills.
    StmSQL createStatement(Rule rule, bool recursive);
    // The statements that make or prepare the head's tables (pre), and
    // those that rotate its delta tables after a round (post).
    void createPreStatement(Rule rule, StmSQL* stm, bool recursive);
    void createPostStatement(const std::string& predicate, unsigned arity, StmSQL* stm);

    // --- built-ins ------------------------------------------------------------
    T_BUILTIN isBuiltIn(const std::string& name) const;
    // The statements that fill b_integer with 0..bound: a few INSERTs, each
    // doubling the rows.
    std::vector<std::string> integerTableRows(int bound) const;
    // x = y for two columns of the given types: a numeric column against
    // one of text compares as the text that column holds for it.
    std::string columnsEqual(const std::string& x, const std::string& typeX, const std::string& y,
                             const std::string& typeY) const;

    // The positions of the body's aggregate literals in the order the
    // in-memory grounder meets them.
    std::vector<size_t> aggregatesInGroundingOrder(const Body& body) const;

private:
    // --- one rule's statement (sql_statement.cpp) ---------------------------
    RuleClauses& clauses() { return *this; }
    // The query of the rule: head, positive body, built-ins, the semi-naive
    // variants of the FROM clause, negation and the filter of present rows.
    std::string ruleQuery(Rule& rule, StmSQL* stm, bool semi, const std::string& table,
                          const velmor::database::Table* mapping);
    // The FROM clauses of the query: one, or one per non-empty choice of
    // the recursive literals read from the previous delta tables.
    std::vector<std::string> fromVariants(const Rule& rule, bool semi) const;
    // select from where tail, for every FROM clause, as one UNION.
    std::string unionOfVariants(const std::vector<std::string>& froms,
                                const std::string& tail) const;
    // The rows already present are taken away: from the table (and, in a
    // semi-naive round, from both delta tables). conditioned: the query
    // has a WHERE clause already (the correlated forms).
    std::string presentRowsFilter(const std::string& predicate, const std::string& table, bool semi,
                                  bool conditioned) const;
    // The INSERT into the head's table (its delta table in a semi-naive
    // round), or the view the query joins, and what completes stm.
    void fileStatement(const ATOM& head, const std::string& table, velmor::database::Table* mapping,
                       bool semi, const std::string& query, StmSQL* stm);
    bool resolveHeadAtom(const Rule& rule, StmSQL* stm);
    std::string resolvePositiveBodyAtom(const Rule& rule);
    std::string createFromStatement(const Rule& rule, unsigned mask) const;

    // A negated literal's table: its name, its alias as written and as SQL.
    struct NegatedTable {
        const ATOM& atom;
        std::string tableName;
        std::string rawAlias;
        std::string name;
    };
    std::string resolveNegativeBodyAtom(Rule& rule, const std::vector<std::string>& fromTexts,
                                        const BuiltinReplacement& replacements, std::string* query);
    // The conditions that tie the negated literal's columns to the body.
    std::string negatedCondition(const Body& body, const NegatedTable& table,
                                 const BuiltinReplacement& replacements, std::string& query);
    // The condition of the variable t at position k of the negated literal
    // (column col): a join with the literal that binds it, or the value of
    // the built-in that does; a database function's result is bound to the
    // column instead (bindFunctionResult) and gives no condition.
    std::string negatedBinding(const Body& body, const TERM& t, const std::string& col,
                               const NegatedTable& table, unsigned k,
                               const BuiltinReplacement& replacements, std::string& query);
    void bindFunctionResult(const std::string& placeholderText, const std::string& col,
                            const NegatedTable& table, const BuiltinReplacement& replacements,
                            std::string& query);
    // EXCEPT ( the query joined with the negated literal's table ... ).
    std::string exceptMembers(const NegatedTable& table, const std::string& cond,
                              const std::vector<std::string>& fromTexts) const;

    // --- the head's tables (pre statements) -----------------------------------
    struct HeadTable {
        std::string predicate;
        std::string table;
        unsigned arity;
        velmor::database::Table* mapping;
    };
    std::vector<std::string> refillDeltaTables(const std::string& table);
    // made, then the head's own table; the delta tables are dropped at the
    // clean-up and belong to the current component.
    std::vector<std::string> makeDeltaTables(const HeadTable& head, std::vector<std::string> made);
    std::vector<std::string> viewAsTable(const HeadTable& head);
    void makeBodyViews(const Body& body, SqlCatalog* db);

    // --- built-ins ------------------------------------------------------------
    BuiltinReplacement resolveBuiltInAtom(const Rule& rule);
    // sorts: per argument 'i' (an integer), 's' (a symbol) or 't' (a text
    // column, which may hold either: an integer as its decimal text);
    // missing entries are 'i'.
    void makeBuiltIn(const Literal& literal, T_BUILTIN kind, std::vector<std::string> arguments,
                     std::string binding, BuiltinReplacement& replacements, bool equality,
                     std::string sorts = {});
    // x op y (op "<", "<=", ">" or ">=") in the language's order of terms
    // (compareInLanguage, core/term.h): symbols by their texts, below every
    // integer; integers by value.
    std::string orderTest(const std::string& op, const std::string& x, char sx,
                          const std::string& y, char sy) const;
    // x == y (or x != y): terms of two sorts are never equal.
    std::string equalityTest(bool equal, const std::string& x, char sx, const std::string& y,
                             char sy) const;
    // x op y (op " + ", " - " or " * ") computed in 64 bits where the
    // dialect's integers are narrower: operands not yet 64-bit (xWide,
    // yWide) are cast, integer literals only when both are.
    std::string widened(const std::string& x, bool xWide, const char* op, const std::string& y,
                        bool yWide) const;
    // An integer expression as the text a text column holds for it.
    std::string asText(const std::string& x) const;
    // The join condition of two columns: x=y where both hold one sort of
    // value, else columnsEqual.
    std::string joinEquality(const std::string& x, const std::string& typeX, const std::string& y,
                             const std::string& typeY) const;
    // A built-in's operands: their texts (a bound one replaced by the
    // expression that computes it), whether each is 64-bit already, the
    // positions no literal binds, and binding and sorts as makeBuiltIn
    // takes them.
    struct BuiltinOperands {
        std::vector<std::string> a;
        std::vector<bool> wide;
        std::vector<size_t> unbound;
        std::string binding;
        std::string sorts;
        std::string arg(size_t k) const { return k < a.size() ? a[k] : std::string(); }
        char sort(size_t k) const { return k < sorts.size() ? sorts[k] : 'i'; }
    };
    BuiltinOperands operandsOf(T_BUILTIN kind, std::vector<std::string> arguments,
                               std::string binding, std::string sorts,
                               const BuiltinReplacement& replacements) const;
    // Operand x op operand y (op " + ", " - " or " * "), and x op 1.
    std::string operation(const BuiltinOperands& o, size_t x, const char* op, size_t y) const;
    std::string opOne(const BuiltinOperands& o, size_t x, const char* op) const;
    // The expression of operand u of a successor or an addition.
    std::string arithmeticValue(const BuiltinOperands& o, T_BUILTIN kind, size_t u) const;
    // The first unbound operand that reaches the head is computed (its
    // placeholder replaced and its integer table left out), or else the
    // built-in holds as the condition held.
    void computeOrHold(const Literal& literal, const BuiltinOperands& o, const std::string& held,
                       T_BUILTIN kind, BuiltinReplacement& replacements);
    void makeEquality(const Literal& literal, const BuiltinOperands& o,
                      BuiltinReplacement& replacements);
    // The call of a database function over all operands but the last (its
    // result); false, reported, when no function has the name.
    bool functionCall(const std::string& name, T_BUILTIN kind, const std::vector<std::string>& a,
                      std::string& call) const;
    void makeFunctionCall(const Literal& literal, T_BUILTIN kind, const std::vector<std::string>& a,
                          BuiltinReplacement& replacements, bool equality);
    // The call's result r: the expression of its placeholder, or a
    // condition (pending: one already due).
    void bindCallResult(const std::string& r, const std::string& call, bool equality,
                        std::string pending, BuiltinReplacement& replacements);
    bool finalizeStatement(std::string* text, const BuiltinReplacement& replacements) const;
    int searchElement(const Rule& rule, const TERM& term, unsigned i, unsigned j, std::string& out,
                      T_BUILTIN kind, std::string* type = nullptr) const;
    bool testEqual(const Rule& rule, size_t literal) const;

    // --- aggregates (sql_aggregate.cpp) ---------------------------------------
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
        std::string inner, table;             // the inner predicate; the aggregate table K
        TERM value;                           // the value term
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
    void resolveAggregateAtom(Rule& rule, StmSQL* stm);
    void translateAggregateAtom(const AGGREGATEATOM& aggregate, unsigned kind,
                                AggregateTable& table, StmSQL* stm, const Rule& rule,
                                Body& newBody);
    // The steps of translateAggregateAtom, in order.
    void aggregateConditions(const AGGREGATEFUNCTION& f, const Rule& rule,
                             AggregateParts& parts) const;
    void aggregateElements(const AGGREGATEFUNCTION& f, unsigned kind, AggregateParts& parts) const;
    void aggregateColumns(const AGGREGATEATOM& aggregate, unsigned kind, const Rule& rule,
                          AggregateParts& parts, AggregateTable& table) const;
    void addSymbolCheck(unsigned kind, const AggregateParts& parts, StmSQL* stm) const;
    void fillAggregateTable(unsigned kind, const Rule& rule, const AggregateParts& parts,
                            AggregateTable& table, StmSQL* stm);
    std::string productQuery(const AggregateParts& parts, const std::string& value) const;
    void addGuardLiterals(const AGGREGATEATOM& aggregate, unsigned kind, const TERM& value,
                          Body& newBody) const;
    AggregateBinding bindingOf(const Rule& rule, const TERM& variable) const;
    // The query of the empty value for every binding of the group variables
    // that the body's literals allow and the aggregate table K lacks.
    std::string emptyGroups(const Rule& rule, const std::vector<AggregateBinding>& bindings,
                            const std::string& K, const std::string& empty, StmSQL* stm);

    // The statements that create and fill the integer table, added to pre
    // once per run; a missing bound is reported.
    void addIntegerTable(StmSQL* stm);

    // The head's select list as resolveHeadAtom wrote it.
    const std::vector<SelectItem>& headItems() const { return selectItems; }
    // Replaces key by value in the select list (in its expressions while
    // it is the head's).
    void replaceInSelect(const std::string& key, const std::string& value);
    // Whether the select list's expressions mention text.
    bool selectMentions(const std::string& text) const;

    const Rule* originRule = nullptr;
    unsigned originColumns = 0;
    std::string originType(const TERM& t) const;
    void addSelectItem(std::string text, bool value);
    std::unique_ptr<SqlCatalog> ownCatalog;
    bool negationNeedsBody(const Rule& rule) const;

    SqlCatalog* catalogue();
    bool isMySQL() const { return dialect.notExists; }
    // " ) " and, on ORACLE, "NOLOGGING".
    std::string tableEnd() const;
    // "CREATE TABLE ", or the temporary or unlogged form the product takes
    // for a table of the run (m: the table's mapping, if any).
    std::string tableStart(const velmor::database::Table* m, bool delta) const;
    std::string renameTable(const std::string& from, const std::string& to) const;
    // " (" q ") ", or " " q " " on SQLSERVER and MYSQL.
    std::string frameQuery(const std::string& query) const;
    void addConstTable(StmSQL* stm);
    void reportMissingBound();
    // The text of a value, quoted or bare: a symbol as a string literal, an
    // integer in decimal.
    std::string valueLiteral(const TERM& t) const;
    // x as a number: a text column is read through a guarded cast, so a
    // value that is no number compares as NULL.
    std::string numeric(const std::string& x) const;
    ValueCheck rangeCheck(const ATOM& aggregate, const std::string& table,
                          const std::string& type) const;
    // The checks of a rule's aggregates narrowed to what its body reaches,
    // as memory evaluates an aggregate only where the body's literals
    // hold: the positive literals and their joins (whereText right after
    // resolvePositiveBodyAtom). A body with a literal of the component
    // being evaluated has not all its rows yet: its checks wait for the
    // component's fixpoint.
    void narrowChecks(const Rule& rule, StmSQL* stm, size_t first);
    // The condition of an aggregate's guard literal over the rule's
    // positive literals (empty when a bound of it is not found there).
    std::string guardCondition(const Rule& rule, const Literal& guard);
    // " FROM ... WHERE ..." of the rule's positive literals but those of
    // predicate (empty when no other is left).
    std::string rowsWithout(const Rule& rule, const std::string& predicate);
    // "x = y AND ...": each group column of the check equals the column of
    // the first literal of rowsWithout(rule, predicate) that binds its
    // variable (empty when one is not bound there).
    std::string groupsJoined(const Rule& rule, const std::string& predicate,
                             const ValueCheck& check);
    // " AND NOT EXISTS (...)" for each negated literal of the rule over a
    // predicate of an earlier component whose variables the literals of
    // rowsWithout(rule, predicate) bind (all its variables, or none when
    // joined is false): the rows where the negation is not already false.
    std::string negationsHold(const Rule& rule, const std::string& predicate, bool joined);
    // The condition that the number v is no 32-bit integer.
    std::string outsideIntegers(const std::string& v) const;
    // x (a number) as a 64-bit integer.
    std::string integerCast(const std::string& x) const;
    // x, a value of a column of type from, for a column of type to.
    std::string converted(const std::string& x, const std::string& from,
                          const std::string& to) const;
    // The spelling of the symbol whose stored text is x (its quotes back
    // where storing took them), in byte order: symbols compare by it.
    std::string spelling(const std::string& x) const;
    const velmor::database::Table* mappingOf(const std::string& predicate) const;
    bool isRecursiveLiteral(const std::string& predicate) const;
    bool isOrdinary(const ATOM& atom) const;
    int tableState(const std::string& table) const;
    void checkFreshVariables(const Rule& rule) const;
};

// Replaces every occurrence of key in text by value, each search resuming
// after the inserted text; returns the number of replacements.
unsigned replaceAll(std::string& text, const std::string& key, const std::string& value);

}  // namespace velmor::dbeval
