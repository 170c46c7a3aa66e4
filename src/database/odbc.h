// The #import and #export directives of the rule language.
//
// How it works: the grammar records every "#import" line through
// odbcAddImport (records of one data source are kept together) and every
// "#export" line as an ODBC_EXPORT, into the program it reads
// (core/odbc_directives.h). odbcImport runs the program's imports once
// before the basic rewriting, adding facts to that program; odbcExport
// runs the exports it is handed once for the first printed model. Both talk
// to the database through a DBManager, one connection at a time, and report
// in their own "ODBC error (<step>, <code>)" form followed by the driver's
// diagnostic. An export writes its rows through one prepared statement
// inside one transaction (where the driver offers transactions): the
// deletion of a REPLACE condition and all rows, or nothing.
//
// Invariants: values never become SQL text. A row's columns are read whole
// with one length/indicator each (NULL becomes the constant "null"), integer
// columns as 64-bit values that must fit the integer terms; exported values
// are bound parameters. Table names must be plain identifiers and reach SQL
// quoted. The #import SELECT and the condition after REPLACE are the
// program's own SQL, accepted as one statement only. A password is never
// printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/odbc_directives.h"
#include "core/program.h"
#include "database/database_settings.h"
#include "database/dbmanager.h"

namespace velmor {
class INTERPRET;
class GINTERPRET;
}

namespace velmor::database {

// Stores a new import record in imports before the first record of the
// same data source (byte-wise comparison), else at the end.
void odbcAddImport(std::vector<ODBC_IMPORT>& imports, const char* dataSource, const char* user,
                   const char* password, const char* query, const char* predicate,
                   const char* typeList, const std::string& place);

// Runs all imports of the program (Program::ODBC_Imports), adding their
// rows to the program's facts (or, for a rule-defined predicate, to its
// rules); a failure prints "Error during ODBC connect." or "Error during
// ODBC Import." and answers false (the driver ends the run with code 1).
bool odbcImport(Program& program);

// Atoms an export writes that are held outside the interpretations it is
// handed: the answer of the database-backed evaluation, read from the
// tables of its working database.
class HeldAtoms {
public:
    // Returns false to stop the visit.
    using Visit = std::function<bool(const ATOM&)>;
    enum Copy { kCopied, kFailed, kNotHere };
    virtual ~HeldAtoms() = default;
    // Visits the held atoms of the predicate, in their order.
    virtual void eachAtom(const std::string& predicate, const Visit& visit) = 0;
    // Copies the held atoms of the predicate into table, inside the
    // database that db (connected to dataSource as user) reaches, without reading
    // them: kNotHere when they are not held there or the table's columns
    // (columnTypes, their SQL types) would not take them as the rows of
    // eachAtom are written; kFailed after a failed statement (reported).
    virtual Copy copyInto(DBManager& db, const std::string& dataSource, const std::string& user,
                          const std::string& predicate, const std::string& table,
                          const std::vector<SQLSMALLINT>& columnTypes) = 0;
};

// How the exports of one model ended: failed when a directive failed (each
// failure reported), signal the number of a signal noted while they worked
// (0: none), after which no further directive ran. The caller ends the run
// on either: the database does not hold the answer.
struct ExportEnd {
    bool failed = false;
    int signal = 0;
};

// Runs every export of exports (the program's, Program::ODBC_Exports) for
// one model: the true atoms of the model (by ground atom), the program's
// facts when settings.printFacts, the true atoms of the interpretation
// decided during grounding, and the held atoms (null: none).
// A failing directive is reported and does not stop the others.
ExportEnd odbcExport(const std::vector<ODBC_EXPORT>& exports, const ExportSettings& settings,
                     const VATOMSET& facts, const INTERPRET* interpretation,
                     const GINTERPRET* model, HeldAtoms* held = nullptr);

// The program's own SQL text is one statement: no ";" outside quoted
// texts and quoted names, except at the end.
bool singleStatement(const std::string& text);
// A table name the export accepts: letters, digits and "_", not beginning
// with a digit.
bool plainIdentifier(const std::string& name);

}  // namespace velmor::database
