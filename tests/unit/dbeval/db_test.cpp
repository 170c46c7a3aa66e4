// Generated statements run against real databases: SQLite always (with the
// MYSQL forms, which its SQL reads), PostgreSQL and MariaDB when the
// project's database servers run. Every case loads its facts the way the
// engine's upload does, evaluates its rules in order (a recursive rule to
// its semi-naive fixpoint) and compares the rows of the tables.
//
// Each case runs in a child process with a connection of its own; its
// tables carry names of their own, and the work tables of the generator are
// renamed for the tests, so the cases never meet other tests' tables.
#include <algorithm>
#include <set>
#include <sstream>

#include "database/dbmanager.h"
#include "../database/odbc_fixture.h"
#include "generator_fixture.h"

using namespace velmor;
using velmor::database::Function;
using velmor::database::Table;

namespace {

class DbRun : public ::testing::TestWithParam<std::string> {
protected:
    DBManager conn;
    std::vector<StmSQL> exits, recursives;
    TableCatalog tableMap;  // the run's table map
    std::unique_ptr<SqlStatementGenerator> gen;
    TPROGRAM<SqlStatementGenerator::Rule> component;
    std::string failures;                // statements the database refused
    std::vector<std::string> ownTables;  // fact tables made by the case

    // A server the project's test command did not start is skipped, as in
    // the database access tests.
    void SetUp() override {
        const Backend& b = BackendNamed(GetParam());
        if (!b.configured && !ServersRequired())
            GTEST_SKIP() << "no " << b.name << " server running";
    }

    bool sqlite() const { return GetParam() == "sqlite"; }
    std::string dialect() const {
        return GetParam() == "postgres" ? "POSTGRES" : sqlite() ? "SQLITE" : "MYSQL";
    }

    // Connects, forgets the program and the directives, and makes a
    // generator as the engine configures it. "" or why it failed.
    std::string start(const std::string& program, int maxInteger,
                      const std::vector<std::string>& tables) {
        const Backend& b = BackendNamed(GetParam());
        if (!conn.createConnection(b.dataSource.c_str(), b.user.c_str(), b.password.c_str()))
            return "no connection to " + b.name + "\n";
        tableMap = TableCatalog();
        gen = std::make_unique<SqlStatementGenerator>(tableMap, &exits, &recursives, &conn);
        gen->setUp({SqlDialect::named(dialect()), true, "sg_integers", "sg_const", "VARCHAR(255)"});
        for (const std::string& t : tables)
            drop(t);
        for (const char* t : {"sg_integers", "sg_const"})
            drop(t);
        ResetProgram();
        TestProgram().maxInteger = maxInteger;
        ReadText(program);
        gen->setIntegerBound(TestProgram().maxInteger);
        return TestStatus().errors ? "reader errors in " + program + "\n" : "";
    }

    // Runs a statement whose failure is expected and of no interest.
    void quiet(const std::string& s) {
        testing::internal::CaptureStderr();
        conn.executeUpdate(s.c_str());
        testing::internal::GetCapturedStderr();
    }

    void drop(const std::string& t) {
        for (const char* pre : {"", "d_", "d1_"}) {
            quiet("DROP VIEW IF EXISTS " + std::string(pre) + t);
            quiet("DROP TABLE IF EXISTS " + std::string(pre) + t);
        }
    }

    void exec(const std::string& s) {
        testing::internal::CaptureStderr();
        bool ok = conn.executeUpdate(s.c_str());
        std::string report = testing::internal::GetCapturedStderr();
        if (!ok)
            failures += "refused: " + s + "\n" + report;
    }

    // The facts of a predicate in the table the upload makes for it: the
    // default name, columns typed from the values (or all of the column
    // type when typed is false).
    void loadFacts(const std::string& predicate, const std::vector<std::vector<TERM>>& rows,
                   bool typed = true) {
        const unsigned arity = static_cast<unsigned>(rows.front().size());
        std::vector<const std::vector<TERM>*> ptrs;
        for (const auto& r : rows)
            ptrs.push_back(&r);
        std::vector<std::string> types = gen->valueColumnTypes(arity, ptrs);
        Table t;
        t.name = gen->defaultTableName(predicate);
        t.alias = predicate;
        exec(gen->createDefaultTable(t.name, arity, t.attributes, typed ? &types : nullptr));
        for (const auto& r : rows)
            exec(gen->insertValues(t.name, &r));
        t.keep = true;
        tableMap.setEDBTablesValue(t);
        ownTables.push_back(t.name);
    }

    unsigned rowCount(const std::string& table) {
        std::vector<std::string> rows = rowsOf(table, 1, "SELECT COUNT(*) FROM " + table);
        return rows.empty() ? 0 : static_cast<unsigned>(std::stoul(rows.front()));
    }

    // The rows of a query (default: the whole table), each as its values
    // joined by ",", sorted.
    std::vector<std::string> rowsOf(const std::string& table, unsigned columns,
                                    std::string query = "") {
        if (query.empty())
            query = "SELECT DISTINCT * FROM " + table;
        std::vector<std::string> out;
        testing::internal::CaptureStderr();
        DBQuery q(conn, query, columns);
        std::string report = testing::internal::GetCapturedStderr();
        if (!q.ok()) {
            failures += "query refused: " + query + "\n" + report;
            return out;
        }
        while (q.fetch() == 1) {
            std::string row;
            for (unsigned c = 0; c < columns; ++c)
                row += (c ? "," : "") + (q.isNull(c) ? "NULL" : std::string(q[c]));
            out.push_back(row);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Translates rule i of IDB and runs it: an exit rule once, a recursive
    // rule to its fixpoint.
    // run false: only the pre statements (the engine runs the statement of
    // the last of consecutive rules of a view only).
    StmSQL Run(size_t i, bool recursive = false, bool run = true) {
        if (recursive) {
            component.addRecursive(&TestProgram().rules[i]);
            gen->enterComponent(component);
        }
        gen->checkIDBType(TestProgram().rules[i], false);
        StmSQL s = gen->createStatement(TestProgram().rules[i], recursive);
        for (const std::string& p : s.pre)
            exec(p);
        if (!recursive) {
            if (run)
                exec(s.stmt);
            exits.push_back(s);
            return s;
        }
        const std::string d1 = SqlStatementGenerator::previousDeltaPrefix + s.targetTable;
        for (int round = 0; round < 50; ++round) {
            exec(s.stmt);
            for (const std::string& p : s.post)
                exec(p);
            if (rowCount(d1) == 0)
                break;
        }
        recursives.push_back(s);
        return s;
    }

    // Drops what the run made.
    void finish() {
        for (const std::string& d : gen->cleanUpStatements())
            quiet(d);
        for (const auto& m : tableMap.IDBTables)
            if (!m.second.keep)
                drop(m.second.name);
        for (const std::string& t : ownTables)
            drop(t);
    }

    std::string expect(const std::string& what, const std::vector<std::string>& got,
                       const std::vector<std::string>& expected) {
        std::string g, e;
        for (const auto& x : got)
            g += x + " ";
        for (const auto& x : expected)
            e += x + " ";
        return Differ(what + " on " + GetParam(), g, e);
    }
};

std::vector<TERM> V(std::initializer_list<const char*> symbols) {
    std::vector<TERM> v;
    for (const char* s : symbols)
        v.push_back(TERM(s));
    return v;
}
std::vector<TERM> N(std::initializer_list<int> numbers) {
    std::vector<TERM> v;
    for (int n : numbers)
        v.push_back(TERM(n, 0));
    return v;
}

// The forms of the golden table and the other statement shapes, run for
// real; every statement must be accepted and every table right.
TEST_P(DbRun, EveryStatementShapeRunsAndComputes) {
    Isolated([&]() -> std::string {
        std::string e = start(
            "sgj(X, Y) :- sgq(X, Z), sgr(Z, Y).\n"               // 0 join
            "sgk(X) :- sgt(X, a, 5).\n"                          // 1 constants
            "sgs(X) :- sgq(X, X).\n"                             // 2 repeated variable
            "sgh :- sgq(X, Y).\n"                                // 3 propositional head
            "sgc(a, 1) :- sgq(X, Y).\n"                          // 4 constant head
            "sgn(X) :- sgq(X, Y), not sgr(X, b), not sgnone.\n"  // 5 negation
            "sgp(X, Y) :- sge(X, Y).\n"                          // 6 exit rule
            "sgp(X, Y) :- sgp(X, Z), sge(Z, Y).\n"               // 7 recursive
            "sgtc(X, Z) :- sgtc(X, Y), sgtc(Y, Z).\n"            // 8 two recursive literals
            "sgsu(Y) :- sgm(X), #succ(X, Y).\n"                  // 9 successor
            "sgpl(Z) :- sgm(X), sgm(Y), +(X, Y, Z).\n"           // 10 addition
            "sgti(Z) :- sgm(X), sgm(Y), *(X, Y, Z).\n"           // 11 product
            "sgin(X) :- #int(X), X < 3.\n"                       // 12 integers
            "sgct(N) :- N = #count{X : sgm(X)}.\n"               // 13 count
            "sgsm :- 2 < #sum{X : sgm(X)}.\n",                   // 14 sum
            6, {"sgj",  "sgq",    "sgr",  "sgk",  "sgt",    "sgs",   "sgh", "sgc",
                "sgn",  "sgnone", "sgp",  "sge",  "sgtc",   "sgsu",  "sgm", "sgpl",
                "sgti", "sgin",   "sgct", "sgsm", "agr_t0", "agr_t1"});
        if (!e.empty())
            return e;
        loadFacts("sgq", {V({"x", "x"}), V({"y", "z"}), V({"z", "y"})});
        loadFacts("sgr", {V({"x", "b"}), V({"z", "c"})});
        loadFacts("sgt", {{TERM("k"), TERM("a"), TERM(5, 0)}, {TERM("l"), TERM("a"), TERM(6, 0)}});
        loadFacts("sge", {N({1, 2}), N({2, 3}), N({3, 4})});
        loadFacts("sgtc", {N({1, 2}), N({2, 3}), N({3, 4}), N({4, 5})});
        loadFacts("sgm", {N({1}), N({2})});
        for (size_t i = 0; i <= 6; ++i)
            Run(i);
        Run(7, true);
        component = TPROGRAM<SqlStatementGenerator::Rule>();
        exits.clear();
        recursives.clear();
        // sgtc's facts are its first delta, as an exit rule's rows are.
        exits.push_back(StmSQL{"", {}, {}, 0, "sgtc"});
        Run(8, true);
        for (size_t i = 9; i < TestProgram().rules.size(); ++i)
            Run(i);
        e += expect("join", rowsOf("sgj", 2), {"x,b", "y,c"});
        e += expect("constants", rowsOf("sgk", 1), {"k"});
        e += expect("repeated variable", rowsOf("sgs", 1), {"x"});
        e += expect("propositional head", rowsOf("sgh", 1), {"true"});
        e += expect("constant head", rowsOf("sgc", 2), {"a,1"});
        e += expect("negation", rowsOf("sgn", 1), {"y", "z"});
        e += expect("recursion", rowsOf("sgp", 2), {"1,2", "1,3", "1,4", "2,3", "2,4", "3,4"});
        e += expect("two recursive literals", rowsOf("sgtc", 2),
                    {"1,2", "1,3", "1,4", "1,5", "2,3", "2,4", "2,5", "3,4", "3,5", "4,5"});
        e += expect("successor", rowsOf("sgsu", 1), {"2", "3"});
        e += expect("addition", rowsOf("sgpl", 1), {"2", "3", "4"});
        e += expect("product", rowsOf("sgti", 1), {"1", "2", "4"});
        e += expect("integers", rowsOf("sgin", 1), {"0", "1", "2"});
        e += expect("count", rowsOf("sgct", 1), {"2"});
        e += expect("sum", rowsOf("sgsm", 1), {"true"});
        e += failures;
        finish();
        return e;
    });
}

// Groups without elements get the empty value through a second member of
// a union (bare on SQLite, which reads no parenthesised member).
TEST_P(DbRun, GroupedAggregates) {
    Isolated([&]() -> std::string {
        std::string e = start(
            "sgmx(Y) :- sgg(Y), #max{X : sgw(X, Y)} > 2.\n"
            "sgcn(Y, N) :- sgg(Y), N = #count{X : sgw(X, Y)}.\n",
            -1, {"sgmx", "sgcn", "sgg", "sgw", "aux_t0", "aux_t1", "agr_t0", "agr_t1"});
        if (!e.empty())
            return e;
        loadFacts("sgg", {V({"g"}), V({"h"}), V({"i"})});
        loadFacts("sgw",
                  {{TERM(1, 0), TERM("g")}, {TERM(3, 0), TERM("g")}, {TERM(1, 0), TERM("h")}});
        for (size_t i = 0; i < TestProgram().rules.size(); ++i)
            Run(i);
        e += expect("grouped max", rowsOf("sgmx", 1), {"g"});
        // i has no element: its count is 0.
        e += expect("grouped count", rowsOf("sgcn", 2), {"g,2", "h,1", "i,0"});
        e += failures;
        finish();
        return e;
    });
}

TEST_P(DbRun, ViewsOverRulesAndViewsTurnedTables) {
    Isolated([&]() -> std::string {
        std::string e = start(
            "sgv(X) :- sgq(X). sgv(X) :- sgr(X). sgu(X) :- sgv(X).\n"
            "sgx(X, Y) :- sge(X, Y). sgx(X, Y) :- sgx(X, Z), sge(Z, Y).",
            -1, {"sgv", "sgq", "sgr", "sgu", "sgx", "sge"});
        if (!e.empty())
            return e;
        loadFacts("sgq", {V({"a"})});
        loadFacts("sgr", {V({"b"})});
        loadFacts("sge", {N({1, 2}), N({2, 3})});
        for (const char* v : {"sgv", "sgx"}) {
            Table t;
            t.name = t.alias = v;
            t.isView = true;
            tableMap.setIDBTablesValue(t);
        }
        Run(0, false, false);
        Run(1);
        Run(2);
        // The view a recursive rule needs becomes a table of its rows.
        Run(3);
        gen->cleanStatement("sgx", true);
        Run(4, true);
        e += expect("view", rowsOf("sgv", 1), {"a", "b"});
        e += expect("rule over the view", rowsOf("sgu", 1), {"a", "b"});
        e += expect("view turned table", rowsOf("sgx", 2), {"1,2", "1,3", "2,3"});
        e += failures;
        finish();
        return e;
    });
}

// #int over a text column: as text, '20' <= '5' would hold.
TEST_P(DbRun, FaultIntegerRangeComparedAsNumbers) {
    Isolated([&]() -> std::string {
        std::string e = start("sgi(X) :- sgn(X), #int(X).", 5, {"sgi", "sgn"});
        if (!e.empty())
            return e;
        loadFacts("sgn", {N({3}), N({20}), V({"abc"})}, false);
        Run(0);
        e += expect("rows", rowsOf("sgi", 1), {"3"});
        e += failures;
        finish();
        return e;
    });
}

// Integer facts in integer columns: comparison and arithmetic work, and the
// derived column is an integer too.
TEST_P(DbRun, FaultDefaultColumnsTypedFromValues) {
    Isolated([&]() -> std::string {
        std::string e = start("sgb(X) :- sgm(X), X > 5. sgd(Y) :- sgb(X), +(X, 1, Y).", 30,
                              {"sgb", "sgm", "sgd"});
        if (!e.empty())
            return e;
        loadFacts("sgm", {N({3}), N({20})});
        Run(0);
        Run(1);
        e += expect("comparison", rowsOf("sgb", 1), {"20"});
        e += expect("arithmetic", rowsOf("sgd", 1), {"21"});
        e += Differ("derived type", tableMap.IDBTables.at("sgb").attributes.at(0).type, "INTEGER");
        e += failures;
        finish();
        return e;
    });
}

// A strongly negated predicate lives in its "tn" table.
TEST_P(DbRun, FaultStrongNegationGetsItsTable) {
    Isolated([&]() -> std::string {
        std::string e =
            start("sgo(X) :- sgl(X), not -sgl(X). -sgl(b) :- sgl(b).", -1, {"sgo", "sgl", "tnsgl"});
        if (!e.empty())
            return e;
        loadFacts("sgl", {V({"a"}), V({"b"})});
        Run(1);
        Run(0);
        e += expect("negated table", rowsOf("tnsgl", 1), {"b"});
        e += expect("rows", rowsOf("sgo", 1), {"a"});
        e += failures;
        finish();
        return e;
    });
}

// A user predicate named like the delta table of another keeps its rows,
// and the recursion is not disturbed by them.
TEST_P(DbRun, FaultUserPredicatesAvoidWorkTables) {
    Isolated([&]() -> std::string {
        std::string e = start(
            "sgr(X, Y) :- sge(X, Y). sgr(X, Y) :- sgr(X, Z), sge(Z, Y). sgout(X, Y) :- d_sgr(X, Y).",
            -1, {"sgr", "sge", "sgout", "v_d_sgr"});
        if (!e.empty())
            return e;
        loadFacts("sge", {N({1, 2}), N({2, 3})});
        loadFacts("d_sgr", {V({"k", "k"})});
        Run(0);
        Run(1, true);
        Run(2);
        e += expect("recursion", rowsOf("sgr", 2), {"1,2", "1,3", "2,3"});
        e += expect("user rows", rowsOf("sgout", 2), {"k,k"});
        e += Differ("user table", tableMap.EDBTables.at("d_sgr").name, "v_d_sgr");
        e += failures;
        finish();
        return e;
    });
}

// The integer table is filled by a few statements.
TEST_P(DbRun, FaultIntegerTableFilledInFewStatements) {
    Isolated([&]() -> std::string {
        std::string e = start("sgz(X) :- #int(X).", 1000, {"sgz"});
        if (!e.empty())
            return e;
        StmSQL s = Run(0);
        e += Differ("statements", std::to_string(s.pre.size()), "13");  // two CREATE, 11 INSERT
        e += Differ("integers", std::to_string(rowCount("sg_integers")), "1001");
        e += Differ("rows", std::to_string(rowCount("sgz")), "1001");
        e += expect("ends", rowsOf("sgz", 2, "SELECT MIN(a1), MAX(a1) FROM sgz"), {"0,1000"});
        e += failures;
        finish();
        return e;
    });
}

// The list functions shipped for the working databases (src/dbeval/workdb/lists):
// each backend computes the same value for every call, as the list texts
// are defined ("[]", "[e1,...,en]" with commas outside brackets and double
// quotes separating the elements; anything else is no list).
TEST_P(DbRun, ListFunctionsComputeTheListValues) {
    Isolated([&]() -> std::string {
        std::string e = start("", -1, {});
        if (!e.empty())
            return e;
        static const std::pair<const char*, const char*> cases[] = {
            {"head('[a,b]')", "a"},
            {"head('[[a,b],c]')", "[a,b]"},
            {"head('[\"x,y\",z]')", "\"x,y\""},
            {"head('[]')", "NULL"},
            {"head('a')", "NULL"},
            {"head('[a,,b]')", "NULL"},
            {"head('[a]]')", "NULL"},
            {"head('[\"a]')", "NULL"},
            {"head(7)", "NULL"},
            {"tail('[a,b,c]')", "[b,c]"},
            {"tail('[a]')", "[]"},
            {"tail('[[a,b],c]')", "[c]"},
            {"tail('[]')", "NULL"},
            {"memberNth('[a,[b,c],d]', 2)", "[b,c]"},
            {"memberNth('[4,5]', 2)", "5"},
            {"memberNth('[a,b]', 3)", "NULL"},
            {"memberNth('[a,b]', 0)", "NULL"},
            {"unpack('[a]')", "true"},
            {"unpack('[]')", "false"},
            {"unpack('x')", "false"},
            {"packHTok('[]')", "true"},
            {"packHTok('[a,[b]]')", "true"},
            {"packHTok('b')", "false"},
            {"pack('a', '[]')", "[a]"},
            {"pack('a', '[b,c]')", "[a,b,c]"},
            {"pack('[x]', '[y]')", "[[x],y]"},
            {"pack('a,b', '[]')", "[a,b]"},  // #packDummy of joined constants
            {"pack(1, '[]')", "[1]"},
            {"pack('a', 'b')", "NULL"},
            {"pack('', '[]')", "NULL"},
            {"cat('[a,', 'b')", "[a,b"},
            {"cat('[', 5)", "[5"},
            {"head(NULL)", "NULL"},
        };
        for (const auto& c : cases) {
            std::vector<std::string> got = rowsOf("", 1, std::string("SELECT ") + c.first);
            e += expect(c.first, got, {c.second});
        }
        e += failures;
        return e;
    });
}

// List terms of a program go through the generated statements and the
// database functions: facts and heads build lists, bodies take them apart.
TEST_P(DbRun, ListTermsEvaluateInTheDatabase) {
    Isolated([&]() -> std::string {
        std::string e = start(
            "sll([a,b]). sll([c]). sll([[d,e],f]).\n"
            "slf(X) :- sll([X|T]).\n"
            "slr(T) :- sll([X|T]).\n"
            "slw([X|T]) :- slq(X), sls(T).\n"
            "slb([a,X,b]) :- slq(X).\n",
            -1, {"sll", "slf", "slr", "slw", "slb", "slq", "sls"});
        if (!e.empty())
            return e;
        for (const char* f : {"#head", "#tail", "#unpack", "#pack", "#packHTok", "#cat",
                              "#memberNth", "#packDummy"})
            tableMap.functions[f] = Function{f, f, {}, {}};
        loadFacts("slq", {V({"x"}), V({"y"})});
        loadFacts("sls", {V({"[]"}), V({"[z]"}), V({"w"})});
        for (size_t i = 0; i < TestProgram().rules.size(); ++i)
            Run(i);
        e += expect("built from constants", rowsOf("sll", 1), {"[[d,e],f]", "[a,b]", "[c]"});
        e += expect("head", rowsOf("slf", 1), {"[d,e]", "a", "c"});
        e += expect("tail", rowsOf("slr", 1), {"[]", "[b]", "[f]"});
        e += expect("head and tail built", rowsOf("slw", 1), {"[x,z]", "[x]", "[y,z]", "[y]"});
        e += expect("elements built", rowsOf("slb", 1), {"[a,x,b]", "[a,y,b]"});
        e += failures;
        finish();
        return e;
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, DbRun, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
