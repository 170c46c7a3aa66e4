#include "database/odbc.h"

#include <iostream>

#include "core/end_of_run.h"
#include "core/state.h"

std::vector<ODBC_IMPORT> &odbcImports() {
    static auto *const imports = (programState(), new std::vector<ODBC_IMPORT>());
    return *imports;
}

std::vector<ODBC_EXPORT> &odbcExports() {
    static auto *const exports = (programState(), new std::vector<ODBC_EXPORT>());
    return *exports;
}

void odbcAddImport(const char *dataSource, const char *user, const char *password, const char *query,
                   const char *predicate, const char *typeList) {
    ODBC_IMPORT rec{dataSource, user, password, query, predicate, typeList ? typeList : ""};
    auto &list = ODBC_Imports;
    auto pos = list.begin();
    while (pos != list.end() && pos->dataSource != rec.dataSource)
        ++pos;
    list.insert(pos, std::move(rec));
}

// The connection code of the directives comes with the database access
// work; until then a program that uses them cannot be run.
void odbcImport() {
    if (ODBC_Imports.empty())
        return;
    std::cerr << "Error during ODBC connect." << std::endl;
    SafeExit(1);
}

void odbcExport(const INTERPRET *, const GINTERPRET *) {
    if (ODBC_Exports.empty())
        return;
    std::cerr << "Error during ODBC connect." << std::endl;
}
