// The working database's reads against real databases: SQLite always,
// PostgreSQL and MariaDB when the project's database servers run. Each case
// runs in a child process with a connection of its own, on a table of its
// own.
#include <csignal>

#include "../database/odbc_fixture.h"
#include "database/signal_guard.h"
#include "dbeval/working_database.h"
#include "generator_fixture.h"

namespace {

class WorkingReads : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const Backend& b = BackendNamed(GetParam());
        if (!b.configured && !ServersRequired())
            GTEST_SKIP() << "no " << b.name << " server running";
    }

    // Connects db to the backend; "" or why it could not.
    std::string Connect(WorkingDatabase& db) {
        const Backend& b = BackendNamed(GetParam());
        return db.createConnection(b.dataSource.c_str(), b.user.c_str(), b.password.c_str())
                   ? ""
                   : "no connection to " + b.name + "\n";
    }
};

// A signal that arrives while the rows of the answer are visited is acted
// on once the query is closed, as the engine reads the answer (between
// pauseWork and resumeWork, looking for signals at every row): the clean-up
// then drops the tables also on SQLite, which drops none while a statement
// still steps through its rows.
TEST_P(WorkingReads, SignalDuringARowWaitsForTheQueryToClose) {
    Isolated([&]() -> std::string {
        WorkingDatabase db;
        std::string errors = Connect(db);
        if (!errors.empty())
            return errors;
        const std::string table = "wd_signal_rows";
        unsigned arity = 0;
        if (db.existTable(table.c_str(), arity) == 1)
            db.run("DROP TABLE " + table);
        db.run("CREATE TABLE " + table + " (a1 INTEGER)");
        db.run("INSERT INTO " + table + " VALUES (1), (2), (3)");
        bool dropped = false, droppedInVisit = false, ended = false;
        unsigned visits = 0;
        db.onSignal([&] { dropped = db.run("DROP TABLE " + table, WorkingDatabase::kOptional); });
        database::CatchSignals();
        database::BeginDatabaseWork();
        db.beginWork(false);
        try {
            db.pauseWork();
            db.query("SELECT a1 FROM " + table + " ORDER BY a1", 1, [&](const RowBuffers&) {
                ++visits;
                std::raise(SIGINT);
                db.checkSignal();
                droppedInVisit = droppedInVisit || dropped;
            });
            db.resumeWork();
        } catch (const EvaluationFailed&) {
            ended = true;
        }
        database::ClearPendingSignal();
        database::EndDatabaseWork();
        database::ReleaseSignals();
        if (visits != 1)
            errors += "rows visited after the signal: " + std::to_string(visits) + "\n";
        if (droppedInVisit)
            errors += "the clean-up ran inside the visit\n";
        if (!dropped)
            errors += "the clean-up did not drop the table\n";
        if (!ended)
            errors += "the evaluation did not end\n";
        return errors;
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkingReads, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
