// The generator's small texts: naming, quoting, splitting, FROM repair,
// cleanup, DELETE/INSERT/EXCEPT texts, tables, views and fact rows.
#include <optional>
#include <string>

#include "dbeval/upload/use_rows.h"
#include "generator_fixture.h"

using namespace velmor;
using velmor::database::Function;
using velmor::database::Table;

namespace {

using G = SqlStatementGenerator;

// The separator is matched as a whole string and empty pieces are kept, so ",,x" split at ","
// gives two empty strings and then "x". Text without the separator comes back as a single piece.
TEST(GeneratorTexts, Split) {
    EXPECT_EQ(G::split("a, b, c", ", "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(G::split("abc", ", "), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(G::split(",,x", ","), (std::vector<std::string>{"", "", "x"}));
}

// Unlike split, split2 cuts only at commas outside parentheses, which keeps a type such as
// VARCHAR(255) or a function's arguments in one piece. The blank after a comma stays at the front
// of the next piece. With an unclosed parenthesis the result depends on whether a comma follows
// it: "f(a, b" gives an empty list, "f(a" comes back whole.
TEST(GeneratorTexts, SplitAtTopLevelCommas) {
    EXPECT_EQ(G::split2("CAST('a' AS VARCHAR(255)), q_p1.a1"),
              (std::vector<std::string>{"CAST('a' AS VARCHAR(255))", " q_p1.a1"}));
    EXPECT_EQ(G::split2("f(a, b"), std::vector<std::string>{});
    EXPECT_EQ(G::split2("f(a"), (std::vector<std::string>{"f(a"}));
    EXPECT_EQ(G::split2("f(a, b), c"), (std::vector<std::string>{"f(a, b)", " c"}));
}

// The run's table map starts as a copy of the directives' tables and
// functions; what the run stores goes into the map alone, an entry given
// again replacing the old one in place.
TEST(TableCatalog, StartsFromTheDirectivesAndKeepsThemUnchanged) {
    AuxiliaryDirective directives;
    Table use;
    use.alias = "e";
    use.name = "emp";
    directives.EDBTables["e"] = use;
    directives.functions["#f"] = Function{"#dbf", "#f", {}, {}};
    TableCatalog tables(directives);
    Table a;
    a.alias = "p";
    a.name = "t1";
    // The key is the alias, not the table name. The second store below changes name and keep but
    // leaves the alias "p", so it must overwrite this entry and the map stays at size 1.
    tables.setIDBTablesValue(a);
    a.name = "t2";
    a.keep = true;
    tables.setIDBTablesValue(a);
    ASSERT_EQ(tables.IDBTables.size(), 1u);
    EXPECT_EQ(tables.IDBTables["p"].name, "t2");
    EXPECT_TRUE(tables.IDBTables["p"].keep);
    EXPECT_TRUE(directives.IDBTables.empty());
    // The null check has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(tables.mappingOf("e"), nullptr);
    EXPECT_EQ(tables.mappingOf("e")->name, "emp");
    // idbMapping looks at the IDB side alone, so "e", known here only as an EDB entry, gives null
    // although mappingOf finds it.
    EXPECT_EQ(tables.idbMapping("e"), nullptr);
    EXPECT_EQ(tables.mappingOf("q"), nullptr);
    EXPECT_EQ(tables.functions.at("#f").dbName, "#dbf");
    // An EDB entry is found before an IDB entry of the same predicate.
    Table idb;
    idb.alias = "e";
    idb.name = "other";
    tables.setIDBTablesValue(idb);
    EXPECT_EQ(tables.mappingOf("e")->name, "emp");
    EXPECT_TRUE(tables.maps("e") && tables.maps("p") && !tables.maps("q"));
}

// googletest constructs a new fixture object for every TEST_F, so tables, work predicates and
// clean-up entries added to its members by one test do not reach the next.
class Texts : public GeneratorTest {};

TEST_F(Texts, NormalizeFrom) {
    // The clause is built by appending items with ", ", which can leave a comma at the front, at
    // the end or doubled when an item is empty. Each case pairs such a text with its repaired
    // form; a FROM without any table becomes the empty string, so no bare keyword is left in the
    // statement.
    const std::pair<const char*, const char*> cases[] = {
        {" FROM ", ""},
        {" FROM , q q_p1", " FROM q q_p1"},
        {" FROM q q_p1, ", " FROM q q_p1"},
        {" FROM q q_p1, , r r_p2", " FROM q q_p1, r r_p2"},
        {" FROM q q_p1", " FROM q q_p1"},
    };
    for (const auto& c : cases) {
        std::string from = c.first;
        // The repair changes its argument in place, hence the copy from the constant table.
        SqlStatementGenerator::normalizeFrom(from);
        EXPECT_EQ(from, c.second) << c.first;
    }
}

// A view may read from a table, so views have to be dropped before the tables. Registered as t, v,
// u, the statements come out as v, t, u: the view moves to the front and the tables keep the order
// in which they were registered.
TEST_F(Texts, CleanupDropsViewsFirst) {
    gen->cleanStatement("t", false);
    gen->cleanStatement("v", true);
    gen->cleanStatement("u", false);
    EXPECT_EQ(
        gen->cleanUpStatements(),
        (std::vector<std::string>{"DROP VIEW \"v\"", "DROP TABLE \"t\"", "DROP TABLE \"u\""}));
}

TEST_F(Texts, Aliases) {
    // For ordinary literals the alias is the predicate's name, "_n" or "_p" for the sign, and the
    // first number; the last argument does not show. The two built-in kinds drop the name and use
    // both numbers, giving "builtInAlias2_5".
    EXPECT_EQ(gen->alias("T", 3, G::ALIAS_NEGATIVE, 0), "T_n3");
    EXPECT_EQ(gen->alias("T", 2, G::ALIAS_POSITIVE, 0), "T_p2");
    EXPECT_EQ(gen->alias("T", 2, G::ALIAS_BUILTIN, 5), "builtInAlias2_5");
    EXPECT_EQ(gen->alias("T", 2, G::ALIAS_EXTERNAL, 5), "externalBuiltInAlias2_5");
    testing::internal::CaptureStderr();
    // 7 is none of the four alias kinds. The call does not throw; it returns an empty alias and
    // reports on stderr, so the capture has to start before it.
    EXPECT_EQ(gen->alias("T", 1, 7, 1), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Wrong predicate type.\n");
}

TEST_F(Texts, InsertDeleteAndExceptByDialect) {
    Table p, q;
    p.name = p.alias = "p";
    // Only p gets columns. The last dialect's EXCEPT replacement has to list the columns of the
    // left table, and takes x and y from this mapping.
    p.attributes = {{"x", "INTEGER"}, {"y", "INTEGER"}};
    q.name = "qt";
    q.alias = "q";
    // These three arrays are indexed by position in Dialects, so a change to that list's order or
    // length must be made here too. The trailing blank is part of the expected INSERT text.
    const char* insert[] = {"INSERT INTO \"t\" (SELECT 1) ", "INSERT INTO \"t\" (SELECT 1) ",
                            "INSERT INTO \"t\" (SELECT 1) ", "INSERT INTO \"t\" SELECT 1 ",
                            "INSERT INTO `t` SELECT 1 "};
    // The fourth form avoids comparing a row of columns with IN. It pairs the two column lists by
    // position instead, a1 with b1 and a2 with b2, and gives the inner table the alias w_t so that
    // its columns can be qualified.
    const char* del[] = {
        "DELETE FROM \"t\" WHERE ( a1, a2 ) IN ( SELECT b1, b2 FROM s )",
        "DELETE FROM \"t\" WHERE ( a1, a2 ) IN ( SELECT b1, b2 FROM s )",
        "DELETE FROM \"t\" WHERE ( a1, a2 ) IN ( SELECT b1, b2 FROM s )",
        "DELETE FROM \"t\" WHERE EXISTS ( SELECT b1, b2 FROM s w_t WHERE a1 = w_t.b1 AND a2 = w_t.b2 )",
        "DELETE FROM `t` WHERE ( a1, a2 ) IN ( SELECT b1, b2 FROM s )"};
    // The arguments are predicates, and the text names their mapped tables: "q" becomes "qt". The
    // condition passed last goes inside the second SELECT, so it limits the rows taken away and
    // not the rows of p.
    const char* except[] = {
        "SELECT DISTINCT * FROM \"p\" EXCEPT ( SELECT DISTINCT * FROM \"qt\" WHERE a1 = 'x' )",
        "SELECT DISTINCT * FROM \"p\" MINUS ( SELECT DISTINCT * FROM \"qt\" WHERE a1 = 'x' )",
        "SELECT DISTINCT * FROM \"p\" EXCEPT ( SELECT DISTINCT * FROM \"qt\" WHERE a1 = 'x' )",
        "SELECT DISTINCT * FROM \"p\" EXCEPT ( SELECT DISTINCT * FROM \"qt\" WHERE a1 = 'x' )",
        "SELECT DISTINCT * FROM `p` WHERE ( `x`, `y` ) NOT IN ( SELECT DISTINCT * FROM `qt` WHERE a1 = 'x' )"};
    for (int d = 0; d < 5; ++d) {
        // Both mappings are stored again after each switch of dialect, since sqlExcept needs them
        // in every round.
        fresh(Dialects[d]);
        tableMap.setIDBTablesValue(p);
        tableMap.setIDBTablesValue(q);
        EXPECT_EQ(gen->insertSQL("t", "SELECT 1"), insert[d]) << Dialects[d];
        EXPECT_EQ(gen->deleteSQL("t", "a1, a2", "s", "b1, b2"), del[d]) << Dialects[d];
        EXPECT_EQ(gen->sqlExcept("", "p", "", "q", " WHERE a1 = 'x'"), except[d]) << Dialects[d];
    }
}

TEST_F(Texts, TableNamesAndColumns) {
    EXPECT_EQ(gen->getTableName("#count"), "count");
    Table use, create;
    use.name = "emp_use";
    use.alias = create.alias = "emp";
    create.name = "emp_create";
    create.attributes = {{"id", "INTEGER"}, {"who", "VARCHAR(9)"}};
    tableMap.setEDBTablesValue(use);
    tableMap.setIDBTablesValue(create);
    // Both mappings share the alias "emp"; the EDB one decides the table name, just as in
    // mappingOf.
    EXPECT_EQ(gen->getTableName("emp"), "emp_use");
    // A USE mapping without columns hides the CREATE mapping's names but
    // not its types.
    EXPECT_EQ(gen->attributeName("emp", 2), "a2");
    // Columns are counted from 1, so position 2 is "who" with VARCHAR(9). A predicate without any
    // mapping falls back to VARCHAR(255), as the next line checks.
    EXPECT_EQ(gen->attributeType("emp", 2), "VARCHAR(9)");
    EXPECT_EQ(gen->attributeType("nothing", 1), "VARCHAR(255)");
}

// Predicates without a mapping never land in a work table of the run, nor
// share a table with another predicate, also where the database folds case.
TEST_F(Texts, DefaultTableNamesAvoidWorkTables) {
    // A leading "-" turns into "tn", so a predicate really called "tnp" must move to "v_tnp".
    // Names that begin like a work table get "v_", and so do names already beginning with "v_d_",
    // or "v_d_p" would meet the table of "d_p". The match is at the start only: "menu_u_x" and
    // "dog" stay. For databases that fold case, a capital becomes "$" and its small letter, and
    // "$" itself is doubled: "A$b" gives "$a$$b", while "aB" gives "a$b" and "a$b" gives "a$$b".
    const std::pair<const char*, const char*> cases[] = {
        {"-p", "tnp"},
        {"#query", "query_results"},
        {"#query_1", "query_results"},
        {"p-q", "p-q"},
        {"tnp", "v_tnp"},
        {"d_p", "v_d_p"},
        {"d1_p", "v_d1_p"},
        {"u_p", "v_u_p"},
        {"t_constr", "v_t_constr"},
        {"grule3", "v_grule3"},
        {"aux_t0", "v_aux_t0"},
        {"agr_t1", "v_agr_t1"},
        {"b_integer", "v_b_integer"},
        {"tmp_const", "v_tmp_const"},
        {"query_results", "v_query_results"},
        {"v_d_p", "v_v_d_p"},
        {"D_p", "v_$d_p"},
        {"menu_u_x", "menu_u_x"},
        {"dog", "dog"},
        {"aB", "a$b"},
        {"ab", "ab"},
        {"-aB", "tna$b"},
        {"a$b", "a$$b"},
        {"A$b", "$a$$b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gen->defaultTableName(c.first), c.second) << c.first;
    // Registering a predicate marks it as the run's own, so it keeps its plain name. The same two
    // names got the "v_" prefix in the table above, before they were registered.
    gen->registerWorkPredicate("u_p");
    gen->registerWorkPredicate("grule3");
    EXPECT_EQ(gen->defaultTableName("u_p"), "u_p");
    EXPECT_EQ(gen->defaultTableName("grule3"), "grule3");
}

// The rewriting's own predicates (they hold "#") can be far longer than a
// table name may be: they get short names, stable and distinct; a
// program's own long name, and every work table made from a long name,
// gets a name of the longest length every backend keeps.
TEST_F(Texts, LongInternalNamesShortened) {
    const std::string stem = "aux#_0_1~2_2_3~8_21_4~9_2_2_5~11_2_6$2~11_60_3~12_0_1_7!~11_4_5_5|";
    const std::string one = gen->defaultTableName(stem + "1"),
                      two = gen->defaultTableName(stem + "2");
    for (const std::string& name : {one, two}) {
        // Work tables are made by putting a prefix before this name, so the name must leave room
        // for one as long as "d1_u_", five characters.
        EXPECT_LE(name.size() + std::string("d1_u_").size(), SqlStatementGenerator::MaxNameLength)
            << name;
        EXPECT_EQ(name.compare(0, 8, "aux_0_1~"), 0) << name;
    }
    // The two inputs differ in their last character alone, far beyond any part that is kept, so
    // the shortened name has to depend on the whole text. It must also be the same at each call,
    // or later statements would miss the table.
    EXPECT_NE(one, two);
    EXPECT_EQ(gen->defaultTableName(stem + "1"), one);
    EXPECT_EQ(gen->defaultTableName("aux#_0_1|1"), "aux_0_1|1");
    const std::string own(70, 's'), kept(63, 's');
    EXPECT_EQ(gen->defaultTableName(kept), kept);
    const std::string fitted = gen->defaultTableName(own);
    EXPECT_EQ(fitted.size(), SqlStatementGenerator::MaxNameLength);
    // A fitted name keeps the first 46 characters, then "~", then an ending that tells long names
    // with the same beginning apart.
    EXPECT_EQ(fitted.compare(0, 47, std::string(46, 's') + "~"), 0) << fitted;
    EXPECT_NE(gen->defaultTableName(own + "t"), fitted);
    // work tables of a long table name, and the aliases of its literals
    for (const std::string& made :
         {SqlStatementGenerator::workTableName("d1_u_", kept),
          gen->alias(kept, 12, SqlStatementGenerator::ALIAS_POSITIVE, 0)}) {
        EXPECT_EQ(made.size(), SqlStatementGenerator::MaxNameLength) << made;
        // Fitting a name that already fits must leave it alone; otherwise a name passed through
        // fitName twice would point to a different table.
        EXPECT_EQ(made, SqlStatementGenerator::fitName(made)) << made;
    }
    EXPECT_NE(SqlStatementGenerator::workTableName("d_", kept),
              SqlStatementGenerator::workTableName("d1_", kept));
    EXPECT_EQ(SqlStatementGenerator::workTableName("u_", "p"), "u_p");
}

// The tables whose names would be the same in every run carry the run's
// tag; a predicate's table does not, and DBOUTPUT's name for it stays whole.
TEST_F(Texts, RunOwnTablesCarryTheRunsTag) {
    SqlRunSetup setup{SqlDialect::named("POSTGRES")};
    setup.runTag = "0a1b2c3d";
    // The tag reaches the generator through setUp, so this call has to come before any name is
    // asked for.
    gen->setUp(setup);
    gen->registerWorkPredicate("grule3");
    // The tag goes last, after the "v_" prefix has been decided. The registered "grule3" below
    // gets the tag but no prefix, while "grule", without a number, is a predicate's table and gets
    // the prefix but no tag.
    EXPECT_EQ(gen->defaultTableName("t_constr"), "v_t_constr_0a1b2c3d");
    EXPECT_EQ(gen->defaultTableName("t_q_constr"), "v_t_q_constr_0a1b2c3d");
    EXPECT_EQ(gen->defaultTableName("#query"), "query_results_0a1b2c3d");
    EXPECT_EQ(gen->defaultTableName("grule3"), "grule3_0a1b2c3d");
    EXPECT_EQ(gen->integerTableName(), "b_integer_0a1b2c3d");
    EXPECT_EQ(gen->constTableName(), "tmp_const_0a1b2c3d");
    // In an index name the tag stands before the table's name and not at the end.
    EXPECT_EQ(gen->createIndex("p", "a1"), "CREATE INDEX \"vix1_0a1b2c3d_p\" ON \"p\" (\"a1\")");
    EXPECT_EQ(gen->defaultTableName("p"), "p");
    EXPECT_EQ(gen->defaultTableName("grule"), "v_grule");
    const std::string own(70, 's');
    // predicateTableName returns all 70 characters, whereas defaultTableName and runTableName cut
    // the same name to the limit.
    EXPECT_EQ(gen->predicateTableName(own), own);
    EXPECT_EQ(gen->defaultTableName(own).size(), SqlStatementGenerator::MaxNameLength);
    EXPECT_EQ(gen->runTableName(own).size(), SqlStatementGenerator::MaxNameLength);
}

TEST_F(Texts, NamesAndValuesQuoted) {
    EXPECT_EQ(gen->sqlName("p"), "\"p\"");
    EXPECT_EQ(gen->sqlName("order"), "\"order\"");
    EXPECT_EQ(gen->sqlName("p-q"), "\"p-q\"");
    // A quote character inside a name is doubled so that it does not end the name early. A dot
    // separates schema and table, and each part is quoted by itself: quoting "s.t" as one name
    // would refer to a table with a dot in its name.
    EXPECT_EQ(gen->sqlName("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(gen->sqlName("s.t"), "\"s\".\"t\"");
    EXPECT_EQ(gen->sqlString("it's"), "'it''s'");
    EXPECT_EQ(gen->sqlString("a\\"), "'a\\'");
    // MYSQL quotes names with backticks, so here the backtick is the character to double. String
    // values still use single quotes, but a backslash is now doubled as well, which the dialect
    // used above does not need.
    fresh("MYSQL");
    EXPECT_EQ(gen->sqlName("order"), "`order`");
    EXPECT_EQ(gen->sqlName("a`b"), "`a``b`");
    // A backslash would escape the closing quote on MYSQL.
    EXPECT_EQ(gen->sqlString("a\\' OR 1=1 --"), "'a\\\\'' OR 1=1 --'");
}

// A name is written whole (the backend's limit is checked where a table is
// made); a name found too long is reported once and counts as an error.
TEST_F(Texts, OverlongNamesReported) {
    const std::string longName(70, 'p');
    testing::internal::CaptureStderr();
    EXPECT_EQ(gen->sqlName(longName), "\"" + longName + "\"");
    gen->reportLongName(longName, 63);
    // The repeated report must add neither a second message nor a second error; the captured text
    // and the count of 1 check both.
    gen->reportLongName(longName, 63);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Name too long for the database: " + longName + " (70 characters, at most 63)\n");
    EXPECT_EQ(gen->errorCount(), 1u);
}

TEST_F(Texts, FactRows) {
    std::vector<TERM> args{TERM("a"), TERM(3, 0)};
    // An integer term is written bare and a text term in single quotes. Double quotes around a
    // term's text belong to the program's spelling and are removed before the value is quoted for
    // SQL, so "it's" in double quotes becomes 'it''s'.
    EXPECT_EQ(gen->insertValues("p", &args), "INSERT INTO \"p\" VALUES('a', 3)");
    std::vector<TERM> quoted{TERM("\"it's\"")};
    EXPECT_EQ(gen->insertValues("p", &quoted), "INSERT INTO \"p\" VALUES('it''s')");
    EXPECT_EQ(gen->insertValues("p", std::vector<const char*>{"o'k", "b"}),
              "INSERT INTO \"p\" VALUES('o''k', 'b')");
    // A variable has no value to store. The call reports it and leaves it out of the list, so the
    // statement holds one value for two terms.
    std::vector<TERM> odd{TERM("a"), TERM::variable(0)};
    testing::internal::CaptureStderr();
    EXPECT_EQ(gen->insertValues("p", &odd), "INSERT INTO \"p\" VALUES('a')");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Wrong terms type.\n");
}

TEST_F(Texts, TablesAndViews) {
    Table t;
    t.name = "t";
    t.alias = "m";
    t.attributes = {{"x", "INTEGER"}};
    tableMap.setIDBTablesValue(t);
    // The prefix goes before the mapped table name, not the predicate: "m" maps to "t", giving
    // "d_t" with the mapping's columns. Predicate "q" has no mapping, so its name is used and the
    // given arity, 2, yields a1 and a2 as VARCHAR(255).
    EXPECT_EQ(gen->createTable("d_", "m", 1), "CREATE TABLE \"d_t\" ( \"x\" INTEGER ) ");
    EXPECT_EQ(gen->createTable("d_", "q", 2),
              "CREATE TABLE \"d_q\" ( a1 VARCHAR(255), a2 VARCHAR(255) ) ");
    // This overload copies the columns of a predicate's mapping to a table of another name. It has
    // no arity to fall back on, so an unknown predicate is reported and the column list stays
    // empty.
    EXPECT_EQ(gen->createTable("m", "out"), "CREATE TABLE \"out\" ( \"x\" INTEGER ) ");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gen->createTable("nope", "out"), "CREATE TABLE \"out\" (  ) ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Predicate doesn't exist:nope\n");
    Table v;
    v.name = v.alias = "v";
    v.sql = "SELECT a FROM b";
    EXPECT_EQ(gen->createView(&v, 1), "CREATE VIEW \"v\" ( a1 ) AS ( SELECT a FROM b )");
    fresh("ORACLE");
    EXPECT_EQ(gen->createTable("d_", "q", 1), "CREATE TABLE \"d_q\" ( a1 VARCHAR(255) ) NOLOGGING");
    EXPECT_EQ(gen->createView(&v, 1), "CREATE VIEW \"v\" ( a1 ) AS ( SELECT a FROM b )");
    fresh("MYSQL");
    // MYSQL gets the view's SELECT without the parentheses that the other two dialects here have
    // around it.
    EXPECT_EQ(gen->createView(&v, 1), "CREATE VIEW `v` ( a1 ) AS SELECT a FROM b");
}

// Default fact tables are typed from the values they will hold.
TEST_F(Texts, DefaultColumnsTypedFromValues) {
    // A column is INTEGER only if every row holds an integer there. Column 1 has 3 and 20; columns
    // 2 and 3 mix a text and an integer in opposite orders, so neither the first nor the last row
    // alone may decide.
    std::vector<TERM> r1{TERM(3, 0), TERM("a"), TERM(1, 0)}, r2{TERM(20, 0), TERM(4, 0), TERM("b")};
    std::vector<std::string> types = gen->valueColumnTypes(3, {&r1, &r2});
    EXPECT_EQ(types, (std::vector<std::string>{"INTEGER", "VARCHAR(255)", "VARCHAR(255)"}));
    std::vector<TableAttribute> columns;
    // Besides returning the statement, the call fills columns with what it declared. Without the
    // types argument, as in the last call, the column is VARCHAR(255).
    EXPECT_EQ(gen->createDefaultTable("n", 3, columns, &types),
              "CREATE TABLE \"n\" ( a1 INTEGER, a2 VARCHAR(255), a3 VARCHAR(255) ) ");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].type, "INTEGER");
    columns.clear();
    EXPECT_EQ(gen->createDefaultTable("n", 1, columns), "CREATE TABLE \"n\" ( a1 VARCHAR(255) ) ");
}

TEST_F(Texts, IntegerTableFilledByDoubling) {
    // A negative limit gives no statements. Otherwise the first one inserts 0, and each later one
    // copies the rows so far with an offset that doubles: 1, 2, 4 and so on.
    EXPECT_EQ(gen->integerTableRows(-1), std::vector<std::string>{});
    EXPECT_EQ(gen->integerTableRows(0),
              std::vector<std::string>{"INSERT INTO \"b_integer\" VALUES(0)"});
    // 0..1000 in 11 statements; the last adds 512..1000.
    std::vector<std::string> rows = gen->integerTableRows(1000);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back(),
              "INSERT INTO \"b_integer\" (SELECT a1 + 512 FROM \"b_integer\" WHERE a1 <= 488) ");
    // The largest 32-bit integer needs the first row and 31 doublings, with offsets from 1 to
    // 2^30. The condition on a1 keeps the last sums within the limit, so no value overflows an
    // INTEGER column.
    EXPECT_EQ(gen->integerTableRows(2147483647).size(), 32u);
}

TEST_F(Texts, Classification) {
    // static: the generator keeps the pointer beyond the test body
    static const std::list<std::string> functions{"f", "ab"};
    gen->useExternalFunctions(&functions);
    // External functions are listed without "#" but recognised only with it: "#f" is external,
    // plain "f" is not, and "#g" is unknown because it is not in the list. "#count" is no built-in
    // here either, despite its "#".
    const std::pair<const char*, T_BUILTIN> cases[] = {
        {"#succ", BI_SUCC}, {"#int", BI_INT},     {"+", BI_PLUS},      {"*", BI_TIMES},
        {"<", BI_LESS},     {">", BI_GREATER},    {"<=", BI_LESS_EQ},  {">=", BI_GREATER_EQ},
        {"==", BI_EQUAL},   {"!=", BI_UNEQUAL},   {"#f", BI_EXTERNAL}, {"#ab", BI_EXTERNAL},
        {"#g", BI_NONE},    {"f", BI_NONE},       {"#head", BI_LIST},  {"#x_packDummy", BI_LIST},
        {"#cat", BI_LIST},  {"#ab", BI_EXTERNAL}, {"#count", BI_NONE}, {"p", BI_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gen->isBuiltIn(c.first), c.second) << c.first;
}

}  // namespace

// The row-to-term rule of USE tables: each value against the term the
// program writes for it (the spelling a term prints), or none.
TEST(UseValueTerm, ReadsEachValueAsTheProgramWritesIt) {
    // Digits with an optional minus are read as an integer, which drops leading zeros and turns
    // "-0" into 0. A text starting with a small letter and holding only letters, digits and
    // underscores stays bare; others gain double quotes. A value that already has them is not
    // quoted again, so "7" in quotes remains a text and does not become the integer 7.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "7"},
        {"007", "7"},
        {"00", "0"},
        {"-0", "0"},
        {"-12", "-12"},
        {"2147483647", "2147483647"},
        {"abc", "abc"},
        {"a_1B", "a_1B"},
        {"Abc", "\"Abc\""},
        {"x ", "\"x \""},
        {" 1", "\" 1\""},
        {"+1", "\"+1\""},
        {"1.5", "\"1.5\""},
        {"it's", "\"it's\""},
        {"\"it's\"", "\"it's\""},
        {"\"q\"", "\"q\""},
        {"q", "q"},
        {"\"7\"", "\"7\""},
        {"NULL", "\"NULL\""},
        {"\xc3\xa9", "\"\xc3\xa9\""},
        {"-", "\"-\""},
    };
    for (const auto& c : cases) {
        const std::optional<TERM> t = velmor::dbeval::useValueTerm(c.first);
        ASSERT_TRUE(t.has_value()) << c.first;
        // A term holds either an integer or a text, so the kind must be checked before choosing
        // the getter.
        EXPECT_EQ(t->isInt() ? std::to_string(t->getInt()) : std::string(t->getText()), c.second)
            << c.first;
    }
    // No term exists for an empty value, quoted or not, for integers outside the 32-bit range
    // (2147483648 is one too many), for a double quote inside the text, or for control characters.
    // The last literal is written in two pieces because "\x1fa" would be read as one longer hex
    // escape.
    for (const char* none :
         {"", "2147483648", "-99999999999", "a\"b", "\"", "\"\"", "\"a\"b\"", "a\tb",
          "\x1f"
          "a"})
        EXPECT_FALSE(velmor::dbeval::useValueTerm(none).has_value()) << none;
    // An integer and a text spelling it are one term.
    EXPECT_EQ(*velmor::dbeval::useValueTerm("3"), TERM(3, 0));
}
