// The working database of the database-support mode, behind one door.
//
// How it works: one WorkingDatabase owns the connection to the working data
// source, the registry of the tables runs create there, the list of the
// tables this run created, the names present before the run, and the guard
// of the signals that must not leave tables behind. The evaluation reaches
// the database only through it: statements that change it go through run(),
// rows come through query(); the catalogue questions (does a table exist,
// its columns, the table list) are answered by it too. The SQL statement
// generator sees it as its SqlCatalog, so the generator's own statements
// take the same door.
//
// The registry is a table of the system's own (registryTable) with the
// columns (run_owner, table_name, table_kind, table_columns) and one marker
// row, written when the registry is made, by which a run tells the
// system's registry from a user table of that name: a table of that name
// without the marker is the user's, and the run refuses to work beside it.
// A run killed before its clean-up leaves its rows there, and the next run
// drops those of its tables that still carry its mark (the run's tag,
// written on every table and view it makes: SqlDialect::TableMark); a
// table of such a name without that mark was made by someone else since,
// and is left as it is, which the next run says on standard error.
//
// Runs beside each other in one database: PostgreSQL and MariaDB (MySQL)
// let them work at once, and a lock of the server (an advisory lock, a
// named lock) keeps their steps on the registry apart: making it, reading
// it, writing a row, dropping the rows of dead runs and, when no row of
// any run is left, dropping the registry. SQLite locks the whole file for
// every writer, and two runs whose transactions both read before they
// write wait on each other until the driver gives up; there a run holds
// the database file (an flock, which SQLite's own locks do not see) from
// before its first statement to the end of the process, and a run beside
// it waits for it. Either wait lasts at most the -DBWait= seconds, then
// the run stops and says what it waited for. A run that wants a table
// another live run has recorded stops with busyMessage; a name the run
// chooses for itself (a work table standing for a predicate whose own
// table is taken) is claimed under the lock of the registry, and one
// another run has claimed is passed over (claim).
//
// Invariants:
//  - From beginUse() to cleanUp(), a CREATE (and the new name of a rename)
//    is recorded in the registry before it runs; a name present before the
//    run is never created, no table present before the run is dropped, and
//    the clean-up drops no table the run has not recorded.
//  - Every statement's result is checked: a failing run() ends the
//    evaluation (EvaluationFailed), a failing query() answers false.
//  - A signal noted by the guard is acted on between statements and rows,
//    once: the clean-up runs (the hook the engine set), then the evaluation
//    ends (EvaluationFailed) with the signal still noted, and the guard of
//    the pipeline ends the process by it when it lets go.
//  - From prepare() to the end of the connection the run's session holds
//    a lock of its own (SqlDialect::takeRunLock), and a run looks at a
//    dead run's tables only once it could take that run's lock: no
//    statement of the dead run is still running in the server then.
//  - The registry goes last: a clean-up that cannot drop a table of the run
//    keeps the run's rows there for the next run, and says so. It goes only
//    while no run has a row in it, under the lock of the registry, and no
//    run writes a row there without that lock.
//  - An index is never recorded (it goes with its table), but its name is
//    checked like a table's where indexes share the namespace of tables.
//  - From beginWork() to cleanUp() the statements run in transactions
//    where the driver offers them, ended by commitWork(): the engine asks
//    after each round of a fixpoint, and the work is committed when the
//    last commit is older than kCommitEvery (so a statement no longer pays
//    a commit of its own, nor a short round, and no lock is held longer
//    than a round and that interval). A registry
//    row is committed as soon as it is written, before the table it names
//    is made, so that other runs see it and a killed run's rollback takes
//    the table and leaves the row; the clean-up commits the work before it
//    drops anything. Where a failed statement spoils the open transaction,
//    an optional statement runs inside a savepoint of its own. Where the
//    driver steps through a query's rows only outside a transaction
//    (SQLite's, which inside one copies the whole result into the client),
//    the answer is read between pauseWork() and resumeWork(), with the
//    work committed.
//  - A signal noted while a query's rows are visited is acted on once the
//    query is closed (SQLite drops no table while a statement still steps
//    through its rows).
//  - A deferred index (deferIndex) is made before the first statement or
//    query that names its table, or right after it when that statement is
//    an INSERT INTO the table: the table was empty until then, so its
//    first rows go in without an index to keep up and the index is made by
//    one sort. makeDeferredIndexes() makes those still waiting. An index
//    only speeds statements up: when it is made changes no result.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/dbmanager.h"
#include "database/evaluation_failed.h"
#include "dbeval/statements/sql_catalog.h"
#include "dbeval/statements/sql_dialect.h"

namespace velmor::dbeval {

using database::DBManager;
using database::DBQuery;
using database::DBStatement;
using database::RowBuffers;
using database::TableAttribute;

class SqlStatementGenerator;

// Thrown by WorkingDatabase::fail (and Solver::fail) and caught by
// Solver::DBGround, which cleans up and returns the code (see
// database/evaluation_failed.h).
using database::EvaluationFailed;

class WorkingDatabase : public SqlCatalog {
public:
    using Visit = std::function<void(const RowBuffers&)>;
    // How run() treats a failure: kRequired ends the evaluation, kOptional
    // reports it as a warning and answers false.
    enum Need { kRequired, kOptional };

    // The table in which runs record what they create. It carries a prefix
    // of the evaluation's own ("t_"), which no predicate's table gets.
    static const char* const registryTable;

    WorkingDatabase() = default;
    WorkingDatabase(const WorkingDatabase&) = delete;
    WorkingDatabase& operator=(const WorkingDatabase&) = delete;

    // --- the connection and the catalogue ---------------------------------
    // place: where the directive naming the data source was read (see
    // DBManager::createConnection).
    bool createConnection(const char* dataSource, const char* user, const char* password,
                          const std::string& place = std::string());
    bool isConnected() const { return db.connected; }
    // Disconnects (after the clean-up, or when the engine goes).
    void close() { db.close(); }
    std::string dbmsName() { return db.dbmsName(); }
    int existTable(const char* name, unsigned& arity) { return db.existTable(name, arity); }
    std::vector<TableAttribute> getColumns(const char* name, unsigned count) {
        return db.getColumns(name, count);
    }
    // Whether another connection's database is the file this one works in
    // (SQLite: the same file under another data source's name).
    bool sharesFileWith(DBManager& other);
    std::string catalogueName(const std::string& name) { return db.catalogueName(name); }
    std::string quoteIdentifier(const std::string& name) { return db.quoteIdentifier(name); }
    std::vector<std::string> tableNames(bool* ok = nullptr) { return db.tableNames(ok); }
    size_t maxTableNameLength() { return db.maxTableNameLength(); }
    bool lookUpProcedure(const std::string& name, const char* text) {
        return db.lookUpProcedure(name, text);
    }
    // The generator's view (SqlCatalog): its statements go to run().
    int existTable(const std::string& name, unsigned& arity) override {
        return db.existTable(name.c_str(), arity);
    }
    std::vector<TableAttribute> getColumns(const std::string& name, unsigned count) override {
        return db.getColumns(name.c_str(), count);
    }
    bool executeUpdate(const std::string& statement) override {
        run(statement);
        return true;
    }

    // --- the doors -----------------------------------------------------------
    // Runs a statement that returns no rows (see the invariants).
    bool run(const std::string& statement, Need need = kRequired);
    // The index statement of a table that no statement has named yet:
    // made when a statement first names the table (see the invariants).
    // table: the table's name as the statements write it (quoted).
    void deferIndex(const std::string& table, std::string index);
    // Makes every deferred index still waiting.
    void makeDeferredIndexes();
    // Runs a query and hands visit each row of its first columns columns.
    // False after a failure (reported unless quiet). A signal noted while
    // the rows are read closes the query and is acted on.
    bool query(const std::string& text, unsigned columns, const Visit& visit,
               DBQuery::Report report = DBQuery::kReport);
    // Rows for one table, sent through prepared INSERT statements whose
    // text holds many rows of bound parameters ("INSERT INTO t VALUES (?,
    // ?), (?, ?), ..."): no value reaches a statement text, and a server
    // parses the statement once, not once per batch. A failing execution
    // ends the evaluation, as a failing run() does.
    class RowInsert {
    public:
        // prefix: "INSERT INTO t VALUES"; types: the SQL type of each
        // column; total: the rows that will be given.
        RowInsert(WorkingDatabase& db, std::string prefix, std::vector<SQLSMALLINT> types,
                  size_t total);
        ~RowInsert();
        RowInsert(const RowInsert&) = delete;
        RowInsert& operator=(const RowInsert&) = delete;
        // The value of column (from 0) of the row being built.
        void text(unsigned column, const std::string& value);
        // Ends the row (the total() rows are given, no more).
        void endRow();
        // The rows of one statement: at most kRows, and at most
        // kParameters values in all (the smallest limit of the drivers).
        static size_t groupRows(size_t columns);
        static constexpr size_t kRows = 500;
        static constexpr size_t kParameters = 900;

    private:
        WorkingDatabase& db;
        std::string prefix;
        std::vector<SQLSMALLINT> types;
        size_t left;         // rows still to come
        size_t inGroup = 0;  // rows given to the current statement
        size_t group = 0;    // the rows of the current statement
        std::unique_ptr<DBStatement> statement;
        void open();
    };

    // Ends the evaluation: the message (when not empty) on standard error,
    // then EvaluationFailed (database::FailEvaluation).
    [[noreturn]] static void fail(const std::string& message) { database::FailEvaluation(message); }
    // "The working database already holds a table named T, ...".
    static std::string clashMessage(const std::string& table);
    // "The table T belongs to another run ...: wait for it to end, ...".
    static std::string busyMessage(const std::string& table);
    // The message that refuses a name present before the run: busyMessage
    // for a table of a live run, the same as clashMessage for an index,
    // else clashMessage.
    std::string refusal(const std::string& table) const;
    // "WHAT has been held by another run for N seconds, ...".
    static std::string heldMessage(const std::string& what, int seconds);

    // --- the runs beside this one ---------------------------------------------
    // What the server offers to keep runs apart (the lock of the registry,
    // one run at a time), which indexes share the namespace of tables, and
    // how long a run waits for the lock or the database (seconds). Set
    // before prepare().
    void shareWith(const SqlDialect& forms, int waitSeconds);

    // --- the guard -------------------------------------------------------------
    // The names the statements are written with (its sqlName, sqlString).
    void useNames(const SqlStatementGenerator* generator) { names = generator; }
    // The clean-up that runs before a signal ends the run.
    void onSignal(std::function<void()> cleanUpHook) { cleanup = std::move(cleanUpHook); }
    // From the connection on: the clean-up has work, and a signal waits
    // for it.
    void beginUse();
    bool inUse() const { return using_; }
    // The run's tag, kTagLength hexadecimal digits fixed by beginUse(),
    // different for every run (the host, the process, the time and a
    // random number make it): the work tables whose names would be the
    // same in every run carry it (SqlStatementGenerator::runTableName), so
    // runs beside each other never want one such table.
    const std::string& runTag() const { return tag; }
    static constexpr size_t kTagLength = 8;
    // Opens the transaction of the evaluation (see the invariants);
    // guardOptional: a failure aborts the transaction, so run() keeps
    // each optional statement inside a savepoint.
    void beginWork(bool guardOptional);
    // Commits the work so far and goes on in a new transaction, when
    // forced or when the last commit is older than kCommitEvery.
    void commitWork(bool force = false);
    static constexpr std::chrono::milliseconds kCommitEvery{500};
    // Before and after a long read (the answer): pauseWork() commits the
    // work and leaves the transaction closed where the driver steps through
    // rows only outside one (see the invariants), and does nothing
    // elsewhere; resumeWork() opens the transaction again, or elsewhere
    // commits the work as commitWork(true) does.
    void pauseWork();
    void resumeWork();
    // On SQLite, waits until no other run holds the database and holds it
    // to the end of the process; drops the tables of runs that have ended
    // without their clean-up, then reads the names present before the run
    // and those of live runs. Ends the evaluation when it cannot.
    void prepare();
    // The names present before the run (lower case, sorted): tables,
    // views, and the indexes where they share the namespace of tables.
    const std::vector<std::string>& namesBefore() const { return tablesBefore; }
    bool existedBefore(const std::string& table) const;
    // Whether a run still going recorded the table (lower case).
    bool busy(const std::string& table) const { return busyTables.count(table) != 0; }
    // Takes a name the run chose for a table of its own, one it could
    // have chosen otherwise (Solver::freeTableName): false when a run still
    // going has recorded it (then the run takes another), else the name is
    // recorded for this run at once, under the lock of the registry, so
    // that two runs that choose at once never choose alike. Outside an
    // evaluation (tests of single stages) every name is taken as it is.
    bool claim(const std::string& table);
    // The longest table name the server keeps (0: no limit known).
    size_t nameLimit() const { return limit; }
    // Drops the given DROP statements' tables that the run may drop (not
    // one present before the run, each once, only those the catalogue
    // lists), then those the run recorded and the statements did not name
    // (newest first, none of kept), then its registry rows and, when no
    // run has rows left, the registry. Runs once per beginUse().
    void cleanUp(const std::vector<std::string>& drops, const std::set<std::string>& kept);
    // Acts on a noted signal (see the invariants; the signals are noted by
    // database/signal_guard.h).
    void checkSignal();
    // The number of the next numbered table a paged read makes (from 1;
    // see ordered_read.h): one name per table while another is open.
    unsigned nextNumberedTable() { return ++numberedTables; }

private:
    unsigned numberedTables = 0;
    DBManager db;
    const SqlStatementGenerator* names = nullptr;
    std::function<void()> cleanup;
    bool using_ = false;
    // checkSignal has cleaned up for the noted signal: the evaluation is
    // being left, and later checks let it go.
    bool signalActedOn = false;
    std::vector<std::string> tablesBefore;
    // The tables this run created (and whether each is a view), recorded
    // in the registry, in the order of creation.
    std::vector<std::pair<std::string, bool>> created;
    std::set<std::string> busyTables;
    // "host:pid", the owner of this run's rows of the registry.
    std::string owner;
    std::string tag;
    bool registryMade = false;
    bool optionalInSavepoint = false;
    bool paused = false;    // between pauseWork() and resumeWork()
    unsigned visiting = 0;  // queries whose rows are being visited
    std::chrono::steady_clock::time_point lastCommit;
    size_t limit = 0;
    // What shareWith was given.
    std::string takeLock, giveLock, indexNames;
    std::string takeRunLock, giveRunLock;
    bool oneRunAtATime = false;
    bool stepsApart = false;  // snapshotTransactions
    SqlDialect::TableMark tableMark = SqlDialect::TableMark::kNone;
    std::chrono::seconds wait{60};
    unsigned lockDepth = 0;
    // The indexes present before the run where they share the namespace
    // of tables (lower case, sorted).
    std::vector<std::string> indexesBefore;
    // Deferred indexes: the quoted table name and the index statement.
    std::vector<std::pair<std::string, std::string>> deferredIndexes;
    // Makes the deferred indexes whose tables the text names, except,
    // where mayFill (a statement, not a query), the one of the table the
    // text is an INSERT INTO: that index is returned, to be made after the
    // statement ("" when none).
    std::string settleDeferredIndexes(const std::string& text, bool mayFill);
    // run() without the deferred indexes.
    bool runNow(const std::string& statement, Need need);

    // The lock of the session of the run of owner of (see
    // SqlDialect::takeRunLock) asked for once: 1 taken, 0 held by another
    // session, -1 the query failed.
    int tryRunLock(const std::string& of);
    // Waits, at most the wait, until the lock of the run of owner of can
    // be taken: keeps it (keep, this run's own) or gives it back at once
    // (a dead run's, whose session has then ended). A no-op where the
    // server has no such lock.
    void awaitRunLock(const std::string& of, bool keep);

    // The lock of the registry for the life of the object, waited for at
    // most the wait; a no-op where the server has none. When it cannot be
    // had, kEnds ends the evaluation (acting on a signal while it waits),
    // kGivesUp (the clean-up) goes on without it: held() is false.
    class RegistryLock {
    public:
        enum Failure { kEnds, kGivesUp };
        explicit RegistryLock(WorkingDatabase& owner, Failure failure = kEnds);
        ~RegistryLock();
        RegistryLock(const RegistryLock&) = delete;
        RegistryLock& operator=(const RegistryLock&) = delete;
        bool held() const { return up; }

    private:
        WorkingDatabase& db;
        bool up = false;
    };
    // A short pause of a wait, acting on a signal.
    static constexpr std::chrono::milliseconds kPause{20};
    void pause();
    // SQLite: waits for the database file (see prepare).
    void holdDatabase();
    // The descriptor of the database file held (-1: none). It stays open
    // to the end of the process, also past this object: closing any
    // descriptor of a file drops every lock the process holds on it,
    // SQLite's own included.
    int heldFile = -1;
    // Whether a run still going has recorded the table.
    bool recordedByOther(const std::string& table);

    std::string name(const std::string& table);
    std::string value(const std::string& text) const;
    // Drops the tables that runs which have ended without their clean-up
    // recorded in the registry, and notes those of live runs.
    void recoverDeadRuns();
    // Records a table the next statement creates; false when the run has
    // recorded it before.
    bool record(const std::string& table, bool view);
    // Makes the registry, or checks that the one there is the system's
    // (under the lock of the registry).
    void makeRegistry();
    // This run has recorded the table (in `created`).
    bool isRecorded(const std::string& table) const;
    // The mark this run writes on the tables it makes and in its rows of
    // the registry ("velmor run " and the tag).
    std::string mark() const;
    // The mark the table or view of that name carries ("" for none);
    // *read: whether it could be read.
    std::string markOf(const std::string& table, bool* read);
    // Whether the table named registryTable is the system's own: its
    // columns and the marker row.
    bool ownRegistry();
};

}  // namespace velmor::dbeval
