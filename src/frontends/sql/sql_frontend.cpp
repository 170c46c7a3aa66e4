// The SQL front-end's entry points.  The reader of SQL query files is not
// part of this build yet: reading a ".sql" file is reported as an error of
// that file, so the run stops after reading with exit code 1.
#include "frontends/sql/sql_frontend.h"

#include "core/options.h"
#include "language/parser.h"

FILE* sqlyyin = nullptr;

int sqlyyparse() {
    yyerror("SQL input is not supported by this build");
    ++parser_errors;
    return 1;
}

void SQLCallback(INTERPRET const*) {}
