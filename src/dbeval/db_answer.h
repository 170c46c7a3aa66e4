// The answer of the database-backed evaluation, as the engine hands it to
// the driver.
//
// How it works: after the constraints are checked, the engine reads the
// tables of the answer set's predicates back into atoms, each table in the
// order the listing shows it (facts first, then the derived predicates,
// each group in the order of its map, each table's rows sorted by their
// columns). The driver prints these atoms with the printing code of the
// in-memory answers: the answer set, a brave or cautious verdict over a
// ground query, or the tuples of a non-ground query. When ground rules
// remain for the model generator, the atoms are those every model holds
// and the driver prints them inside each model; when output directives
// are given, every table is read and those directives name get a table,
// so that the first printed model can complete them (Solver::writeOutputs).
//
// Invariants: `decided` is true exactly when no ground rule is left; with
// `hasModel` false no atom is listed (no answer set, or a ground query that
// its constraints reject); a table lists an atom once.
#pragma once

#include <string>
#include <vector>

#include "core/atom.h"
#include "database/directives.h"

namespace velmor::dbeval {

using database::TableAttribute;

// The atoms of one predicate's table and the columns they were read from.
struct DBAnswerTable {
    std::string predicate;
    std::string table;  // the table DBOUTPUT writes it to: the predicate's default table name
    std::vector<TableAttribute> columns;
    std::vector<ATOM> atoms;
};

struct DBAnswer {
    // The database decided the whole program: the driver prints this
    // answer; false while the model generator has rules left to decide.
    bool decided = false;
    // The program has an answer set that satisfies the query's constraints.
    bool hasModel = false;
    // The tables of the facts (only when the facts are printed, or an
    // output directive needs them) and of the derived predicates.
    std::vector<DBAnswerTable> facts;
    std::vector<DBAnswerTable> derived;
    // The facts are part of the printed answer set (-facts).
    bool showFacts = true;
    // The answers of a non-ground query: the "#query" atoms, one a tuple.
    DBAnswerTable query;

    void clear() { *this = DBAnswer(); }
};

}  // namespace velmor::dbeval
