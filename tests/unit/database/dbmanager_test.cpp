// The connection wrapper against each available backend: catalogue
// look-ups, column descriptions, statements, and rows read whole, with a
// NULL and a long value in one row.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/dbmanager.h"
#include "odbc_fixture.h"

using namespace velmor::database;
using namespace velmor;

namespace {

// Runs the same cases against every backend named by BackendNames(). For each case the fixture
// opens a connection, the case clears its own tables through Fresh, and then it drives catalogue
// calls, direct statements, bound statements and queries. Results are compared together with the
// text captured from stderr, because the wrapper reports its failures there. The traffic counter
// is static and so outlives a single connection. The last two tests need no working connection:
// one checks a refused connection, the other the texts made from type codes.
std::string Lower(std::string text) {
    // tolower is defined only for EOF and values that fit an unsigned char, so each char is cast
    // first; a negative char passed as it is would be undefined behaviour.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// GoogleTest builds a new fixture for each case and backend, so no case inherits a connection from
// another; GetParam() is the backend's name.
class DBManagerTest : public ::testing::TestWithParam<std::string> {
protected:
    DBManager db;

    void SetUp() override {
        const Backend& b = BackendNamed(GetParam());
        // A backend without a configured server is skipped, unless ServersRequired() holds: then
        // the code goes on to connect, and a missing server fails the case instead of passing
        // unnoticed. Either way the test body does not run.
        if (!b.configured && !ServersRequired())
            GTEST_SKIP() << "no " << b.name << " server running";
        ASSERT_TRUE(db.createConnection(b.dataSource.c_str(), b.user.c_str(), b.password.c_str()));
    }

    // Each case has tables of its own: the cases run in parallel processes
    // on one server database.
    void Fresh(std::initializer_list<const char*> tables, const char* view = nullptr) {
        // The view goes first because it may read one of the tables; PostgreSQL, for one, refuses
        // to drop a table that a view still depends on.
        if (view != nullptr)
            db.executeUpdate((std::string("DROP VIEW IF EXISTS ") + view).c_str());
        for (const char* t : tables)
            db.executeUpdate((std::string("DROP TABLE IF EXISTS ") + t).c_str());
    }
};

TEST_P(DBManagerTest, ExistTableAnswersForArityCaseAndPrefix) {
    Fresh({"u1_emp", "u1_employee"}, "u1_emp_v");
    // Only the longer name exists at this point, so the first look-up for u1_emp has to answer 0
    // and leave arity at 0. Creating u1_emp earlier would hide a match by prefix.
    ASSERT_TRUE(db.executeUpdate(
        "CREATE TABLE u1_employee (id INTEGER, name VARCHAR(20), note VARCHAR(5))"));
    unsigned arity = 0;
    EXPECT_EQ(db.existTable("u1_emp", arity), 0) << "a longer catalogue name is no match";
    EXPECT_EQ(arity, 0u);
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE u1_emp (id INTEGER, name VARCHAR(20))"));
    ASSERT_TRUE(db.executeUpdate("CREATE VIEW u1_emp_v AS SELECT id FROM u1_emp"));

    struct Case {
        const char* name;
        unsigned asked;
        int result;
        unsigned after;
    };
    // An asked arity of 0 means unknown and is filled in on success: u1_emp turns 0 into 2. Any
    // other value must equal the real arity: asking 3 gives -1 and stays 3. A missing table gives
    // 0 and leaves the 4 as it was. U1_EMP is found although it was created in lower case.
    const Case cases[] = {
        {"u1_emp", 0, 1, 2},  {"u1_emp", 2, 1, 2},   {"U1_EMP", 0, 1, 2},
        {"u1_emp", 3, -1, 3}, {"u1_emp_v", 0, 1, 1}, {"u1_missing", 4, 0, 4},
    };
    for (const Case& c : cases) {
        unsigned a = c.asked;
        // Captured anew for each row, so one row's message cannot count for the next; GoogleTest
        // allows a single stderr capture at a time, so each must be collected before another
        // starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(db.existTable(c.name, a), c.result) << c.name << " asked " << c.asked;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a, c.after) << c.name;
        if (c.result == -1)
            EXPECT_EQ(err, std::string("\nError in Table definition:\n") + c.name +
                               " exist but with different arity.\n\n");
        else
            EXPECT_EQ(err, "") << c.name;
    }
}

TEST_P(DBManagerTest, GetColumnsNamesAndTypes) {
    Fresh({"u2_emp"});
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE u2_emp (id INTEGER, name VARCHAR(20))"));
    // An arity of 0 yields no columns even though the table has two; asking for 2 yields both in
    // the order of their declaration, with the length as part of the type text.
    EXPECT_TRUE(db.getColumns("u2_emp", 0).empty());
    const std::vector<TableAttribute> cols = db.getColumns("u2_emp", 2);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].name, "id");
    EXPECT_EQ(cols[0].type, "INTEGER");
    EXPECT_EQ(cols[1].name, "name");
    EXPECT_EQ(cols[1].type, "VARCHAR(20)");
}

TEST_P(DBManagerTest, StatementsReportOnlyFailures) {
    Fresh({"u3_emp"});
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE u3_emp (id INTEGER, name VARCHAR(20))"));
    testing::internal::CaptureStderr();
    // The table is empty, so no row matches. ODBC can answer such a DELETE with SQL_NO_DATA
    // instead of SQL_SUCCESS, and that must still count as success and print nothing.
    EXPECT_TRUE(db.executeUpdate("DELETE FROM u3_emp WHERE id = 42"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.executeUpdate("INSERT INTO u3_nowhere VALUES (1)"));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a prefix test. The driver's
    // own text differs between backends, hence only the fixed opening and, below, the second
    // marker are compared.
    EXPECT_EQ(
        err.rfind(
            "\n---WARNING---\n\nError in Execute Update: INSERT INTO u3_nowhere VALUES (1)\n DBMessage(",
            0),
        0u)
        << err;
    EXPECT_NE(err.find(") DBError("), std::string::npos);
}

// Each column has its own indicator, NULL is told from the empty text, and
// a value longer than the row buffer arrives whole.
TEST_P(DBManagerTest, RowsAreReadWholeWithOwnIndicators) {
    Fresh({"u4_rows"});
    ASSERT_TRUE(
        db.executeUpdate("CREATE TABLE u4_rows (k INTEGER, a VARCHAR(3000), b VARCHAR(10))"));
    const std::string longText(2500, 'x');
    // The closing y marks the end of the value: 2500 x and one y make 2501 characters, so a lost
    // tail or a piece read twice shows in both the text and length(1). The NULL follows in the
    // next column, where a shared indicator would be noticed.
    ASSERT_TRUE(
        db.executeUpdate(("INSERT INTO u4_rows VALUES (1, '" + longText + "y', NULL)").c_str()));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO u4_rows VALUES (2, '', 'b')"));
    DBQuery q(db, "SELECT k, a, b FROM u4_rows ORDER BY k", 3);
    ASSERT_TRUE(q.ok());
    ASSERT_EQ(q.fetch(), 1);
    EXPECT_STREQ(q[0], "1");
    EXPECT_EQ(std::string(q[1]), longText + "y");
    EXPECT_EQ(q.row().length(1), longText.size() + 1);
    EXPECT_TRUE(q.isNull(2));
    // The second row reverses the first: the long column is now empty and the NULL column has a
    // value, so anything left over from the previous fetch would show.
    ASSERT_EQ(q.fetch(), 1);
    EXPECT_STREQ(q[0], "2");
    EXPECT_STREQ(q[1], "");
    EXPECT_FALSE(q.isNull(1));
    EXPECT_STREQ(q[2], "b");
    EXPECT_EQ(q.fetch(), 0);
}

// The traffic count behind the -stats line: statements, rows fetched, rows
// changed by updates (a multi-row INSERT counts all its rows).
TEST_P(DBManagerTest, TrafficCountsStatementsAndRows) {
    Fresh({"u5_t"});
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE u5_t (a INTEGER)"));
    // Reset after the table is made, since the DROP and CREATE statements went through the same
    // static counter.
    DBManager::traffic = DBTraffic{};
    ASSERT_TRUE(db.executeUpdate("INSERT INTO u5_t VALUES (1), (2), (3)"));
    ASSERT_TRUE(db.executeUpdate("DELETE FROM u5_t WHERE a = 2"));
    {
        // The rows have to be fetched to be counted as read, so the loop runs to the end with
        // nothing to do in its body.
        DBQuery q(db, "SELECT a FROM u5_t", 1);
        while (q.fetch() == 1) {
        }
    }
    // Three statements are the INSERT, the DELETE and the SELECT; two rows remain to be read; four
    // written are three inserted plus one deleted.
    EXPECT_EQ(DBManager::trafficReport(), "Database: 3 statements, 2 rows read, 4 rows written");
    Fresh({"u5_t"});
}

// Rows with bound parameters cross batch boundaries intact: quotes,
// backslashes, a NULL, an empty text; a rolled-back transaction leaves
// nothing, a committed one everything.
// Rows bound as parameter arrays (groups 0) and as statements whose text
// holds many rows of parameters, with a last statement for the rest.
TEST_P(DBManagerTest, BoundRowsAndTransactions) {
    const std::vector<std::string> odd = {"a\\b", "c\\", "it's", "\"q\"", ""};
    const unsigned rows = 2503;
    for (unsigned groups : {0u, 1u, 450u}) {
        SCOPED_TRACE("groups " + std::to_string(groups));
        Fresh({"u6_rows"});
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE u6_rows (k INTEGER, v VARCHAR(20))"));
        // text(3) gives "VALUES (?, ?), (?, ?), (?, ?)". The loop starts at 1, so text(0) still
        // gives one row of parameters, which an unused rest statement relies on.
        auto text = [](unsigned n) {
            std::string t = "INSERT INTO u6_rows VALUES (?, ?)";
            for (unsigned r = 1; r < n; ++r)
                t += ", (?, ?)";
            return t;
        };
        auto write = [&](bool keep) {
            ASSERT_TRUE(db.beginTransaction());
            // Rows below full go to the repeated statement, the others to the last one. For 450
            // groups, 2503 % 450 is 253, so full is 2250 and rest is built for 253 rows. For 0 and
            // 1 groups full is 2503 and rest gets no row, yet its finish must still succeed.
            const unsigned full = groups ? rows - rows % groups : rows;
            DBStatement insert(db, text(groups ? groups : 1), {SQL_BIGINT, SQL_VARCHAR}, "test",
                               groups);
            DBStatement rest(db, text(groups ? rows % groups : 1), {SQL_BIGINT, SQL_VARCHAR},
                             "test", groups ? rows % groups : 0);
            ASSERT_TRUE(insert.ok() && rest.ok());
            for (unsigned r = 0; r < rows; ++r) {
                DBStatement& into = r < full ? insert : rest;
                into.text(0, std::to_string(r));
                // Rows 0 to 4 take the odd texts, row 4 being the empty one, and row 7 is NULL, so
                // both kinds occur in one run. Later rows read like v8. Both parameters are set
                // before endRow closes the row.
                if (r == 7)
                    into.null(1);
                else
                    into.text(1, r < odd.size() ? odd[r] : "v" + std::to_string(r));
                ASSERT_TRUE(into.endRow());
            }
            // Both statements finish before the transaction ends, because finish is where a group
            // that was not filled up is reported.
            ASSERT_TRUE(insert.finish() && rest.finish());
            if (keep)
                ASSERT_TRUE(db.commit());
            else
                db.rollback();
        };
        // Sorting by the integer k puts row r at index r of the result, which the checks below
        // depend on; SQL promises no order without it.
        auto read = [&] {
            std::vector<std::string> out;
            DBQuery q(db, "SELECT k, v FROM u6_rows ORDER BY k", 2);
            EXPECT_TRUE(q.ok());
            while (q.fetch() == 1)
                out.push_back(std::string(q[0]) + "|" + (q.isNull(1) ? "NULL" : q[1]));
            return out;
        };
        // The rollback comes first, while the table is still empty; after the committed run, an
        // empty result could no longer prove it.
        write(false);
        EXPECT_TRUE(read().empty());
        write(true);
        const std::vector<std::string> back = read();
        ASSERT_EQ(back.size(), rows);
        for (unsigned r = 0; r < odd.size(); ++r)
            EXPECT_EQ(back[r], std::to_string(r) + "|" + odd[r]);
        EXPECT_EQ(back[7], "7|NULL");
        EXPECT_EQ(back[rows - 1], std::to_string(rows - 1) + "|v" + std::to_string(rows - 1));
        EXPECT_EQ(db.failureCount(), 0u);
    }
    // A statement of row groups sends only whole groups.
    DBStatement partial(db, "INSERT INTO u6_rows VALUES (?, ?), (?, ?)", {SQL_BIGINT, SQL_VARCHAR},
                        "test", 2);
    // One row for a statement built for two: endRow accepts it, and the shortage shows at finish.
    partial.text(0, std::string("1"));
    partial.text(1, std::string("x"));
    ASSERT_TRUE(partial.endRow());
    EXPECT_FALSE(partial.finish());
    Fresh({"u6_rows"});
}

// A connection lost under the wrapper (the server gone) makes every
// operation fail at once with a message: the table listing must not loop,
// and a query that could not run answers no row.
TEST_P(DBManagerTest, LostConnectionFailsInsteadOfLooping) {
    // The name has to be asked for while the connection still stands. It is lowered because
    // products spell themselves with capitals.
    const std::string name = Lower(db.dbmsName());
    const char* expected = GetParam() == "sqlite"     ? "sqlite"
                           : GetParam() == "postgres" ? "postgresql"
                                                      : "mariadb";
    EXPECT_NE(name.find(expected), std::string::npos) << name;
    testing::internal::CaptureStderr();
    db.dropConnectionForTest();
    // Starts as true so that the false below must come from tableNames; an empty list alone could
    // also mean a database without tables.
    bool ok = true;
    EXPECT_TRUE(db.tableNames(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(db.executeUpdate("CREATE TABLE u7_never (a INTEGER)"));
    {
        DBQuery q(db, "SELECT 1", 1);
        EXPECT_FALSE(q.ok());
        // -1 is a failure, distinct from 0 for the end of the rows, so a loop that runs while
        // fetch returns 1 ends in both cases.
        EXPECT_EQ(q.fetch(), -1);
    }
    std::string spelled;
    EXPECT_FALSE(db.findTable("u7_never", "TABLE", spelled));
    const std::string err = testing::internal::GetCapturedStderr();
    // The listing, the update, the query and findTable each fail at least once, which makes four.
    EXPECT_GE(db.failureCount(), 4u);
    EXPECT_NE(err.find("Error in Allocate Statement Handle"), std::string::npos) << err;
    db.connected = false;  // already disconnected
}

INSTANTIATE_TEST_SUITE_P(Backends, DBManagerTest, ::testing::ValuesIn(BackendNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The backend's name becomes the end of the test's name, so it must
                             // be unique and hold only letters, digits and underscores.
                             return info.param;
                         });

TEST(DBManager, FailedConnectionHoldsNothing) {
    TestBackends();
    testing::internal::CaptureStderr();
    {
        // The inner block destroys db while stderr is still captured, so whatever the destructor
        // might print is searched for the password too.
        DBManager db;
        EXPECT_FALSE(db.createConnection("velmor_no_such_source", "u", "secret-word"));
        EXPECT_FALSE(db.connected);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("\n---ERROR---\n\nError in DB Connection\n DBMessage(", 0), 0u) << err;
    EXPECT_EQ(err.find("secret-word"), std::string::npos) << "the password is never printed";
}

TEST(DBManager, TypeTexts) {
    struct Case {
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT scale;
        const char* text;
    };
    // NUMERIC shows its scale for 10 and 2, but drops it when it is negative or above the size, as
    // with 2 and 5. A size of 0 drops the parentheses altogether. DECIMAL and INTEGER ignore the
    // size, and a type code without a text gives an empty string.
    const Case cases[] = {
        {2, 10, 2, "NUMERIC(10,2)"},
        {2, 10, -1, "NUMERIC(10)"},
        {2, 2, 5, "NUMERIC(2)"},
        {2, 0, 0, "NUMERIC"},
        {12, 255, 0, "VARCHAR(255)"},
        {12, 0, 0, "VARCHAR"},
        {1, 4, 0, "CHARACTER(4)"},
        {3, 10, 2, "DECIMAL"},
        {4, 10, 0, "INTEGER"},
        {5, 5, 0, "SMALLINT"},
        {6, 0, 0, "FLOAT"},
        {7, 0, 0, "REAL"},
        {91, 10, 0, "DATE"},
        {92, 8, 0, "TIME"},
        {-5, 19, 0, "BIGINT"},
        {-1, 100, 0, "TEXT"},
        {8, 15, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBManager::odbc2sqlType(c.type, c.size, c.scale), c.text) << c.type;
}

}  // namespace
