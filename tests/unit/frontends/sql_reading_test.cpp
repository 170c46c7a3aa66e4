/*
 * Feeds whole query texts to the SQL reader and checks the error count, the messages on standard
 * error, the rules filed and the result tuples printed. Inside one child process the program, the
 * status and the translator are shared by successive reads, so errors and result names add up
 * until SetUp clears them. The test of constants calls the conversion directly and reads no query.
 */
#include <unistd.h>

#include <iostream>
#include <regex>

#include "sql_fixture.h"

using namespace velmor;

namespace {

// Syntax and scanner errors are counted, so a file read in part never runs;
// the next file is read from its own first character.
TEST_F(SqlTest, ErrorsOfReadingAreCounted) {
    IN_CHILD_PROCESS({
        struct Case {
            const char* text;
            int errors;
            const char* message;
        } cases[] = {
            {"Select name From emp;\n", 1, "q.sql: line 2: syntax error.\n"},
            {"SELECT name FROM emp\n", 1, "q.sql: line 3: syntax error.\n"},
            {"SELECT name FROM emp; -- no line end", 1, "syntax error"},
            {"SELECT name FROM emp # x;\n", 1, "q.sql: line 2: unexpected character '#'.\n"},
            {"SELECT _name FROM emp;\n", 1, "unexpected character '_'"},
            {"SELECT \"name\" FROM emp;\n", 2, "unexpected character '\"'"},
            {"SELECT name FROM emp WHERE name = 'x;\n", 2, "q.sql: line 2: Unterminated string.\n"},
            {"SELECT a FROM r WHERE a BETWEEN 1;\n", 1, "syntax error"},
            {"DATALOG  SCHEMA r(a);\n", 1, "syntax error"},
            {"SELECT a FROM r WHERE NOT a = 1;\n", 1, "syntax error"},
            {"\x01SELECT a FROM r;\n", 1, "unexpected character \\(code 1\\)"},
        };
        for (const Case& c : cases) {
            // Called by hand because the framework runs it once per test, while each expected
            // count is for one case alone.
            SetUp();
            ::testing::internal::CaptureStderr();
            ReadSql(std::string("DATALOG SCHEMA emp(name, dno), r(a);\n") + c.text);
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(TestStatus().errors, c.errors) << c.text;
            // The message is a regular expression found anywhere in the output, hence the escaped
            // parentheses in the table; further messages pass unnoticed here and show only in the
            // count.
            EXPECT_TRUE(std::regex_search(err, std::regex(c.message))) << c.text << " -> " << err;
        }
    });
}

// Four rules: one for each of the first two queries and two for the UNION ALL, one per side.
TEST_F(SqlTest, KeywordsAndCommentsScan) {
    // A failed ASSERT_EQ leaves only the lambda around this body; the child then exits with 1
    // through HasFailure.
    IN_CHILD_PROCESS({
        ASSERT_EQ(
            ReadSql(
                "datalog-schema kw(a, b);\n-- a comment\nDATALOGSCHEMA s(c);\n"
                "select a from kw -- trailing\n where b = a and a = a;\n"
                "SELECT ALL a FROM kw;\nSELECT DISTINCT a FROM kw UNION ALL SELECT c FROM s;\n"),
            0);
        EXPECT_EQ(TestStatus().errors, 0);
        EXPECT_EQ(TestProgram().rules.size(), 4u);
    });
}

TEST_F(SqlTest, ASecondFileIsReadFromItsOwnStart) {
    IN_CHILD_PROCESS({
        ::testing::internal::CaptureStderr();
        ReadSql("SELECT a FROM ( r;\n", "a.sql");
        ReadSql("DATALOG SCHEMA r(a);\n\nSELECT a FROM r; )\n", "b.sql");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "a.sql: line 1: syntax error.\nb.sql: line 3: syntax error.\n");
        EXPECT_EQ(TestStatus().errors, 2);
    });
}

// Exhausting the parser's stack returns 2 and counts as a single error.
TEST_F(SqlTest, DeepNestingStopsWithAStackOverflow) {
    IN_CHILD_PROCESS({
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReadSql(std::string(20000, '(')), 2);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("parser stack overflow"),
                  std::string::npos);
        EXPECT_EQ(TestStatus().errors, 1);
    });
}

// Quotes become part of the stored text, so Smith is kept as seven characters.
TEST(SqlConstants, StringsAreSymbolsOrQuotedTexts) {
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {{"smith", "smith"},
                 {"Smith", "\"Smith\""},
                 {"a b", "\"a b\""},
                 {"x_1", "x_1"},
                 {"", "\"\""}};
    for (const Case& c : cases) {
        TERM t;
        std::string error;
        ASSERT_TRUE(velmor::sql::ConstantTerm(c.text, true, false, t, error));
        EXPECT_TRUE(t.isConstant());
        EXPECT_STREQ(t.getText(), c.stored);
    }
    TERM t;
    std::string error;
    // The sign comes as a flag apart from the digits, and the leading zero does not mean octal:
    // 042 gives -42.
    ASSERT_TRUE(velmor::sql::ConstantTerm("042", false, true, t, error));
    EXPECT_TRUE(t.isInt());
    EXPECT_EQ(t.getInt(), -42);
}

// Run in a child process: the result predicates here have two columns.
TEST_F(SqlTest, ResultTuplesAreTabSeparated) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Standard output is flushed before it is redirected, since the pattern must match everything
    // the child prints. The one-column result comes first though its tuple was added later, and
    // pair, being no query result, is left out. The extra tab after smith lines its second column
    // up with that of longername.
    EXPECT_EXIT(
        {
            ReadSql("DATALOG SCHEMA pair(a, b);\nSELECT a FROM pair;\n", "a.sql");
            ReadSql("DATALOG SCHEMA pair(a, b);\nSELECT a, b FROM pair;\n", "b.sql");
            const auto& names = TestTranslator().interestingPredicates();
            auto add = [](const std::string& pred, std::vector<TERM> args) {
                // Enters the tuple as already decided, so the callback has something to print
                // without grounding.
                TestGround().decided.addPositive(ATOM(pred.c_str(), &args));
            };
            add(names.at(1), {TERM("smith"), TERM(42, 0)});
            add(names.at(1), {TERM("longername"), TERM("\"Abc\"")});
            add(names.at(0), {TERM(7, 0)});
            add("pair", {TERM("not"), TERM("shown")});
            std::fflush(stdout);
            dup2(2, 1);
            velmor::sql::SqlCallback(TestTranslator(), &TestGround().decided);
            std::cout.flush();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        Literally("7\t\t\nsmith\t\t42\t\t\nlongername\t\"Abc\"\t\t\n"));
}

}  // namespace
