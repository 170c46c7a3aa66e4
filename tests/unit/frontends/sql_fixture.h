// Test support for the SQL front-end: reads query text as one ".sql" file
// into a fresh program and shows the rules it filed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/lines.h"
#include "../../support/test_program.h"
#include "core/print.h"
#include "core/state.h"
#include "frontends/sql/sql_frontend.h"
#include "frontends/sql/sql_translate.h"

using namespace velmor;

// The translator of the test's run; SqlTest makes it afresh (its name
// counter included).
inline velmor::sql::Translator& TestTranslator() {
    static velmor::sql::Translator translator;
    return translator;
}

// Reads `text` as the file `name`; returns ReadSqlFile's result.
inline int ReadSql(const std::string& text, const char* name = "q.sql") {
    TestStatus().file = name;
    TestStatus().line = 1;
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int result =
        velmor::sql::ReadSqlFile(file, TestProgram(), TestStatus(), TestTranslator());
    std::fclose(file);
    return result;
}

// The rules filed so far, one per line.
inline std::string Rules() { return Lines(TestProgram().rules); }

// The regular expression that matches exactly `text`.
inline std::string Literally(const std::string& text) {
    std::string out = "^";
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out + "$";
}

// Predicate names keep their first arity for the whole process, so a test
// that reads queries whose results differ in arity reads each one in a
// child process: the child shows the rules it filed on standard error.
#define EXPECT_SQL_RULES(text, rules)                              \
    EXPECT_EXIT(                                                   \
        {                                                          \
            const int r = ReadSql(text);                           \
            std::fputs(Rules().c_str(), stderr);                   \
            std::exit(r == 0 && TestStatus().errors == 0 ? 0 : 1); \
        },                                                         \
        ::testing::ExitedWithCode(0), Literally(rules))

// Runs a test body in a child process, for the same reason; the child's
// failures are reported on its standard error.
#define IN_CHILD_PROCESS(...)                                     \
    do {                                                          \
        auto childBody = [&]() __VA_ARGS__;                       \
        EXPECT_EXIT(                                              \
            {                                                     \
                dup2(2, 1);                                       \
                childBody();                                      \
                std::exit(::testing::Test::HasFailure() ? 1 : 0); \
            },                                                    \
            ::testing::ExitedWithCode(0), "");                    \
    } while (0)

class SqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        ResetProgram("q.sql");
        TestTranslator() = velmor::sql::Translator();
    }
};

// The schema most tests read first.
inline const char* kEmpDept = "DATALOG SCHEMA emp(name, dno), dept(dnum, mgr);\n";
