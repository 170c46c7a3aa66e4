// What the driver calls in the SQL front-end.
//
// How it works: the driver opens a ".sql" file, sets sqlyyin and calls
// sqlyyparse inside a reading scope (language/parser.h), which appends one
// rule per query block to the program's rules and counts every syntax
// error in the reading status.  The first query of every file
// writes to its own result predicate; SqlCallback prints the result tuples
// of these predicates from the atoms grounding decided, and
// SqlModelCallback, the model callback for a program that grounding leaves
// undecided, prints them for every answer set.
#pragma once

#include <cstdio>

#include "core/atomset.h"
#include "core/interpret.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

extern FILE* sqlyyin;

// Reads one file from sqlyyin: 0 when it was read whole, 1 after a syntax
// error, 2 when the parser's stack ran out.
int sqlyyparse();

namespace velmor::sql {

using generator::MODEL_GENERATOR;

void SqlCallback(const INTERPRET* facts);
bool SqlModelCallback(MODEL_GENERATOR* generator, const INTERPRET* facts, const GINTERPRET* model);

}  // namespace velmor::sql
