// Runs SQL against an ODBC data source for the database end-to-end cases:
// every non-empty line of the file is one statement; rows of a statement
// that returns any are printed with their values joined by "|" (NULL as
// "NULL"). A failing statement prints its diagnostics and ends the tool
// with exit code 1.
//   velmor_dbtool DATASOURCE USER PASSWORD FILE
#include <sql.h>
#include <sqlext.h>

#include <fstream>
#include <iostream>
#include <string>

namespace {

// Connects once, then sends the file's lines to the data source one after another and stops at the
// first that fails. Each line gets its own statement handle, freed before the next line is read,
// so no open cursor carries over to another statement. Failed sorts the ODBC return codes and
// Diagnose prints the record a failed handle holds. Text hands over the string's own buffer
// without a copy, so the string must outlive the call and stay unchanged during it.
SQLCHAR* Text(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// SQL_NO_DATA passes because ODBC 3 returns it for an UPDATE or DELETE that matches no row.
bool Failed(SQLRETURN rc) {
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA;
}

void Diagnose(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
    // An SQLSTATE has five characters, plus the terminator. The buffers start zeroed, so a handle
    // without a diagnostic record prints empty texts.
    SQLCHAR state[6] = {0}, message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    std::cerr << "velmor_dbtool: " << what << ": " << state << " " << message << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: velmor_dbtool DATASOURCE USER PASSWORD FILE" << std::endl;
        return 2;
    }
    std::ifstream in(argv[4]);
    if (!in) {
        std::cerr << "velmor_dbtool: cannot read " << argv[4] << std::endl;
        return 2;
    }
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const std::string source = argv[1], user = argv[2], password = argv[3];
    if (Failed(
            SQLConnect(dbc, Text(source), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS))) {
        Diagnose(SQL_HANDLE_DBC, dbc, "connect to " + source);
        return 1;
    }
    int status = 0;
    std::string line;
    while (status == 0 && std::getline(in, line)) {
        // A statement cannot span lines, and a "--" comment is recognised only at the very start
        // of a line.
        if (line.empty() || line.compare(0, 2, "--") == 0)
            continue;
        SQLHSTMT stmt = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        if (Failed(SQLExecDirect(stmt, Text(line), SQL_NTS))) {
            Diagnose(SQL_HANDLE_STMT, stmt, line);
            status = 1;
        } else {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            // A statement without a result set has zero columns and must not be fetched from.
            while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
                for (SQLSMALLINT c = 1; c <= columns; ++c) {
                    std::string value;
                    char piece[4096];
                    SQLLEN ind = 0;
                    bool null = false;
                    // Each call continues the column where the last one stopped. A value of 5000
                    // bytes first reports 5000 and fills piece with 4095 characters and a
                    // terminator; the second call reports the remaining 905, which fit, and ends
                    // the loop.
                    for (;;) {
                        const SQLRETURN rc =
                            SQLGetData(stmt, c, SQL_C_CHAR, piece, sizeof piece, &ind);
                        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
                            break;
                        // This test must come before the length test: SQL_NULL_DATA is negative
                        // and would pass there as a short length.
                        if (ind == SQL_NULL_DATA) {
                            null = true;
                            break;
                        }
                        if (ind != SQL_NO_TOTAL && ind < static_cast<SQLLEN>(sizeof piece)) {
                            value.append(piece, static_cast<size_t>(ind));
                            break;
                        }
                        value.append(piece, sizeof piece - 1);
                    }
                    std::cout << (c > 1 ? "|" : "") << (null ? "NULL" : value);
                }
                std::cout << '\n';
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    // Handles are released from the inside out: a connection must be closed before its handle is
    // freed, and the environment goes last.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return status;
}
