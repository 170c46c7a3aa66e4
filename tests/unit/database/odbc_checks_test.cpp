// The checks that keep the program's own SQL to one statement and table
// names to plain identifiers, under both readings of a backslash.
#include <gtest/gtest.h>

#include "database/odbc.h"

using namespace velmor::database;
using namespace velmor;

namespace {

TEST(OdbcChecks, OneStatementOnly) {
    struct Case {
        const char* text;
        bool single;
    };
    const Case cases[] = {
        {"SELECT 1", true},
        {"SELECT 1;", true},
        {"SELECT 1 ;  \n", true},
        {"SELECT ';' FROM t", true},
        {"SELECT \"a;b\" FROM t", true},
        {"SELECT `a;b` FROM t", true},
        {"SELECT 'it''s; here'", true},
        {"SELECT 1; DROP TABLE t", false},
        {" WHERE a = 1; DELETE FROM t", false},
        // closed for PostgreSQL, open for MySQL, and the other way round
        {"SELECT 'a\\'; DROP TABLE t; --'", false},
        {"SELECT 'a\\'' ; DROP TABLE t", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(singleStatement(c.text), c.single) << c.text;
}

TEST(OdbcChecks, PlainTableNames) {
    for (const char* name : {"t", "out_1", "_x", "Emp"})
        EXPECT_TRUE(plainIdentifier(name)) << name;
    for (const char* name : {"", "1t", "a b", "t;drop", "s.t", "t\"", "t'"})
        EXPECT_FALSE(plainIdentifier(name)) << name;
}

}  // namespace
