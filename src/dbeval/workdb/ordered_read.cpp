#include "dbeval/workdb/ordered_read.h"

namespace velmor::dbeval {

using database::RowBuffers;
using database::TableAttribute;

namespace {

// Whether equal values of a column of this type have equal texts (see the
// header). A column of a user's type may compare without regard to case.
bool exactColumn(const SqlStatementGenerator& g, const std::string& type) {
    return type == g.textColumnType() || SqlStatementGenerator::isExactIntegerType(type);
}

void eachRow(WorkingDatabase& db, const std::string& query, unsigned columns,
             const WorkingDatabase::Visit& visit) {
    if (!db.query(query, columns, visit))
        WorkingDatabase::fail("The evaluation stops: a query failed in the working database.");
}

}  // namespace

OrderedRead OrderedSelect(const SqlStatementGenerator& g, const std::string& table,
                          const std::vector<TableAttribute>& attributes) {
    const unsigned columns = static_cast<unsigned>(attributes.size());
    OrderedRead read;
    read.distinct = columns == 0;
    for (const TableAttribute& a : attributes)
        read.distinct = read.distinct || !exactColumn(g, a.type);
    read.query = (read.distinct ? "SELECT DISTINCT * FROM " : "SELECT * FROM ") + g.sqlName(table);
    for (unsigned k = 1; k <= columns; ++k)
        read.query += (k == 1 ? " ORDER BY " : ", ") + std::to_string(k);
    return read;
}

void ForEachOrderedRow(WorkingDatabase& db, const SqlStatementGenerator& g,
                       const std::string& table, const std::vector<TableAttribute>& attributes,
                       const OrderedRead& read, const WorkingDatabase::Visit& visit) {
    const unsigned n = static_cast<unsigned>(attributes.size());
    const SqlDialect& forms = g.dialectForms();
    if (!forms.pagedReads || n == 0) {
        eachRow(db, read.query, n, visit);
        return;
    }
    const unsigned long long page = forms.pageRows;
    unsigned long long rows = 0;
    const WorkingDatabase::Visit counted = [&](const RowBuffers& row) {
        ++rows;
        visit(row);
    };
    if (!read.distinct) {
        eachRow(db, read.query + " LIMIT " + std::to_string(page), n, counted);
        if (rows < page)
            return;
    }
    // One name per numbered table of the run (a visit may read another
    // table while this one is open), with the run's tag: the registry
    // records it, and runs beside each other never share a name there.
    const std::string numbered =
        g.sqlName(g.runTableName("t_velmor_page_" + std::to_string(db.nextNumberedTable())));
    std::string order;
    for (const TableAttribute& a : attributes)
        order += (order.empty() ? "v." : ", v.") + g.sqlName(a.name);
    db.run("CREATE TEMPORARY TABLE " + numbered + " (PRIMARY KEY (velmor_n)) SELECT v.*, " +
           "ROW_NUMBER() OVER (ORDER BY " + order + ") AS velmor_n FROM (SELECT " +
           (read.distinct ? "DISTINCT " : "") + "* FROM " + g.sqlName(table) + ") AS v");
    const std::string drop = "DROP TEMPORARY TABLE " + numbered;
    try {
        for (unsigned long long from = rows;; from += page) {
            eachRow(db,
                    "SELECT * FROM " + numbered + " WHERE velmor_n > " + std::to_string(from) +
                        " AND velmor_n <= " + std::to_string(from + page) + " ORDER BY velmor_n",
                    n, counted);
            if (rows < from + page)
                break;
        }
    } catch (...) {
        try {
            db.run(drop, WorkingDatabase::kOptional);
        } catch (...) {
        }
        throw;
    }
    db.run(drop);
}

}  // namespace velmor::dbeval
