#include "sql_fixture.h"
#include "../../support/run_stop.h"

using namespace velmor;

namespace {

struct ErrorCase {
    const char* query;
    // Similar mistakes can have different codes. An attribute found in no schema (nope) gives 1,
    // one that exists but not in the relations of the query (mgr with emp) gives 2. Ambiguity
    // gives 1 if one relation is listed twice under different names, and 2 if two relations share
    // the attribute, as dept and loc share dnum. Code 3 is for conditions that cannot hold, such
    // as dno being both 1 and 2.
    int code;
    // The pattern may match anywhere in the output; only those with ^ and $ fix the whole text.
    // Literal parentheses and stars need a backslash.
    const char* message;  // a regular expression for standard error
};

// Every query is read after the emp(name, dno), dept(dnum, mgr), loc(dnum)
// schema, so dnum belongs to two relations.
const ErrorCase kErrors[] = {
    {"SELECT nope FROM emp;", 1, "^Error: reference to undefined attribute 'nope'\n$"},
    {"SELECT name FROM emp a, emp b;", 1,
     "Error: Attribute 'name' is ambiguous.\n       There are several Correlation names for a matching relation\n"},
    {"SELECT e.nope FROM emp e;", 1,
     "^At line 2 of q\\.sql:\nError: Attribute 'nope' is not in the schema of correlation e.\n$"},
    {"SELECT r.a FROM r;", 1, "Error: Relation r of correlation r has no declared schema.\n"},
    {"TABLE r;", 1, "Error: Relation r has no declared schema.\n"},
    {"SELECT name FROM emp UNION SELECT dnum, mgr FROM dept;", 1,
     "Error: The query blocks of one result give 1 and 2 columns.\n"},
    {"SELECT name FROM emp EXCEPT SELECT dnum, mgr FROM dept;", 1,
     "Error: The operands of EXCEPT have 1 and 2 columns.\n"},
    {"WITH v(a, b) AS (SELECT name FROM emp) SELECT a FROM v;", 1,
     "Error: View v names 2 columns, but its query gives 1.\n"},
    {"SELECT mgr FROM emp;", 2,
     "^At line 2 of q\\.sql:\nError: Attribute 'mgr' doesn't occur in any active relation\n$"},
    {"SELECT dnum FROM dept, loc;", 2,
     "You'd better qualifiy it.\n       Candidate relations/correlations are:\n       Relation:\n         dept\n"
     "       Correlation\\(s\\):\n         dept\n       Relation:\n         loc\n"},
    {"SELECT name FROM emp WHERE dno = 1 AND 2 = dno;", 3,
     "Error: One condition will always be false.\n         The query will always be empty.\nError: Cannot handle this yet.\n"},
    {"SELECT name FROM emp WHERE 'a' = 'b';", 3, "Error: One condition will always be false.\n"},
    {"SELECT -name FROM emp;", 4,
     "^In statement ending at line 2 of q\\.sql:\nError: Complex select lists not supported yet.\n$"},
    {"SELECT name + 1 FROM emp;", 4, "Error: Complex select lists not supported yet.\n"},
    {"SELECT name FROM emp WHERE dno < 3;", 4,
     "Error: Comparison operators other than = are not supported yet.\n"},
    {"SELECT name FROM emp WHERE dno <> 3 AND name = name;", 4,
     "Error: Comparison operators other than = are not supported yet.\n"},
    {"SELECT name FROM emp WHERE dno = 1 OR dno = 2;", 4,
     "Error: Operators other than = and AND are not supported yet.\n"},
    {"SELECT name FROM emp WHERE dno = 1.5;", 4,
     "Error: Number 1.5 is not an integer; only integer constants are supported.\n"},
    {"SELECT name FROM emp WHERE dno = 1e3;", 4, "Error: Number 1e3 is not an integer"},
    {"SELECT name FROM emp WHERE dno = 99999999999;", 4,
     "Error: Number 99999999999 is too large.\n"},
    {"SELECT name FROM emp WHERE name = 'a\"b';", 4, "holds a double quote"},
    {"SELECT name FROM emp, emp;", 8,
     "^At Selectlist on line 2 of q\\.sql:\nError: Correlation emp already exists.\n       You probably have the same relation twice "
     "in your selectlist,\n       without defining aliases\n$"},
    {"SELECT name FROM emp e, dept e;", 8,
     "^At Selectlist on line 2 of q\\.sql:\nError: Correlation e already exists.\n$"},
    {"SELECT name FROM emp, dept emp;", 8,
     "You've used this correlation as an unaliased relation before.\n"},
    {"SELECT name FROM emp dept, dept;", 8,
     "You've used this unaliased relation as a correlation before.\n"},
    {"SELECT * FROM emp;", 9,
     "^At line 2 of q\\.sql:\nError: Correlation \\* doesn't exist in the current context.\n$"},
    {"SELECT x.name FROM emp;", 9, "Error: Correlation x doesn't exist in the current context.\n"},
    // the enclosing block keeps its correlations while a subquery is read
    {"SELECT emp.name FROM emp, (SELECT d.mgr FROM dept d) t WHERE emp.name = d.mgr;", 9,
     "Error: Correlation d doesn't exist in the current context.\n"},
};

using SqlDeathTest = SqlTest;

TEST_F(SqlDeathTest, TranslationErrorsEndTheRunWithTheirCode) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const ErrorCase& c : kErrors) {
        const std::string text =
            std::string("DATALOG SCHEMA emp(name, dno), dept(dnum, mgr), loc(dnum);\n") + c.query +
            "\n";
        // In the threadsafe style the child starts the test binary again and runs this test up to
        // here, so the text has to come out the same in both processes. It does, being built from
        // the constant table alone.
        EXPECT_EXIT(ExitOnStop([&] { ReadSql(text); }), ::testing::ExitedWithCode(c.code),
                    c.message)
            << c.query;
    }
}

}  // namespace
