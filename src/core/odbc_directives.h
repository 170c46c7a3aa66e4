// The #import and #export directives of a program, as the rule reader
// files them.
//
// How it works: the grammar records every "#import" line as an ODBC_IMPORT
// (database::odbcAddImport keeps the records of one data source together)
// and appends every "#export" line as an ODBC_EXPORT, into the lists of the
// program it reads (Program::ODBC_Imports, Program::ODBC_Exports). The
// driver runs the imports once before the basic rewriting
// (database::odbcImport) and hands the exports to whatever writes the first
// printed model (database::odbcExport, and the database-support engine's
// answer). The records are plain texts: this header knows nothing of a
// connection.
//
// Invariants: the texts are the directive's own, without the quotes the
// program wrote around the user, the password, the SELECT text and the
// delete condition. A password is never printed.
#pragma once

#include <string>

namespace velmor {

// One "#import": data source, user, password, SELECT text, predicate, type
// list (the type names joined by ", ", or empty), and where it was read
// ("FILE: line N", "" for generated text).
struct ODBC_IMPORT {
    std::string dataSource;
    std::string user;
    std::string password;
    std::string query;
    std::string predicate;
    std::string typeList;
    std::string place;
};

// One "#export": data source, user, password, table, predicate, delete
// condition (empty when none was given), and where it was read (as for
// an import).
struct ODBC_EXPORT {
    std::string dataSource;
    std::string user;
    std::string password;
    std::string table;
    std::string predicate;
    std::string deleteCondition;
    std::string place;
};

}  // namespace velmor
