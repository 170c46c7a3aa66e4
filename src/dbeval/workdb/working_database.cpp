// The working database's one owner: the statements, the registry, the
// clean-up and the signal guard. See the header note of
// dbeval/workdb/working_database.h.
//
// Registry rows: (run_owner, table_name, table_kind, table_columns).
// run_owner is "host:pid" of the run; table_kind is "VIEW" or "TABLE";
// table_columns the run's mark ("velmor run " and its tag). A row is
// written before the statement that creates its table runs, so a table of
// the run is always recorded; a row may name a table that was never made.
// Every table and view the run makes carries the same mark where the
// product keeps one (SqlDialect::TableMark; a temporary table needs none):
// a dead run's table is dropped only while the table of that name carries
// the mark of that run's rows, so a table made later under a name the run
// recorded (or never made), even with the same columns, is not taken for
// the run's. One row of kind "REGISTRY" marks the table as the system's
// own.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/check.h"
#include "database/signal_guard.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/workdb/working_database.h"

namespace velmor::dbeval {

const char* const WorkingDatabase::registryTable = "t_velmor_run_tables";

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The identifier at text[at]: quoted with ", ` or [ ], or bare up to a
// blank or "("; quotes removed, letter case kept. *end (when given): the
// position after it.
std::string identifierAt(const std::string& text, size_t at, size_t* end = nullptr) {
    std::string out;
    size_t k = at;
    if (at < text.size()) {
        const char open = text[at];
        if (open == '"' || open == '`' || open == '[') {
            const char close = open == '[' ? ']' : open;
            for (k = at + 1; k < text.size(); ++k) {
                if (text[k] == close) {
                    if (k + 1 < text.size() && text[k + 1] == close && close != ']') {
                        out += close;
                        ++k;
                        continue;
                    }
                    ++k;
                    break;
                }
                out += text[k];
            }
        } else {
            for (; k < text.size() && text[k] != ' ' && text[k] != '('; ++k)
                out += text[k];
        }
    }
    if (end != nullptr)
        *end = std::min(k, text.size());
    return out;
}

enum class Made { kNothing, kTable, kView, kIndex };

// What a statement makes: the table, view or index of a CREATE (CREATE
// TABLE, CREATE VIEW, CREATE INDEX) or the new name of a rename, and which.
struct MadeName {
    std::string name;  // empty: the statement makes nothing
    Made kind = Made::kNothing;
    bool created = false;               // by a CREATE, not a rename
    bool temporary = false;             // a temporary table (it ends with the session)
    size_t nameBegin = 0, nameEnd = 0;  // where the CREATE spells the name
};

MadeName madeBy(const std::string& statement) {
    MadeName made;
    for (const char* form : {"CREATE TABLE ", "CREATE TEMPORARY TABLE ", "CREATE UNLOGGED TABLE ",
                             "CREATE VIEW ", "CREATE INDEX "})
        if (startsWith(statement, form)) {
            made.kind = startsWith(statement, "CREATE VIEW ")    ? Made::kView
                        : startsWith(statement, "CREATE INDEX ") ? Made::kIndex
                                                                 : Made::kTable;
            made.created = true;
            made.temporary = startsWith(statement, "CREATE TEMPORARY ");
            made.nameBegin = std::char_traits<char>::length(form);
            made.name = identifierAt(statement, made.nameBegin, &made.nameEnd);
            return made;
        }
    if (startsWith(statement, "ALTER TABLE ") || startsWith(statement, "RENAME ")) {
        const size_t to = statement.rfind(" TO ");
        if (to != std::string::npos) {
            made.kind = Made::kTable;
            made.name = identifierAt(statement, to + 4);
        }
    }
    return made;
}

const char* const kMarkerKind = "REGISTRY";
const char* const kMarker = "velmor run registry 1";
const char* const kRegistryColumns[] = {"run_owner", "table_name", "table_kind", "table_columns"};
// The start of the mark a run writes on the tables it makes and in its
// registry rows; the run's tag follows.
const char* const kMarkPrefix = "velmor run ";

// A digest of a column signature (64-bit FNV-1a, in hexadecimal): it fits
// the registry's column whatever the width of the table.
std::string Digest(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int k = 15; k >= 0; --k, h >>= 4)
        out[static_cast<size_t>(k)] = digits[h & 15];
    return out;
}

std::string hostName() {
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0)
        return "localhost";
    return host;
}

// Whether the run that owns rows of the registry may still be running: a
// process of that number lives on this host. A run of another host cannot
// be asked and counts as running.
bool ownerAlive(const std::string& owner, const std::string& host) {
    const size_t colon = owner.rfind(':');
    if (colon == std::string::npos || owner.compare(0, colon, host) != 0)
        return true;
    const long pid = std::strtol(owner.c_str() + colon + 1, nullptr, 10);
    if (pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

// --- signals -----------------------------------------------------------------

void WorkingDatabase::checkSignal() {
    // Inside a visit the query acts on it once it is closed (see query()).
    if (database::PendingSignal() == 0 || signalActedOn || visiting != 0)
        return;
    signalActedOn = true;
    if (cleanup)
        cleanup();
    db.close();
    std::cerr.flush();
    // The signal stays noted: the evaluation ends as on a failure, and the
    // guard that noted it ends the process by it when it lets go.
    fail("");
}

void WorkingDatabase::beginUse() {
    using_ = true;
    signalActedOn = false;
    if (owner.empty())
        owner = hostName() + ":" + std::to_string(static_cast<long>(getpid()));
    if (tag.empty()) {
        // The owner alone would repeat when a process number comes back;
        // the time and a random number keep two runs apart.
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        tag =
            Digest(owner + ":" + std::to_string(now) + ":" + std::to_string(std::random_device{}()))
                .substr(0, kTagLength);
    }
    database::BeginDatabaseWork();
}

void WorkingDatabase::beginWork(bool guardOptional) {
    optionalInSavepoint = guardOptional;
    lastCommit = std::chrono::steady_clock::now();
    db.beginTransaction();
}

void WorkingDatabase::commitWork(bool force) {
    checkSignal();
    if (!db.inTransaction())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastCommit < kCommitEvery)
        return;
    lastCommit = now;
    if (!db.commit())
        fail("The evaluation stops: the working database did not commit its work.");
    db.beginTransaction();
}

void WorkingDatabase::pauseWork() {
    checkSignal();
    if (!db.stepsOutsideTransactions() || !db.inTransaction())
        return;
    if (!db.commit())
        fail("The evaluation stops: the working database did not commit its work.");
    paused = true;
}

void WorkingDatabase::resumeWork() {
    if (!paused) {
        commitWork(true);
        return;
    }
    paused = false;
    checkSignal();
    lastCommit = std::chrono::steady_clock::now();
    db.beginTransaction();
}

// --- the connection and the doors ---------------------------------------------

bool WorkingDatabase::createConnection(const char* dataSource, const char* user,
                                       const char* password, const std::string& place) {
    db.stepThroughRows();
    return db.createConnection(dataSource, user, password, place);
}

std::string WorkingDatabase::clashMessage(const std::string& table) {
    return "The working database already holds a table named " + table +
           ", which this run needs for its own work: rename or drop that table, or work in another database.";
}

std::string WorkingDatabase::busyMessage(const std::string& table) {
    return "The table " + table +
           " belongs to another run that works in this database: wait for it to end, or "
           "work in another database.";
}

std::string WorkingDatabase::refusal(const std::string& table) const {
    const std::string folded = DBManager::foldCase(table);
    if (busy(folded))
        return busyMessage(table);
    if (std::binary_search(indexesBefore.begin(), indexesBefore.end(), folded))
        return "The working database already holds an index named " + table +
               ", whose name this run needs for its own work: rename or drop that index, or work in another "
               "database.";
    return clashMessage(table);
}

std::string WorkingDatabase::heldMessage(const std::string& what, int seconds) {
    return what + " has been held by another run for " + std::to_string(seconds) +
           (seconds == 1 ? " second" : " seconds") +
           ", the longest this run waits (-DBWait=): wait for that run to end, or work in another database.";
}

std::string WorkingDatabase::name(const std::string& table) {
    return names != nullptr ? names->sqlName(table) : db.quoteIdentifier(table);
}

std::string WorkingDatabase::value(const std::string& text) const {
    if (names != nullptr)
        return names->sqlString(text);
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool WorkingDatabase::existedBefore(const std::string& table) const {
    return std::binary_search(tablesBefore.begin(), tablesBefore.end(), DBManager::foldCase(table));
}

bool WorkingDatabase::isRecorded(const std::string& table) const {
    const std::string folded = DBManager::foldCase(table);
    for (const auto& made : created)
        if (DBManager::foldCase(made.first) == folded)
            return true;
    return false;
}

bool WorkingDatabase::record(const std::string& table, bool view) {
    // A name is recorded once (the delta rotation makes its tables again
    // in every round).
    if (isRecorded(table))
        return false;
    const std::string registry = name(registryTable);
    // Making the registry and writing a row beside those of other runs is
    // one step for the runs beside this one: under the lock, ended by a
    // commit. Where a transaction reads what was committed when it began
    // (MariaDB, MySQL), the step has a transaction of its own, so that it
    // sees the rows the others committed before it.
    if (stepsApart)
        commitWork(true);
    RegistryLock lock(*this);
    makeRegistry();
    // Another run may have recorded the name since this run looked.
    if (recordedByOther(table))
        fail(busyMessage(table));
    VELMOR_CHECK(lockDepth > 0, "no run writes a row in the registry without its lock");
    if (!db.executeUpdate(("INSERT INTO " + registry + " VALUES(" + value(owner) + ", " +
                           value(table) + (view ? ", 'VIEW', " : ", 'TABLE', ") + value(mark()) +
                           ")")
                              .c_str()))
        fail("");
    // The row is seen by other runs, and outlives a rollback, before the
    // table is made.
    created.emplace_back(table, view);
    commitWork(true);
    return true;
}

void WorkingDatabase::makeRegistry() {
    if (registryMade)
        return;
    const std::string registry = name(registryTable);
    unsigned n = 0;
    if (db.existTable(registryTable, n) == 0) {
        if (!db.executeUpdate(("CREATE TABLE " + registry +
                               " ( run_owner VARCHAR(255), table_name " +
                               "VARCHAR(255), table_kind VARCHAR(10), table_columns VARCHAR(40) )")
                                  .c_str()) ||
            !db.executeUpdate(("INSERT INTO " + registry + " VALUES('', '', " + value(kMarkerKind) +
                               ", " + value(kMarker) + ")")
                                  .c_str()))
            fail("");
    } else if (!ownRegistry()) {
        // Made by another program since this run looked.
        fail(clashMessage(registryTable));
    }
    registryMade = true;
}

bool WorkingDatabase::claim(const std::string& table) {
    if (!using_)
        return true;
    if (isRecorded(table))
        return false;
    if (stepsApart)
        commitWork(true);
    RegistryLock lock(*this);
    makeRegistry();
    if (recordedByOther(table))
        return false;
    record(table, false);
    return true;
}

bool WorkingDatabase::recordedByOther(const std::string& table) {
    bool other = false;
    const std::string host = hostName();
    const bool read =
        query("SELECT run_owner FROM " + name(registryTable) + " WHERE table_kind <> " +
                  value(kMarkerKind) + " AND run_owner <> " + value(owner) +
                  " AND LOWER(table_name) = " + value(DBManager::foldCase(table)),
              1, [&](const RowBuffers& row) { other = other || ownerAlive(row[0], host); });
    if (!read)
        fail("The registry " + std::string(registryTable) +
             " of the working database cannot be read.");
    return other;
}

// --- the runs beside this one ---------------------------------------------------

void WorkingDatabase::shareWith(const SqlDialect& forms, int waitSeconds) {
    takeLock = forms.takeRegistryLock;
    giveLock = forms.giveRegistryLock;
    oneRunAtATime = forms.oneRunAtATime;
    stepsApart = forms.snapshotTransactions;
    indexNames = forms.indexNames;
    takeRunLock = forms.takeRunLock;
    giveRunLock = forms.giveRunLock;
    tableMark = forms.tableMark;
    wait = std::chrono::seconds(waitSeconds);
}

void WorkingDatabase::pause() {
    checkSignal();
    std::this_thread::sleep_for(kPause);
    checkSignal();
}

// The depth counts the locks of this run that are up: only the outermost
// takes and gives the server's lock (a clean-up run by a signal may nest
// inside a lock). The server's lock is asked for without the signal check
// of query(): the clean-up takes it too, also while a signal waits for it.
WorkingDatabase::RegistryLock::RegistryLock(WorkingDatabase& owner, Failure failure) : db(owner) {
    if (db.takeLock.empty() || db.lockDepth > 0) {
        ++db.lockDepth;
        up = true;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + db.wait;
    for (;;) {
        int taken = -1;
        {
            DBQuery q(db.db, db.takeLock, 1, failure == kEnds ? DBQuery::kReport : DBQuery::kQuiet);
            if (q.fetch() == 1)
                taken = std::string(q[0]) == "1" ? 1 : 0;
        }
        if (taken == 1) {
            db.lockDepth = 1;
            up = true;
            return;
        }
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (failure == kGivesUp && (taken < 0 || late))
            return;
        if (taken < 0)
            fail(
                "The evaluation stops: the working database did not give the lock of its registry.");
        if (late)
            fail(heldMessage(
                "The registry " + std::string(registryTable) + " of the working database",
                static_cast<int>(db.wait.count())));
        if (failure == kEnds)
            db.pause();
        else
            std::this_thread::sleep_for(kPause);
    }
}

// The lock query of a run with owner of's text in its slot.
static std::string withOwner(std::string query, const std::string& ownerText) {
    const std::string slot = SqlDialect::kOwnerSlot;
    for (size_t at = query.find(slot); at != std::string::npos;
         at = query.find(slot, at + ownerText.size()))
        query.replace(at, slot.size(), ownerText);
    return query;
}

int WorkingDatabase::tryRunLock(const std::string& of) {
    DBQuery q(db, withOwner(takeRunLock, value(of)), 1, DBQuery::kReport);
    if (q.fetch() != 1)
        return -1;
    return std::string(q[0]) == "1" ? 1 : 0;
}

void WorkingDatabase::awaitRunLock(const std::string& of, bool keep) {
    if (takeRunLock.empty())
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int taken = tryRunLock(of);
        if (taken < 0)
            fail("The evaluation stops: the working database did not give the lock of a run.");
        if (taken == 1)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            fail(
                "The working database still runs the statements of the run " + of +
                ", which has ended, after " + std::to_string(wait.count()) +
                (wait.count() == 1 ? " second" : " seconds") +
                ", the longest this run waits (-DBWait=): try again when the server has ended them.");
        pause();
    }
    if (!keep) {
        DBQuery give(db, withOwner(giveRunLock, value(of)), 1, DBQuery::kQuiet);
        give.fetch();
    }
}

WorkingDatabase::RegistryLock::~RegistryLock() {
    if (!up || --db.lockDepth > 0 || db.takeLock.empty() || !db.isConnected())
        return;
    DBQuery give(db.db, db.giveLock, 1, DBQuery::kQuiet);
    give.fetch();
}

namespace {

// The file of a SQLite connection's main database into *file ("" for one
// in memory or a temporary one); false where the query failed.
bool MainFileOf(DBManager& db, std::string* file, DBQuery::Report report) {
    file->clear();
    DBQuery list(db, "PRAGMA database_list", 3, report);
    int fetched;
    while ((fetched = list.fetch()) == 1)
        if (std::string(list[1]) == "main")
            *file = list[2];
    return fetched == 0;
}

}  // namespace

bool WorkingDatabase::sharesFileWith(DBManager& other) {
    std::string file;
    struct stat mine {};
    struct stat theirs {};
    return heldFile >= 0 && MainFileOf(other, &file, DBQuery::kQuiet) && !file.empty() &&
           fstat(heldFile, &mine) == 0 && stat(file.c_str(), &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

void WorkingDatabase::holdDatabase() {
    if (heldFile >= 0)
        return;
    std::string file;
    if (!MainFileOf(db, &file, DBQuery::kReport))
        fail("");
    // A database in memory, or a temporary one, is the connection's own.
    if (file.empty())
        return;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without these locks: runs are not kept apart. The
        // connection holds no lock of SQLite yet, so the file may close.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            fail(
                heldMessage("The SQLite working database " + file, static_cast<int>(wait.count())));
        }
        pause();
    }
    heldFile = fd;
}

std::string WorkingDatabase::mark() const { return kMarkPrefix + tag; }

std::string WorkingDatabase::markOf(const std::string& table, bool* read) {
    std::string text;
    switch (tableMark) {
        case SqlDialect::TableMark::kNone:
            *read = false;
            return std::string();
        case SqlDialect::TableMark::kInDefinition:
            text =
                "SELECT sql FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = " +
                value(DBManager::foldCase(table));
            break;
        case SqlDialect::TableMark::kTableOption:
            text =
                "SELECT table_comment FROM information_schema.tables WHERE table_schema = DATABASE() "
                "AND table_name = " +
                value(table);
            break;
        case SqlDialect::TableMark::kCommentOn:
            text = "SELECT obj_description(to_regclass(" + value(name(table)) + "), 'pg_class')";
            break;
    }
    const std::string question = text;
    text.clear();
    bool found = false;
    *read = query(
        question, 1,
        [&](const RowBuffers& row) {
            text = row[0];
            found = true;
        },
        DBQuery::kQuiet);
    if (tableMark == SqlDialect::TableMark::kInDefinition) {
        // The mark is a comment of the CREATE text the catalogue keeps.
        const size_t open = text.find("/* " + std::string(kMarkPrefix));
        const size_t close = open == std::string::npos ? open : text.find(" */", open);
        text = close == std::string::npos ? std::string() : text.substr(open + 3, close - open - 3);
    }
    return found ? text : std::string();
}

bool WorkingDatabase::ownRegistry() {
    unsigned n = 0;
    if (db.existTable(registryTable, n) != 1 || n != 4)
        return false;
    const std::vector<TableAttribute> columns = db.getColumns(registryTable, n);
    if (columns.size() != 4)
        return false;
    for (size_t k = 0; k < 4; ++k)
        if (DBManager::foldCase(columns[k].name) != kRegistryColumns[k])
            return false;
    unsigned marks = 0;
    const bool read = query(
        "SELECT count(*) FROM " + name(registryTable) +
            " WHERE table_kind = " + value(kMarkerKind) + " AND table_columns = " + value(kMarker),
        1, [&](const RowBuffers& row) { marks = static_cast<unsigned>(std::atoi(row[0])); });
    return read && marks == 1;
}

void WorkingDatabase::deferIndex(const std::string& table, std::string index) {
    deferredIndexes.emplace_back(table, std::move(index));
}

void WorkingDatabase::makeDeferredIndexes() {
    checkSignal();
    std::vector<std::pair<std::string, std::string>> waiting;
    waiting.swap(deferredIndexes);
    for (const auto& entry : waiting)
        runNow(entry.second, kRequired);
}

std::string WorkingDatabase::settleDeferredIndexes(const std::string& statement, bool mayFill) {
    std::string after;
    for (size_t k = 0; k < deferredIndexes.size();) {
        if (statement.find(deferredIndexes[k].first) == std::string::npos) {
            ++k;
            continue;
        }
        const std::string table = std::move(deferredIndexes[k].first);
        std::string index = std::move(deferredIndexes[k].second);
        deferredIndexes.erase(deferredIndexes.begin() + static_cast<std::ptrdiff_t>(k));
        if (mayFill && after.empty() && statement.rfind("INSERT INTO " + table + " ", 0) == 0)
            after = std::move(index);
        else
            runNow(index, kRequired);
    }
    return after;
}

bool WorkingDatabase::run(const std::string& statement, Need need) {
    checkSignal();
    if (deferredIndexes.empty())
        return runNow(statement, need);
    const std::string after = settleDeferredIndexes(statement, true);
    const bool done = runNow(statement, need);
    if (!after.empty())
        runNow(after, kRequired);
    return done;
}

bool WorkingDatabase::runNow(const std::string& statement, Need need) {
    // Outside an evaluation (tests of single stages) nothing is recorded:
    // no clean-up would clear the rows.
    const MadeName made = using_ ? madeBy(statement) : MadeName();
    // A table or view the run makes carries the run's mark, unless it ends
    // with the session (see recoverDeadRuns).
    const bool marked = made.created && !made.temporary && made.kind != Made::kIndex;
    std::string text;
    if (!made.name.empty()) {
        if (existedBefore(made.name))
            fail(refusal(made.name));
        if (limit != 0 && made.name.size() > limit) {
            if (names != nullptr)
                names->reportLongName(made.name, limit);
            fail(names != nullptr ? "" : "Name too long for the database: " + made.name);
        }
        // An index goes with its table.
        if (made.kind != Made::kIndex)
            record(made.name, made.kind == Made::kView);
        VELMOR_CHECK(made.kind == Made::kIndex || isRecorded(made.name),
                     "a CREATE is recorded in the registry before it runs");
        if (marked && tableMark == SqlDialect::TableMark::kInDefinition)
            text = statement.substr(0, made.nameEnd) + " /* " + mark() + " */" +
                   statement.substr(made.nameEnd);
        // A table's option; a view, and a table made from a query, have no
        // place for it.
        else if (marked && tableMark == SqlDialect::TableMark::kTableOption &&
                 made.kind == Made::kTable && statement.find(" SELECT ") == std::string::npos)
            text = statement + " COMMENT = " + value(mark());
    }
    const bool savepoint = need == kOptional && optionalInSavepoint && db.inTransaction();
    if (savepoint && !db.executeUpdate("SAVEPOINT velmor_optional"))
        fail("The evaluation stops: a statement failed in the working database.");
    if (db.executeUpdate(text.empty() ? statement.c_str() : text.c_str())) {
        if (marked && tableMark == SqlDialect::TableMark::kCommentOn &&
            !db.executeUpdate(("COMMENT ON " +
                               std::string(made.kind == Made::kView ? "VIEW " : "TABLE ") +
                               statement.substr(made.nameBegin, made.nameEnd - made.nameBegin) +
                               " IS " + value(mark()))
                                  .c_str()))
            fail("The evaluation stops: a statement failed in the working database.");
        if (savepoint)
            db.executeUpdate("RELEASE SAVEPOINT velmor_optional");
        return true;
    }
    if (savepoint)
        db.executeUpdate("ROLLBACK TO SAVEPOINT velmor_optional");
    checkSignal();
    if (need == kOptional)
        return false;
    fail("The evaluation stops: a statement failed in the working database.");
}

// --- rows with bound values ---------------------------------------------------

WorkingDatabase::RowInsert::RowInsert(WorkingDatabase& db, std::string prefix,
                                      std::vector<SQLSMALLINT> types, size_t total)
    : db(db), prefix(std::move(prefix)), types(std::move(types)), left(total) {}

WorkingDatabase::RowInsert::~RowInsert() = default;

size_t WorkingDatabase::RowInsert::groupRows(size_t columns) {
    return std::max<size_t>(1, std::min(kRows, kParameters / std::max<size_t>(1, columns)));
}

// The statement of the next rows: a full group (prepared once), or the
// last rows.
void WorkingDatabase::RowInsert::open() {
    const size_t rows = std::min(left, groupRows(types.size()));
    inGroup = 0;
    if (statement && rows == group)
        return;
    group = rows;
    std::string row = "(";
    for (size_t c = 0; c < types.size(); ++c)
        row += c ? ", ?" : "?";
    row += ")";
    std::string text = prefix;
    text.reserve(prefix.size() + group * (row.size() + 2) + 1);
    for (size_t r = 0; r < group; ++r)
        (text += r ? ", " : " ") += row;
    statement.reset();
    db.checkSignal();
    statement = std::make_unique<DBStatement>(
        db.db, text, types, "---WARNING---\n\nError in upload", static_cast<unsigned>(group));
    if (!statement->ok())
        fail("The evaluation stops: a statement failed in the working database.");
}

void WorkingDatabase::RowInsert::text(unsigned column, const std::string& value) {
    if (!statement || inGroup == group)
        open();
    statement->text(column, value);
}

void WorkingDatabase::RowInsert::endRow() {
    if (!statement->endRow())
        fail("The evaluation stops: a statement failed in the working database.");
    --left;
    if (++inGroup == group)
        db.checkSignal();
}

bool WorkingDatabase::query(const std::string& text, unsigned columns, const Visit& visit,
                            DBQuery::Report report) {
    checkSignal();
    if (!deferredIndexes.empty())
        settleDeferredIndexes(text, false);
    int fetched = -1;
    {
        // Counts this query's visits also when a visit leaves by throwing.
        struct Visiting {
            unsigned& depth;
            explicit Visiting(unsigned& d) : depth(d) { ++depth; }
            ~Visiting() { --depth; }
        } visiting(this->visiting);
        DBQuery q(db, text, columns, report);
        while (database::PendingSignal() == 0 && (fetched = q.fetch()) == 1)
            visit(q.row());
    }
    checkSignal();
    return fetched == 0;
}

// --- before the run writes ------------------------------------------------------

void WorkingDatabase::prepare() {
    // A product that names no limit gets the one the run's own names keep.
    limit = db.maxTableNameLength();
    if (limit == 0)
        limit = SqlStatementGenerator::MaxNameLength;
    if (oneRunAtATime)
        holdDatabase();
    // Held before this run writes its first row of the registry: a later
    // run that finds the rows of this one dead waits for this session.
    awaitRunLock(owner, true);
    {
        // The names present are read under the lock too: a run beside this
        // one records a table (under the lock) before it makes it, so every
        // table of a live run seen here is one of busyTables.
        RegistryLock lock(*this);
        recoverDeadRuns();
        tablesBefore = db.tableNames();
        indexesBefore.clear();
        if (!indexNames.empty() && !query(indexNames, 1, [&](const RowBuffers& row) {
                indexesBefore.push_back(DBManager::foldCase(row[0]));
            }))
            fail("");
    }
    std::sort(indexesBefore.begin(), indexesBefore.end());
    tablesBefore.insert(tablesBefore.end(), indexesBefore.begin(), indexesBefore.end());
    std::sort(tablesBefore.begin(), tablesBefore.end());
    tablesBefore.erase(std::unique(tablesBefore.begin(), tablesBefore.end()), tablesBefore.end());
}

void WorkingDatabase::recoverDeadRuns() {
    unsigned n = 0;
    if (db.existTable(registryTable, n) != 1)
        return;
    // A table of that name that this system did not make is the user's.
    if (!ownRegistry())
        fail(clashMessage(registryTable));
    const std::string registry = name(registryTable);
    struct Made {
        std::string table;
        bool view;
        std::string mark;  // the run's mark (an older registry: a digest or empty)
    };
    // owner -> its tables, in the order of the rows
    std::map<std::string, std::vector<Made>> rows;
    const bool read =
        query("SELECT run_owner, table_name, table_kind, table_columns FROM " + registry +
                  " WHERE table_kind <> " + value(kMarkerKind),
              4, [&](const RowBuffers& row) {
                  rows[row[0]].push_back({row[1], std::string(row[2]) == "VIEW", row[3]});
              });
    if (!read)
        fail("The registry " + std::string(registryTable) +
             " of the working database cannot be read.");
    const std::string host = hostName();
    // A killed run's session may still be running its last statement (a
    // CREATE, a rename) in the server: the tables are listed once the
    // sessions of the dead runs have ended.
    for (const auto& owner : rows)
        if (!ownerAlive(owner.first, host))
            awaitRunLock(owner.first, false);
    bool listed = false;
    const std::vector<std::string> present = db.tableNames(&listed);
    auto isPresent = [&](const std::string& t) {
        return !listed ||
               std::find(present.begin(), present.end(), DBManager::foldCase(t)) != present.end();
    };
    bool othersLeft = false;
    for (const auto& owner : rows) {
        if (ownerAlive(owner.first, host)) {
            othersLeft = true;
            for (const auto& t : owner.second)
                busyTables.insert(DBManager::foldCase(t.table));
            continue;
        }
        // The views first, so that no view stands in the way of its tables.
        // A table goes only where it carries the dead run's mark: one made
        // since under a name the run recorded (the user's) has none, nor
        // has one that the run recorded and had not made yet. A table that
        // cannot go keeps its run's rows for the next run.
        std::set<std::string> done;
        bool all = true;
        for (bool views : {true, false})
            for (const auto& t : owner.second) {
                if (t.view != views || t.table.empty() ||
                    !done.insert(DBManager::foldCase(t.table)).second || !isPresent(t.table))
                    continue;
                bool markRead = false;
                const std::string found = markOf(t.table, &markRead);
                if (markRead && startsWith(t.mark, kMarkPrefix) && found == t.mark) {
                    all = run((views ? "DROP VIEW " : "DROP TABLE ") + name(t.table), kOptional) &&
                          all;
                    continue;
                }
                std::cerr << "The registry " << registryTable << " names " << t.table
                          << " among the tables of a run that ended without its clean-up ("
                          << owner.first << "), but the " << (views ? "view" : "table")
                          << " of that name now in the working database "
                          << (markRead ? "is not one that run made" : "cannot be told apart")
                          << ": it is left as it is, and the row is removed." << std::endl;
            }
        if (all)
            run("DELETE FROM " + registry + " WHERE run_owner = " + value(owner.first));
        else
            othersLeft = true;
    }
    if (!othersLeft)
        run("DROP TABLE " + registry);
}

// --- clean-up ----------------------------------------------------------------

// A DROP statement's table, as the catalogue lists it (lower case).
static std::string droppedName(const std::string& statement, bool& isDrop) {
    const size_t at = startsWith(statement, "DROP VIEW ")    ? 10
                      : startsWith(statement, "DROP TABLE ") ? 11
                                                             : 0;
    isDrop = at != 0;
    return isDrop ? DBManager::foldCase(identifierAt(statement, at)) : std::string();
}

void WorkingDatabase::cleanUp(const std::vector<std::string>& statements,
                              const std::set<std::string>& kept) {
    if (!using_)
        return;
    using_ = false;  // a fault during the clean-up does not start it again
    database::EndDatabaseWork();
    // The work of the run is kept as each statement would have kept it;
    // the drops commit one by one.
    db.commit();
    std::vector<std::string> drops = statements;
    // What the registry holds and the statements do not name, in the
    // reverse order of creation (a view before its tables).
    for (auto t = created.rbegin(); t != created.rend(); ++t)
        if (!kept.count(DBManager::foldCase(t->first)))
            drops.push_back((t->second ? "DROP VIEW " : "DROP TABLE ") + name(t->first));
    bool listed = false;
    std::vector<std::string> present = db.tableNames(&listed);
    std::set<std::string> done;
    bool dropped = true;
    for (const std::string& s : drops) {
        bool isDrop = false;
        const std::string name = droppedName(s, isDrop);
        // A table that was there before the run is the user's, one the run
        // did not record another's (made since under a name the run would
        // have used, by another run or the user); one named twice goes
        // once.
        if (!isDrop || existedBefore(name) || !isRecorded(name) || !done.insert(name).second)
            continue;
        if (listed && std::find(present.begin(), present.end(), name) == present.end())
            continue;
        dropped = db.executeUpdate(s.c_str()) && dropped;
    }
    if (registryMade && !dropped) {
        // The registry keeps this run's rows: the next run drops the rest.
        std::cerr << "The clean-up could not remove every table of this run; " << registryTable
                  << " keeps their names, and the next run on this database removes them."
                  << std::endl;
    } else if (registryMade) {
        // No run beside this one records a table while the registry may go;
        // without the lock the registry stays for the next run.
        RegistryLock lock(*this, RegistryLock::kGivesUp);
        const std::string registry = name(registryTable);
        db.executeUpdate(
            ("DELETE FROM " + registry + " WHERE run_owner = " + value(owner)).c_str());
        // The registry goes when no other run has rows in it.
        bool empty = false;
        {
            DBQuery count(
                db,
                "SELECT count(*) FROM " + registry + " WHERE table_kind <> " + value(kMarkerKind),
                1);
            empty = lock.held() && count.fetch() == 1 && std::string(count[0]) == "0";
        }
        if (empty)
            db.executeUpdate(("DROP TABLE " + registry).c_str());
    }
    registryMade = false;
    created.clear();
}

}  // namespace velmor::dbeval
