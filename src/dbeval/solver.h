// The evaluation engine of the database-support mode.
//
// How it works: one engine (`solver`) exists for the whole run. It owns the
// connection wrapper of the working data source, the run's table map
// (TableCatalog, dbeval/statements/table_catalog.h, made from the directives the
// driver hands in and completed by the evaluation) and the SQL statement
// generator, which holds a reference to that map; the statement lists of
// the component being evaluated, the maps that tell which predicates are
// unsolved and which ground-rule tables exist. The engine is built on first
// use, after the program state; DBGround evaluates the program inside the
// database, with the settings and the directives the driver hands it, into
// the ground program it is handed, and returns its answer
// (dbeval/results/db_answer.h) for the driver to print.
//
// Its public side is the driver's interface (DBGround, the output writes
// of a completed answer, the clean-up, the signal guard) and what the
// file-local helpers of the engine's source files share (fail, the signal
// check, the column terms, the connection, the table map, the generator
// and the ground-rule templates); every step of the evaluation is private.
//
// The working database is shared with its users, so the run guards it:
// - The engine reaches it only through its owner (connection, a
//   WorkingDatabase, see dbeval/workdb/working_database.h): statements through
//   run(), rows through query(). The owner records what the run creates in
//   its registry, drops the tables of dead runs first, and acts on SIGINT,
//   SIGTERM and SIGHUP between statements and rows (clean-up, then the
//   signal ends the process with its default action).
// - Before it writes anything, the run lists the tables it may create (the
//   work tables of every predicate and the fixed ones, see workTableNames)
//   and stops when one of them is already there or is longer than the
//   server keeps names: a table of the user is never taken over.
// - A failing statement ends the evaluation (exit 1, after the clean-up).
#pragma once

#include <list>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/program.h"
#include "core/rule.h"
#include "database/dbmanager.h"
#include "database/directives.h"
#include "database/odbc.h"
#include "database/signal_guard.h"
#include "dbeval/results/db_answer.h"
#include "dbeval/workdb/working_database.h"
#include "dbeval/dbeval_settings.h"
#include "dbeval/remainder/grule_node.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/statements/table_catalog.h"

namespace velmor::dbeval {

using analysis::DEPGRAPH;
using database::AuxiliaryDirective;
using database::hFunction;

namespace residue {
class ColumnTerms;
}

class UnsolvedRule;

class Solver {
public:
    using Rule = TRULE<ATOM, TLITERAL<ATOM>>;
    using PredicateSet = std::set<std::string, hFunction>;

    Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    ~Solver();

    // --- the driver's interface -------------------------------------------
    // Evaluates the program inside the working database in place of the
    // grounder. Fills ground (its rules and constraints, and its decided
    // interpretation with the undefined atoms) with the unsolved remainder,
    // and answer with the atoms the database decided (the whole answer when
    // no rule remains) and what its output directives write it with
    // (DBAnswer::outputs). Under -instantiate the answer is the listing
    // (DBAnswer::listing), which the driver prints.
    // The output directives have written a decided answer when it returns
    // 0; with a remainder the driver has them write the first model it
    // prints. Otherwise it returns the exit code of a failed evaluation
    // (its message printed) and answer is empty. The working database is
    // cleaned up before it returns, whatever the status, except behind an
    // answer that is a view, which the driver reads and then ends with
    // endRun().
    int DBGround(const DBEvalSettings& settings, const AuxiliaryDirective& directives,
                 DEPGRAPH<ATOM>& graph, Program& program, bool instantiateOnly,
                 GroundProgram& ground, DBAnswer& answer);

    // Ends the run: drops what it created and closes the connection. An
    // answer that is a view (DBAnswer::view) is read until then. Safe to
    // call on every way out (it does its work once); it never throws.
    void endRun();
    // The atoms of a table of the answer being made (DBView::read with the
    // engine's view).
    void streamAtoms(const DBAnswerTable& table, const database::HeldAtoms::Visit& visit,
                     residue::ColumnTerms* terms = nullptr, bool transient = false);
    // What the answer's tables are read and copied with (DBView).
    DBView view() const;
    // Drops what the run created; safe to call on every way out of the run
    // (it does its work once). Only its own DROP statements may fail with a
    // warning alone.
    void cleanDB();

    // The signal guard of the pipeline (database/signal_guard.h): while it
    // is up, SIGINT, SIGTERM and SIGHUP wait for the clean-up.
    static void catchSignals() { database::CatchSignals(); }
    static int releaseSignals() { return database::ReleaseSignals(); }

    // --- what the helpers of the engine's source files share ---------------
    // Ends the evaluation: the message (when not empty) on standard error,
    // then DBGround cleans up and returns status 1.
    [[noreturn]] static void fail(const std::string& message) { WorkingDatabase::fail(message); }
    // Acts on a noted signal: the clean-up, then the end of the evaluation
    // (EvaluationFailed), the signal left noted for the pipeline's guard,
    // which ends the process by it. Called between statements and rows.
    void checkSignal() { connection->checkSignal(); }
    // The term a column text of a predicate's table stands for.
    TERM getTerm(const std::string& predicate, int position, const char* value);
    // The working database: its one owner (see dbeval/workdb/working_database.h).
    std::unique_ptr<WorkingDatabase> connection;
    // The run's table map: made from the directives by DBGround, completed
    // by the evaluation; the generator holds a reference to it.
    TableCatalog tables;
    std::unique_ptr<SqlStatementGenerator> generator;
    // The templates of the ground-rule tables, by table.
    std::map<std::string, GRuleNode, hFunction> templateMap;

private:
    // The unit tests of the unsolved remainder drive its steps one by one.
    friend struct SolverTestPeer;
    // The steps of an unsolved rule's statements (remainder/remainder_rules.cpp).
    friend class UnsolvedRule;

    bool queryIsGround = false;
    // The program DBGround evaluates (set by it; null before).
    const Program* programRead = nullptr;
    unsigned groundRuleCounter = 0;
    std::map<std::string, unsigned, hFunction> componentMap;
    std::map<std::string, std::string, hFunction> unsolvedMap;
    std::vector<StmSQL> exitStatements;
    std::vector<StmSQL> recursiveStatements;
    std::vector<StmSQL> constraintStatements;
    const DEPGRAPH<ATOM>* graph = nullptr;  // not owned; the graph given to DBGround
    std::list<std::string> externalFunctions;

    // The settings DBGround was handed.
    DBEvalSettings settings;
    // The directives DBGround was handed (the driver's record, which lives
    // for the run; null before).
    const AuxiliaryDirective* directives = nullptr;

    // The table a QUERY directive names: the answers of a non-ground query
    // are written there, as an output directive writes (empty: none).
    std::string queryTable;
    // The text column type of the working database's own tables; the
    // output directives, which run after the clean-up, give such columns
    // the target product's text type.
    std::string workingTextType;

    // Whether an OUTPUT, DBOUTPUT or QUERY directive writes anything.
    bool outputsGiven() const;
    // What the output directives write the answer with (DBAnswer::outputs).
    DBOutputs outputs();
    // Empty tables for the predicates the output directives name that the
    // answer has none for (see results/db_results.cpp).
    void addEmptyOutputTables(DBAnswer& answer);
    // The body of DBGround; fail() leaves it by EvaluationFailed. Its
    // steps, in their order:
    void evaluate(DEPGRAPH<ATOM>& graph, VATOMSET* facts,
                  std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>>& weakConstraints,
                  bool instantiateOnly, bool queryIsGround, GroundProgram& ground,
                  DBAnswer& answer);
    // The QUERY directive's table leaves the map: the answers are worked
    // out in a table of the run and written there with the outputs.
    void takeQueryTable();
    // Connects, takes the dialect (the LIKE clause's, else the connected
    // product's), checks the names of the run's tables and opens the work.
    void openWorkingDatabase();
    // The column types every table of the run takes (the rules of the
    // graph, the constraints and the facts).
    void agreeTypes(const DEPGRAPH<ATOM>& graph, const VATOMSET* facts);
    // Tables that directives name but nothing has built yet.
    void buildDirectiveTables();
    // A predicate that no rule defines and no fact holds is empty, but the
    // rules that read it need its table.
    void makeEmptyPredicateTables(const DEPGRAPH<ATOM>& graph);
    // The components in their order, then the constraints.
    void evaluateComponents(const DEPGRAPH<ATOM>& graph);
    // Under -OGo0, once the components are evaluated: ends the run where
    // memory's grounder gives up on a comparison over unbound variables
    // (dbground.cpp).
    void giveUpAsMemory(const DEPGRAPH<ATOM>& graph);
    // The atoms of a predicate in the working database, decided and
    // undecided (0 without a table).
    unsigned atomsOf(const std::string& predicate);
    // Without a violated constraint: the ground-rule tables read into
    // ground; then the answer read back.
    void readRemainderAndAnswer(bool violated, bool queryViolated, GroundProgram& ground,
                                DBAnswer& answer);
    // The upload of a USE directive's table (uploadEDB): one the run
    // maps (a table of the working database for a predicate with rules,
    // which the run refuses) is checked, its columns read when the
    // directive gives none. Of the directives whose rows the driver read as
    // facts (dbeval/upload/use_rows.h), a missing table of the working database
    // that one describes is made, and filled with its AS query.
    void prepareWorkingTable(velmor::database::Table table);
    void fillUsedTables();
    // The rows of a streamed directive into a table of the run for its
    // predicate, which the program's facts of the predicate then join.
    void uploadUseRows(const velmor::database::Table& used, const VATOMSET& facts);

    // --- evaluation in the database (dbeval/dbground.cpp, db_evaluate.cpp) -------
    // Upload: the tables of USE directives and of the facts, in batches
    // (dbeval/upload/fact_upload.h).
    void uploadEDB(VATOMSET* facts);
    void uploadFacts(const ATOMSET& atoms);
    void insertFacts(const velmor::database::Table& target, const ATOMSET& atoms,
                     bool propositional, unsigned n);
    bool boundTypes(const velmor::database::Table& table, const ATOMSET& atoms, bool propositional,
                    unsigned n, std::vector<SQLSMALLINT>& types) const;
    void checkFunction();
    void checkFunctionsExist();
    // Which predicates the database cannot decide completely.
    void uploadPredInfo(const DEPGRAPH<ATOM>& graph);
    bool hasUnsolvedBody(const TRULE<ATOM, TLITERAL<ATOM>>& rule, unsigned component);
    // The predicates found unsolved from the rules of the components from
    // first on, to a fixpoint (those of earlier components as they are);
    // at first sight also the rules' tables and the predicates' components.
    void findUnsolved(const DEPGRAPH<ATOM>& graph, unsigned first, bool firstSight);
    // After component k: a predicate of it taken as unsolved whose
    // possible atoms all came out true is decided, as memory finds it; the
    // later components are then sorted again.
    void settleComponent(const DEPGRAPH<ATOM>& graph, unsigned k);
    bool hasUndecidedAtoms(const std::string& predicate);
    bool nUnsolved(const TCONJUNCTION<TLITERAL<ATOM>>* body, unsigned& positive, unsigned& negative,
                   unsigned& aggregates, int component);
    std::string isMagicRule(const TRULE<ATOM, TLITERAL<ATOM>>& rule, std::string& adornment) const;
    void makeMagicTable(const std::string& base, const std::string& adornment);
    // The exit rules and the recursive rules of one component.
    void acyclicGround(const TPROGRAM<TRULE<ATOM, TLITERAL<ATOM>>>& program, unsigned component);
    void cyclicGround(const TPROGRAM<TRULE<ATOM, TLITERAL<ATOM>>>& program, unsigned component);
    void instantiateRule(bool recursive, bool constraints);
    bool storeModification(bool recursive);
    void constraintsGround(const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints);
    void checkConstraintViolation(bool& violated, bool& queryViolated);
    // Results, output directives and clean-up (dbeval/results/db_results.cpp).
    // The answer from the working database: the tables of the answer set's
    // predicates that are printed or written, except those of leftOut (the
    // predicates the ground program holds as facts), or the answers of a
    // non-ground query and the tables written. With listing (-instantiate)
    // the tables the listing prints. A view unless ground rules remain, the
    // listing is made, or a write targets a table of the run.
    void readAnswer(bool remainder, bool violated, bool queryViolated,
                    const std::set<std::string, hFunction>* leftOut, DBAnswer& answer,
                    bool listing = false);
    void describeTable(const velmor::database::Table& table, DBAnswerTable& into, bool shown);
    // Whether the printing may show the atoms of p's table (a fact table's
    // when fact), and whether an output directive or #export writes them.
    bool printsTable(const std::string& p, bool fact) const;
    bool writesTable(const std::string& p, bool fact) const;
    // Whether an output directive or #export writes into a table of the
    // working database that the run uses.
    bool writesIntoRunTables() const;
    // Keeps of the answer read for the listing (-instantiate) the tables
    // the listing shows (-filter, -pfilter).
    void keepListed(DBAnswer& answer) const;
    // The one way the evaluation runs a statement that returns no rows on
    // the working database (WorkingDatabase::run). A failure ends the
    // evaluation.
    void run(const std::string& statement) { connection->run(statement); }
    // The tables and views present before the run: they are never dropped,
    // and facts never go into them.
    bool existedBefore(const std::string& table) const { return connection->existedBefore(table); }
    // Every table name the run may create for its own work (lower case),
    // and every name of a predicate's table; checked against the database
    // before anything is written.
    void workTableNames(std::vector<std::string>& work, std::vector<std::string>& all) const;
    void checkWorkTables();
    // The tables the OUTPUT, DBOUTPUT and QUERY directives name keep their
    // names whole: one longer than the working database keeps, written
    // there, stops the run here, before anything is written (one of
    // another data source stops the outputs before they write).
    void checkOutputNames();

    // Creates the work table of a predicate with its index (see
    // SqlStatementGenerator::createIndex).
    // deferIndex: the table's index waits for its first rows
    // (WorkingDatabase::deferIndex).
    void makePredicateTable(const std::string& predicate, unsigned arity, bool deferIndex = false);

    // A name for a work table of this run: base, or base with a number
    // (either fitted, SqlStatementGenerator::fitName), that no table of the
    // database, no mapping of the run and no run beside it holds; the run
    // takes it at once (WorkingDatabase::claim).
    std::string freeTableName(const std::string& base);

    // --- unsolved remainder (dbeval/remainder/) ----------
    // Rules the database cannot decide store their ground instances in
    // ground-rule tables "grule<n>" (see dbeval/remainder/remainder.h).

    // Files one statement: the generator builds it, its pre statements run
    // at once, and it joins the constraint, recursive or exit statements.
    void makeSqlStatement(const Rule& rule, bool recursive, bool constraint);
    // Runs a statement's pre statements, then its value checks.
    void prepareStatement(const StmSQL& statement);
    // The checks of the statement that run before its component's fixpoint
    // or after it; a row found ends the run.
    void runChecks(const StmSQL& statement, bool afterFixpoint);
    // Turns a rule with a disjunctive head or unsolved body literals into
    // the statements that fill its ground-rule table and the "u_" tables of
    // its head predicates; positive, negative and aggregates count its
    // unsolved literals; component is -1 for constraints.
    void makeUnsolvedRule(const Rule& rule, StmSQL* statement, unsigned positive, unsigned negative,
                          unsigned aggregates, bool recursive, bool unstratified, int component,
                          bool constraint);
    // Builds the template of the ground-rule table named by gruleAtom's
    // predicate: gruleAtom holds the value-column terms first (flagStart of
    // them), then the flags, the flags text and the count.
    void makeGRule(const Rule& rule, const ATOM& gruleAtom, unsigned flagStart, bool isConstraint);
    // The literal over "u_" + the atom's predicate with the same arguments;
    // registers the "u_" table mapping when missing.
    TLITERAL<ATOM> makeUPred(const ATOM& atom, bool negative);
    // Deletes the rows that need not be read: those whose kept unstratified
    // negation turned false, and those subsumed by a row that leaves more
    // literals undecided.
    void cleanGRules();
    std::vector<bool> columnsWithoutNulls(const GRuleNode& g,
                                          const velmor::database::Table& mapping);
    // Reads every ground-rule table into the rules and constraints of ground
    // and marks head and aggregate atoms undefined in its decided
    // interpretation. Returns the predicates whose decided atoms were added
    // as fact rules. Must run before the ground atoms are frozen.
    PredicateSet addGRulesToGroundIDB(GroundProgram& ground);
    // Adds every row of the tables of the given predicates to ground as a
    // fact rule.
    void addSolvedToGroundIDB(const PredicateSet& predicates, GroundProgram& ground);
    // Every stored ground rule whose head is not already true, as the
    // listing of -instantiate prints it, one a line.
    std::vector<std::string> groundRuleLines();
    // --- end of the unsolved remainder -------------------------------------
};

// A predicate that only a USE directive provides (no facts, no rules) is a
// fact predicate of the program: its rows come from the table. Runs before
// the rewriting, which deletes rules over predicates that nothing defines.
void MarkTablePredicatesDefined(const AuxiliaryDirective& directives);

// The single engine, built on first use (after the program state).
Solver& theSolver();
inline Solver& solver = theSolver();

}  // namespace velmor::dbeval
