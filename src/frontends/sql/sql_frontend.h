// What the driver calls in the SQL front-end.
//
// How it works: the driver opens a ".sql" file and hands it to
// ReadSqlFile with the run's translator (sql_translate.h), which appends
// one rule per query block to the program's rules and counts every syntax
// error in the reading status.  The first query of every file writes to
// its own result predicate, which the translator remembers; SqlCallback
// prints the result tuples of these predicates from the atoms grounding
// decided, and SqlModelCallback, the model callback for a program that
// grounding leaves undecided, prints them for every answer set.
#pragma once

#include <cstdio>

#include "core/atomset.h"
#include "core/interpret.h"
#include "core/program.h"
#include "core/read_status.h"
#include "frontends/sql/sql_translate.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

namespace velmor::sql {

using generator::MODEL_GENERATOR;

// Reads one open file (not closed here) into the program, counting in the
// status: 0 when it was read whole, 1 after a syntax error, 2 when the
// parser's stack ran out.
int ReadSqlFile(FILE* file, Program& program, ReadStatus& status, Translator& translator);

void SqlCallback(const Translator& translator, const INTERPRET* facts);
bool SqlModelCallback(const Translator& translator, MODEL_GENERATOR* generator,
                      const INTERPRET* facts, const GINTERPRET* model);

}  // namespace velmor::sql
