// The ODBC connection and statement wrapper of the database-support mode.
//
// How it works: one wrapper holds an environment handle, a connection handle
// and the current statement handle, the return code of the last ODBC call
// and the diagnostics buffers that verifyError fills. Only SQL_ERROR counts
// as a failure. The engine owns one wrapper for the working data source;
// the export of results makes one more per output directive.
//
// Rows of a query are read column by column after each fetch: every column
// has its own SQLLEN length/indicator (so a NULL is told apart from an empty
// text, and no column overwrites another's length), and a value longer than
// its buffer is read in pieces into a larger buffer instead of being cut.
//
// Every wrapper of the process adds to one traffic count: the statements it
// executed, the rows it fetched and the rows its updates changed (as the
// driver reports them). Under -stats the count is printed to standard error
// when the process ends, after the last wrapper's work but before the
// clean-up run by static destructors.
//
// Invariants: a wrapper has one current statement handle; callers finish a
// query and free its handle before the next operation. Names handed to the
// catalogue operations reach SQL only as the catalogue spells them, quoted
// with the driver's identifier quote.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <vector>

#include "database/directives.h"

// Database traffic of the whole process.
struct DBTraffic {
    unsigned long long statements = 0;
    unsigned long long rowsRead = 0;
    unsigned long long rowsWritten = 0;
};

class DBManager {
public:
    static DBTraffic traffic;
    // "Database: S statements, R rows read, W rows written".
    static std::string trafficReport();
    // Size of the row buffers that sqlBindCols allocates; longer values grow
    // their buffer.
    static constexpr SQLLEN kColumnBuffer = 1001;

    SQLHENV henv = nullptr;
    int32_t retcode = 0;
    SQLHDBC hdbc = nullptr;
    SQLCHAR sqlState[6] = {0};
    SQLINTEGER nativeError = 0;   // native code of the last diagnostics read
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
    // Gives each of count columns a new buffer of kColumnBuffer bytes in
    // buffers[0..count-1] (the caller deletes them with delete[]); sqlFetch
    // fills them, replacing a buffer by a larger one for a longer value.
    void sqlBindCols(unsigned count, std::vector<char *> &buffers);
    // 1: a row is in the buffers; 0: no more rows; -1: failure (reported).
    int sqlFetch();
    // The length/indicator of column i (from 0) of the last fetched row;
    // SQL_NULL_DATA for NULL.
    SQLLEN indicator(unsigned column) const {
        return column < indicators.size() ? indicators[column] : SQL_NULL_DATA;
    }
    bool isNull(unsigned column) const { return indicator(column) == SQL_NULL_DATA; }
    bool executeUpdate(const char *statement);
    int existTable(const char *name, unsigned &arity);
    std::vector<TableAttribute> getColumns(const char *name, unsigned count);
    static std::string odbc2sqlType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale);

    // The name as an identifier of this connection's database: enclosed in
    // the driver's identifier quote, embedded quotes doubled.
    std::string quoteIdentifier(const std::string &name);
    // The catalogue's spelling of a table or view whose name equals name
    // apart from letter case; empty when there is none. fatal: a failing
    // catalogue call ends the process ("ERROR in existTable").
    std::string catalogueName(const std::string &name);
    // The names of all tables and views the catalogue lists, in lower case.
    // Without ok a failing catalogue call ends the process; with it the
    // failure is reported through *ok.
    std::vector<std::string> tableNames(bool *ok = nullptr);

private:
    std::vector<SQLLEN> indicators;       // one per column of the current query
    std::vector<char *> *rowBuffers = nullptr;
    std::vector<SQLLEN> bufferSizes;
    char identifierQuote = 0;             // 0 until asked of the driver

    void freeStatement();
    void freeConnectionHandles();
    // Reads column i (from 0) of the fetched row whole; false on failure.
    bool readColumn(unsigned column);
    std::string currentCatalog();
    // Calls visit with the name of every table and view of the catalogue
    // until it returns false. A failing catalogue call ends the process
    // when fatal, else makes the result false.
    bool forEachTable(const std::function<bool(const char *)> &visit, bool fatal = true);
};
