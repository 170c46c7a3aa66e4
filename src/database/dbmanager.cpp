#include "database/dbmanager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

#include "core/end_of_run.h"
#include "core/options.h"

namespace {

std::string Lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

SQLCHAR *Text(const char *text) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text)); }

}  // namespace

DBManager::~DBManager() {
    if (!connected)
        return;
    SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    hdbc = nullptr;
    henv = nullptr;
    connected = false;
}

bool DBManager::verifyError(const char *text) {
    if (retcode != SQL_ERROR)
        return false;
    std::cerr << "\n" << text << "\n";
    messageText[0] = 0;
    nativeError = 0;
    messageLength = 0;
    SQLError(henv, hdbc, hstmt, sqlState, &nativeError, messageText, 200, &messageLength);
    std::cerr << " DBMessage(" << messageText << ") DBError(" << nativeError << ")\n\n";
    return true;
}

// Frees the connection and environment handles of a connection attempt
// that failed.
void DBManager::freeConnectionHandles() {
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    hdbc = nullptr;
    henv = nullptr;
}

DBTraffic DBManager::traffic;

std::string DBManager::trafficReport() {
    return "Database: " + std::to_string(traffic.statements) + " statements, " + std::to_string(traffic.rowsRead) +
           " rows read, " + std::to_string(traffic.rowsWritten) + " rows written";
}

namespace {
void PrintTraffic() { std::fprintf(stderr, "%s\n", DBManager::trafficReport().c_str()); }

// The report is printed once per process, under -stats, at its end.
void ReportTrafficAtExit() {
    static bool registered = false;
    if (registered || OptionStatsLevel == 0)
        return;
    registered = true;
    std::atexit(PrintTraffic);
}
}  // namespace

bool DBManager::createConnection(const char *source, const char *user, const char *password) {
    ReportTrafficAtExit();
    dataSource = source;
    identifierQuote = 0;
    retcode = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    if (verifyError("---ERROR---\n\nError in Allocate Environment Handle")) {
        henv = nullptr;
        return false;
    }
    retcode = SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (verifyError("---ERROR---\n\nError in Set Environment Attribute")) {
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        henv = nullptr;
        return false;
    }
    retcode = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    if (verifyError("---ERROR---\n\nError in Allocate Connection Handle")) {
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        henv = nullptr;
        hdbc = nullptr;
        return false;
    }
    retcode = SQLSetConnectAttr(hdbc, SQL_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    if (verifyError("---ERROR---\n\nError in Set Timeout")) {
        freeConnectionHandles();
        return false;
    }
    // Copies: the driver may keep nothing of ours, and the texts stay const.
    std::string s(source), u(user), p(password);
    retcode = SQLConnect(hdbc, Text(s.c_str()), SQL_NTS, Text(u.c_str()), SQL_NTS, Text(p.c_str()), SQL_NTS);
    std::fill(p.begin(), p.end(), '\0');
    if (verifyError("---ERROR---\n\nError in DB Connection")) {
        freeConnectionHandles();
        return false;
    }
    connected = true;
    return true;
}

void DBManager::freeStatement() {
    if (hstmt != nullptr)
        SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    hstmt = nullptr;
}

bool DBManager::sqlAllocStmtHandle() {
    rowBuffers = nullptr;
    indicators.clear();
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (verifyError("---WARNING---\n\nError In Allocate Statement Handle")) {
        hstmt = nullptr;
        return false;
    }
    return true;
}

bool DBManager::executeQuery(const char *query) {
    ++traffic.statements;
    retcode = SQLExecDirect(hstmt, Text(query), SQL_NTS);
    const std::string text = std::string("---WARNING---\n\nError in Execute Query: ") + query;
    return !verifyError(text.c_str());
}

void DBManager::sqlBindCols(unsigned count, std::vector<char *> &buffers) {
    if (buffers.size() < count)
        buffers.resize(count, nullptr);
    rowBuffers = &buffers;
    bufferSizes.assign(count, kColumnBuffer);
    indicators.assign(count, SQL_NULL_DATA);
    for (unsigned i = 0; i < count; ++i) {
        buffers[i] = new char[kColumnBuffer];
        buffers[i][0] = '\0';
    }
}

bool DBManager::readColumn(unsigned column) {
    char *&buffer = (*rowBuffers)[column];
    SQLLEN &size = bufferSizes[column];
    SQLLEN length = 0;  // bytes stored so far, terminator excluded
    for (;;) {
        const SQLLEN room = size - length;
        SQLLEN ind = 0;
        retcode = SQLGetData(hstmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, buffer + length, room, &ind);
        if (retcode == SQL_NO_DATA)
            break;  // the previous piece was the last
        if (retcode == SQL_ERROR) {
            verifyError("---WARNING---\n\nError In SQLFetch");
            return false;
        }
        if (ind == SQL_NULL_DATA) {
            buffer[0] = '\0';
            indicators[column] = SQL_NULL_DATA;
            return true;
        }
        if (ind != SQL_NO_TOTAL && ind < room) {
            length += ind;  // the rest fitted
            break;
        }
        // Cut: the piece filled the room up to its terminator.
        length += room - 1;
        const SQLLEN need = ind == SQL_NO_TOTAL ? 2 * size : length + (ind - (room - 1)) + 1;
        char *grown = new char[need];
        std::memcpy(grown, buffer, static_cast<size_t>(length));
        delete[] buffer;
        buffer = grown;
        size = need;
    }
    buffer[length] = '\0';
    indicators[column] = length;
    return true;
}

int DBManager::sqlFetch() {
    retcode = SQLFetch(hstmt);
    if (verifyError("---WARNING---\n\nError In SQLFetch"))
        return -1;
    if (retcode == SQL_NO_DATA)
        return 0;
    ++traffic.rowsRead;
    if (rowBuffers != nullptr)
        for (unsigned i = 0; i < indicators.size(); ++i)
            if (!readColumn(i))
                return -1;
    return 1;
}

bool DBManager::executeUpdate(const char *statement) {
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (verifyError("---WARNING---\n\nError in Allocate Statement Handle")) {
        hstmt = nullptr;
        return false;
    }
    ++traffic.statements;
    retcode = SQLExecDirect(hstmt, Text(statement), SQL_NTS);
    const std::string text = std::string("---WARNING---\n\nError in Execute Update: ") + statement;
    const bool failed = verifyError(text.c_str());
    SQLLEN changed = 0;
    if (!failed && SQL_SUCCEEDED(SQLRowCount(hstmt, &changed)) && changed > 0)
        traffic.rowsWritten += static_cast<unsigned long long>(changed);
    freeStatement();
    return !failed;
}

std::string DBManager::quoteIdentifier(const std::string &name) {
    if (identifierQuote == 0) {
        SQLCHAR quote[8] = {0};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetInfo(hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
        identifierQuote = (SQL_SUCCEEDED(rc) && length == 1 && quote[0] != ' ') ? static_cast<char>(quote[0]) : '"';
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

// The catalogue to list tables of: the connection's database where the
// driver would otherwise list every database on the server (MySQL and
// MariaDB); none elsewhere.
std::string DBManager::currentCatalog() {
    SQLCHAR dbms[64] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, dbms, sizeof dbms, &length)))
        return std::string();
    const std::string name = Lower(reinterpret_cast<char *>(dbms));
    if (name.find("mysql") == std::string::npos && name.find("mariadb") == std::string::npos)
        return std::string();
    SQLCHAR catalog[256] = {0};
    SQLINTEGER catalogLength = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(hdbc, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog - 1, &catalogLength)))
        return std::string();
    return reinterpret_cast<char *>(catalog);
}

bool DBManager::forEachTable(const std::function<bool(const char *)> &visit, bool fatal) {
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (verifyError("---WARNING---\n\nError In Allocate Statement Handle"))
        hstmt = nullptr;
    const std::string catalog = currentCatalog();
    SQLCHAR *catalogText = catalog.empty() ? nullptr : Text(catalog.c_str());
    retcode = SQLTables(hstmt, catalogText, catalog.empty() ? 0 : SQL_NTS, nullptr, 0, nullptr, 0,
                        Text("TABLE,VIEW"), SQL_NTS);
    if (verifyError("---WARNING---\n\nError in getTable")) {
        if (!fatal) {
            freeStatement();
            return false;
        }
        std::cerr << "ERROR in existTable\n";
        DirectExit(1);
    }
    std::vector<char *> buffers;
    rowBuffers = &buffers;
    buffers.assign(1, nullptr);
    bufferSizes.assign(1, kColumnBuffer);
    indicators.assign(1, SQL_NULL_DATA);
    buffers[0] = new char[kColumnBuffer];
    // The table name is column 3 of the catalogue's answer.
    for (;;) {
        retcode = SQLFetch(hstmt);
        if (verifyError("---WARNING---\n\nError In SQLFetch") || retcode == SQL_NO_DATA)
            break;
        char *&buffer = buffers[0];
        SQLLEN &size = bufferSizes[0];
        SQLLEN ind = 0;
        retcode = SQLGetData(hstmt, 3, SQL_C_CHAR, buffer, size, &ind);
        if (retcode == SQL_ERROR || ind == SQL_NULL_DATA)
            continue;
        if (ind != SQL_NO_TOTAL && ind >= size)
            continue;  // longer than any buffer-sized name we look for
        if (!visit(buffer))
            break;
    }
    delete[] buffers[0];
    rowBuffers = nullptr;
    indicators.clear();
    freeStatement();
    return true;
}

std::string DBManager::catalogueName(const std::string &name) {
    const std::string wanted = Lower(name);
    std::string found;
    forEachTable([&](const char *table) {
        if (Lower(table) != wanted)
            return true;
        found = table;
        return false;
    });
    return found;
}

std::vector<std::string> DBManager::tableNames(bool *ok) {
    std::vector<std::string> names;
    const bool listed = forEachTable(
        [&](const char *table) {
            names.push_back(Lower(table));
            return true;
        },
        ok == nullptr);
    if (ok != nullptr)
        *ok = listed;
    return names;
}

int DBManager::existTable(const char *name, unsigned &arity) {
    const std::string spelled = catalogueName(name);
    if (spelled.empty())
        return 0;
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (verifyError("---WARNING---\n\nError In Allocate Statement Handle"))
        hstmt = nullptr;
    const std::string query = "select * from " + quoteIdentifier(spelled) + " where '1' < '0'";
    retcode = SQLExecDirect(hstmt, Text(query.c_str()), SQL_NTS);
    verifyError(("---WARNING---\n\nError in Execute Query: " + query).c_str());
    SQLSMALLINT columns = 0;
    retcode = SQLNumResultCols(hstmt, &columns);
    if (verifyError("---WARNING---\n\nErron in Return Number of Columns"))
        columns = 0;
    int result = 1;
    if (arity != 0 && arity != static_cast<unsigned>(columns)) {
        std::cerr << "\nError in Table definition:\n" << name << " exist but with different arity.\n" << std::endl;
        result = -1;
    } else {
        arity = static_cast<unsigned>(columns);
    }
    freeStatement();
    return result;
}

std::vector<TableAttribute> DBManager::getColumns(const char *name, unsigned count) {
    std::vector<TableAttribute> columns;
    if (count == 0)
        return columns;
    std::string spelled = catalogueName(name);
    if (spelled.empty())
        spelled = name;
    retcode = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (verifyError("---WARNING---\n\nError In Allocate Statement Handle"))
        hstmt = nullptr;
    const std::string query = "select * from " + quoteIdentifier(spelled) + " where '1' < '0'";
    retcode = SQLExecDirect(hstmt, Text(query.c_str()), SQL_NTS);
    verifyError(("---WARNING---\n\nError in Execute Query: " + query).c_str());
    for (unsigned i = 1; i <= count; ++i) {
        SQLCHAR columnName[200] = {0};
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        retcode = SQLDescribeCol(hstmt, static_cast<SQLUSMALLINT>(i), columnName, sizeof columnName, &nameLength, &type,
                                 &size, &scale, &nullable);
        columns.emplace_back(reinterpret_cast<char *>(columnName), odbc2sqlType(type, size, scale));
    }
    freeStatement();
    return columns;
}

std::string DBManager::odbc2sqlType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale) {
    const std::string n = size != 0 ? "(" + std::to_string(size) + ")" : std::string();
    switch (type) {
    case SQL_CHAR: return "CHARACTER" + n;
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
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_VARCHAR: return "VARCHAR" + n;
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_BIGINT: return "BIGINT";
    case SQL_LONGVARCHAR: return "TEXT";
    default: return std::string();
    }
}
