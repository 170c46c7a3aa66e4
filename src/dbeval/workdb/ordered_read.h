// Reading a table of the working database in the order of its columns.
//
// How it works: OrderedSelect makes the query: the rows sorted by all their
// columns. Where every column compares exactly (the text columns the run
// makes, bytewise on every product, MariaDB's through its binary collation,
// and integers), equal rows are then neighbours with equal texts, and the
// reader skips a row equal to the one before it: the rows of SELECT
// DISTINCT in the same order, without the server's duplicate elimination
// (a temporary table with a key over all columns, several times the sort
// on MariaDB). Other tables keep the DISTINCT.
//
// ForEachOrderedRow runs it. Where the driver would hold a whole result in
// the client before its first row (SqlDialect::pagedReads) a table of more
// than a page is read in pages: the first page is the query cut to
// pageRows rows; a full one means more may follow, and the rows are then
// numbered in the same order (ROW_NUMBER over the same sort) into a
// temporary table of the server, which is read pageRows numbers at a time
// by its key and dropped. A table read with DISTINCT is numbered from its
// first row, since rows equal under a column's collation but not in text
// could be kept apart differently by the two sorts.
//
// Invariants: the visits see the rows in the query's order, each row once
// (repetitions included, as the query returns them); the client holds at
// most a page of rows; a numbered table is dropped however the read ends
// (a visit that throws included), and is the session's own (a temporary
// table), so no other run nor the user's tables ever see it.
#pragma once

#include <string>
#include <vector>

#include "database/directives.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/workdb/working_database.h"

namespace velmor::dbeval {

struct OrderedRead {
    std::string query;
    // The query eliminates duplicates itself (SELECT DISTINCT): the reader
    // need not skip repetitions.
    bool distinct = false;
};

OrderedRead OrderedSelect(const SqlStatementGenerator& g, const std::string& table,
                          const std::vector<database::TableAttribute>& attributes);

// Hands visit the rows of read (OrderedSelect's for this table) in order;
// visit may throw to stop the read. A failing statement ends the
// evaluation as WorkingDatabase::run's and query's failures do.
void ForEachOrderedRow(WorkingDatabase& db, const SqlStatementGenerator& g,
                       const std::string& table,
                       const std::vector<database::TableAttribute>& attributes,
                       const OrderedRead& read, const WorkingDatabase::Visit& visit);

}  // namespace velmor::dbeval
