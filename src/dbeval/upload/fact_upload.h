// The upload of the facts into the working database.
//
// How it works: once the working database is open and the names of the
// run's tables are checked, and before any rule runs, the engine fills the
// tables the rules read (Solver::uploadEDB, dbeval/upload/fact_upload.cpp):
//  - The tables of USE directives first. The driver has read the rows of
//    nearly all of them as facts of the program (dbeval/upload/use_rows.h): of
//    those, a missing table of the working database that one describes is
//    made, and filled with its AS query (fillUsedTables). One that the run
//    still maps (a table of the working database for a predicate with
//    rules) is checked: present, with the arity the directive gives; its
//    columns are read when the directive gives none (prepareWorkingTable).
//  - The rows of the streamed USE directives: a table of the run per
//    predicate, with the types the rows' kinds and the rules agree on,
//    written from the driver's file of converted rows (uploadUseRows), its
//    index made once they are in.
//  - Then the facts, one predicate at a time (uploadFacts). The first fact
//    of a predicate creates its table, with the column types the values
//    and the rules agree on, or finds one of that name: a table present
//    before the run (the user's, or one a USE directive names) is copied
//    into a new table of the run, "v_" + its name, which then stands for
//    the predicate and also takes the facts. The rows go in as multi-row
//    INSERT statements: with bound parameters where the dialect and the
//    column types allow it (WorkingDatabase::RowInsert), else with the
//    values as literals in RowBatch statements; the index of a table the
//    facts created is made once its rows are in (one sort, not one
//    insertion per row). A predicate whose facts a USE directive read gets
//    a table of the run, whatever table of its name is there.
// MarkTablePredicatesDefined, which the driver calls before the rewriting,
// makes a predicate that only a USE directive provides a fact predicate.
//
// Invariants:
//  - No table present before the run is written: the rows that would go
//    there go into a table of the run, which the map then names for the
//    predicate (not kept, so the clean-up drops it).
//  - Every statement goes through the working database's doors (run(),
//    RowInsert): a failure ends the evaluation, a signal is acted on
//    between statements and rows; a table that is not there or has
//    another arity ends it with an "EXIT: Table ..." message.
//  - A RowBatch statement holds at most kBatchRows rows and is sent once
//    its text reaches kBatchText bytes; its values are the generator's
//    literals (insertValues), quoted as every value of the evaluation.
//  - The upload ends before the database functions are checked and the
//    first rule runs; the engine commits it then.
#pragma once

#include <string>

#include "dbeval/workdb/working_database.h"

namespace velmor::dbeval {

// Statements longer than this are split, so no driver meets a huge text.
constexpr size_t kBatchText = size_t{256} * 1024;
constexpr size_t kBatchRows = 1000;

// Collects rows of one table into multi-row INSERT statements; the last
// ones go with flush().
class RowBatch {
public:
    RowBatch(WorkingDatabase& db, const std::string& prefix, bool oneRowEach)
        : db(db), prefix(prefix), oneRowEach(oneRowEach) {}
    // row is the text "(v1, v2, ...)".
    void add(const std::string& row) {
        if (oneRowEach) {
            db.run(prefix + row);
            return;
        }
        if (rows == 0)
            text = prefix;
        else
            text += ", ";
        text += row;
        if (++rows >= kBatchRows || text.size() >= kBatchText)
            flush();
    }
    void flush() {
        if (rows == 0)
            return;
        db.run(text);
        rows = 0;
        text.clear();
    }

private:
    WorkingDatabase& db;
    std::string prefix;
    bool oneRowEach;
    std::string text;
    size_t rows = 0;
};

// The "(v1, ...)" part of the generator's INSERT statement for the table.
inline std::string valuesPart(const std::string& insert, size_t prefixLength) {
    return insert.substr(prefixLength);
}

}  // namespace velmor::dbeval
