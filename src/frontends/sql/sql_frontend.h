// What the driver calls in the SQL front-end.
//
// How it works: the driver opens a ".sql" file, sets sqlyyin and calls
// sqlyyparse, which appends one rule per query block to IDB.  When
// grounding decides the whole program, SQLCallback prints the result
// tuples from I.  The front-end installs no model callback.
#ifndef VELMOR_FRONTENDS_SQL_SQL_FRONTEND_H
#define VELMOR_FRONTENDS_SQL_SQL_FRONTEND_H

#include <cstdio>

#include "core/atomset.h"

extern FILE* sqlyyin;

int sqlyyparse();
void SQLCallback(INTERPRET const* facts);

#endif
