// The SQL parser's error routine: the shared one, and the error counted.
#include "core/options.h"
#include "frontends/sql/sql.tab.hpp"
#include "language/parser.h"

void sqlyyerror(const char* message) {
    yyerror(message);
    velmor::language::CountReadError();
}
