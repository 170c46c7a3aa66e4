// The working database's one owner: the statements, the registry, the
// clean-up and the signal guard. See the header note of
// dbeval/working_database.h.
//
// Registry rows: (run_owner, table_name, table_kind, table_columns).
// run_owner is "host:pid" of the run; table_kind is "VIEW" or "TABLE". A
// row is written before the statement that creates its table runs, so a
// table of the run is always recorded; a row may name a table that was
// never made. Once the table is made, table_columns takes a digest of its
// columns (names and types): a dead run's table is dropped only while the
// table of that name still has those columns, so a table made later under
// a name the run recorded (or never made) is not taken for the run's. One
// row of kind "REGISTRY" marks the table as the system's own.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "core/end_of_run.h"
#include "dbeval/sql_generator.h"
#include "dbeval/working_database.h"

namespace velmor::dbeval {

const char *const WorkingDatabase::registryTable = "t_velmor_run_tables";

namespace {

volatile std::sig_atomic_t gPendingSignal = 0;
// Set while the working database holds tables of the run.
volatile std::sig_atomic_t gDatabaseBusy = 0;
const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gCatching = false;

// Nothing of the run to remove, or a second signal during the clean-up:
// the signal ends the process at once.
void OnSignal(int sig) {
    if (!gDatabaseBusy || gPendingSignal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gPendingSignal = sig;
}

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The identifier at text[at]: quoted with ", ` or [ ], or bare up to a
// blank or "("; quotes removed, letter case kept.
std::string identifierAt(const std::string &text, size_t at) {
    std::string out;
    if (at >= text.size())
        return out;
    const char open = text[at];
    if (open == '"' || open == '`' || open == '[') {
        const char close = open == '[' ? ']' : open;
        for (size_t k = at + 1; k < text.size(); ++k) {
            if (text[k] == close) {
                if (k + 1 < text.size() && text[k + 1] == close && close != ']') {
                    out += close;
                    ++k;
                    continue;
                }
                break;
            }
            out += text[k];
        }
    } else {
        for (size_t k = at; k < text.size() && text[k] != ' ' && text[k] != '('; ++k) out += text[k];
    }
    return out;
}

// The table or view a statement makes (CREATE TABLE, CREATE VIEW, or the
// new name of a rename), and whether it is a view; empty for any other
// statement.
std::string madeBy(const std::string &statement, bool &view) {
    view = startsWith(statement, "CREATE VIEW ");
    for (const char *form : {"CREATE TABLE ", "CREATE TEMPORARY TABLE ", "CREATE UNLOGGED TABLE ", "CREATE VIEW "})
        if (startsWith(statement, form))
            return identifierAt(statement, std::char_traits<char>::length(form));
    if (startsWith(statement, "ALTER TABLE ") || startsWith(statement, "RENAME ")) {
        const size_t to = statement.rfind(" TO ");
        if (to != std::string::npos)
            return identifierAt(statement, to + 4);
    }
    return std::string();
}

const char *const kMarkerKind = "REGISTRY";
const char *const kMarker = "velmor run registry 1";
const char *const kRegistryColumns[] = {"run_owner", "table_name", "table_kind", "table_columns"};

// A digest of a column signature (64-bit FNV-1a, in hexadecimal): it fits
// the registry's column whatever the width of the table.
std::string Digest(const std::string &text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int k = 15; k >= 0; --k, h >>= 4) out[static_cast<size_t>(k)] = digits[h & 15];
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
bool ownerAlive(const std::string &owner, const std::string &host) {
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

void WorkingDatabase::catchSignals() {
    if (gCatching)
        return;
    gCatching = true;
    gPendingSignal = 0;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < 3; ++k) sigaction(kCaught[k], &action, &gPrevious[k]);
}

int WorkingDatabase::releaseSignals() {
    if (!gCatching)
        return 0;
    gCatching = false;
    for (int k = 0; k < 3; ++k) sigaction(kCaught[k], &gPrevious[k], nullptr);
    const int sig = gPendingSignal;
    gPendingSignal = 0;
    return sig;
}

void WorkingDatabase::checkSignal() {
    const int sig = gPendingSignal;
    if (sig == 0)
        return;
    if (cleanup)
        cleanup();
    db.close();
    std::cerr.flush();
    // The stop carries the signal: none is pending when the guard lets go.
    gPendingSignal = 0;
    StopRunBySignal(sig);
}

void WorkingDatabase::beginUse() {
    using_ = true;
    gDatabaseBusy = 1;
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

// --- the connection and the doors ---------------------------------------------

bool WorkingDatabase::createConnection(const char *dataSource, const char *user, const char *password) {
    return db.createConnection(dataSource, user, password);
}

std::string WorkingDatabase::clashMessage(const std::string &table) {
    return "The working database already holds a table named " + table +
           ", which this run needs for its own work: rename or drop that table, or work in another database.";
}

std::string WorkingDatabase::busyMessage(const std::string &table) {
    return "The table " + table + " belongs to another run that works in this database: wait for it to end, or "
           "work in another database.";
}

std::string WorkingDatabase::refusal(const std::string &table) const {
    return busy(DBManager::foldCase(table)) ? busyMessage(table) : clashMessage(table);
}

void WorkingDatabase::fail(const std::string &message) {
    if (!message.empty())
        std::cerr << message << std::endl;
    throw EvaluationFailed{1};
}

std::string WorkingDatabase::name(const std::string &table) {
    return names != nullptr ? names->sqlName(table) : db.quoteIdentifier(table);
}

std::string WorkingDatabase::value(const std::string &text) const {
    if (names != nullptr)
        return names->sqlString(text);
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

bool WorkingDatabase::existedBefore(const std::string &table) const {
    return std::binary_search(tablesBefore.begin(), tablesBefore.end(), DBManager::foldCase(table));
}

bool WorkingDatabase::record(const std::string &table, bool view) {
    // A name is recorded once (the delta rotation makes its tables again
    // in every round).
    for (const auto &made : created)
        if (DBManager::foldCase(made.first) == DBManager::foldCase(table))
            return false;
    if (owner.empty())
        owner = hostName() + ":" + std::to_string(static_cast<long>(getpid()));
    const std::string registry = name(registryTable);
    if (!registryMade) {
        unsigned n = 0;
        if (db.existTable(registryTable, n) == 0) {
            if (!db.executeUpdate(("CREATE TABLE " + registry + " ( run_owner VARCHAR(255), table_name " +
                                   "VARCHAR(255), table_kind VARCHAR(10), table_columns VARCHAR(40) )")
                                      .c_str()) ||
                !db.executeUpdate(("INSERT INTO " + registry + " VALUES('', '', " + value(kMarkerKind) + ", " +
                                   value(kMarker) + ")")
                                      .c_str()))
                fail("");
        } else if (!ownRegistry()) {
            // Made by another program since this run looked.
            fail(clashMessage(registryTable));
        }
        registryMade = true;
    }
    if (!db.executeUpdate(("INSERT INTO " + registry + " VALUES(" + value(owner) + ", " + value(table) +
                           (view ? ", 'VIEW', NULL)" : ", 'TABLE', NULL)"))
                              .c_str()))
        fail("");
    // The row is seen by other runs, and outlives a rollback, before the
    // table is made.
    created.emplace_back(table, view);
    commitWork(true);
    return true;
}

void WorkingDatabase::confirm(const std::string &table) {
    std::string signature;
    if (!db.columnSignature(name(table), signature))
        fail("");
    if (!db.executeUpdate(("UPDATE " + name(registryTable) + " SET table_columns = " + value(Digest(signature)) +
                           " WHERE run_owner = " + value(owner) + " AND table_name = " + value(table))
                              .c_str()))
        fail("");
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
    const bool read = query("SELECT count(*) FROM " + name(registryTable) + " WHERE table_kind = " +
                                value(kMarkerKind) + " AND table_columns = " + value(kMarker),
                            1, [&](const RowBuffers &row) { marks = static_cast<unsigned>(std::atoi(row[0])); });
    return read && marks == 1;
}

bool WorkingDatabase::run(const std::string &statement, Need need) {
    checkSignal();
    bool view = false;
    // Outside an evaluation (tests of single stages) nothing is recorded:
    // no clean-up would clear the rows.
    const std::string made = using_ ? madeBy(statement, view) : std::string();
    bool recorded = false;
    if (!made.empty()) {
        if (existedBefore(made))
            fail(refusal(made));
        if (limit != 0 && made.size() > limit) {
            if (names != nullptr)
                names->reportLongName(made, limit);
            fail(names != nullptr ? "" : "Name too long for the database: " + made);
        }
        recorded = record(made, view);
    }
    const bool savepoint = need == kOptional && optionalInSavepoint && db.inTransaction();
    if (savepoint && !db.executeUpdate("SAVEPOINT velmor_optional"))
        fail("The evaluation stops: a statement failed in the working database.");
    if (db.executeUpdate(statement.c_str())) {
        if (recorded)
            confirm(made);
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

WorkingDatabase::RowInsert::RowInsert(WorkingDatabase &db, std::string prefix, std::vector<SQLSMALLINT> types,
                                      size_t total)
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
    for (size_t c = 0; c < types.size(); ++c) row += c ? ", ?" : "?";
    row += ")";
    std::string text = prefix;
    text.reserve(prefix.size() + group * (row.size() + 2) + 1);
    for (size_t r = 0; r < group; ++r) (text += r ? ", " : " ") += row;
    statement.reset();
    db.checkSignal();
    statement = std::make_unique<DBStatement>(db.db, text, types, "---WARNING---\n\nError in upload",
                                              static_cast<unsigned>(group));
    if (!statement->ok())
        fail("The evaluation stops: a statement failed in the working database.");
}

void WorkingDatabase::RowInsert::text(unsigned column, const std::string &value) {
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

bool WorkingDatabase::query(const std::string &text, unsigned columns, const Visit &visit, DBQuery::Report report) {
    checkSignal();
    int fetched = -1;
    {
        DBQuery q(db, text, columns, report);
        while (gPendingSignal == 0 && (fetched = q.fetch()) == 1) visit(q.row());
    }
    checkSignal();
    return fetched == 0;
}

// --- before the run writes ------------------------------------------------------

void WorkingDatabase::prepare() {
    limit = SqlStatementGenerator::MaxNameLength;
    if (const size_t server = db.maxTableNameLength(); server > 0 && server < limit)
        limit = server;
    recoverDeadRuns();
    tablesBefore = db.tableNames();
    std::sort(tablesBefore.begin(), tablesBefore.end());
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
        std::string digest;  // empty: the table may never have been made
    };
    // owner -> its tables, in the order of the rows
    std::map<std::string, std::vector<Made>> rows;
    const bool read = query("SELECT run_owner, table_name, table_kind, table_columns FROM " + registry +
                                " WHERE table_kind <> " + value(kMarkerKind),
                            4, [&](const RowBuffers &row) {
                                rows[row[0]].push_back({row[1], std::string(row[2]) == "VIEW", row[3]});
                            });
    if (!read)
        fail("The registry " + std::string(registryTable) + " of the working database cannot be read.");
    const std::string host = hostName();
    bool listed = false;
    const std::vector<std::string> present = db.tableNames(&listed);
    auto isPresent = [&](const std::string &t) {
        return !listed || std::find(present.begin(), present.end(), DBManager::foldCase(t)) != present.end();
    };
    // Still the table the run made: the columns it recorded.
    auto stillMade = [&](const Made &t) {
        std::string signature;
        return !t.digest.empty() && isPresent(t.table) && db.columnSignature(name(t.table), signature) &&
               Digest(signature) == t.digest;
    };
    bool othersLeft = false;
    for (const auto &owner : rows) {
        if (ownerAlive(owner.first, host)) {
            othersLeft = true;
            for (const auto &t : owner.second) busyTables.insert(DBManager::foldCase(t.table));
            continue;
        }
        // The views first, so that no view stands in the way of its tables.
        // A table that cannot go keeps its run's rows for the next run.
        std::set<std::string> done;
        bool all = true;
        for (bool views : {true, false})
            for (const auto &t : owner.second)
                if (t.view == views && !t.table.empty() && done.insert(DBManager::foldCase(t.table)).second &&
                    stillMade(t))
                    all = run((views ? "DROP VIEW " : "DROP TABLE ") + name(t.table), kOptional) && all;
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
static std::string droppedName(const std::string &statement, bool &isDrop) {
    const size_t at = startsWith(statement, "DROP VIEW ") ? 10 : startsWith(statement, "DROP TABLE ") ? 11 : 0;
    isDrop = at != 0;
    return isDrop ? DBManager::foldCase(identifierAt(statement, at)) : std::string();
}

void WorkingDatabase::cleanUp(const std::vector<std::string> &statements, const std::set<std::string> &kept) {
    if (!using_)
        return;
    using_ = false;  // a fault during the clean-up does not start it again
    gDatabaseBusy = 0;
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
    for (const std::string &s : drops) {
        bool isDrop = false;
        const std::string name = droppedName(s, isDrop);
        // A table that was there before the run is the user's; one named
        // twice goes once.
        if (!isDrop || existedBefore(name) || !done.insert(name).second)
            continue;
        if (listed && std::find(present.begin(), present.end(), name) == present.end())
            continue;
        dropped = db.executeUpdate(s.c_str()) && dropped;
    }
    if (registryMade && !dropped) {
        // The registry keeps this run's rows: the next run drops the rest.
        std::cerr << "The clean-up could not remove every table of this run; " << registryTable
                  << " keeps their names, and the next run on this database removes them." << std::endl;
    } else if (registryMade) {
        const std::string registry = name(registryTable);
        db.executeUpdate(("DELETE FROM " + registry + " WHERE run_owner = " + value(owner)).c_str());
        // The registry goes when no other run has rows in it.
        bool empty = false;
        {
            DBQuery count(db, "SELECT count(*) FROM " + registry + " WHERE table_kind <> " + value(kMarkerKind), 1);
            empty = count.fetch() == 1 && std::string(count[0]) == "0";
        }
        if (empty)
            db.executeUpdate(("DROP TABLE " + registry).c_str());
    }
    registryMade = false;
    created.clear();
}

}  // namespace velmor::dbeval
