// The ODBC connection and statement wrapper of the database-support mode.
//
// How it works: one wrapper holds an environment handle, a connection handle
// and the current statement handle, the return code of the last ODBC call
// and the diagnostics buffers that verifyError fills. Only SQL_ERROR counts
// as a failure. The engine owns one wrapper for the working data source;
// the export of results makes one more per output directive.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "database/directives.h"

class DBManager {
public:
    SQLHENV henv = nullptr;
    int32_t retcode = 0;
    SQLHDBC hdbc = nullptr;
    SQLCHAR sqlState[6] = {0};
    SQLINTEGER nativeError = 0;   // also the length/indicator cell of bound columns
    SQLSMALLINT messageLength = 0;
    SQLCHAR messageText[201] = {0};
    SQLHSTMT hstmt = nullptr;
    std::string dataSource;
    bool connected = false;

    DBManager() = default;
    DBManager(const DBManager &) = delete;
    DBManager &operator=(const DBManager &) = delete;
    // Disconnects and frees the handles when connected.
    ~DBManager();

    bool verifyError(const char *text);
    bool createConnection(const char *dataSource, const char *user, const char *password);
    bool sqlAllocStmtHandle();
    bool executeQuery(const char *query);
    void sqlBindCols(unsigned count, std::vector<char *> &buffers);
    int sqlFetch();
    bool executeUpdate(const char *statement);
    int existTable(const char *name, unsigned &arity);
    std::vector<TableAttribute> getColumns(const char *name, unsigned count);
    static std::string odbc2sqlType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale);
};
