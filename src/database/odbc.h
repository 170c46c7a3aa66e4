// The #import and #export directives of the rule language.
//
// How it works: the grammar records every "#import" line through
// odbcAddImport (records of one data source are kept together) and every
// "#export" line as an ODBC_EXPORT appended to ODBC_Exports. odbcImport runs
// all imports once before the basic rewriting, adding facts to EDB;
// odbcExport runs every export once for the first printed model.
#pragma once

#include <string>
#include <vector>

class INTERPRET;
class GINTERPRET;

// One "#import": data source, user, password, SELECT text, predicate, type
// list (the type names joined by ", ", or empty).
struct ODBC_IMPORT {
    std::string dataSource;
    std::string user;
    std::string password;
    std::string query;
    std::string predicate;
    std::string typeList;
};

// One "#export": data source, user, password, table, predicate, delete
// condition (empty when none was given).
struct ODBC_EXPORT {
    std::string dataSource;
    std::string user;
    std::string password;
    std::string table;
    std::string predicate;
    std::string deleteCondition;
};

std::vector<ODBC_IMPORT> &odbcImports();
std::vector<ODBC_EXPORT> &odbcExports();
inline std::vector<ODBC_IMPORT> &ODBC_Imports = odbcImports();
inline std::vector<ODBC_EXPORT> &ODBC_Exports = odbcExports();

// Stores a new import record before the first record of the same data
// source (byte-wise comparison), else at the end.
void odbcAddImport(const char *dataSource, const char *user, const char *password, const char *query,
                   const char *predicate, const char *typeList);

// Runs all imports; a failure prints "Error during ODBC connect." or
// "Error during ODBC Import." and ends the run with SafeExit(1).
void odbcImport();

// Runs every export for one model.
void odbcExport(const INTERPRET *interpretation, const GINTERPRET *model);
