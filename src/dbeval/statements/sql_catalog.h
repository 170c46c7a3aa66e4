// What the SQL statement generator asks of the working database.
//
// How it works: the generator needs three things of its connection: whether
// a table or view exists (and with how many columns), the columns of an
// existing table, and running a statement that returns no rows. SqlCatalog
// is that narrow view; DBManagerCatalog answers it through the engine's
// ODBC wrapper, and tests answer it with a table of their own.
//
// existTable follows the wrapper: 1 present (arity then holds its column
// count), 0 absent (arity untouched), -1 present with another column count
// than the non-zero arity asked for.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "database/directives.h"

namespace velmor::database {
class DBManager;
}

namespace velmor::dbeval {

using database::DBManager;
using database::TableAttribute;

class SqlCatalog {
public:
    virtual ~SqlCatalog() = default;
    virtual int existTable(const std::string& name, unsigned& arity) = 0;
    virtual std::vector<TableAttribute> getColumns(const std::string& name, unsigned count) = 0;
    virtual bool executeUpdate(const std::string& statement) = 0;
};

// The catalogue of an ODBC connection wrapper (not owned). With a runner,
// the statements go to it instead of straight to the connection (the
// evaluation engine records and checks them there; it ends the run on a
// failure).
class DBManagerCatalog : public SqlCatalog {
public:
    using Runner = std::function<void(const std::string&)>;
    explicit DBManagerCatalog(DBManager* connection, Runner runner = Runner())
        : db(connection), run(std::move(runner)) {}
    int existTable(const std::string& name, unsigned& arity) override;
    std::vector<TableAttribute> getColumns(const std::string& name, unsigned count) override;
    bool executeUpdate(const std::string& statement) override;

private:
    DBManager* db;
    Runner run;
};

}  // namespace velmor::dbeval
