// The SQL grammar's error routine: the shared one, and the error counted.
#include "frontends/sql/sql_reading.h"
#include "language/parser.h"

void sqlyyerror(velmor::sql::SqlReading& reading, const char* message) {
    velmor::language::ReportReadError(&reading.status, message);
    ++reading.status.errors;
}
