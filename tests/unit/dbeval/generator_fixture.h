// Shared helpers of the SQL generator's tests: a catalogue that answers from
// a table of its own, and a fixture that reads a program and translates its
// rules the way the evaluation engine does (table check, then statement).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/state.h"
#include "database/directives.h"
#include "database/evaluation_failed.h"
#include "dbeval/statements/sql_generator.h"
#include "language/parser.h"
#include "../../support/test_program.h"

using namespace velmor::database;
using namespace velmor::dbeval;
using namespace velmor;

inline std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Tables by lower-cased name; CREATE TABLE statements it runs add tables.
class FakeCatalog : public SqlCatalog {
public:
    std::map<std::string, std::vector<TableAttribute>> tables;
    std::vector<std::string> executed;

    int existTable(const std::string& name, unsigned& arity) override {
        auto t = tables.find(Lower(name));
        if (t == tables.end())
            return 0;
        if (arity != 0 && arity != t->second.size())
            return -1;
        arity = static_cast<unsigned>(t->second.size());
        return 1;
    }
    std::vector<TableAttribute> getColumns(const std::string& name, unsigned count) override {
        std::vector<TableAttribute> c = tables[Lower(name)];
        c.resize(std::min<size_t>(count, c.size()));
        return c;
    }
    bool executeUpdate(const std::string& statement) override {
        executed.push_back(statement);
        const std::string create = "CREATE TABLE ";
        if (statement.compare(0, create.size(), create) == 0) {
            size_t open = statement.find(" ( ");
            std::string name = statement.substr(create.size(), open - create.size());
            std::string list = statement.substr(open + 3, statement.find(" )") - open - 3);
            std::vector<TableAttribute> columns;
            for (const std::string& c : SqlStatementGenerator::split(list, ", ")) {
                size_t blank = c.find(' ');
                if (blank != std::string::npos)
                    columns.emplace_back(c.substr(0, blank), c.substr(blank + 1));
            }
            tables[Lower(name)] = columns;
        }
        return true;
    }
};

// The failure that ended the evaluation inside work: its exit code (0 when
// work went on to its end) and what it printed on standard error.
struct Failure {
    int code = 0;
    std::string message;
};
inline Failure FailureOf(const std::function<void()>& work) {
    Failure failure;
    testing::internal::CaptureStderr();
    try {
        work();
    } catch (const EvaluationFailed& stop) {
        failure.code = stop.code;
    }
    failure.message = testing::internal::GetCapturedStderr();
    return failure;
}

// Runs fn in a child process and reports what it returns as a failure. The
// predicate table keeps every name with its first arity for the life of the
// process, so programs that use one name with several arities are read in
// children of their own.
inline void Isolated(const std::function<std::string()>& fn) {
    if (std::getenv("VELMOR_TEST_NO_FORK")) {  // for a debugger: one case at a time
        std::string errors = fn();
        EXPECT_TRUE(errors.empty()) << errors;
        return;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string errors = fn();
        if (write(fds[1], errors.data(), errors.size()) < 0)
            _exit(2);
        _exit(errors.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << out
        << (WIFSIGNALED(status) ? "(child ended by signal " + std::to_string(WTERMSIG(status)) + ")"
                                : "");
}

// "" when equal, else a report of both texts.
inline std::string Differ(const std::string& what, const std::string& got,
                          const std::string& expected) {
    if (got == expected)
        return "";
    return what + "\n  got:      [" + got + "]\n  expected: [" + expected + "]\n";
}

inline const char* const Dialects[] = {"POSTGRES", "ORACLE", "DB2", "SQLSERVER", "MYSQL"};

class GeneratorTest : public ::testing::Test {
protected:
    std::vector<StmSQL> exits, recursives;
    TableCatalog tableMap;  // the run's table map
    FakeCatalog db;
    std::unique_ptr<SqlStatementGenerator> gen;
    TPROGRAM<SqlStatementGenerator::Rule> component;

    void SetUp() override { fresh("POSTGRES"); }

    // A new generator configured as the engine does for the dialect, over an
    // empty table map and catalogue.
    void fresh(const std::string& dialect) {
        tableMap = TableCatalog();
        exits.clear();
        recursives.clear();
        db = FakeCatalog();
        component = TPROGRAM<SqlStatementGenerator::Rule>();
        gen = std::make_unique<SqlStatementGenerator>(tableMap, &exits, &recursives,
                                                      static_cast<SqlCatalog*>(&db));
        gen->setDialect(SqlDialect::named(dialect));
    }

    // Reads the program; its rules stay in IDB. "" or the reader's failure.
    std::string readProgram(const std::string& program, int maxInteger = -1) {
        ResetProgram();
        TestProgram().maxInteger = maxInteger;
        ReadText(program);
        gen->setIntegerBound(TestProgram().maxInteger);
        return TestStatus().errors ? "reader errors in " + program + "\n" : "";
    }

    // The table check and the statement of rule i of IDB; a recursive rule
    // is made a recursive rule of the current component first.
    StmSQL translate(size_t i, bool recursive = false) {
        if (recursive) {
            component.addRecursive(&TestProgram().rules[i]);
            gen->enterComponent(component);
        }
        gen->checkIDBType(TestProgram().rules[i], false);
        return gen->createStatement(TestProgram().rules[i], recursive);
    }
};
