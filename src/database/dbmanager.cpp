#include "database/dbmanager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

#include "database/evaluation_failed.h"
#include "database/signal_guard.h"

namespace velmor::database {

namespace {

SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// A failure of the calls whose SQL_NO_DATA means "nothing (more)".
bool Failed(SQLRETURN rc) { return !DBManager::succeeded(rc) && rc != SQL_NO_DATA; }

}  // namespace

void DBManager::close() {
    if (transaction)
        rollback();
    if (connected)
        SQLDisconnect(hdbc);
    connected = false;
    freeConnectionHandles();
}

void DBManager::readDiagnostics(SQLHSTMT statement) {
    messageText[0] = 0;
    sqlState[0] = 0;
    nativeError = 0;
    messageLength = 0;
    if (retcode == SQL_INVALID_HANDLE) {
        std::snprintf(reinterpret_cast<char*>(messageText), sizeof messageText, "invalid handle");
        return;
    }
    const std::pair<SQLSMALLINT, SQLHANDLE> handles[] = {
        {SQL_HANDLE_STMT, statement}, {SQL_HANDLE_DBC, hdbc}, {SQL_HANDLE_ENV, henv}};
    for (const auto& h : handles) {
        if (h.second == nullptr)
            continue;
        if (succeeded(SQLGetDiagRec(h.first, h.second, 1, sqlState, &nativeError, messageText,
                                    sizeof messageText - 1, &messageLength)))
            return;
    }
    std::snprintf(reinterpret_cast<char*>(messageText), sizeof messageText, "ODBC return code %d",
                  static_cast<int>(retcode));
}

void DBManager::report(const char* text, SQLHSTMT statement) {
    ++failures;
    readDiagnostics(statement);
    // A statement a signal had cancelled: the signal is acted on instead.
    if (cancelled) {
        cancelled = false;
        return;
    }
    std::cerr << "\n" << text << "\n";
    std::cerr << " DBMessage(" << messageText << ") DBError(" << nativeError << ")\n\n";
}

void DBManager::diagnose(SQLRETURN rc, SQLHSTMT statement) {
    retcode = rc;
    readDiagnostics(statement);
}

bool DBManager::verifyError(const char* text, SQLHSTMT statement) {
    if (!Failed(retcode))
        return false;
    report(text, statement);
    return true;
}

SQLSMALLINT DBManager::parameterType(SQLSMALLINT columnType) {
    switch (columnType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return SQL_BIGINT;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return SQL_DOUBLE;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            return columnType;
        default:
            return SQL_VARCHAR;
    }
}

// Frees the connection and environment handles (after a failed connection
// attempt, or when the wrapper goes).
void DBManager::freeConnectionHandles() {
    if (hdbc != nullptr)
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    if (henv != nullptr)
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
    hdbc = nullptr;
    henv = nullptr;
}

DBTraffic DBManager::traffic;

std::string DBManager::trafficReport() {
    return "Database: " + std::to_string(traffic.statements) + " statements, " +
           std::to_string(traffic.rowsRead) + " rows read, " + std::to_string(traffic.rowsWritten) +
           " rows written";
}

namespace {
// Whether the report is wanted (-stats): the exit handler below reads it,
// and a handler takes no argument, so it is kept here beside the count it
// prints (DBManager::traffic).
bool gTrafficReported = false;

void PrintTraffic() {
    if (gTrafficReported)
        std::fprintf(stderr, "%s\n", DBManager::trafficReport().c_str());
}

// The report is printed once per process, under -stats, at its end: the
// handler is registered at the first connection, so it runs before the
// static destructors of what was made before it.
void ReportTrafficAtExit() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    std::atexit(PrintTraffic);
}
}  // namespace

void DBManager::configure(const DatabaseSettings& settings) {
    gTrafficReported = settings.reportTraffic;
}

namespace {
// Whether a value can go into a connection string as it is: one that
// holds ";", "{", "}" or "=", or starts or ends with a blank, would be read
// as more keys, or as another value, by a driver that reads no braces
// (SQLite's), so it never goes into one.
bool FitsConnectionString(const char* value) {
    const size_t n = std::strlen(value);
    return std::strpbrk(value, ";{}=") == nullptr &&
           (n == 0 || (value[0] != ' ' && value[n - 1] != ' '));
}

// Keys added to the data source's own settings for psqlODBC: it reads the
// rows of a query through a cursor, many rows at a time, instead of the
// whole result into the client before the first row.
constexpr const char kFetchInBatches[] = "UseDeclareFetch=1;Fetch=10000;";
// The keys for SQLite's driver (0.9998): a query outside a transaction
// steps through its rows instead of copying the whole result first; and a
// wait for a lock that another connection holds gives up after a short
// step (see RunsAgain), where the data source's own wait lasts 100 s: the
// driver's SQLCancel does not end its wait, so a signal during a long one
// would be acted on only at its end.
constexpr const char kStepThroughRows[] = "StepAPI=1;Timeout=250;";
// The whole wait for a lock that a statement of such a connection waits
// in steps: the driver's own default.
constexpr std::chrono::seconds kLockWait(100);
// SQLite's code of a statement refused while another connection holds
// the database locked (SQLITE_BUSY), the driver's native error.
constexpr SQLINTEGER kSqliteBusy = 5;

std::string ConnectionString(const char* source, const char* user, const char* password,
                             const char* keys) {
    return std::string("DSN=") + source + ";UID=" + user + ";PWD=" + password + ";" + keys;
}
}  // namespace

namespace {
// The room a connection is given before the driver manager connects: it
// loads the driver then, and does not survive an allocation that fails
// inside SQLConnect (it copies into the null it got). Asking operator new
// for the room first makes running out of memory there end the run as it
// ends anywhere else (the driver's new-handler), with its message; the
// room is handed back at once.
constexpr size_t kConnectionRoom = size_t{8} << 20;

void MakeRoomForConnection() {
    // volatile: the allocation is made, not optimised away.
    void* volatile room = ::operator new(kConnectionRoom);
    ::operator delete(room);
}
}  // namespace

bool DBManager::connect(const char* source, const char* user, const char* password,
                        const char** step) {
    ReportTrafficAtExit();
    close();
    MakeRoomForConnection();
    dataSource = source;
    loginUser = user;
    identifierQuote = 0;
    auto fail = [&](const char* what) {
        *step = what;
        readDiagnostics(nullptr);
        ++failures;
        freeConnectionHandles();
        return false;
    };
    retcode = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    if (!succeeded(retcode)) {
        henv = nullptr;
        return fail("SQL_HANDLE_ENV");
    }
    retcode =
        SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(retcode))
        return fail("SetEnvAttr");
    retcode = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    if (!succeeded(retcode)) {
        hdbc = nullptr;
        return fail("SQL_HANDLE_DBC");
    }
    retcode = SQLSetConnectAttr(hdbc, SQL_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    if (!succeeded(retcode))
        return fail("SetConnectAttr");
    // Copies: the driver may keep nothing of ours, and the texts stay const.
    std::string s(source), u(user), p(password);
    retcode = SQLConnect(hdbc, Text(s.c_str()), SQL_NTS, Text(u.c_str()), SQL_NTS, Text(p.c_str()),
                         SQL_NTS);
    std::fill(p.begin(), p.end(), '\0');
    if (!succeeded(retcode))
        return fail("SQLConnect");
    connected = true;
    stepping = false;
    const char* keys = incrementalKeys();
    // The login stays as it is where its values do not fit a connection
    // string: the driver then reads results whole.
    if (keys == nullptr || !FitsConnectionString(source) || !FitsConnectionString(user) ||
        !FitsConnectionString(password))
        return true;
    // The same login again, asking the driver to fetch in batches or step.
    SQLDisconnect(hdbc);
    connected = false;
    std::string text = ConnectionString(source, user, password, keys);
    retcode = SQLDriverConnect(hdbc, nullptr, Text(text.c_str()), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT);
    std::fill(text.begin(), text.end(), '\0');
    if (!succeeded(retcode))
        return fail("SQLConnect");
    connected = true;
    stepping = keys == kStepThroughRows;
    return true;
}

const char* DBManager::incrementalKeys() {
    SQLCHAR name[64] = {0};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetInfo(hdbc, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return nullptr;
    const char* driver = reinterpret_cast<const char*>(name);
    if (std::strncmp(driver, "psqlodbc", 8) == 0)
        return kFetchInBatches;
    if (stepWanted && std::strncmp(driver, "sqlite3odbc", 11) == 0)
        return kStepThroughRows;
    return nullptr;
}

bool DBManager::createConnection(const char* source, const char* user, const char* password,
                                 const std::string& place) {
    const char* step = "";
    if (connect(source, user, password, &step))
        return true;
    static const std::pair<const char*, const char*> texts[] = {
        {"SQL_HANDLE_ENV", "Error in Allocate Environment Handle"},
        {"SetEnvAttr", "Error in Set Environment Attribute"},
        {"SQL_HANDLE_DBC", "Error in Allocate Connection Handle"},
        {"SetConnectAttr", "Error in Set Timeout"},
        {"SQLConnect", "Error in DB Connection"}};
    const char* what = "Error in DB Connection";
    for (const auto& t : texts)
        if (std::strcmp(t.first, step) == 0)
            what = t.second;
    std::cerr << "\n---ERROR---\n\n" << what << "\n";
    std::cerr << " DBMessage(" << messageText << ") DBError(" << nativeError << ")\n"
              << triedLogin(place) << "\n\n";
    return false;
}

namespace {
// The file of an SQLite connection's main database ("" for none).
std::string MainFile(DBManager& db) {
    if (!db.connected || db.dbmsName().find("SQLite") == std::string::npos)
        return "";
    DBQuery list(db, "PRAGMA database_list", 3, DBQuery::kQuiet);
    std::string file;
    while (list.fetch() == 1)
        if (std::string(list[1]) == "main")
            file = list[2];
    return file;
}
}  // namespace

bool DBManager::sameFileAs(DBManager& other) {
    const std::string mine = MainFile(*this), theirs = MainFile(other);
    struct stat a {};
    struct stat b {};
    return !mine.empty() && !theirs.empty() && stat(mine.c_str(), &a) == 0 &&
           stat(theirs.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string DBManager::triedLogin(const std::string& place) const {
    return "The data source tried: " + dataSource + ", user " + loginUser + "." +
           (place.empty() ? std::string() : " At " + place + ".");
}

bool DBManager::runsAgain(SQLHSTMT statement, std::chrono::steady_clock::time_point since) {
    if (!stepping || !Failed(retcode))
        return false;
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR text[256] = {0};
    if (!succeeded(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, text,
                                 sizeof text - 1, &length)) ||
        native != kSqliteBusy)
        return false;
    // A signal ends the wait: the statement counts as cancelled by it,
    // and the signal is acted on instead of the failure.
    if (PendingSignal() != 0) {
        noteCancel(true);
        return false;
    }
    return std::chrono::steady_clock::now() - since < kLockWait;
}

bool DBManager::allocate(const char* text, SQLHSTMT* statement) {
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, statement);
    if (!succeeded(retcode)) {
        *statement = nullptr;
        if (retcode == SQL_NO_DATA)
            retcode = SQL_ERROR;
        report(text, nullptr);
        return false;
    }
    return true;
}

bool DBManager::execute(const std::string& text, SQLHSTMT* statement, bool quiet) {
    *statement = nullptr;
    if (quiet) {
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, statement))) {
            *statement = nullptr;
            return false;
        }
    } else if (!allocate("---WARNING---\n\nError In Allocate Statement Handle", statement)) {
        return false;
    }
    ++traffic.statements;
    const auto since = std::chrono::steady_clock::now();
    do {
        RunningStatement running(*statement);
        retcode = SQLExecDirect(*statement, Text(text.c_str()), SQL_NTS);
        noteCancel(running.cancelled());
    } while (runsAgain(*statement, since));
    if (retcode == SQL_NO_DATA || succeeded(retcode))
        return true;
    // The statement stays with the caller, who may read its diagnostic.
    if (!quiet)
        report(("---WARNING---\n\nError in Execute Query: " + text).c_str(), *statement);
    return false;
}

SQLRETURN DBManager::readText(SQLHSTMT statement, SQLUSMALLINT column, std::string& value,
                              bool& null) {
    value.clear();
    null = false;
    char piece[1024];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, piece, sizeof piece, &ind);
        if (rc == SQL_NO_DATA)
            return SQL_SUCCESS;  // the previous piece was the last
        if (!succeeded(rc))
            return rc;
        if (ind == SQL_NULL_DATA) {
            null = true;
            return SQL_SUCCESS;
        }
        if (ind != SQL_NO_TOTAL && ind < static_cast<SQLLEN>(sizeof piece)) {
            value.append(piece, static_cast<size_t>(ind));
            return SQL_SUCCESS;
        }
        value.append(piece,
                     sizeof piece - 1);  // cut: the piece filled the room up to its terminator
    }
}

bool DBManager::executeUpdate(const char* statement) {
    SQLHSTMT hstmt = nullptr;
    if (!allocate("---WARNING---\n\nError in Allocate Statement Handle", &hstmt))
        return false;
    ++traffic.statements;
    const auto since = std::chrono::steady_clock::now();
    do {
        RunningStatement running(hstmt);
        retcode = SQLExecDirect(hstmt, Text(statement), SQL_NTS);
        noteCancel(running.cancelled());
    } while (runsAgain(hstmt, since));
    const std::string text = std::string("---WARNING---\n\nError in Execute Update: ") + statement;
    const bool failed = verifyError(text.c_str(), hstmt);
    SQLLEN changed = 0;
    if (!failed && retcode != SQL_NO_DATA && succeeded(SQLRowCount(hstmt, &changed)) && changed > 0)
        traffic.rowsWritten += static_cast<unsigned long long>(changed);
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return !failed;
}

size_t DBManager::maxTableNameLength() {
    SQLUSMALLINT limit = 0;
    if (!connected ||
        !succeeded(SQLGetInfo(hdbc, SQL_MAX_TABLE_NAME_LEN, &limit, sizeof limit, nullptr)))
        limit = 0;
    // MariaDB's and MySQL's drivers answer 256, their servers keep 64
    // characters of a name and refuse a longer one.
    constexpr SQLUSMALLINT kMySqlNames = 64;
    const std::string product = foldCase(dbmsName());
    if ((product.find("mysql") != std::string::npos ||
         product.find("mariadb") != std::string::npos) &&
        (limit == 0 || limit > kMySqlNames))
        limit = kMySqlNames;
    return limit;
}

bool DBManager::lookUpProcedure(const std::string& name, const char* text) {
    SQLHSTMT hstmt = nullptr;
    if (!allocate("---WARNING---\n\nError In Allocate Statement Handle", &hstmt))
        return false;
    retcode = SQLProcedures(hstmt, nullptr, 0, nullptr, 0, Text(name.c_str()), SQL_NTS);
    const bool ok = !verifyError(text, hstmt);
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return ok;
}

void DBManager::dropConnectionForTest() {
    if (connected)
        SQLDisconnect(hdbc);
}

std::string DBManager::quoteIdentifier(const std::string& name) {
    if (identifierQuote == 0) {
        SQLCHAR quote[8] = {0};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetInfo(hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
        identifierQuote =
            (succeeded(rc) && length == 1 && quote[0] != ' ') ? static_cast<char>(quote[0]) : '"';
    }
    std::string quoted(1, identifierQuote);
    for (char c : name) {
        if (c == identifierQuote)
            quoted += c;
        quoted += c;
    }
    quoted += identifierQuote;
    return quoted;
}

std::string DBManager::dbmsName() {
    if (!connected)
        return std::string();
    SQLCHAR name[128] = {0};
    SQLSMALLINT length = 0;
    if (!succeeded(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return std::string();
    return reinterpret_cast<char*>(name);
}

// The catalogue to list tables of: the connection's database where the
// driver would otherwise list every database on the server (MySQL and
// MariaDB); none elsewhere.
std::string DBManager::currentCatalog() {
    const std::string name = foldCase(dbmsName());
    if (name.find("mysql") == std::string::npos && name.find("mariadb") == std::string::npos)
        return std::string();
    SQLCHAR catalog[256] = {0};
    SQLINTEGER catalogLength = 0;
    if (!succeeded(SQLGetConnectAttr(hdbc, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog - 1,
                                     &catalogLength)))
        return std::string();
    return reinterpret_cast<char*>(catalog);
}

bool DBManager::forEachTable(const std::function<bool(const char*)>& visit, const char* types) {
    const std::string catalog = currentCatalog();
    SQLHSTMT hstmt = nullptr;
    if (!allocate("---WARNING---\n\nError In Allocate Statement Handle", &hstmt))
        return false;
    SQLCHAR* catalogText = catalog.empty() ? nullptr : Text(catalog.c_str());
    retcode = SQLTables(hstmt, catalogText, catalog.empty() ? 0 : SQL_NTS, nullptr, 0, nullptr, 0,
                        Text(types), SQL_NTS);
    if (!succeeded(retcode)) {
        report("---WARNING---\n\nError in getTable", hstmt);
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
        return false;
    }
    // The table name is column 3 of the catalogue's answer.
    bool ok = true;
    std::string name;
    for (;;) {
        retcode = SQLFetch(hstmt);
        if (retcode == SQL_NO_DATA)
            break;
        bool null = false;
        if (succeeded(retcode))
            retcode = readText(hstmt, 3, name, null);
        if (!succeeded(retcode)) {
            report("---WARNING---\n\nError In SQLFetch", hstmt);
            ok = false;
            break;
        }
        if (!null && !visit(name.c_str()))
            break;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    return ok;
}

bool DBManager::findTable(const std::string& name, const char* types, std::string& spelled) {
    const std::string wanted = foldCase(name);
    spelled.clear();
    return forEachTable(
        [&](const char* table) {
            if (foldCase(table) != wanted)
                return true;
            spelled = table;
            return false;
        },
        types);
}

std::string DBManager::catalogueName(const std::string& name) {
    std::string found;
    if (!findTable(name, "TABLE,VIEW", found))
        FailEvaluation("ERROR in existTable");
    return found;
}

std::string DBManager::foldCase(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::vector<std::string> DBManager::tableNames(bool* ok) {
    std::vector<std::string> names;
    const bool listed = forEachTable(
        [&](const char* table) {
            names.push_back(foldCase(table));
            return true;
        },
        "TABLE,VIEW");
    if (!listed && ok == nullptr)
        FailEvaluation("ERROR in existTable");
    if (ok != nullptr)
        *ok = listed;
    return names;
}

namespace {

// "SELECT * FROM t WHERE '1' < '0'": the columns of a table, no row.
std::string EmptySelect(DBManager& db, const std::string& spelled) {
    return "select * from " + db.quoteIdentifier(spelled) + " where '1' < '0'";
}

}  // namespace

int DBManager::existTable(const char* name, unsigned& arity) {
    const std::string spelled = catalogueName(name);
    if (spelled.empty())
        return 0;
    std::vector<SQLSMALLINT> types;
    columnTypes(spelled, types);
    const unsigned columns = static_cast<unsigned>(types.size());
    if (arity != 0 && arity != columns) {
        std::cerr << "\nError in Table definition:\n"
                  << name << " exist but with different arity.\n"
                  << std::endl;
        return -1;
    }
    arity = columns;
    return 1;
}

namespace {

// The columns of the empty answer of statement, each handed to visit with
// its number (from 1), name, type, size and scale until it returns false;
// false after a failure (reported).
template <class Visit>
bool DescribeColumns(DBManager& db, const std::string& query, Visit visit) {
    DBQuery q(db, query);
    const int count = q.ok() ? q.columnCount() : -1;
    for (int i = 1; i <= count; ++i) {
        std::string name;
        SQLSMALLINT type = 0, scale = 0;
        SQLULEN size = 0;
        if (!q.describe(static_cast<unsigned>(i), name, type, size, scale))
            return false;
        if (!visit(name, type, size, scale))
            break;
    }
    return count >= 0;
}

}  // namespace

std::vector<TableAttribute> DBManager::getColumns(const char* name, unsigned count) {
    std::vector<TableAttribute> columns;
    if (count == 0)
        return columns;
    std::string spelled = catalogueName(name);
    if (spelled.empty())
        spelled = name;
    DescribeColumns(
        *this, EmptySelect(*this, spelled),
        [&](const std::string& column, SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale) {
            columns.emplace_back(column, odbc2sqlType(type, size, scale));
            return columns.size() < count;
        });
    return columns;
}

bool DBManager::columnSignature(const std::string& quoted, std::string& signature) {
    signature.clear();
    return DescribeColumns(
        *this, "select * from " + quoted + " where '1' < '0'",
        [&](const std::string& column, SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale) {
            signature += foldCase(column) + " " + std::to_string(type) + " " +
                         std::to_string(size) + " " + std::to_string(scale) + ";";
            return true;
        });
}

bool DBManager::columnTypes(const std::string& spelled, std::vector<SQLSMALLINT>& types) {
    types.clear();
    return DescribeColumns(*this, EmptySelect(*this, spelled),
                           [&](const std::string&, SQLSMALLINT type, SQLULEN, SQLSMALLINT) {
                               types.push_back(type);
                               return true;
                           });
}

std::string DBManager::odbc2sqlType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale) {
    const std::string n = size != 0 ? "(" + std::to_string(size) + ")" : std::string();
    switch (type) {
        case SQL_CHAR:
            return "CHARACTER" + n;
        case SQL_NUMERIC: {
            std::string text = "NUMERIC";
            if (size != 0) {
                text += "(" + std::to_string(size);
                if (scale >= 0 && static_cast<SQLULEN>(scale) <= size)
                    text += "," + std::to_string(scale);
                text += ")";
            }
            return text;
        }
        case SQL_DECIMAL:
            return "DECIMAL";
        case SQL_INTEGER:
            return "INTEGER";
        case SQL_SMALLINT:
            return "SMALLINT";
        case SQL_FLOAT:
            return "FLOAT";
        case SQL_REAL:
            return "REAL";
        case SQL_VARCHAR:
            return "VARCHAR" + n;
        case SQL_TYPE_DATE:
            return "DATE";
        case SQL_TYPE_TIME:
            return "TIME";
        case SQL_BIGINT:
            return "BIGINT";
        case SQL_LONGVARCHAR:
            return "TEXT";
        default:
            return std::string();
    }
}

// --- transactions -------------------------------------------------------------

bool DBManager::beginTransaction() {
    if (transaction)
        return true;
    SQLUSMALLINT capable = SQL_TC_NONE;
    if (!succeeded(SQLGetInfo(hdbc, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)) ||
        capable == SQL_TC_NONE)
        return false;
    retcode = SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (verifyError("---WARNING---\n\nError in Begin Transaction", nullptr))
        return false;
    transaction = true;
    return true;
}

bool DBManager::commit() {
    if (!transaction)
        return true;
    // A transaction in which a signal cancelled a statement may be gone
    // already (SQLite's, PostgreSQL's): its work is undone, not kept.
    if (cancelledWork) {
        cancelledWork = false;
        rollback();
        return true;
    }
    retcode = SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_COMMIT);
    const bool ok = !verifyError("---WARNING---\n\nError in Commit", nullptr);
    if (!ok)
        retcode = SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_ROLLBACK);
    transaction = false;
    SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
    return ok;
}

void DBManager::rollback() {
    cancelledWork = false;
    if (!transaction)
        return;
    retcode = SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_ROLLBACK);
    transaction = false;
    SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
}

// --- statements with parameters ---------------------------------------------------

DBStatement::DBStatement(DBManager& connection, const std::string& text,
                         std::vector<SQLSMALLINT> sqlTypes, const char* what, unsigned rowGroups)
    : db(connection), types(std::move(sqlTypes)), context(what) {
    const size_t n = types.size();
    values.resize(n);
    lengths.resize(n);
    arrays.resize(n);
    db.retcode = SQLAllocHandle(SQL_HANDLE_STMT, db.hdbc, &statement);
    if (!DBManager::succeeded(db.retcode)) {
        statement = nullptr;
        db.verifyError((context + "\nError in Allocate Statement Handle").c_str(), nullptr);
        return;
    }
    db.retcode =
        SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    if (!DBManager::succeeded(db.retcode)) {
        db.verifyError((context + "\nError in Prepare: " + text).c_str(), statement);
        return;
    }
    // Rows go as arrays of parameters where the driver takes them.
    if (rowGroups > 0) {
        grouped = true;
        batchLimit = rowGroups;
    } else if (SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                                            reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN),
                                            0)) &&
               SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                                            reinterpret_cast<SQLPOINTER>(kBatch), 0))) {
        SQLULEN size = 0;
        if (SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &size, 0, nullptr)) &&
            size == kBatch)
            batchLimit = kBatch;
    }
    statuses.assign(grouped ? 0 : batchLimit, 0);
    if (batchLimit > 1 && !grouped)
        SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0);
    for (auto& l : lengths)
        l.reserve(batchLimit);
    good = true;
}

DBStatement::~DBStatement() {
    if (statement != nullptr)
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

void DBStatement::text(unsigned column, const char* data, size_t size) {
    values[column].append(data, size);
    lengths[column].push_back(static_cast<SQLLEN>(size));
}

void DBStatement::null(unsigned column) { lengths[column].push_back(SQL_NULL_DATA); }

bool DBStatement::endRow() {
    if (!good)
        return false;
    ++rows;
    return rows < batchLimit || send();
}

bool DBStatement::finish() {
    if (good && grouped && rows != 0) {
        db.report((context + "\nError in Execute: a partial group of rows").c_str(), nullptr);
        good = false;
    }
    return good && (rows == 0 || send());
}

// The rows of a grouped text: parameter r * columns + c is column c of row
// r, bound where its text lies.
bool DBStatement::bindGroups(SQLULEN count) {
    const size_t n = types.size();
    for (size_t c = 0; c < n && good; ++c) {
        const char* at = values[c].data();
        for (SQLULEN r = 0; r < count && good; ++r) {
            SQLLEN& len = lengths[c][r];
            const SQLULEN size = len == SQL_NULL_DATA || len == 0 ? 1 : static_cast<SQLULEN>(len);
            db.retcode = SQLBindParameter(
                statement, static_cast<SQLUSMALLINT>(r * n + c + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                types[c], size, 0, const_cast<char*>(at), len == SQL_NULL_DATA ? 0 : len, &len);
            good = DBManager::succeeded(db.retcode);
            if (len != SQL_NULL_DATA)
                at += len;
        }
    }
    return good;
}

bool DBStatement::send() {
    const SQLULEN count = rows;
    rows = 0;
    if (grouped)
        bindGroups(count);
    if (batchLimit > 1 && !grouped)
        db.retcode = SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                                    reinterpret_cast<SQLPOINTER>(count), 0);
    for (size_t c = 0; c < types.size() && good && !grouped; ++c) {
        // Fixed-width copies, as a column-wise parameter array asks.
        std::vector<SQLLEN>& len = lengths[c];
        SQLLEN width = 1;
        for (SQLLEN l : len)
            width = std::max(width, l + 1);
        std::vector<char>& array = arrays[c];
        array.assign(static_cast<size_t>(width) * count, '\0');
        const char* from = values[c].data();
        for (SQLULEN r = 0; r < count; ++r) {
            if (len[r] == SQL_NULL_DATA)
                continue;
            std::memcpy(&array[r * static_cast<size_t>(width)], from, static_cast<size_t>(len[r]));
            from += len[r];
        }
        db.retcode = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT,
                                      SQL_C_CHAR, types[c],
                                      static_cast<SQLULEN>(width - 1 > 0 ? width - 1 : 1), 0,
                                      array.data(), width, len.data());
        good = DBManager::succeeded(db.retcode);
    }
    if (good) {
        ++DBManager::traffic.statements;
        const auto since = std::chrono::steady_clock::now();
        // Rows sent one by one (an array of parameters) run again only
        // when none of them was written.
        auto noneWritten = [&] {
            for (SQLULEN r = 0; !grouped && batchLimit > 1 && r < count; ++r)
                if (statuses[r] == SQL_PARAM_SUCCESS || statuses[r] == SQL_PARAM_SUCCESS_WITH_INFO)
                    return false;
            return true;
        };
        do {
            std::fill(statuses.begin(), statuses.end(), SQLUSMALLINT(SQL_PARAM_UNUSED));
            RunningStatement running(statement);
            db.retcode = SQLExecute(statement);
            db.noteCancel(running.cancelled());
        } while (noneWritten() && db.runsAgain(statement, since));
        good = DBManager::succeeded(db.retcode) || db.retcode == SQL_NO_DATA;
        // A driver may go on after a failing row and tell it only here.
        for (SQLULEN r = 0; good && !grouped && batchLimit > 1 && r < count; ++r)
            if (statuses[r] == SQL_PARAM_ERROR)
                db.retcode = SQL_ERROR, good = false;
        if (good)
            DBManager::traffic.rowsWritten += count;
    }
    if (!good)
        db.verifyError((context + "\nError in Execute").c_str(), statement);
    for (auto& v : values)
        v.clear();
    for (auto& l : lengths)
        l.clear();
    return good;
}

// --- queries -------------------------------------------------------------------

DBQuery::DBQuery(DBManager& connection, const std::string& text, unsigned columns, Report report)
    : db(connection), quiet(report == kQuiet) {
    current.columns.resize(columns);
    current.nulls.assign(columns, true);
    good = db.execute(text, &statement, quiet);
}

DBQuery::~DBQuery() {
    if (statement != nullptr)
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

int DBQuery::fetch() {
    if (!good)
        return -1;
    {
        RunningStatement running(statement);
        db.retcode = SQLFetch(statement);
        db.noteCancel(running.cancelled());
    }
    if (db.retcode == SQL_NO_DATA)
        return 0;
    if (!DBManager::succeeded(db.retcode)) {
        good = false;
        if (!quiet)
            db.report("---WARNING---\n\nError In SQLFetch", statement);
        return -1;
    }
    ++DBManager::traffic.rowsRead;
    for (size_t c = 0; c < current.columns.size(); ++c) {
        bool null = false;
        if (!text(static_cast<unsigned>(c + 1), current.columns[c], null,
                  "---WARNING---\n\nError In SQLFetch"))
            return -1;
        current.nulls[c] = null;
    }
    return 1;
}

int DBQuery::columnCount() {
    SQLSMALLINT count = 0;
    if (!good)
        return -1;
    db.retcode = SQLNumResultCols(statement, &count);
    if (DBManager::succeeded(db.retcode))
        return count;
    if (!quiet)
        db.report("---WARNING---\n\nErron in Return Number of Columns", statement);
    good = false;
    return -1;
}

bool DBQuery::describe(unsigned column, std::string& name, SQLSMALLINT& type, SQLULEN& size,
                       SQLSMALLINT& scale) {
    SQLCHAR columnName[1001] = {0};
    SQLSMALLINT nameLength = 0, nullable = 0;
    db.retcode = SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(column), columnName,
                                sizeof columnName, &nameLength, &type, &size, &scale, &nullable);
    if (!DBManager::succeeded(db.retcode)) {
        if (!quiet)
            db.report("---WARNING---\n\nError in Describe Column", statement);
        return good = false;
    }
    name = reinterpret_cast<char*>(columnName);
    return true;
}

bool DBQuery::text(unsigned column, std::string& value, bool& null, const char* failure) {
    db.retcode = DBManager::readText(statement, static_cast<SQLUSMALLINT>(column), value, null);
    if (DBManager::succeeded(db.retcode))
        return true;
    if (!quiet)
        db.report(failure, statement);
    return good = false;
}

namespace {
template <class T>
SQLRETURN ReadFixed(SQLHSTMT statement, unsigned column, SQLSMALLINT type, T& value, bool& null) {
    SQLLEN ind = 0;
    const SQLRETURN rc =
        SQLGetData(statement, static_cast<SQLUSMALLINT>(column), type, &value, 0, &ind);
    null = ind == SQL_NULL_DATA;
    return rc;
}
}  // namespace

bool DBQuery::integer(unsigned column, int64_t& value, bool& null, const char* failure) {
    db.retcode = ReadFixed(statement, column, SQL_C_SBIGINT, value, null);
    if (DBManager::succeeded(db.retcode))
        return true;
    if (!quiet)
        db.report(failure, statement);
    return good = false;
}

bool DBQuery::real(unsigned column, double& value, bool& null, const char* failure) {
    db.retcode = ReadFixed(statement, column, SQL_C_DOUBLE, value, null);
    if (DBManager::succeeded(db.retcode))
        return true;
    if (!quiet)
        db.report(failure, statement);
    return good = false;
}

}  // namespace velmor::database
