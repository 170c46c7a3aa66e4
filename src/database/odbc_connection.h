// The one connection of the #import and #export code.
//
// How it works: odbcConnect opens it into the three V_OD_* handles, the
// import or export runs its statements on it, odbcDisconnect frees the
// statement handle (when one is left), the connection and the environment.
// Failures are reported as "ODBC error (<step>, <code>)". Kept apart from
// odbc.h so that the ODBC headers reach only the files that talk to a
// database.
#pragma once

#include <sql.h>
#include <sqlext.h>

extern SQLHENV V_OD_Env;
extern SQLHDBC V_OD_hdbc;
extern SQLHSTMT V_OD_hstmt;

bool odbcConnect(const char *dataSource, const char *user, const char *password);
void odbcDisconnect();
// Allocates a statement handle into statement and runs text on it; on
// failure reports, closes the connection and returns false. On success the
// handle stays allocated for the caller.
bool insertString(const char *text, SQLHSTMT &statement);
