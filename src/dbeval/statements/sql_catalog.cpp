/*
 * Passes each question straight to the connection wrapper; a statement goes to the runner if one
 * is set, and then counts as done once the runner returns.
 */
#include "dbeval/statements/sql_catalog.h"

#include "database/dbmanager.h"

namespace velmor::dbeval {

using database::TableAttribute;

int DBManagerCatalog::existTable(const std::string& name, unsigned& arity) {
    return db->existTable(name.c_str(), arity);
}

std::vector<TableAttribute> DBManagerCatalog::getColumns(const std::string& name, unsigned count) {
    return db->getColumns(name.c_str(), count);
}

bool DBManagerCatalog::executeUpdate(const std::string& statement) {
    if (!run)
        return db->executeUpdate(statement.c_str());
    run(statement);
    return true;
}

}  // namespace velmor::dbeval
