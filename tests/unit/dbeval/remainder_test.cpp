// The unsolved remainder: the text form and queries of ground-rule
// templates, terms read back from column texts, and whole runs in SQLite
// (always) and PostgreSQL / MariaDB (when the project's servers run): the
// statements of unsolved rules fill their tables, and the rows come back as
// the ground rules of the ground program.
#include <algorithm>
#include <sstream>

#include "core/print.h"
#include "database/dbmanager.h"
#include "dbeval/statements/column_text.h"
#include "dbeval/remainder/remainder.h"
#include "dbeval/solver.h"
#include "../database/odbc_fixture.h"
#include "../../support/lines.h"
#include "generator_fixture.h"

using namespace velmor::language;
using namespace velmor;
using velmor::database::Table;

namespace velmor::dbeval {

// The engine's remainder steps, driven one by one (a friend of Solver).
struct SolverTestPeer {
    static std::map<std::string, std::string, hFunction>& unsolvedMap() {
        return solver.unsolvedMap;
    }
    static std::vector<StmSQL>& exitStatements() { return solver.exitStatements; }
    static void useDirectives(const AuxiliaryDirective& directives) {
        solver.directives = &directives;
    }
    template <class... A>
    static void makeUnsolvedRule(A&&... a) {
        solver.makeUnsolvedRule(std::forward<A>(a)...);
    }
    template <class... A>
    static void makeGRule(A&&... a) {
        solver.makeGRule(std::forward<A>(a)...);
    }
    static void cleanGRules() { solver.cleanGRules(); }
    static void addGRulesToGroundIDB(GroundProgram& ground) { solver.addGRulesToGroundIDB(ground); }
    static std::vector<std::string> groundRuleLines() { return solver.groundRuleLines(); }
};

}  // namespace velmor::dbeval

namespace {

using Peer = SolverTestPeer;

// A template with head entries p(X), q(Y) and body entries r(X), not s(Y):
// X in column 0, Y in column 1, flags in 2 and 3.
GRuleNode TwoHeadTemplate() {
    GRuleNode g;
    g.headLiterals = {{"p", "0"}, {"q", "1"}};
    g.bodyLiterals = {{"r", "0"}, {"not s", "1"}};
    g.flagStart = 2;
    return g;
}

TEST(GRuleText, RowsPrintAsGroundRules) {
    GRuleNode g = TwoHeadTemplate();
    GRuleNode constraint = g;
    constraint.isConstraint = true;
    GRuleNode propositional;
    propositional.headLiterals = {{"h"}};
    propositional.flagStart = 1;
    GRuleNode aggregate = propositional;
    AggrInfo count;
    count.functionName = "#count";
    count.predicateName = "e";
    count.lowerIsVariable = false;
    count.lowerGuard = 2;
    count.lowerInclusive = true;
    count.upperGuard = 2147483647;
    count.upperInclusive = true;
    count.variablePositions = {0};
    count.columnBindings = {{1, 0}};
    count.innerArity = 2;
    aggregate.aggregateInfos = {count};
    AggrInfo strict = count;
    strict.lowerIsVariable = true;
    strict.lowerGuard = 1;
    strict.lowerInclusive = false;
    strict.upperGuard = 3;
    strict.upperInclusive = false;
    GRuleNode both = aggregate;
    both.aggregateInfos.push_back(strict);
    struct Case {
        const GRuleNode* g;
        std::vector<std::string> row;
        const char* text;
    };
    const Case cases[] = {
        {&g, {"a", "b", "1", "1", "11", "2"}, "p(a) v q(b) :- r(a), not s(b)."},
        {&g, {"a", "b", "1", "0", "10", "1"}, "p(a) v q(b) :- r(a)."},
        {&g, {"a", "b", "0", "0", "00", "0"}, "p(a) v q(b)."},
        {&g, {"a b", "B", "0", "1", "01", "1"}, "p(\"a b\") v q(\"B\") :- not s(\"B\")."},
        {&constraint, {"a", "b", "1", "0", "10", "1"}, ":- r(a)."},
        {&propositional, {"true", "no_flag", "0"}, "h."},
        {&aggregate, {"k", "no_flag", "0"}, "h :- 2 <= #count{X0 : e(X0,k)}."},
        {&both,
         {"k", "no_flag", "0"},
         "h :- 2 <= #count{X0 : e(X0,k)}, no_flag < #count{X0 : e(X0,k)} < 3."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.g->printGRule(c.row), c.text);
}

TEST(GRuleText, QueriesSelectRowsWhoseHeadsAreNotTrue) {
    ResetProgram();
    TableCatalog tables;
    GRuleNode g;
    g.headLiterals = {{"p", "0"}, {"q", "2"}, {"h"}};
    Table grule;
    grule.name = "grule3";
    grule.attributes = {{"a1", ""}, {"a2", ""}, {"a3", ""}};
    EXPECT_EQ(
        g.getQuery(tables, grule, " EXCEPT "),
        "SELECT t.* FROM grule3 t EXCEPT SELECT t.* FROM grule3 t, p t0 WHERE t.a1=t0.a1"
        " EXCEPT SELECT t.* FROM grule3 t, q t1 WHERE t.a3=t1.a1 EXCEPT SELECT t.* FROM grule3 t, h t2");
    Table p;
    p.name = "ptab";
    p.alias = "p";
    p.attributes = {{"x", ""}};
    tables.setIDBTablesValue(p);
    EXPECT_EQ(
        g.getQuery(tables, grule, " NOT EXISTS "),
        "SELECT t.* FROM grule3 t WHERE NOT EXISTS ( SELECT 1 FROM ptab t0 WHERE t.a1=t0.x )"
        " AND NOT EXISTS ( SELECT 1 FROM q t1 WHERE t.a3=t1.a1 ) AND NOT EXISTS ( SELECT 1 FROM h t2 )");
    g.isConstraint = true;
    EXPECT_EQ(g.getQuery(tables, grule, " EXCEPT "), "SELECT t.* FROM grule3 t");
}

// A symbolic constant comes back from its column text as it was spelled.
TEST(GRuleText, StoredConstantsReadBackAsSpelled) {
    for (const char* spelling : {"a", "\"a b\"", "\"c\"", "\"1\"", "\"-7\"", "\"[a,b]\"",
                                 "[a,[b,c]]", "\"\"", "\"Abc\"", "\"it's\"", "\"x\"\"y\"",
                                 // bare symbols of an #import of type CONST, and texts
                                 // that begin with the mark
                                 "it's", "NULL", "12", "-7", "x\\y", "Abc", "[a", "\x1f",
                                 "\x1f"
                                 "a",
                                 "\"\x1f"
                                 "a\""})
        EXPECT_EQ(column_text::constantSpelling(column_text::storedConstant(spelling)), spelling)
            << spelling;
    EXPECT_EQ(column_text::storedConstant("\"a b\""), "a b");
    EXPECT_EQ(column_text::storedConstant("\"c\""), "\"c\"");
    // the symbol 12 reads back as a symbol, the integer's digits as the integer
    EXPECT_EQ(residue::termOfColumn(nullptr, 0, column_text::storedConstant("12").c_str()),
              TERM("12"));
    EXPECT_EQ(residue::termOfColumn(nullptr, 0, "12"), TERM(12, 0));
}

// An assignment whose guard no value column holds is refused when its row
// is read, so the rows of its template are all read, true heads or not; a
// guard held by a column keeps the head test.
TEST(GRuleText, UnboundAssignmentsSelectEveryRow) {
    ResetProgram();
    TableCatalog tables;
    GRuleNode g;
    g.headLiterals = {{"t"}};
    g.flagStart = 1;
    AggrInfo a;
    a.assignment = a.lowerIsVariable = a.upperIsVariable = true;
    a.lowerGuard = a.upperGuard = 0;
    g.aggregateInfos = {a};
    Table grule;
    grule.name = "grule2";
    grule.attributes = {{"a1", ""}, {"a2", ""}, {"a3", ""}};
    EXPECT_EQ(g.getQuery(tables, grule, " NOT EXISTS "),
              "SELECT t.* FROM grule2 t WHERE NOT EXISTS ( SELECT 1 FROM t t0 )");
    for (unsigned unbound : {1u, 3u}) {
        g.aggregateInfos.front().lowerGuard = g.aggregateInfos.front().upperGuard = unbound;
        EXPECT_EQ(g.getQuery(tables, grule, " NOT EXISTS "), "SELECT t.* FROM grule2 t") << unbound;
    }
}

TEST(GRuleText, ColumnTextsBecomeTerms) {
    ResetProgram();
    Table t;
    t.attributes = {{"a1", "INTEGER"},      {"a2", "integer"}, {"a3", "BIGINT"},
                    {"a4", "VARCHAR(255)"}, {"a5", "Integer"}, {"a6", "NUMERIC(5,2)"},
                    {"a7", "interval"},     {"a8", "int4"}};
    struct Case {
        unsigned column;
        const char* value;
        TERM expected;
    };
    const Case cases[] = {
        {0, "12", TERM(12, 0)},
        {1, "-3", TERM(-3, 0)},
        {2, "x", TERM(0, 0)},
        // digits in a text column are an integer; a symbol spelled like
        // one is stored in double quotes
        {3, "12", TERM(12, 0)},
        {4, "7", TERM(7, 0)},
        {3, "\"12\"", TERM("\"12\"")},
        {3, "99999999999", TERM("99999999999")},
        {3, "abc", TERM("abc")},
        {3, "a b", TERM("\"a b\"")},
        {3, "Abc", TERM("\"Abc\"")},
        {3, "it's", TERM("\"it's\"")},
        // only an integer type's texts are read as numbers whatever they
        // hold: a decimal keeps its fraction, a type whose name merely
        // contains "int" is read as text
        {5, "3.50", TERM("\"3.50\"")},
        {6, "1 day", TERM("\"1 day\"")},
        {7, "42", TERM(42, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(residue::termOfColumn(&t, c.column, c.value), c.expected)
            << c.column << " " << c.value;
}

// Whole runs of unsolved rules in a database.
class RemainderRun : public ::testing::TestWithParam<std::string> {
protected:
    std::string failures;
    std::vector<std::string> made;  // the predicate tables of the case
    AuxiliaryDirective directives;  // the working database of the case
    bool started = false;

    void SetUp() override {
        const Backend& b = BackendNamed(GetParam());
        if (!b.configured && !ServersRequired())
            GTEST_SKIP() << "no " << b.name << " server running";
    }

    WorkingDatabase& db() { return *solver.connection; }

    std::string start(const std::string& program, const std::vector<std::string>& tables) {
        const Backend& b = BackendNamed(GetParam());
        if (!db().createConnection(b.dataSource.c_str(), b.user.c_str(), b.password.c_str()))
            return "no connection to " + b.name + "\n";
        solver.tables = TableCatalog();
        directives.sourceDB = {b.dataSource, b.user, b.password, ""};
        Peer::useDirectives(directives);
        SqlStatementGenerator& gen = *solver.generator;
        gen.setUp({SqlDialect::named(GetParam() == "postgres" ? "POSTGRES" : "MYSQL"), true,
                   "rm_integers", "rm_const", "VARCHAR(255)"});
        made = tables;
        started = true;
        dropTables();
        ResetProgram();
        ReadText(program);
        return TestStatus().errors ? "reader errors in " + program + "\n" : "";
    }

    // Runs a case in a child process (Isolated) and drops its tables there
    // when it is done: the shared working database of the backend stays as
    // the case found it, since the cases of other tests run in it too.
    void isolatedRun(const std::function<std::string()>& fn) {
        Isolated([&]() -> std::string {
            std::string errors = fn();
            if (started && db().isConnected())
                dropTables();
            return errors;
        });
    }

    void dropTables() {
        for (const std::string& t : made)
            for (const char* pre : {"", "u_"})
                quiet("DROP TABLE IF EXISTS " + std::string(pre) + t);
        for (int i = 0; i < 8; ++i)
            quiet("DROP TABLE IF EXISTS grule" + std::to_string(i));
        for (const char* t : {"rm_integers", "rm_const", "t_constr"})
            quiet(std::string("DROP TABLE IF EXISTS ") + t);
    }

    void quiet(const std::string& s) {
        testing::internal::CaptureStderr();
        db().run(s, WorkingDatabase::kOptional);
        testing::internal::GetCapturedStderr();
    }

    void exec(const std::string& s) {
        if (s.empty())
            return;
        testing::internal::CaptureStderr();
        bool ok = db().run(s, WorkingDatabase::kOptional);
        std::string report = testing::internal::GetCapturedStderr();
        if (!ok)
            failures += "refused: " + s + "\n" + report;
    }

    void loadFacts(const std::string& predicate, const std::vector<std::vector<TERM>>& rows) {
        SqlStatementGenerator& gen = *solver.generator;
        const unsigned arity = static_cast<unsigned>(rows.front().size());
        std::vector<const std::vector<TERM>*> ptrs;
        for (const auto& r : rows)
            ptrs.push_back(&r);
        std::vector<std::string> types = gen.valueColumnTypes(arity, ptrs);
        Table t;
        t.name = gen.defaultTableName(predicate);
        t.alias = predicate;
        exec(gen.createDefaultTable(t.name, arity, t.attributes, &types));
        for (const auto& r : rows)
            exec(gen.insertValues(t.name, &r));
        solver.tables.setEDBTablesValue(t);
    }

    // Hands every rule of the program, in order, to the remainder with the
    // counts of its unsolved literals and runs the statements filed.
    // after(i), when given, runs once the statements of rule i ran.
    void evaluate(const std::vector<std::string>& unsolved,
                  const std::function<void(size_t)>& after = nullptr) {
        for (const std::string& p : unsolved)
            Peer::unsolvedMap()[p] = "u_" + p;
        for (size_t r = 0; r < TestProgram().rules.size(); ++r) {
            RULE& rule = TestProgram().rules[r];
            unsigned p = 0, n = 0, a = 0;
            for (const LITERAL& l : *rule.body) {
                const ATOM& atom = l.atom.isAggregate()
                                       ? l.atom.getAggregate().getAggregateFunction().getAtom()
                                       : l.atom;
                if (!Peer::unsolvedMap().count(atom.getPredName()))
                    continue;
                if (l.atom.isAggregate())
                    ++a;
                else if (l.negative)
                    ++n;
                else
                    ++p;
            }
            solver.generator->checkIDBType(rule, false);
            size_t from = Peer::exitStatements().size();
            Peer::makeUnsolvedRule(rule, nullptr, p, n, a, false, false, 0, false);
            for (size_t i = from; i < Peer::exitStatements().size(); ++i)
                exec(Peer::exitStatements()[i].stmt);
            if (after)
                after(r);
        }
    }

    // The ground rules read back, sorted, each as printed.
    std::string groundRules() {
        Peer::cleanGRules();
        testing::internal::CaptureStderr();
        GroundProgram ground;
        Peer::addGRulesToGroundIDB(ground);
        failures += testing::internal::GetCapturedStderr();
        return sortedLines(Lines(ground.rules));
    }

    // The -instantiate listing, sorted (the rows of one table come in the
    // database's order).
    std::string sortedListing() { return sortedLines(Lines(Peer::groundRuleLines())); }

    static std::string sortedLines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return Lines(lines);
    }
};

TEST_P(RemainderRun, DisjunctiveRemainderComesBackWithQuotedConstants) {
    isolatedRun([&]() -> std::string {
        std::string e = start(
            "rmp(X) v rmq(X) :- rmr(X).\n"
            "rms(X) :- rmr(X), not rmp(X).\n",
            {"rmp", "rmq", "rmr", "rms"});
        if (!e.empty())
            return e;
        loadFacts("rmr", {{TERM("a")}, {TERM("\"a b\"")}, {TERM("c")}});
        evaluate({});
        // rmp(c) became true after the rows were stored: the row with head
        // rmp(c) is not read, and the row with not rmp(c) in its body goes.
        exec("INSERT INTO rmp VALUES('c')");
        std::string got = groundRules();
        return failures + Differ("ground rules on " + GetParam(), got,
                                 "rmp(\"a b\") v rmq(\"a b\").\n"
                                 "rmp(a) v rmq(a).\n"
                                 "rms(\"a b\") :- not rmp(\"a b\").\n"
                                 "rms(a) :- not rmp(a).\n");
    });
}

// An argument-free atom that becomes true after the rows were stored: the
// rows that keep its negation go, those that keep it positively keep the
// rest of their body.
TEST_P(RemainderRun, ArgumentFreeAtomDecidedLater) {
    isolatedRun([&]() -> std::string {
        std::string e = start(
            "rmp v rmq :- rmr(X).\n"
            "rms(X) :- rmr(X), not rmp.\n"
            "rmt(X) :- rmr(X), rmp, not rmq.\n",
            {"rmp", "rmq", "rmr", "rms", "rmt"});
        if (!e.empty())
            return e;
        loadFacts("rmr", {{TERM("c")}});
        evaluate({});
        exec("INSERT INTO rmp VALUES('true')");
        std::string got = groundRules();
        return failures + Differ("ground rules on " + GetParam(), got, "rmt(c) :- not rmq.\n");
    });
}

// A row that keeps every literal another row of the same table keeps, and
// more, is deleted before reading: rmt(c) comes back once, without the
// literal rmp(c) the database found true.
TEST_P(RemainderRun, SubsumedRowsAreDeleted) {
    isolatedRun([&]() -> std::string {
        std::string e = start(
            "rmp(X) v rmq(X) :- rmr(X).\n"
            "rmt(X) :- rmr(X), rmp(X), not rmq(X).\n",
            {"rmp", "rmq", "rmr", "rmt"});
        if (!e.empty())
            return e;
        loadFacts("rmr", {{TERM("c")}});
        evaluate({}, [&](size_t r) {
            if (r == 0)
                exec("INSERT INTO rmp VALUES('c')");
        });
        std::string listing = sortedListing();
        std::string got = groundRules();
        return failures +
               Differ("listing on " + GetParam(), listing,
                      "rmt(c) :- not rmq(c).\nrmt(c) :- rmp(c), not rmq(c).\n") +
               Differ("ground rules on " + GetParam(), got, "rmt(c) :- not rmq(c).\n");
    });
}

// The aggregates of a row are instantiated over the true and the possible
// atoms of their predicate: a true element counts towards both bounds. The
// listing shows the aggregate literals of the rows.
TEST_P(RemainderRun, AggregatesOverUndecidedAtoms) {
    isolatedRun([&]() -> std::string {
        std::string e = start(
            "rmp(X) v rmq(X) :- rmr(X).\n"
            "rmk(X) :- rms(X), 4 <= #count{Y : rmp(Y)}.\n"
            "rmm(X) :- rms(X), 5 <= #count{Y : rmp(Y)}.\n"
            "rmn(X) :- rms(X), #count{Y : rmp(Y)} <= 0.\n",
            {"rmp", "rmq", "rmr", "rms", "rmk", "rmm", "rmn"});
        if (!e.empty())
            return e;
        loadFacts("rmr", {{TERM("a")}, {TERM("c")}, {TERM("d")}});
        loadFacts("rms", {{TERM("a")}});
        evaluate({});
        exec("INSERT INTO rmp VALUES('b')");
        std::string listing = sortedListing();
        std::string got = groundRules();
        return failures +
               Differ("listing on " + GetParam(), listing,
                      "rmk(a) :- 4 <= #count{X0 : rmp(X0)}.\n"
                      "rmm(a) :- 5 <= #count{X0 : rmp(X0)}.\n"
                      "rmn(a) :- #count{X0 : rmp(X0)} <= 0.\n"
                      "rmp(a) v rmq(a).\nrmp(c) v rmq(c).\nrmp(d) v rmq(d).\n") +
               Differ("ground rules on " + GetParam(), got,
                      "rmk(a) :- 4 <= #count{<a,rmp(a)>,<c,rmp(c)>,<d,rmp(d)>} <= 2147483647.\n"
                      "rmp(a) v rmq(a).\nrmp(c) v rmq(c).\nrmp(d) v rmq(d).\n");
    });
}

TEST(RemainderRules, AverageOverUndecidedAtomsEndsTheEvaluation) {
    Isolated([&]() -> std::string {
        ResetProgram();
        solver.tables = TableCatalog();
        ReaderSettings reader;
        reader.databaseSupport = true;
        SetReaderSettings(reader);
        ReadText("rmv(X) :- rmr(X), 1 <= #avg{Y : rmp(Y)}.\n");
        Peer::unsolvedMap()["rmp"] = "u_rmp";
        std::vector<TERM> columns{TestProgram().rules.front().head->front().getParam(0)};
        const Failure f = FailureOf([&] {
            Peer::makeGRule(TestProgram().rules.front(), ATOM("grule0", &columns), 1, false);
        });
        return Differ("code", std::to_string(f.code), "1") +
               Differ(
                   "message", f.message,
                   "Aggregate #avg over a predicate that the database cannot decide is not supported with "
                   "-DBSupport.\n");
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, RemainderRun, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
