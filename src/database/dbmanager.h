// The one ODBC connection of the program: the database-support engine, its
// output directives, #import and #export all talk to databases through it.
//
// How it works: a DBManager owns an environment handle and a connection
// handle, both private; its destructor frees whatever it still holds, so a
// connection is closed on every path that leaves its owner. Statements are
// scoped: executeUpdate allocates and frees its own, a DBQuery holds one for
// the life of the object, a DBStatement for the life of its rows. The return
// code and the driver's diagnostic of the last failure are kept for the
// reports (diagnostic()).
// The connection answers the catalogue questions (does a table exist, under
// which spelling, with how many columns; which tables are there; what are a
// table's columns), quotes identifiers in the driver's identifier quote, and
// runs statements: plain texts through executeUpdate and DBQuery, and
// statements with values through a DBStatement, which binds every value as a
// parameter (no value ever becomes SQL text) and sends rows in arrays where
// the driver takes them. Transactions are begun and ended here too.
//
// A connection logs in with the data source's name, user and password
// (SQLConnect). A driver that would read a query's whole result into the
// client before its first row (psqlODBC) is connected again with a
// connection string that asks it to fetch in batches, so a long answer is
// never held in the client whole; a failed login is reported as it is.
// MariaDB's driver (Connector/ODBC 3.1) keeps whole results whatever the
// data source says: the evaluation reads its long results in pages.
// SQLite's driver copies every result into the client too, unless it is
// told to step through the rows (StepAPI), and even then it steps only
// through a query run outside a transaction: a connection that asks for it
// (stepThroughRows) is connected again in that mode, and its owner reads a
// long result outside its transactions (stepsOutsideTransactions).
// Such a connection also waits for a lock that another connection (another
// process) holds in short steps, a statement running again after each
// until the driver's usual wait is over: the driver's SQLCancel does not
// end its own wait, and so a signal noted meanwhile is acted on after the
// step under way (runsAgain).
// Rows of a query are read column by column after each fetch, each column
// whole (in pieces where it is longer than a piece), with its own
// length/indicator, so a NULL is told apart from an empty text and no value
// is cut.
//
// Every wrapper of the process adds to one traffic count: the statements it
// executed, the rows it fetched and the rows its updates changed (as the
// driver reports them). When the settings ask for it (-stats), the count is
// printed to standard error when the process ends, after the last wrapper's
// work but before the clean-up run by static destructors.
//
// Invariants:
//  - Every ODBC return other than SQL_SUCCESS and SQL_SUCCESS_WITH_INFO is a
//    failure, except SQL_NO_DATA where it means "no (more) rows"; a failed
//    handle allocation leaves no handle and ends the operation. Every
//    failure is counted (failureCount) and reported once with the driver's
//    diagnostic; a password never reaches a message.
//  - A data source name, user or password reaches the driver as an
//    argument of SQLConnect, and in the connection string of the second
//    login only where all three fit one as they are (no ";", "{", "}" or
//    "=", no blank at either end; SQLite's driver reads no braces): no
//    value changes which database a connection works in or what a driver
//    loads. Where one does not fit, the first login stays.
//  - No ODBC handle leaves this folder: callers hold DBQuery and
//    DBStatement objects, whose destructors free their statements.
//    Disconnecting frees whatever statement is left.
//  - Names handed to the catalogue operations reach SQL only as the
//    catalogue spells them, quoted with the driver's identifier quote.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database_settings.h"
#include "database/directives.h"

namespace velmor::database {

// Database traffic of the whole process.
struct DBTraffic {
    unsigned long long statements = 0;
    unsigned long long rowsRead = 0;
    unsigned long long rowsWritten = 0;
};

// The last fetched row of a DBQuery: the text of every column, read whole,
// with its length and whether it is NULL (a NULL reads as "").
class RowBuffers {
public:
    const char* operator[](size_t column) const { return columns[column].c_str(); }
    size_t size() const { return columns.size(); }
    bool isNull(size_t column) const { return column >= nulls.size() || nulls[column]; }
    size_t length(size_t column) const { return columns[column].size(); }

private:
    friend class DBQuery;
    std::vector<std::string> columns;
    std::vector<bool> nulls;
};

class DBManager {
public:
    static DBTraffic traffic;
    // "Database: S statements, R rows read, W rows written".
    static std::string trafficReport();
    // The settings of every connection of the process; the driver sets them
    // once, before the first connection.
    static void configure(const DatabaseSettings& settings);
    std::string dataSource;
    std::string loginUser;  // the user of the last login asked for
    bool connected = false;

    DBManager() = default;
    DBManager(const DBManager&) = delete;
    DBManager& operator=(const DBManager&) = delete;
    // Closes the connection (see close).
    ~DBManager() { close(); }
    // Rolls back an open transaction, disconnects (which frees the
    // statements left on the connection), and frees the connection and environment handles,
    // whichever are held; the wrapper is then as constructed.
    void close();

    // The driver's diagnostic of the last failure: its text, its native
    // code, and the ODBC return code of the failed call.
    const char* diagnostic() const { return reinterpret_cast<const char*>(messageText); }
    long diagnosticCode() const { return static_cast<long>(nativeError); }
    int lastReturn() const { return retcode; }
    // Keeps rc as the last return code and reads the diagnostic of the
    // statement (or of the connection) into diagnostic().
    void diagnose(SQLRETURN rc, SQLHSTMT statement);
    // Connects, reporting a failure in the "---ERROR---" form; place is
    // where the directive naming the data source was read ("FILE: line
    // N", or "" when none named it).
    bool createConnection(const char* dataSource, const char* user, const char* password,
                          const std::string& place = std::string());
    bool createConnection(const SourceDB& source) {
        return createConnection(source.dataSource.c_str(), source.userName.c_str(),
                                source.password.c_str(), source.place);
    }
    // "The data source tried: S, user U." (the last login asked for), then
    // " At PLACE." where a directive's place is given.
    std::string triedLogin(const std::string& place = std::string()) const;
    // Connects without printing: on failure false, with the failed step in
    // *step and the driver's diagnostic in messageText.
    bool connect(const char* dataSource, const char* user, const char* password, const char** step);
    // Asked before connecting: where the driver copies a query's whole
    // result into the client unless told otherwise (SQLite's), the
    // connection is made in its stepping mode (see above).
    void stepThroughRows(bool wanted = true) { stepWanted = wanted; }
    // Whether a query of this connection reads its rows as they are fetched
    // only while no transaction is open (inside one the driver still
    // copies the whole result first).
    bool stepsOutsideTransactions() const { return stepping; }
    bool executeUpdate(const char* statement);
    int existTable(const char* name, unsigned& arity);
    std::vector<TableAttribute> getColumns(const char* name, unsigned count);
    static std::string odbc2sqlType(SQLSMALLINT type, SQLULEN size, SQLSMALLINT scale);

    // The name as an identifier of this connection's database: enclosed in
    // the driver's identifier quote, embedded quotes doubled.
    std::string quoteIdentifier(const std::string& name);
    // The catalogue's spelling of a table or view whose name equals name
    // apart from letter case; empty when there is none. A failing catalogue
    // call ends the evaluation ("ERROR in existTable", EvaluationFailed:
    // the catalogue questions are the database-support engine's).
    std::string catalogueName(const std::string& name);
    // The same question for the given catalogue table types ("TABLE",
    // "TABLE,VIEW"), answered in *spelled; false after a failure (reported).
    bool findTable(const std::string& name, const char* types, std::string& spelled);
    // A name in the letter case that names are compared in (lower case):
    // two names that differ only in case name one table.
    static std::string foldCase(std::string name);
    // The names of all tables and views the catalogue lists, in lower case.
    // Without ok a failing catalogue call ends the evaluation as
    // catalogueName does; with it the failure is reported through *ok.
    std::vector<std::string> tableNames(bool* ok = nullptr);
    // The SQL types of the columns of a table (spelled as the catalogue
    // does); false after a failure (reported).
    bool columnTypes(const std::string& spelled, std::vector<SQLSMALLINT>& types);

    // The connected database's product name (SQL_DBMS_NAME), for example
    // "PostgreSQL", "MariaDB", "MySQL" or "SQLite"; empty when unconnected.
    std::string dbmsName();
    // Whether both connections work in one database file (SQLite: the same
    // file, under two data sources or users); false where either is no
    // file or cannot tell.
    bool sameFileAs(DBManager& other);

    // Ends autocommit when the driver offers transactions; false when it
    // offers none (the statements then commit one by one) or on failure.
    bool beginTransaction();
    // Commits or rolls back the open transaction and returns to autocommit.
    bool commit();
    void rollback();
    bool inTransaction() const { return transaction; }

    // The number of failures reported so far.
    unsigned failureCount() const { return failures; }

    // Reads column (from 1) of the fetched row of statement whole, as text;
    // null tells NULL apart. Returns the ODBC code of the failing call, or
    // SQL_SUCCESS.
    static SQLRETURN readText(SQLHSTMT statement, SQLUSMALLINT column, std::string& value,
                              bool& null);
    // The SQL type a parameter of a column of type columnType is declared
    // with: BIGINT for the integer types, DOUBLE for the other numeric
    // types, the type itself for dates and times, VARCHAR for the rest.
    static SQLSMALLINT parameterType(SQLSMALLINT columnType);
    // Whether rc is a success: SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
    static bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
    // The names and types of the columns of a table or view, spelled as in
    // a statement (quoted), as one text "name type size scale;..."; false
    // after a failure (reported).
    bool columnSignature(const std::string& quoted, std::string& signature);
    // The longest table name the server keeps (0 when it names no limit):
    // the driver's answer, or the server's where the driver's is wrong.
    size_t maxTableNameLength();
    // Asks the catalogue for the procedures of that name; false when the
    // call fails (reported with text).
    bool lookUpProcedure(const std::string& name, const char* text);

    // For the tests of lost connections: disconnects under the wrapper,
    // which keeps its handles as a server that went away leaves them.
    void dropConnectionForTest();

private:
    friend class DBQuery;
    friend class DBStatement;

    SQLHENV henv = nullptr;
    int32_t retcode = 0;
    SQLHDBC hdbc = nullptr;
    SQLCHAR sqlState[6] = {0};
    SQLINTEGER nativeError = 0;  // native code of the last diagnostics read
    SQLSMALLINT messageLength = 0;
    SQLCHAR messageText[4096] = {0};  // the whole message of the drivers here
    // The last statement run was cancelled by a signal (signal_guard.h):
    // its failure is not reported.
    bool cancelled = false;
    // A statement of the open transaction was cancelled so: commit() rolls
    // it back.
    bool cancelledWork = false;
    void noteCancel(bool c) {
        cancelled = c;
        cancelledWork = cancelledWork || (c && transaction);
    }
    char identifierQuote = 0;  // 0 until asked of the driver
    unsigned failures = 0;
    bool transaction = false;
    bool stepWanted = false;
    bool stepping = false;

    void freeConnectionHandles();
    // The keys of a connection string that keep the connected driver from
    // reading whole results into the client, or nullptr where none are
    // needed (or wanted).
    const char* incrementalKeys();
    std::string currentCatalog();
    // Whether the statement that just failed runs again: on a connection
    // that waits for another connection's lock in short steps (SQLite's,
    // connected to step through rows), a statement refused because the
    // database is locked runs again until the whole wait since `since` is
    // over, or a signal is noted (which then ends the wait at once).
    bool runsAgain(SQLHSTMT statement, std::chrono::steady_clock::time_point since);
    // Allocates a statement handle into *statement; reports a failure
    // with text and leaves *statement null.
    bool allocate(const char* text, SQLHSTMT* statement);
    // Whether retcode is a failure; if so the text and the driver's
    // diagnostic of statement are printed ("\n", text, "\n",
    // " DBMessage(...) DBError(n)") and the failure is counted.
    bool verifyError(const char* text, SQLHSTMT statement);
    // Reads the first diagnostic record of the statement, connection or
    // environment (the most specific that has one) into messageText,
    // sqlState and nativeError; "invalid handle" for SQL_INVALID_HANDLE.
    void readDiagnostics(SQLHSTMT statement);
    // Calls visit with the name of every table of the given types until it
    // returns false; false after a failure (reported).
    bool forEachTable(const std::function<bool(const char*)>& visit, const char* types);
    // Counts a failure of retcode and prints its report, with the
    // diagnostic of statement (or of the connection).
    void report(const char* text, SQLHSTMT statement);
    // Runs text on a new statement kept in *statement (also after a
    // failure, for its diagnostic);
    // false after a failure (reported with the "Execute Query" text).
    bool execute(const std::string& text, SQLHSTMT* statement, bool quiet);
};

// One query on a connection, scoped: the constructor executes the text on a
// statement of its own, fetch() reads the rows one by one, and the
// destructor frees the statement whatever happened. Every column of a row
// is read whole into row() (NULL told apart from the empty text).
//
// Invariants: the statement lives exactly as long as the object; a failure
// of any call is reported through the connection (unless quiet) and leaves
// ok() false; fetch() after a failure answers -1.
class DBQuery {
public:
    enum Report { kReport, kQuiet };
    // columns: how many columns each row reads into row().
    DBQuery(DBManager& db, const std::string& text, unsigned columns = 0, Report report = kReport);
    ~DBQuery();
    DBQuery(const DBQuery&) = delete;
    DBQuery& operator=(const DBQuery&) = delete;

    bool ok() const { return good; }
    // 1: a row is in row(); 0: no more rows; -1: failure (reported).
    int fetch();
    const RowBuffers& row() const { return current; }
    const char* operator[](size_t column) const { return current[column]; }
    bool isNull(size_t column) const { return current.isNull(column); }
    // The number of columns of the answer; -1 after a failure (reported).
    int columnCount();
    // Name and ODBC type of column (from 1); false after a failure (reported).
    bool describe(unsigned column, std::string& name, SQLSMALLINT& type, SQLULEN& size,
                  SQLSMALLINT& scale);
    // Reads column (from 1) of the fetched row as text, a 64-bit integer or
    // a double; null tells NULL apart. False after a failure (reported with
    // text).
    bool text(unsigned column, std::string& value, bool& null, const char* failure);
    bool integer(unsigned column, int64_t& value, bool& null, const char* failure);
    bool real(unsigned column, double& value, bool& null, const char* failure);
    // The return code of the last failed call, and its diagnostic read into
    // the connection's diagnostic() (for callers that report in a form of
    // their own, with kQuiet).
    int lastReturn() const { return db.retcode; }
    void diagnose() { db.diagnose(db.retcode, statement); }
    DBManager& connection() const { return db; }

private:
    DBManager& db;
    SQLHSTMT statement = nullptr;
    RowBuffers current;
    bool quiet = false;
    bool good = false;
};

// One statement with parameters, prepared once on a connection and executed
// for many rows. Every parameter is sent as text (integers in decimal) and
// declared to the driver with the SQL type of its column, so the database
// converts it as it converts a typed value. Rows are gathered into batches
// and sent as a parameter array where the driver takes arrays, else one
// execution per row. With row groups the text itself holds that many rows
// of parameters (INSERT ... VALUES (?, ?), (?, ?), ...): each execution
// sends exactly so many rows, without arrays (a server that runs an array
// row by row takes one statement of many rows far faster).
//
// Invariants: nothing of a value reaches the statement text; a failure of
// any call is reported through the connection (with the text given as
// context) and leaves ok() false; rows after a failure are ignored.
class DBStatement {
public:
    // sqlTypes: the SQL type of each column of a row. rowGroups 0: the text
    // has one row of parameters, and finish() sends whatever is gathered;
    // otherwise the text has rowGroups rows of them, each execution sends
    // that many, and finish() with a partial group fails.
    DBStatement(DBManager& db, const std::string& text, std::vector<SQLSMALLINT> sqlTypes,
                const char* context, unsigned rowGroups = 0);
    ~DBStatement();
    DBStatement(const DBStatement&) = delete;
    DBStatement& operator=(const DBStatement&) = delete;

    bool ok() const { return good; }
    // The value of parameter column (from 0) of the row being built.
    void text(unsigned column, const char* data, size_t size);
    void text(unsigned column, const std::string& value) {
        text(column, value.data(), value.size());
    }
    void null(unsigned column);
    // Ends the row; sends the batch when it is full. False after a failure.
    bool endRow();
    // Sends the rows still gathered. False after a failure.
    bool finish();

private:
    static constexpr unsigned kBatch = 1000;

    DBManager& db;
    SQLHSTMT statement = nullptr;
    std::vector<SQLSMALLINT> types;
    std::string context;
    bool good = false;
    unsigned batchLimit = 1;                   // rows per execution
    bool grouped = false;                      // the rows are groups of the text's parameters
    unsigned rows = 0;                         // rows gathered in the batch
    std::vector<std::string> values;           // per column: the batch's texts, back to back
    std::vector<std::vector<SQLLEN>> lengths;  // per column and row; SQL_NULL_DATA for NULL
    std::vector<std::vector<char>> arrays;     // per column: fixed-width copies for the driver
    std::vector<SQLUSMALLINT> statuses;

    bool send();
    bool bindGroups(SQLULEN count);
};

}  // namespace velmor::database
