#include "sql_fixture.h"

using namespace velmor;

namespace {

struct Case {
    const char* query;
    const char* rules;
};

// Every query is read after the emp(name, dno), dept(dnum, mgr) schema.
const Case kCases[] = {
    // select, project, join: equated columns share a variable; the body has
    // one atom per mentioned correlation, in correlation-name order
    {"SELECT name, mgr FROM emp, dept WHERE dno = dnum;",
     "sql2vel__intern0(_0,_1) :- dept(_2,_1), emp(_0,_2).\n"},
    {"SELECT name FROM emp, dept;", "sql2vel__intern0(_0) :- emp(_0,_1).\n"},
    {"SELECT e.name, f.name FROM emp e, emp f WHERE e.dno = f.dno;",
     "sql2vel__intern0(_0,_1) :- emp(_0,_2), emp(_1,_2).\n"},
    {"SELECT name, name FROM emp;", "sql2vel__intern0(_0,_0) :- emp(_0,_1).\n"},
    {"SELECT name FROM emp WHERE name = dno AND dno = name;",
     "sql2vel__intern0(_0) :- emp(_0,_0).\n"},
    // constants in conditions and in the select list
    {"SELECT name FROM emp WHERE dno = 10;", "sql2vel__intern0(_0) :- emp(_0,10).\n"},
    {"SELECT dno FROM emp WHERE 'smith' = name;", "sql2vel__intern0(_0) :- emp(smith,_0).\n"},
    {"SELECT name, -7, 'New York' FROM emp WHERE dno = -1;",
     "sql2vel__intern0(_0,-7,\"New York\") :- emp(_0,-1).\n"},
    {"SELECT name FROM emp WHERE 1 = 1;", "sql2vel__intern0(_0) :- emp(_0,_1).\n"},
    // set operations: UNION shares the result, EXCEPT and INTERSECT combine
    // results of their own, grouped from the left
    {"SELECT name FROM emp UNION SELECT mgr FROM dept;",
     "sql2vel__intern0(_0) :- emp(_0,_1).\nsql2vel__intern0(_0) :- dept(_1,_0).\n"},
    {"SELECT name FROM emp EXCEPT SELECT mgr FROM dept;",
     "sql2vel__intern1(_0) :- emp(_0,_1).\nsql2vel__intern2(_0) :- dept(_1,_0).\n"
     "sql2vel__intern0(_0) :- sql2vel__intern1(_0), not sql2vel__intern2(_0).\n"},
    {"SELECT name FROM emp INTERSECT SELECT mgr FROM dept;",
     "sql2vel__intern1(_0) :- emp(_0,_1).\nsql2vel__intern2(_0) :- dept(_1,_0).\n"
     "sql2vel__intern0(_0) :- sql2vel__intern1(_0), sql2vel__intern2(_0).\n"},
    {"SELECT name FROM emp UNION SELECT mgr FROM dept EXCEPT SELECT name FROM emp WHERE dno = 1;",
     "sql2vel__intern1(_0) :- emp(_0,_1).\nsql2vel__intern1(_0) :- dept(_1,_0).\n"
     "sql2vel__intern2(_0) :- emp(_0,1).\n"
     "sql2vel__intern0(_0) :- sql2vel__intern1(_0), not sql2vel__intern2(_0).\n"},
    // views: named columns, or the names of the select items
    {"WITH v(n) AS (SELECT name FROM emp) SELECT n FROM v;",
     "v(_0) :- emp(_0,_1).\nsql2vel__intern0(_0) :- v(_0).\n"},
    {"WITH v AS (SELECT name, mgr AS boss FROM emp, dept WHERE dno = dnum) SELECT boss FROM v WHERE name = 'a';",
     "v(_0,_1) :- dept(_2,_1), emp(_0,_2).\nsql2vel__intern0(_0) :- v(a,_0).\n"},
    {"WITH RECURSIVE up(lo, hi) AS (SELECT name, mgr FROM emp, dept WHERE dno = dnum "
     "UNION SELECT up.lo, dept.mgr FROM up, emp, dept WHERE up.hi = emp.name AND emp.dno = dept.dnum) "
     "SELECT hi FROM up;",
     "up(_0,_1) :- dept(_2,_1), emp(_0,_2).\nup(_0,_1) :- dept(_2,_1), emp(_3,_2), up(_0,_3).\n"
     "sql2vel__intern0(_0) :- up(_1,_0).\n"},
    // subqueries in FROM write to a result of their own and keep the
    // enclosing block's correlations
    {"SELECT d.mgr, t.name FROM dept d, (SELECT name, dno FROM emp) AS t WHERE t.dno = d.dnum;",
     "sql2vel__intern1(_0,_1) :- emp(_0,_1).\nsql2vel__intern0(_0,_1) :- dept(_2,_0), sql2vel__intern1(_1,_2).\n"},
    {"SELECT x FROM TABLE (SELECT mgr FROM dept) t(x);",
     "sql2vel__intern1(_0) :- dept(_1,_0).\nsql2vel__intern0(_0) :- sql2vel__intern1(_0).\n"},
    // TABLE and VALUES
    {"TABLE dept;", "sql2vel__intern0(_0,_1) :- dept(_0,_1).\n"},
    // the blocks of UNLESS and SUCH THAT are blocks of the statement's result
    {"WITH v(n) AS (SELECT name FROM emp) UNLESS (EXISTS SELECT mgr FROM dept) SUCH THAT (EXISTS SELECT dnum FROM dept) "
     "SELECT n FROM v;",
     "v(_0) :- emp(_0,_1).\nsql2vel__intern0(_0) :- dept(_1,_0).\nsql2vel__intern0(_0) :- dept(_0,_1).\n"
     "sql2vel__intern0(_0) :- v(_0).\n"},
};

TEST_F(SqlTest, QueryBlocksBecomeRules) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const Case& c : kCases)
        EXPECT_SQL_RULES(std::string(kEmpDept) + c.query + "\n", c.rules) << c.query;
}

TEST_F(SqlTest, ValuesAreFactsOfOneColumn) {
    EXPECT_SQL_RULES(
        "VALUES 1, 'a', -2, 'B c';\n",
        "sql2vel__intern0(1).\nsql2vel__intern0(a).\nsql2vel__intern0(-2).\nsql2vel__intern0(\"B c\").\n");
}

// Names are numbered over the whole run: each file's first query has a
// result of its own, and every file's is remembered for printing.
TEST_F(SqlTest, ResultNamesRunOnAcrossFiles) {
    IN_CHILD_PROCESS({
        ASSERT_EQ(ReadSql(std::string(kEmpDept) + "SELECT name FROM emp; SELECT mgr FROM dept;\n",
                          "a.sql"),
                  0);
        ASSERT_EQ(ReadSql(std::string(kEmpDept) + "SELECT dno FROM emp;\n", "b.sql"), 0);
        EXPECT_EQ(Rules(),
                  "sql2vel__intern0(_0) :- emp(_0,_1).\nsql2vel__intern1(_0) :- dept(_1,_0).\n"
                  "sql2vel__intern3(_0) :- emp(_1,_0).\n");
        const std::vector<std::string> expected{"sql2vel__intern0", "sql2vel__intern3"};
        EXPECT_EQ(TestTranslator().interestingPredicates(), expected);
    });
}

// A block whose rule would need more variables than a rule can hold reads
// its relations through projections onto the columns it mentions.
TEST_F(SqlTest, WideJoinsReadProjections) {
    IN_CHILD_PROCESS({
        std::string schema = "DATALOG SCHEMA w(";
        for (int i = 0; i < 40; ++i)
            schema += (i ? ", a" : "a") + std::to_string(i);
        schema += ");\n";
        ASSERT_EQ(ReadSql(schema +
                          "SELECT x.a0 FROM w x, w y WHERE x.a1 = y.a1;\nSELECT a2, a3 FROM w;\n"),
                  0);
        ASSERT_EQ(TestProgram().rules.size(), 4u);
        std::ostringstream last;
        last << TestProgram().rules[2];
        EXPECT_EQ(last.str(),
                  "sql2vel__intern0(_0) :- sql2vel__intern1(_0,_1), sql2vel__intern2(_1).");
        EXPECT_EQ(TestProgram().rules[0].body->front().atom.getArity(), 40u);
        EXPECT_EQ(TestProgram().rules[3].head->front().getArity(), 2u);
        EXPECT_EQ(TestProgram().rules[3].body->front().atom.getArity(), 40u);
    });
}

TEST_F(SqlTest, FactsOfAResultRelationBecomeRules) {
    IN_CHILD_PROCESS({
        const std::vector<TERM> args{TERM("k")};
        ATOM fact("v", &args);
        ATOM::Predicates.kinds[fact.getIndex()] = PREDICATE_NAMES::PRED_EDB;
        TestProgram().facts.add(fact);
        ASSERT_EQ(ReadSql(std::string(kEmpDept) +
                          "WITH v(n) AS (SELECT name FROM emp) SELECT n FROM v;\n"),
                  0);
        EXPECT_EQ(ATOM::Predicates.kinds[fact.getIndex()], PREDICATE_NAMES::PRED_IDB);
        EXPECT_EQ(TestProgram().facts.count(), 0u);
        EXPECT_NE(Rules().find("v(k).\n"), std::string::npos);
    });
}

}  // namespace
