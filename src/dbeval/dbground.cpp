// The database-backed evaluation: connect, upload, evaluate component by
// component, check the constraints, report, export, clean up.
//
// Every way out of a run that has touched the working database passes the
// clean-up: DBGround catches the failures of the evaluation (Solver::fail),
// cleans up and returns the exit code; a stage that ends the process from
// deeper down goes through the end of run, where the guard of the pipeline
// runs the same clean-up.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/end_of_run.h"
#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "dbeval/remainder.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using analysis::DEPGRAPH;
using database::AuxiliaryDirective;
using database::DBManager;
using database::DBQuery;
using database::Function;
using database::RowBuffers;
using database::SourceDB;
using database::Table;

namespace {

// A fatal error of the evaluation: the message and exit code 1; the
// clean-up runs on the way out.
[[noreturn]] void fatal(const std::string &message) { solver.fail(message); }

// An aggregate over a predicate of its own rule's component (or a later
// one) has no fixed value while the component is evaluated: the run is
// refused, as in memory, before anything reaches the database.
void refuseRecursiveAggregates(const DEPGRAPH<ATOM> &g) {
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const auto *rule : g.getSubprogram(k).rules) {
            if (!rule->body)
                continue;
            for (const TLITERAL<ATOM> &lit : *rule->body) {
                if (!lit.atom.isAggregate())
                    continue;
                const ATOM *inner = &lit.atom;
                while (inner->isAggregate()) inner = &inner->getAggregate().getAggregateFunction().getAtom();
                if (g.isNode(inner->pred) && g.getComponentOf(inner->pred) < k)
                    continue;
                std::ostringstream message;
                message << "Error on rule " << *rule
                        << " : the predicats appearing in the aggregate atom cannot be recursive with the head of the "
                           "rule.";
                fatal(message.str());
            }
        }
}

// Statements longer than this are split, so no driver meets a huge text.
constexpr size_t kBatchText = 256 * 1024;
constexpr size_t kBatchRows = 1000;

// Collects rows of one table into multi-row INSERT statements; the last
// ones go with flush().
class RowBatch {
public:
    RowBatch(WorkingDatabase &db, const std::string &prefix, bool oneRowEach)
        : db(db), prefix(prefix), oneRowEach(oneRowEach) {}
    // row is the text "(v1, v2, ...)".
    void add(const std::string &row) {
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
    WorkingDatabase &db;
    std::string prefix;
    bool oneRowEach;
    std::string text;
    size_t rows = 0;
};

// The "(v1, ...)" part of the generator's INSERT statement for the table.
std::string valuesPart(const std::string &insert, size_t prefixLength) { return insert.substr(prefixLength); }

}  // namespace

std::string Solver::freeTableName(const std::string &base) const {
    auto used = [&](const std::string &name) {
        if (existedBefore(name))
            return true;
        for (auto *map : {&tables.EDBTables, &tables.IDBTables})
            for (const auto &entry : *map)
                if (DBManager::foldCase(entry.second.name) == DBManager::foldCase(name))
                    return true;
        return false;
    };
    const std::string whole = SqlStatementGenerator::fitName(base);
    if (!used(whole))
        return whole;
    for (unsigned k = 1;; ++k) {
        const std::string numbered = SqlStatementGenerator::fitName(base + "_" + std::to_string(k));
        if (!used(numbered))
            return numbered;
    }
}

int Solver::DBGround(const DBEvalSettings &given, const AuxiliaryDirective &read, DEPGRAPH<ATOM> &g,
                     Program &program, bool instantiateOnly, GroundProgram &ground, DBAnswer &answer) {
    settings = given;
    directives = &read;
    tables = TableCatalog(read);
    answer.clear();
    programRead = &program;
    int status = 0;
    try {
        evaluate(g, &program.facts, program.weakConstraints, instantiateOnly, program.queryGround, ground, answer);
    } catch (const EvaluationFailed &failure) {
        status = failure.code;
    }
    // A view is written by the output directives now, while the run's
    // tables are there, and read while the driver prints it; the driver
    // ends the run afterwards (endRun).
    if (status == 0 && answer.view != nullptr) {
        try {
            if (writeOutputs(answer))
                return 0;
            status = 1;
        } catch (const EvaluationFailed &failure) {
            status = failure.code;
        }
    }
    endRun();
    checkSignal();
    // The output directives write a held answer after the clean-up: a
    // target in the working database meets no table of the run. A failed
    // write prints no answer. With a remainder the driver has them write
    // the first model it prints.
    if (status == 0 && answer.decided && !writeOutputs(answer))
        status = 1;
    if (status != 0)
        answer.clear();
    return status;
}

void Solver::endRun() {
    cleanDB();
    exitStatements.clear();
    recursiveStatements.clear();
    constraintStatements.clear();
    connection->useNames(nullptr);
    generator.reset();
    connection->close();
}

// Under -OGo0 memory's grounder joins every body in its written order (as
// the projection rewriting leaves it, the definitions of its auxiliary
// predicates included) and gives up, ending the run, on a comparison over
// variables no earlier literal binds, unless a positive literal has no
// atoms. Its body ordering is asked the same over the atoms the database
// holds at the end; an auxiliary predicate has atoms where each positive
// literal of its definition has some.
void Solver::giveUpAsMemory(const DEPGRAPH<ATOM> &g) {
    if (settings.groundingReorder != 0)
        return;
    std::vector<unsigned> sizes(ATOM::Predicates.size(), 0);
    std::vector<bool> counted(sizes.size(), false);
    auto sizeOf = [&](const ATOM &a) -> unsigned & {
        if (a.pred >= sizes.size()) {
            sizes.resize(a.pred + 1, 0);
            counted.resize(a.pred + 1, false);
        }
        if (!counted[a.pred] && a.getKind() != PREDICATE_NAMES::PRED_BUILTIN && !a.isAggregate()) {
            counted[a.pred] = true;
            sizes[a.pred] = tables.mappingOf(a.getPredName()) ? atomsOf(a.getPredName()) : 1;
        }
        return sizes[a.pred];
    };
    auto ask = [&](const Rule &rule) {
        if (!rule.body || rule.body->empty())
            return true;
        bool atoms = true;
        for (auto it = rule.body->pos_begin(); it != rule.body->pos_end(); ++it)
            if (it->atom.getKind() == PREDICATE_NAMES::PRED_UNDEF)
                return false;
            else if (!it->atom.isAggregate() && it->atom.getKind() != PREDICATE_NAMES::PRED_BUILTIN)
                atoms = atoms && sizeOf(it->atom) > 0;
        if (atoms)
            residue::groundingOrder(*rule.body, 0, programRead->maxInteger, &sizes);
        return atoms;
    };
    std::vector<Rule> definitions;
    auto askHeld = [&](const Rule &rule, bool isConstraint) {
        const Rule held = residue::groundersForm(rule, isConstraint, settings.rewriting, &definitions);
        for (const Rule &d : definitions) {
            const bool atoms = ask(d);
            sizeOf(d.head->front()) = atoms ? 1 : 0;
        }
        ask(held);
    };
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const auto *rule : g.getSubprogram(k).rules)
            askHeld(*rule, false);
    for (const auto &c : programRead->constraints) {
        TCONJUNCTION<TLITERAL<ATOM>> body(c);
        askHeld(Rule(nullptr, &body), true);
    }
}

unsigned Solver::atomsOf(const std::string &predicate) {
    unsigned atoms = 0;
    for (const std::string &p : {predicate, "u_" + predicate})
        if (const Table *t = tables.mappingOf(p))
            connection->query("SELECT count(*) FROM " + generator->sqlName(t->name), 1, [&](const RowBuffers &row) {
                atoms += static_cast<unsigned>(std::strtoul(row[0] ? row[0] : "0", nullptr, 10));
            });
    return atoms;
}

void Solver::evaluate(DEPGRAPH<ATOM> &g, VATOMSET *facts,
                      std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>> &weakConstraints, bool instantiateOnly,
                      bool isGround, GroundProgram &ground, DBAnswer &answer) {
    queryIsGround = isGround;
    takeQueryTable();
    graph = &g;
    if (!weakConstraints.empty())
        fatal("Weak constraints cannot be evaluated with -DBSupport: drop them or run without it.");
    refuseRecursiveAggregates(g);
    openWorkingDatabase();
    agreeTypes(g, facts);
    uploadEDB(facts);
    connection->commitWork();
    checkFunction();
    generator->useExternalFunctions(&externalFunctions);
    uploadPredInfo(g);
    buildDirectiveTables();
    makeEmptyPredicateTables(g);
    evaluateComponents(g);
    giveUpAsMemory(g);

    bool violated = false, queryViolated = false;
    checkConstraintViolation(violated, queryViolated);
    if (instantiateOnly) {
        readAnswer(false, violated, queryViolated, nullptr, answer, true);
        printListing(answer);
        std::cout << std::endl;
        printGProgram();
        answer.clear();  // no output directive runs under -instantiate
        return;
    }
    readRemainderAndAnswer(violated, queryViolated, ground, answer);
}

void Solver::takeQueryTable() {
    // The answers of a query are worked out in a table of the run, as
    // without a QUERY directive; its table gets them with the outputs.
    queryTable.clear();
    if (auto q = tables.IDBTables.find("#query"); q != tables.IDBTables.end() && q->second.attributes.empty()) {
        queryTable = q->second.name;
        tables.IDBTables.erase(q);
    }
}

void Solver::openWorkingDatabase() {
    const SourceDB &source = directives->sourceDB;
    if (!connection->createConnection(source.dataSource.c_str(), source.userName.c_str(),
                                      source.password.c_str()))
        fatal("ERROR in DB Connection");
    connection->beginUse();

    // The forms: those a LIKE clause named, else the connected database's.
    const std::string product = connection->dbmsName();
    SqlDialect forms =
        directives->dialectChosen ? SqlDialect::named(directives->dialect) : SqlDialect::forProduct(product);
    forms.adaptTo(product);
    SqlRunSetup setup{forms, settings.semiNaive};
    setup.groundingReorder = settings.groundingReorder;
    setup.runTag = connection->runTag();
    generator->setUp(setup);
    generator->setIntegerBound(programRead->maxInteger);
    workingTextType = generator->textColumnType();
    if (!forms.sessionSetup.empty())
        connection->run(forms.sessionSetup, WorkingDatabase::kOptional);

    // Tables of runs that died are dropped before the user's tables are
    // listed; then nothing is written before the check of the names.
    connection->shareWith(forms, settings.waitSeconds);
    connection->prepare();
    checkWorkTables();
    checkOutputNames();
    connection->beginWork(forms.failureAbortsTransaction);
}

void Solver::agreeTypes(const DEPGRAPH<ATOM> &g, const VATOMSET *facts) {
    std::vector<std::pair<const SqlStatementGenerator::Head *, const SqlStatementGenerator::Body *>> rules;
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const Rule *rule : g.getSubprogram(k).rules) rules.emplace_back(rule->head.get(), rule->body.get());
    for (const TCONSTRAINT<TLITERAL<ATOM>> &c : programRead->constraints) rules.emplace_back(nullptr, &c);
    generator->agreeColumnTypes(rules, facts);
}

void Solver::buildDirectiveTables() {
    auto buildMissing = [&](const Table &t) {
        unsigned n = static_cast<unsigned>(t.attributes.size());
        int r = connection->existTable(t.name.c_str(), n);
        if (r == 0)
            makePredicateTable(t.alias, n);
        else if (r == -1)
            std::cerr << "la tabella esiste con differente arita':" << t.name << std::endl;
    };
    for (const auto &entry : tables.EDBTables) buildMissing(entry.second);
    for (const auto &entry : tables.IDBTables)
        if (!entry.second.isView)
            buildMissing(entry.second);
}

void Solver::makeEmptyPredicateTables(const DEPGRAPH<ATOM> &g) {
    std::vector<bool> defined(ATOM::Predicates.size(), false);
    for (unsigned i = 0; i < g.getNumberOfComponents(); ++i)
        for (const auto *rule : g.getSubprogram(i).rules)
            if (rule->head)
                for (const ATOM &h : *rule->head)
                    if (h.pred < defined.size())
                        defined[h.pred] = true;
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        if (ATOM::Predicates.kindOf(i) != PREDICATE_NAMES::PRED_IDB || defined[i])
            continue;
        const std::string name = ATOM::Predicates.getName(i);
        if (name.empty() || name[0] == '#' || tables.maps(name) || generator->isWorkPredicate(name))
            continue;
        Table t;
        t.name = generator->defaultTableName(name);
        t.alias = name;
        const unsigned arity = std::max(1u, ATOM::Predicates.arityOf(i));
        // Empty whatever a table of that name holds: a table of the run.
        unsigned found = 0;
        if (connection->existTable(t.name.c_str(), found) != 0)
            t.name = freeTableName("v_" + t.name);
        const std::vector<std::string> types = generator->agreedTypesOf(name, arity);
        run(generator->createDefaultTable(t.name, arity, t.attributes, &types));
        tables.setIDBTablesValue(t);
    }
}

void Solver::evaluateComponents(const DEPGRAPH<ATOM> &g) {
    for (unsigned i = 0; i < g.getNumberOfComponents(); ++i) {
        const TPROGRAM<TRULE<ATOM, TLITERAL<ATOM>>> &program = g.getSubprogram(i);
        if (program.rules.empty())
            continue;
        acyclicGround(program, i);
        generator->enterComponent(program);
        cyclicGround(program, i);
        exitStatements.clear();
        recursiveStatements.clear();
        settleComponent(g, i);
        if (generator->errorCount() != 0)
            fail("");
    }
    constraintsGround(programRead->constraints);
    if (generator->errorCount() != 0)
        fail("");
}

void Solver::readRemainderAndAnswer(bool violated, bool queryViolated, GroundProgram &ground, DBAnswer &answer) {
    PredicateSet solved;
    if (!violated && !queryViolated) {
        cleanGRules();
        // The reading opens a second connection, which sees committed rows
        // only (and on SQLite waits for the lock of an open transaction).
        connection->commitWork(true);
        solved = addGRulesToGroundIDB(ground);
    }
    const bool remainder = !ground.rules.empty();
    checkSignal();
    readAnswer(remainder, violated, queryViolated, remainder ? &solved : nullptr, answer);
}

// --- upload --------------------------------------------------------------

void Solver::uploadEDB(VATOMSET *facts) {
    const std::string working = directives->sourceDB.dataSource;
    std::vector<Table> entries;
    for (const auto &entry : tables.EDBTables) entries.push_back(entry.second);
    for (const Table &t : entries) {
        if (t.sourceDB.dataSource == working)
            prepareWorkingTable(t);
        else
            copyForeignTable(t);
    }
    for (const ATOMSET &atoms : *facts)
        if (!atoms.empty())
            uploadFacts(atoms);
}

void Solver::prepareWorkingTable(Table t) {
    const std::string name = t.name;
    unsigned n = static_cast<unsigned>(t.attributes.size());
    int r = connection->existTable(name.c_str(), n);
    if (t.attributes.empty()) {
        if (r == 0)
            fatal("EXIT: Table " + name + " not exist in db " + t.sourceDB.dataSource);
        if (r == -1)
            fatal("EXIT: Table " + name + " with different arity.");
        t.attributes = connection->getColumns(name.c_str(), n);
        tables.setEDBTablesValue(t);
    } else if (r == 0) {
        makePredicateTable(t.alias, n);
    } else if (r == -1) {
        fatal("EXIT: Table " + name + " with different arity.");
    }
    if (t.sql.empty())
        return;
    // The rows of the query go into a table of the run, never into one
    // that was there before.
    if (existedBefore(name)) {
        t.name = freeTableName("v_" + generator->defaultTableName(t.alias));
        t.keep = false;
        tables.setEDBTablesValue(t);
        run(generator->createTable(t.alias, t.name));
    }
    run(generator->insertSQL(t.name, t.sql));
}

void Solver::copyForeignTable(Table t) {
    // Another data source may be this database under another name.
    const std::string name = t.name;
    unsigned n = static_cast<unsigned>(t.attributes.size());
    connection->commitWork(true);
    DBManager other;
    other.createConnection(t.sourceDB.dataSource.c_str(), t.sourceDB.userName.c_str(), t.sourceDB.password.c_str());
    if (!other.connected)
        fatal("EXIT: Table " + name + " not exist in db " + t.sourceDB.dataSource);
    int r = other.existTable(name.c_str(), n);
    std::string query;
    if (!t.attributes.empty() && !t.sql.empty()) {
        query = t.sql;
    } else if (r == 1) {
        if (t.attributes.empty())
            t.attributes = other.getColumns(name.c_str(), n);
        query = "SELECT * FROM " + other.quoteIdentifier(other.catalogueName(name));
    } else if (r == 0) {
        fatal("EXIT: Table " + name + " not exist in db " + t.sourceDB.dataSource);
    } else {
        fatal("EXIT: Table " + name + " with different arity.");
    }
    n = static_cast<unsigned>(t.attributes.size());
    t.setName(t.sourceDB.dataSource + "_" + name);
    t.name = freeTableName(generator->runTableName(generator->defaultTableName(t.name)));
    t.keep = false;
    tables.setEDBTablesValue(t);
    makePredicateTable(t.alias, n);
    const std::string prefix = generator->insertValues(t.name, std::vector<const char *>());
    const size_t cut = prefix.size() - 2;  // before "()"
    RowBatch batch(*connection, prefix.substr(0, cut), !generator->dialectForms().multiRowValues);
    {
        DBQuery rows(other, query, n);
        std::vector<const char *> values(n);
        int fetched;
        while ((fetched = rows.fetch()) == 1) {
            checkSignal();
            for (unsigned k = 0; k < n; ++k) values[k] = rows[k];
            batch.add(valuesPart(generator->insertValues(t.name, values), cut));
        }
        if (fetched != 0)
            fatal("EXIT: Table " + name + " cannot be read from db " + t.sourceDB.dataSource);
    }
    batch.flush();
}

void Solver::makePredicateTable(const std::string &predicate, unsigned arity) {
    run(generator->createTable("", predicate, arity));
    const std::string index = generator->createIndex("", predicate, arity);
    if (!index.empty())
        run(index);
}

void MarkTablePredicatesDefined(const AuxiliaryDirective &directives) {
    for (const auto &entry : directives.EDBTables) {
        const auto found = ATOM::Predicates.lookup(entry.first.c_str());
        if (found.second && ATOM::Predicates.kinds[found.first] == PREDICATE_NAMES::PRED_UNDEF)
            ATOM::Predicates.kinds[found.first] = PREDICATE_NAMES::PRED_EDB;
    }
}

// The SQL types with which the facts of a predicate are bound, one per
// column: an integer into a numeric column, text into a character column.
// False where the values must go as literals: a dialect without multi-row
// VALUES, a column of another type (the server converts a literal of a
// date, say, but not a parameter declared as text), a value that is
// neither an integer nor a constant, or text for a numeric column.
bool Solver::boundTypes(const Table &table, const ATOMSET &atoms, bool propositional, unsigned n,
                        std::vector<SQLSMALLINT> &types) const {
    if (!generator->dialectForms().multiRowValues || table.attributes.size() != n)
        return false;
    types.assign(n, SQL_VARCHAR);
    std::vector<bool> numeric(n);
    for (unsigned k = 0; k < n; ++k) {
        const std::string &type = table.attributes[k].type;
        numeric[k] = SqlStatementGenerator::isNumericType(type);
        if (numeric[k])
            types[k] = SQL_BIGINT;
        else if (!SqlStatementGenerator::isCharacterType(type))
            return false;
    }
    if (propositional)
        return !numeric[0];
    for (const ATOM &a : atoms) {
        const std::vector<TERM> *terms = a.getParams();
        if (!terms || terms->size() != n)
            return false;
        for (unsigned k = 0; k < n; ++k) {
            const TERM &t = (*terms)[k];
            if (t.isInt())
                continue;
            if (numeric[k] || !t.isConstant())
                return false;
        }
    }
    return true;
}

// The facts of one predicate. Only the first fact of a predicate creates
// or inspects its table; the rows go in as multi-row INSERT statements,
// their values bound where the columns allow it. A
// table that existed before the run is never written: its rows are copied
// into a work table of the run, which also takes the facts.
void Solver::uploadFacts(const ATOMSET &atoms) {
    const ATOM &first = *atoms.begin();
    const std::string p = first.getPredName();
    const bool propositional = !first.isAggregate() && first.getArity() == 0;
    unsigned n = propositional ? 1 : first.getArity();
    auto entry = tables.EDBTables.find(p);
    // Negated fact predicates are looked up row by row: their tables get
    // an index (see SqlStatementGenerator::createIndex), made once the
    // rows are in (one sort, not an insertion per row).
    std::string indexName, indexColumn;
    auto index = [&](const Table &t) {
        indexName = t.name;
        indexColumn = t.attributes.empty() ? std::string("a1") : t.attributes.front().name;
    };

    // The rows of the user's table `user` go into a work table of the run,
    // which then stands for the predicate and also takes the facts.
    auto copyIntoWorkTable = [&](Table t, const std::string &user) {
        t.name = freeTableName("v_" + generator->defaultTableName(p));
        tables.setEDBTablesValue(t);
        run(generator->createTable(p, t.name));
        index(t);
        run("INSERT INTO " + generator->sqlName(t.name) + " SELECT * FROM " + connection->quoteIdentifier(user));
    };
    if (entry == tables.EDBTables.end()) {
        Table t;
        t.name = generator->defaultTableName(p);
        t.alias = p;
        t.sourceDB = directives->sourceDB;
        unsigned found = first.getArity();
        const int r = connection->existTable(t.name.c_str(), found);
        if (r == -1 || (r == 1 && found != n))
            fatal("EXIT: Table with different arity.");
        if (r == 1) {
            const std::string user = connection->catalogueName(t.name);
            t.attributes = connection->getColumns(t.name.c_str(), n);
            copyIntoWorkTable(t, user);
        } else {
            std::vector<const std::vector<TERM> *> rows;
            if (!propositional)
                for (const ATOM &a : atoms) rows.push_back(a.getParams());
            std::vector<std::string> types = generator->valueColumnTypes(n, rows);
            for (unsigned k = 0; k < n; ++k)
                if (std::string agreed = generator->agreedType(p, k + 1); !agreed.empty())
                    types[k] = agreed;
            run(generator->createDefaultTable(t.name, n, t.attributes, &types));
            index(t);
            tables.setEDBTablesValue(t);
        }
        entry = tables.EDBTables.find(p);
    } else if (existedBefore(entry->second.name) && entry->second.sourceDB.dataSource == directives->sourceDB.dataSource) {
        // A table a USE directive names: the run works on a copy.
        Table t = entry->second;
        const std::string user = connection->catalogueName(t.name);
        t.keep = false;
        copyIntoWorkTable(t, user);
        entry = tables.EDBTables.find(p);
    }
    insertFacts(entry->second, atoms, propositional, n);
    if (!indexName.empty())
        run(generator->createIndex(indexName, indexColumn));
}

void Solver::insertFacts(const Table &target, const ATOMSET &atoms, bool propositional, unsigned n) {
    const std::string &table = target.name;
    const std::string prefix = generator->insertValues(table, nullptr);
    const size_t cut = prefix.size() - 2;
    std::vector<SQLSMALLINT> types;
    if (boundTypes(target, atoms, propositional, n, types)) {
        WorkingDatabase::RowInsert rows(*connection, prefix.substr(0, cut), std::move(types), atoms.size());
        for (const ATOM &a : atoms) {
            if (propositional) {
                rows.text(0, "true");
            } else {
                const std::vector<TERM> &terms = *a.getParams();
                for (unsigned k = 0; k < n; ++k)
                    rows.text(k, terms[k].isInt() ? std::to_string(terms[k].getInt())
                                                  : SqlStatementGenerator::constantText(terms[k]));
            }
            rows.endRow();
        }
        return;
    }
    RowBatch batch(*connection, prefix.substr(0, cut), !generator->dialectForms().multiRowValues);
    for (const ATOM &a : atoms) {
        if (propositional)
            batch.add("('true')");
        else
            batch.add(valuesPart(generator->insertValues(table, a.getParams()), cut));
    }
    batch.flush();
}

void Solver::checkFunction() {
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        if (ATOM::Predicates.kindOf(i) != PREDICATE_NAMES::PRED_FUNCTION)
            continue;
        const std::string name = ATOM::Predicates.getName(i);
        const std::string bare = name.substr(1);
        auto mapped = tables.functions.find(name);
        if (mapped == tables.functions.end()) {
            externalFunctions.push_back(bare);
            Function f;
            f.progName = name;
            f.dbName = generator->dialectForms().functionPrefix + bare;
            tables.functions[name] = f;
            continue;
        }
        // A function a directive maps: the catalogue is asked for it.
        if (!connection->lookUpProcedure(bare, "---WARNING---\n\nError in checkFunctionName"))
            fatal("ERROR in existFunction");
        externalFunctions.push_back(bare);
    }
    checkFunctionsExist();
}

// A "#" function without its database function would make every statement
// that calls it fail with a warning, and its rules would end with no rows.
// So each one is called once, with NULL arguments, as the statements call
// it, before any rule runs; a missing one ends the run.
void Solver::checkFunctionsExist() {
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        if (ATOM::Predicates.kindOf(i) != PREDICATE_NAMES::PRED_FUNCTION)
            continue;
        const std::string name = ATOM::Predicates.getName(i);
        const T_BUILTIN kind = generator->isBuiltIn(name);
        if (kind != BI_LIST && kind != BI_EXTERNAL)
            continue;
        auto f = tables.functions.find(name);
        if (f == tables.functions.end() || f->second.dbName.size() < 2)
            continue;  // the statement generator reports these itself
        std::string call = f->second.dbName.substr(1);
        unsigned arguments = ATOM::Predicates.arityOf(i);
        arguments = arguments > 0 ? arguments - 1 : 0;  // the last one is the result
        // "#packDummy" is called as "pack" with an empty list as its tail.
        const std::string dummy = "packDummy";
        if (kind == BI_LIST && call.size() >= dummy.size() &&
            call.compare(call.size() - dummy.size(), dummy.size(), dummy) == 0) {
            call.erase(call.size() - 5);
            ++arguments;
        }
        std::string probe = "SELECT " + call + "(";
        for (unsigned k = 0; k < arguments; ++k)
            probe += k ? ", NULL" : "NULL";
        probe += ")";
        const bool found = connection->query(probe, 0, [](const RowBuffers &) {}, DBQuery::kQuiet);
        if (!found)
            fatal((kind == BI_LIST ? "Error1: " : "Error0: ") + name + " not exists");
    }
}

}  // namespace velmor::dbeval
