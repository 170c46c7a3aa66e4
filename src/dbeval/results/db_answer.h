// The answer of the database-backed evaluation, as the engine hands it to
// the driver.
//
// How it works: after the constraints are checked, the engine lists the
// tables of the answer set's predicates that the run prints or writes, in
// the order the listing shows them (facts first, then the derived
// predicates, each group in the order of its map, each table's rows sorted
// by their columns). -filter, -pfilter and -nofacts, the output directives
// and the #export directives decide which tables are listed; no other
// table is ever read. The driver prints the atoms with the printing code
// of the in-memory answers (the answer set, a brave or cautious verdict
// over a ground query, or the tuples of a non-ground query), visiting
// them with eachAtom.
//
// When the database decided the whole program the answer is a view: a
// table's rows are fetched from the working database (through the
// answer's DBView, a value that names the working database, its statement
// generator and its table map) while eachAtom visits them, each row handed on as it arrives, so the client holds one
// row at a time however many atoms are printed: a visited atom lives only
// during its visit, and the constants its row brought are forgotten after
// it (a visitor keeps what it needs as text). The working database
// keeps the run's tables until the driver ends the run
// (Solver::endRun). When ground rules remain for the model generator
// (the driver prints the atoms inside each model), under -instantiate,
// and where an output or #export would write into a table of the run
// itself, the atoms are read once and held.
//
// The answer carries what its output directives write it with (DBOutputs:
// the directives, the QUERY directive's table, the column type of the
// working database's texts and the working database itself): the driver
// has them write the first model it prints without reaching the engine.
//
// Under -instantiate the engine reads the listing the same way, held, with
// the ground rules it stored as text (DBAnswer::listing).
//
// Invariants: `decided` is true exactly when no ground rule is left; with
// `hasModel` false no atom is listed (no answer set, or a ground query that
// its constraints reject); a table lists an atom once; eachAtom visits a
// table's atoms in the same order every time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>

#include "core/atom.h"
#include "database/directives.h"

namespace velmor::database {
class DBManager;
class HeldAtoms;
}

namespace velmor::dbeval {

using database::AuxiliaryDirective;
using database::TableAttribute;

class SqlStatementGenerator;
class TableCatalog;
class WorkingDatabase;
struct DBAnswer;

namespace residue {
class ColumnTerms;
}

// The atoms of one predicate's table and the columns they were read from.
struct DBAnswerTable {
    std::string predicate;
    std::string table;  // the table DBOUTPUT writes it to: the predicate's default table name
    std::vector<TableAttribute> columns;
    // The table of the working database that holds the rows (empty: the
    // predicate has none, and no atom).
    std::string source;
    // The atoms, when the answer holds them (not a view).
    std::vector<ATOM> atoms;
    // The printing may show them (-filter, -pfilter, -facts); a table only
    // an output directive or an #export writes is not visited to print.
    bool shown = true;
};

// What the atoms of an answer's tables are read from the working database
// with, as they are visited: DBGround hands it with an answer that is a
// view, and it stays good until the driver ends the run (Solver::endRun),
// which the pointed-to parts outlive. Empty (no connection): the answer
// holds its atoms.
struct DBView {
    // Returns false to stop the visit (as database::HeldAtoms::Visit).
    using Visit = std::function<bool(const ATOM&)>;

    WorkingDatabase* connection = nullptr;
    const SqlStatementGenerator* generator = nullptr;
    const TableCatalog* tables = nullptr;
    // The working data source (the directives' USEDB).
    database::SourceDB working;

    explicit operator bool() const { return connection != nullptr; }
    // The atoms of a table of the answer, each read from the working
    // database as it is fetched and handed to visit until visit returns
    // false; with terms (the answer is being made) the texts are
    // remembered, without them (a view the driver reads) the read ends its
    // transaction. transient: the visited atom lives only during its
    // visit, and the constants its row brought in are forgotten after it
    // (TransientConstants), so a long read does not grow the constants. A
    // failure leaves by EvaluationFailed (its message printed), which
    // DBGround or the driver's print of the answer catches.
    void read(const DBAnswerTable& table, const Visit& visit, residue::ColumnTerms* terms = nullptr,
              bool transient = false) const;
    // The statement that copies a table of the answer into table of the
    // data source where, when that is the working database's and every
    // column of the table (types) takes the values as the row-by-row
    // writing gives them (exportForm: an #export's values, else an
    // output directive's); empty otherwise.
    std::string copyStatement(const DBAnswerTable& t, database::DBManager& target,
                              const database::SourceDB& where, const std::string& table,
                              const std::vector<SQLSMALLINT>& types, bool exportForm) const;
};

// What the output directives (OUTPUT, DBOUTPUT and the table of a QUERY
// directive) write an answer with; DBGround fills it with the answer.
struct DBOutputs {
    // The directives read (the driver's record; null: none).
    const AuxiliaryDirective* directives = nullptr;
    // The table a QUERY directive names: the answers of a non-ground query
    // are written there, as an output directive writes (empty: none).
    std::string queryTable;
    bool queryIsGround = false;
    // The text column type of the working database's own tables; the
    // output directives, which may run after the clean-up, give such
    // columns the target product's text type.
    std::string workingTextType;
    // The working database: a view's rows are read from it, and a write
    // acts on a noted signal through it (see WorkingDatabase::checkSignal).
    WorkingDatabase* connection = nullptr;

    // Whether an OUTPUT, DBOUTPUT or QUERY directive writes anything.
    bool given() const;
    // Writes answer into the directives' tables, all rows or none; false
    // after a failure (reported). A view before the clean-up of the
    // working database, a held answer after it. A failure that ends the
    // evaluation leaves by EvaluationFailed.
    bool write(const DBAnswer& answer) const;
    // The same for the answer the model generator completed: the atoms the
    // database decided and those found (the other atoms of the first
    // printed model, or the printed answers of a non-ground query as
    // "#query" atoms). Atoms of predicates the answer has no table for
    // (those of the rewriting) are not written. A failure answers false
    // (its message printed).
    bool writeCompleted(const DBAnswer& decided, const std::vector<ATOM>& found) const;

private:
    bool writeTables(const DBAnswer& answer) const;
};

struct DBAnswer {
    using AtomVisit = std::function<void(const ATOM&)>;

    // The database decided the whole program: the driver prints this
    // answer; false while the model generator has rules left to decide.
    bool decided = false;
    // The program has an answer set that satisfies the query's constraints.
    bool hasModel = false;
    // The tables of the facts (only those printed under -facts, or written
    // by an output directive or #export) and of the derived predicates.
    std::vector<DBAnswerTable> facts;
    std::vector<DBAnswerTable> derived;
    // The facts are part of the printed answer set (-facts).
    bool showFacts = true;
    // The answers of a non-ground query: the "#query" atoms, one a tuple.
    DBAnswerTable query;
    // What the tables are read from as they are visited; empty when the
    // answer holds its atoms.
    DBView view;
    // What the output directives write it with.
    DBOutputs outputs;
    // Under -instantiate the answer is the listing: the tables it shows,
    // held, and the stored ground rules whose heads are not already true,
    // one a line, which the driver prints; no output directive writes it.
    bool listing = false;
    std::vector<std::string> groundRules;

    // Visits the atoms of one of the answer's tables in their order.
    void eachAtom(const DBAnswerTable& table, const AtomVisit& visit) const;
    void clear() { *this = DBAnswer(); }
};

// The answer's atoms as an #export reads them (see database/odbc.h): a
// view's read from its working database as they are written.
std::unique_ptr<database::HeldAtoms> ExportedAtoms(const DBAnswer& answer);

}  // namespace velmor::dbeval
