// The work state of reading one SQL file, for its grammar (sql.y) and its
// scanner (sql_scanner.l).
//
// How it works: ReadSqlFile (sql_frontend.h) makes one SqlReading for the
// file it reads and hands it to the grammar as its parse parameter; the
// grammar hands it to the scanner, a reentrant flex scanner whose own
// state (the input, the buffer) is the reading's too (`scanner`). The
// syntax of the file's statements is built in the reading's pool; each
// statement is translated by the run's translator (sql_translate.h), which
// files its rules into the program. Every action, every message and every
// count of an error reaches what it needs through the reading, so nothing
// of a reading outlives it but the rules and what the translator keeps for
// the run.
//
// Invariants:
//  - the scanner counts every line end read in the status's line;
//  - every error reported while reading (sqlyyerror) is counted once in the
//    status;
//  - the grammar's values point into the pool, which lives as long as the
//    reading.
#pragma once

#include "core/program.h"
#include "core/read_status.h"
#include "frontends/sql/sql_tree.h"

namespace velmor::sql {

class Translator;

struct SqlReading {
    SqlReading(Program& program, ReadStatus& status, Translator& translator)
        : program(program), status(status), translator(translator) {}
    SqlReading(const SqlReading&) = delete;
    SqlReading& operator=(const SqlReading&) = delete;

    Program& program;
    ReadStatus& status;
    Translator& translator;
    // Owner of the syntax built for the file.
    SqlPool pool;
    // The flex scanner of the file (its yyscan_t), made by ReadSqlFile.
    void* scanner = nullptr;
};

}  // namespace velmor::sql

// The grammar's error routine: the shared one (language/parser.h), and the
// error counted in the reading's status.
void sqlyyerror(velmor::sql::SqlReading& reading, const char* message);
