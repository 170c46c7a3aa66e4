// The guard of the working database: the tables the run may create are
// checked before anything is written, every change goes through run(),
// what the run creates is recorded in the registry table, and dead runs'
// tables are dropped first. See the header note of dbeval/solver.h.
//
// Registry rows: (run_owner, table_name, table_kind). run_owner is
// "host:pid" of the run; table_kind is "VIEW" or "TABLE". A row is written
// before the statement that creates its table runs, so a table of the run
// is always recorded; a row may name a table that was never made.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "core/end_of_run.h"
#include "core/options.h"
#include "core/state.h"
#include "dbeval/solver.h"

using velmor::database::Table;

const char *const Solver::registryTable = "t_velmor_run_tables";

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

// "prefix" followed by at least one digit, and then nothing or (when
// rest) anything: the names of the numbered work tables and indexes.
bool numbered(const std::string &name, const char *prefix, bool rest) {
    if (!startsWith(name, prefix))
        return false;
    size_t k = std::char_traits<char>::length(prefix);
    const size_t digits = k;
    while (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k]))) ++k;
    if (k == digits)
        return false;
    return k == name.size() || (rest && name[k] == '_');
}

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
    for (const char *form : {"CREATE TABLE ", "CREATE VIEW "})
        if (startsWith(statement, form))
            return identifierAt(statement, std::char_traits<char>::length(form));
    if (startsWith(statement, "ALTER TABLE ") || startsWith(statement, "RENAME ")) {
        const size_t to = statement.rfind(" TO ");
        if (to != std::string::npos)
            return identifierAt(statement, to + 4);
    }
    return std::string();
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

std::string clashMessage(const std::string &table) {
    return "The working database already holds a table named " + table +
           ", which this run needs for its own work: rename or drop that table, or work in another database.";
}

}  // namespace

// --- signals -----------------------------------------------------------------

void Solver::catchSignals() {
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

int Solver::releaseSignals() {
    if (!gCatching)
        return 0;
    gCatching = false;
    for (int k = 0; k < 3; ++k) sigaction(kCaught[k], &gPrevious[k], nullptr);
    const int sig = gPendingSignal;
    gPendingSignal = 0;
    return sig;
}

void Solver::checkSignal() {
    const int sig = gPendingSignal;
    if (sig == 0)
        return;
    cleanDB();
    connection.reset();  // disconnects
    std::cerr.flush();
    // The stop carries the signal: none is pending when the guard lets go.
    gPendingSignal = 0;
    StopRunBySignal(sig);
}

void Solver::beginDatabaseUse() {
    databaseInUse = true;
    gDatabaseBusy = 1;
}

// --- statements --------------------------------------------------------------

void Solver::fail(const std::string &message) {
    if (!message.empty())
        std::cerr << message << std::endl;
    throw EvaluationFailed{1};
}

void Solver::record(const std::string &table, bool view) {
    // A name is recorded once (the delta rotation makes its tables again
    // in every round).
    for (const auto &made : created)
        if (DBManager::foldCase(made.first) == DBManager::foldCase(table))
            return;
    if (registryOwner.empty())
        registryOwner = hostName() + ":" + std::to_string(static_cast<long>(getpid()));
    const std::string registry = generator->sqlName(registryTable);
    if (!registryMade) {
        unsigned n = 3;
        if (connection->existTable(registryTable, n) == 0 &&
            !connection->executeUpdate(("CREATE TABLE " + registry + " ( run_owner VARCHAR(255), table_name " +
                                        "VARCHAR(255), table_kind VARCHAR(10) )")
                                           .c_str()))
            fail("");
        registryMade = true;
    }
    if (!connection->executeUpdate(("INSERT INTO " + registry + " VALUES(" + generator->sqlString(registryOwner) + ", " +
                                    generator->sqlString(table) + (view ? ", 'VIEW')" : ", 'TABLE')"))
                                       .c_str()))
        fail("");
    created.emplace_back(table, view);
}

void Solver::run(const std::string &statement) {
    checkSignal();
    bool view = false;
    // Outside DBGround (tests of single stages) nothing is recorded: no
    // clean-up would clear the rows.
    const std::string made = databaseInUse ? madeBy(statement, view) : std::string();
    if (!made.empty()) {
        if (existedBefore(made))
            fail(clashMessage(made));
        if (nameLimit != 0 && made.size() > nameLimit)
            fail("Name too long for the database: " + made);
        record(made, view);
    }
    if (!connection->executeUpdate(statement.c_str())) {
        checkSignal();
        fail("The evaluation stops: a statement failed in the working database.");
    }
}

// --- before the run writes ------------------------------------------------------

void Solver::recoverDeadRuns() {
    unsigned n = 3;
    if (connection->existTable(registryTable, n) != 1)
        return;
    const std::string registry = generator->sqlName(registryTable);
    // owner -> (table, is a view), in the order of the rows
    std::map<std::string, std::vector<std::pair<std::string, bool>>> rows;
    RowBuffers buffers;
    bool read = false;
    if (connection->sqlAllocStmtHandle()) {
        connection->sqlBindCols(3, buffers);
        if (connection->executeQuery(("SELECT run_owner, table_name, table_kind FROM " + registry).c_str())) {
            int fetched;
            while ((fetched = connection->sqlFetch()) == 1)
                rows[connection->isNull(0) ? "" : buffers[0]].emplace_back(
                    connection->isNull(1) ? "" : buffers[1], !connection->isNull(2) && std::string(buffers[2]) == "VIEW");
            read = fetched == 0;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, connection->hstmt);
        connection->hstmt = nullptr;
    }
    if (!read)
        fail("The registry " + std::string(registryTable) + " of the working database cannot be read.");
    const std::string host = hostName();
    bool listed = false;
    const std::vector<std::string> present = connection->tableNames(&listed);
    auto isPresent = [&](const std::string &t) {
        return !listed || std::find(present.begin(), present.end(), DBManager::foldCase(t)) != present.end();
    };
    bool othersLeft = false;
    for (const auto &owner : rows) {
        if (ownerAlive(owner.first, host)) {
            othersLeft = true;
            for (const auto &t : owner.second) busyTables.insert(DBManager::foldCase(t.first));
            continue;
        }
        // The views first, so that no view stands in the way of its tables.
        std::set<std::string> done;
        for (bool views : {true, false})
            for (const auto &t : owner.second)
                if (t.second == views && !t.first.empty() && isPresent(t.first) && done.insert(DBManager::foldCase(t.first)).second)
                    connection->executeUpdate(
                        ((views ? "DROP VIEW " : "DROP TABLE ") + generator->sqlName(t.first)).c_str());
        if (!connection->executeUpdate(("DELETE FROM " + registry + " WHERE run_owner = " +
                                        generator->sqlString(owner.first))
                                           .c_str()))
            fail("");
    }
    if (!othersLeft && !connection->executeUpdate(("DROP TABLE " + registry).c_str()))
        fail("");
}

void Solver::workTableNames(std::vector<std::string> &work, std::vector<std::string> &all) const {
    auto tableOf = [&](const std::string &p) {
        for (auto *map : {&ad->EDBTables, &ad->IDBTables}) {
            auto m = map->find(p);
            if (m != map->end())
                return m->second.name;
        }
        return generator->defaultTableName(p);
    };
    // Heads of recursive rules get delta tables in the semi-naive mode.
    std::set<std::string> recursive;
    if (graph != nullptr && generator->semiNaive)
        for (unsigned k = 0; k < graph->getNumberOfComponents(); ++k) {
            const auto &program = graph->getSubprogram(k);
            for (size_t r = program.exitCount(); r < program.rules.size(); ++r)
                if (program.rules[r]->head)
                    for (const ATOM &h : *program.rules[r]->head) recursive.insert(h.getPredName());
        }
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        const auto kind = ATOM::Predicates.kindOf(i);
        if (kind != PREDICATE_NAMES::PRED_EDB && kind != PREDICATE_NAMES::PRED_IDB &&
            kind != PREDICATE_NAMES::PRED_UNDEF)
            continue;
        const std::string p = ATOM::Predicates.getName(i);
        if (p.empty() || p[0] == '#' || generator->isBuiltIn(p) != BI_NONE)
            continue;
        const std::string t = tableOf(p);
        all.push_back(t);
        // A magic-set predicate's table is the evaluation's own.
        if (startsWith(p, "magic_") && p.find('#') != std::string::npos)
            work.push_back(t);
        work.push_back("u_" + t);
        if (generator->semiNaive)
            for (const std::string &delta : {generator->deltaPrefix, generator->previousDeltaPrefix}) {
                work.push_back(delta + t);
                work.push_back(delta + "u_" + t);
            }
        if (recursive.count(p)) {
            all.push_back(generator->deltaPrefix + t);
            all.push_back(generator->previousDeltaPrefix + t);
        }
    }
    for (const std::string &t : {generator->constTable, generator->integerTable, std::string("t_constr"),
                                 std::string("t_q_constr"), std::string("u_t_constr"), std::string("u_t_q_constr")})
        work.push_back(t);
    if (Query != nullptr && !ad->IDBTables.count("#query"))
        work.push_back("query_results");
    for (std::string &t : work) t = DBManager::foldCase(t);
}

void Solver::checkWorkTables() {
    std::vector<std::string> work, all;
    workTableNames(work, all);
    for (const std::string &t : work)
        if (existedBefore(t) || busyTables.count(t))
            fail(clashMessage(t));
    // The numbered tables and indexes of the run.
    for (const std::string &t : tablesBefore)
        if (numbered(t, "grule", false) || numbered(t, generator->auxTablePrefix.c_str(), false) ||
            numbered(t, generator->aggregateTablePrefix.c_str(), false) || numbered(t, "vix", true))
            fail(clashMessage(t));
    for (const std::string &t : all) {
        if (nameLimit != 0 && t.size() > nameLimit)
            fail("Name too long for the database: " + t);
        if (busyTables.count(DBManager::foldCase(t)))
            fail("The table " + t + " belongs to another run that works in this database: wait for it to end, or "
                 "work in another database.");
    }
}

// --- clean-up ----------------------------------------------------------------

// A DROP statement's table, as the catalogue lists it (lower case).
static std::string droppedName(const std::string &statement, bool &isDrop) {
    const size_t at = startsWith(statement, "DROP VIEW ") ? 10 : startsWith(statement, "DROP TABLE ") ? 11 : 0;
    isDrop = at != 0;
    return isDrop ? DBManager::foldCase(identifierAt(statement, at)) : std::string();
}

void Solver::cleanDB() {
    if (!databaseInUse || !connection || !generator)
        return;
    databaseInUse = false;  // a fault during the clean-up does not start it again
    gDatabaseBusy = 0;
    if (connection->hstmt != nullptr) {
        SQLFreeHandle(SQL_HANDLE_STMT, connection->hstmt);
        connection->hstmt = nullptr;
    }
    std::vector<std::string> drops = generator->dropStatements;
    for (const auto &entry : ad->EDBTables) {
        const Table &t = entry.second;
        if (t.keep)
            continue;
        if (t.isView)
            drops.insert(drops.begin(), "DROP VIEW " + generator->sqlName(t.name));
        else
            drops.push_back("DROP TABLE " + generator->sqlName(t.name));
    }
    for (const auto &entry : ad->IDBTables)
        if (!entry.second.keep && !entry.second.isView)
            drops.push_back("DROP TABLE " + generator->sqlName(entry.second.name));
    // What the registry holds and the maps do not name, in the reverse
    // order of creation (a view before its tables). A table that a
    // directive keeps stays.
    std::set<std::string> kept;
    for (auto *map : {&ad->EDBTables, &ad->IDBTables})
        for (const auto &entry : *map)
            if (entry.second.keep)
                kept.insert(DBManager::foldCase(entry.second.name));
    for (auto t = created.rbegin(); t != created.rend(); ++t)
        if (!kept.count(DBManager::foldCase(t->first)))
            drops.push_back((t->second ? "DROP VIEW " : "DROP TABLE ") + generator->sqlName(t->first));
    bool listed = false;
    std::vector<std::string> present = connection->tableNames(&listed);
    std::set<std::string> done;
    for (const std::string &s : drops) {
        bool isDrop = false;
        const std::string name = droppedName(s, isDrop);
        // A table that was there before the run is the user's; one named
        // twice goes once.
        if (!isDrop || existedBefore(name) || !done.insert(name).second)
            continue;
        if (listed && std::find(present.begin(), present.end(), name) == present.end())
            continue;
        connection->executeUpdate(s.c_str());
    }
    generator->dropStatements.clear();
    if (registryMade) {
        const std::string registry = generator->sqlName(registryTable);
        connection->executeUpdate(
            ("DELETE FROM " + registry + " WHERE run_owner = " + generator->sqlString(registryOwner)).c_str());
        // The registry goes when no other run has rows in it.
        RowBuffers buffers;
        bool empty = false;
        if (connection->sqlAllocStmtHandle()) {
            connection->sqlBindCols(1, buffers);
            empty = connection->executeQuery(("SELECT count(*) FROM " + registry).c_str()) &&
                    connection->sqlFetch() == 1 && std::string(buffers[0]) == "0";
            SQLFreeHandle(SQL_HANDLE_STMT, connection->hstmt);
            connection->hstmt = nullptr;
        }
        if (empty)
            connection->executeUpdate(("DROP TABLE " + registry).c_str());
        registryMade = false;
    }
    created.clear();
}
