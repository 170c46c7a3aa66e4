// The working database's reads against real databases: SQLite always,
// PostgreSQL and MariaDB when the project's database servers run. Each case
// runs in a child process with a connection of its own, on a table of its
// own.
#include <csignal>

#include "../database/odbc_fixture.h"
#include "database/signal_guard.h"
#include "dbeval/workdb/ordered_read.h"
#include "dbeval/workdb/working_database.h"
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
    std::string connectTo(WorkingDatabase& db) {
        const Backend& b = BackendNamed(GetParam());
        return db.createConnection(b.dataSource.c_str(), b.user.c_str(), b.password.c_str())
                   ? ""
                   : "no connection to " + b.name + "\n";
    }

    // Drops table when it is left from an earlier run of the case.
    static void dropLeftover(WorkingDatabase& db, const std::string& table) {
        unsigned arity = 0;
        if (db.existTable(table.c_str(), arity) == 1)
            db.run("DROP TABLE " + table);
    }

    // A row's first n columns as one text, "NULL" for a null.
    static std::string rowText(const RowBuffers& r, size_t n) {
        std::string text;
        for (size_t k = 0; k < n; ++k)
            text += (r.isNull(k) ? std::string("NULL") : std::string(r[k], r.length(k))) + "|";
        return text;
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
        std::string errors = connectTo(db);
        if (!errors.empty())
            return errors;
        const std::string table = "wd_signal_rows";
        dropLeftover(db, table);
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

// A table read in order gives the rows of the unpaged query, in its order,
// whatever the page size: where the driver would hold a whole result
// (MariaDB) the reader numbers the rows into a temporary table past the
// first page and reads them back by number; a table with a column that
// may compare without regard to case is read with DISTINCT. A visit that
// stops the read leaves the connection ready for the next read.
TEST_P(WorkingReads, OrderedReadsGiveTheRowsOfTheQueryPageByPage) {
    Isolated([&]() -> std::string {
        WorkingDatabase db;
        std::string errors = connectTo(db);
        if (!errors.empty())
            return errors;
        SqlDialect forms = SqlDialect::forProduct(db.dbmsName());
        forms.adaptTo(db.dbmsName());
        TableCatalog runTables;
        std::vector<StmSQL> exits, recursives;
        SqlStatementGenerator g(runTables, &exits, &recursives, static_cast<SqlCatalog*>(&db));
        g.setUp(SqlRunSetup{forms, true});
        const std::string table = "wd_ordered_rows";
        dropLeftover(db, table);
        db.run("CREATE TABLE " + table + " (a1 " + g.textColumnType() +
               ", a2 INTEGER, a3 VARCHAR(20))");
        std::string values;
        for (int i = 0; i < 23; ++i)  // 23 rows, "k7" twice, a NULL, texts out of numeric order
            values += std::string(values.empty() ? "" : ", ") + "('k" + std::to_string(i % 22) +
                      "', " + (i == 5 ? "NULL" : std::to_string(i % 3)) + ", '" +
                      (i % 2 ? "X" : "x") + "')";
        db.run("INSERT INTO " + table + " VALUES " + values);
        const std::vector<TableAttribute> exact = {{"a1", g.textColumnType()}, {"a2", "INTEGER"}};
        const std::vector<TableAttribute> loose = {{"a3", "VARCHAR(20)"}};
        auto rows = [&](const std::string& query, unsigned n) {
            std::vector<std::string> out;
            db.query(query, n, [&](const RowBuffers& r) { out.push_back(rowText(r, n)); });
            return out;
        };
        auto paged = [&](const std::vector<TableAttribute>& columns, unsigned page,
                         const std::string& viewOf) {
            forms.pageRows = page;
            g.setDialect(forms);
            const OrderedRead read = OrderedSelect(g, viewOf, columns);
            std::vector<std::string> out;
            ForEachOrderedRow(db, g, viewOf, columns, read, [&](const RowBuffers& r) {
                out.push_back(rowText(r, columns.size()));
            });
            return std::make_pair(out, read.distinct);
        };
        db.run("CREATE VIEW wd_ordered_exact AS SELECT a1, a2 FROM " + table);
        db.run("CREATE VIEW wd_ordered_loose AS SELECT a3 FROM " + table);
        const auto wantExact = rows("SELECT * FROM wd_ordered_exact ORDER BY 1, 2", 2);
        const auto wantLoose = rows("SELECT DISTINCT * FROM wd_ordered_loose ORDER BY 1", 1);
        for (unsigned page : {1u, 4u, 11u, 22u, 23u, 100u}) {
            const auto exactRead = paged(exact, page, "wd_ordered_exact");
            if (exactRead.first != wantExact || exactRead.second)
                errors +=
                    "the exact table in pages of " + std::to_string(page) + " reads otherwise\n";
            const auto looseRead = paged(loose, page, "wd_ordered_loose");
            if (looseRead.first.size() != wantLoose.size() || !looseRead.second)
                errors +=
                    "the loose table in pages of " + std::to_string(page) + " reads otherwise\n";
        }
        // A visit that stops after five rows of pages of four.
        forms.pageRows = 4;
        g.setDialect(forms);
        const OrderedRead read = OrderedSelect(g, "wd_ordered_exact", exact);
        unsigned visits = 0;
        try {
            ForEachOrderedRow(db, g, "wd_ordered_exact", exact, read, [&](const RowBuffers&) {
                if (++visits == 5)
                    throw std::runtime_error("enough");
            });
        } catch (const std::runtime_error&) {
        }
        if (paged(exact, 4, "wd_ordered_exact").first != wantExact)
            errors += "the read after a stopped one reads otherwise\n";
        db.run("DROP VIEW wd_ordered_exact");
        db.run("DROP VIEW wd_ordered_loose");
        db.run("DROP TABLE " + table);
        return errors;
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkingReads, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
