// The work state of reading one directives file (".typ"), for its grammar
// (type.y), its scanner (type_lex.l) and the consistency checks.
//
// How it works: readDirectivesFile (directives.h) makes one
// DirectivesReading for the file it reads and hands it to the grammar as
// its parse parameter; the grammar hands it to the scanner, a reentrant
// flex scanner whose own state (the input, the buffer) is the reading's
// too (`scanner`). Every action, every message and every count of an
// error reaches what it needs through the reading, so nothing of a reading
// outlives it and two readings share nothing.
//
// Invariants:
//  - `into` is the record the file fills; a directive goes into it only
//    after its consistency check.
//  - `attrList` and `cursor` belong to one USE or CREATE directive: both
//    are reset when the directive ends, however it ends; a reading starts
//    with both empty.
//  - `type_parser_error` counts every error the reading reports except
//    "syntax error" and "Type definition error"; readDirectivesFile returns
//    it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/read_status.h"
#include "database/directives.h"

namespace velmor::database {

struct DirectivesReading {
    DirectivesReading(const char* name, ReadStatus& status, AuxiliaryDirective& into)
        : fileName(name != nullptr ? name : ""), status(status), into(into) {}
    DirectivesReading(const DirectivesReading&) = delete;
    DirectivesReading& operator=(const DirectivesReading&) = delete;

    // The file's name, for the messages ("" names none).
    const std::string fileName;
    // Its line, counted by the scanner from the status's line on.
    ReadStatus& status;
    AuxiliaryDirective& into;
    // The errors counted.
    int type_parser_error = 0;
    // The flex scanner of the file (its yyscan_t), made by readDirectivesFile.
    void* scanner = nullptr;

    // The grammar's: the attributes of the USE or CREATE directive being
    // read, how many of them a type was given, and whether the tables of
    // the USE directive being read stay after the run (set while its FROM
    // clause is read: only those of the working database).
    std::vector<TableAttribute> attrList;
    unsigned cursor = 0;
    bool keepEDB = true;

    // The scanner's: whether a token was returned since the last "."; the
    // steps still to do for a directive cut off by the end of the file.
    bool directiveOpen = false;
    int cutOffSteps = 0;

    // "FILE: line N" of line N ("line N" when the file has no name).
    std::string place(int line) const {
        return (fileName.empty() ? std::string() : fileName + ": ") + "line " +
               std::to_string(line);
    }
};

// The scanner of a reading over its open file, made and freed
// (type_lex.l).
void StartDirectivesScanner(DirectivesReading& reading, FILE* file);
void EndDirectivesScanner(DirectivesReading& reading);

// Reports one message of the directives file on standard error, with the
// file name and line; does not count.
int typeyyerror(DirectivesReading& reading, const char* message);

// The consistency checks run before a directive is stored. Each finding is
// reported through typeyyerror and counted in the reading; the result
// tells whether the record may be stored. typeCount is the number of types
// the directive's type list gave; workingSource is the data source of the
// working database.
bool typeConsistency(DirectivesReading& reading, const Table& table,
                     const std::map<std::string, Table, hFunction>& tables, unsigned typeCount,
                     const std::string& workingSource);
bool outConsistency(DirectivesReading& reading, const OutputDirective& directive,
                    const std::map<std::string, std::vector<OutputDirective>, hFunction>& outputs);

}  // namespace velmor::database

// Reads the directives file of the reading (the directives-file grammar).
int typeyyparse(velmor::database::DirectivesReading& reading);
