// The course of the database-backed evaluation: connect, upload (the
// facts' own file, dbeval/upload/fact_upload.h), check the database functions,
// evaluate component by component, check the constraints, give up where
// memory's grounder gives up (-OGo0), report, write the outputs, clean up.
//
// One way out: every failure of the evaluation, however deep, prints its
// message and throws EvaluationFailed (database/evaluation_failed.h);
// DBGround catches it, runs the end of its run (endRun: the clean-up of the
// working database, the connection) and returns the exit code. A signal
// noted while the run works is acted on between statements and rows: the
// clean-up runs and the evaluation ends the same way, the signal left
// noted, and the pipeline's guard ends the process by it. The -OGo0
// give-up alone is the grounder's own stop of the run (as in memory),
// after which that guard cleans up.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "dbeval/statements/memory_grounder.h"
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
[[noreturn]] void fatal(const std::string& message) { solver.fail(message); }

// Runs one step of DBGround: 0, or the exit code of the failure that ended
// the evaluation (its message printed), which DBGround then returns.
template <class Step>
int failureOf(Step step) {
    try {
        step();
        return 0;
    } catch (const EvaluationFailed& failure) {
        return failure.code;
    }
}

// An aggregate over a predicate of its own rule's component (or a later
// one) has no fixed value while the component is evaluated: the run is
// refused, as in memory, before anything reaches the database.
void refuseRecursiveAggregates(const DEPGRAPH<ATOM>& g) {
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const auto* rule : g.getSubprogram(k).rules) {
            if (!rule->body)
                continue;
            for (const TLITERAL<ATOM>& lit : *rule->body) {
                if (!lit.atom.isAggregate())
                    continue;
                const ATOM* inner = &lit.atom;
                while (inner->isAggregate())
                    inner = &inner->getAggregate().getAggregateFunction().getAtom();
                if (g.isNode(inner->pred) && g.getComponentOf(inner->pred) < k)
                    continue;
                std::ostringstream message;
                message
                    << "Error on rule " << *rule
                    << " : the predicats appearing in the aggregate atom cannot be recursive with the head of the "
                       "rule.";
                fatal(message.str());
            }
        }
}

}  // namespace

std::string Solver::freeTableName(const std::string& base) {
    auto used = [&](const std::string& name) {
        if (existedBefore(name))
            return true;
        for (auto* map : {&tables.EDBTables, &tables.IDBTables})
            for (const auto& entry : *map)
                if (DBManager::foldCase(entry.second.name) == DBManager::foldCase(name))
                    return true;
        return !connection->claim(name);
    };
    std::string whole = SqlStatementGenerator::fitName(base);
    if (!used(whole))
        return whole;
    for (unsigned k = 1;; ++k) {
        std::string numbered = SqlStatementGenerator::fitName(base + "_" + std::to_string(k));
        if (!used(numbered))
            return numbered;
    }
}

int Solver::DBGround(const DBEvalSettings& given, const AuxiliaryDirective& read, DEPGRAPH<ATOM>& g,
                     Program& program, bool instantiateOnly, GroundProgram& ground,
                     DBAnswer& answer) {
    settings = given;
    directives = &read;
    tables = TableCatalog(read);
    answer.clear();
    programRead = &program;
    int status = failureOf([&] {
        evaluate(g, &program.facts, program.weakConstraints, instantiateOnly, program.queryGround,
                 ground, answer);
    });
    answer.outputs = outputs();
    // A view is written by the output directives now, while the run's
    // tables are there, and read while the driver prints it; the driver
    // ends the run afterwards (endRun).
    if (status == 0 && answer.view) {
        bool written = false;
        status = failureOf([&] { written = answer.outputs.write(answer); });
        if (status == 0 && written)
            return 0;
        if (status == 0)
            status = 1;
    }
    endRun();
    // A signal noted during the clean-up ends the run before the writes and
    // the print (the pipeline's guard ends the process by it).
    const int stopped = failureOf([&] { checkSignal(); });
    if (status == 0)
        status = stopped;
    // The output directives write a held answer after the clean-up: a
    // target in the working database meets no table of the run. A failed
    // write prints no answer. With a remainder the driver has them write
    // the first model it prints.
    if (status == 0 && answer.decided && !answer.listing) {
        bool written = false;
        status = failureOf([&] { written = answer.outputs.write(answer); });
        if (status == 0 && !written)
            status = 1;
    }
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
void Solver::giveUpAsMemory(const DEPGRAPH<ATOM>& g) {
    if (settings.groundingReorder != 0)
        return;
    std::vector<unsigned> sizes(ATOM::Predicates.size(), 0);
    std::vector<bool> counted(sizes.size(), false);
    auto sizeOf = [&](const ATOM& a) -> unsigned& {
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
    auto ask = [&](const Rule& rule) {
        if (!rule.body || rule.body->empty())
            return true;
        bool atoms = true;
        for (auto it = rule.body->pos_begin(); it != rule.body->pos_end(); ++it)
            if (it->atom.getKind() == PREDICATE_NAMES::PRED_UNDEF)
                return false;
            else if (!it->atom.isAggregate() && it->atom.getKind() != PREDICATE_NAMES::PRED_BUILTIN)
                atoms = atoms && sizeOf(it->atom) > 0;
        if (atoms)
            memory_grounder::groundingOrder(*rule.body, 0, programRead->maxInteger, &sizes);
        return atoms;
    };
    std::vector<Rule> definitions;
    auto askHeld = [&](const Rule& rule, bool isConstraint) {
        const Rule held =
            memory_grounder::groundersForm(rule, isConstraint, settings.rewriting, &definitions);
        for (const Rule& d : definitions) {
            const bool atoms = ask(d);
            sizeOf(d.head->front()) = atoms ? 1 : 0;
        }
        ask(held);
    };
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const auto* rule : g.getSubprogram(k).rules)
            askHeld(*rule, false);
    for (const auto& c : programRead->constraints) {
        TCONJUNCTION<TLITERAL<ATOM>> body(c);
        askHeld(Rule(nullptr, &body), true);
    }
}

unsigned Solver::atomsOf(const std::string& predicate) {
    unsigned atoms = 0;
    for (const std::string& p : {predicate, "u_" + predicate})
        if (const Table* t = tables.mappingOf(p))
            connection->query("SELECT count(*) FROM " + generator->sqlName(t->name), 1,
                              [&](const RowBuffers& row) {
                                  atoms += static_cast<unsigned>(
                                      std::strtoul(row[0] ? row[0] : "0", nullptr, 10));
                              });
    return atoms;
}

void Solver::evaluate(DEPGRAPH<ATOM>& g, VATOMSET* facts,
                      std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>>& weakConstraints,
                      bool instantiateOnly, bool isGround, GroundProgram& ground,
                      DBAnswer& answer) {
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
    // What reads the tables from here on finds every index there.
    connection->makeDeferredIndexes();
    giveUpAsMemory(g);

    bool violated = false, queryViolated = false;
    checkConstraintViolation(violated, queryViolated);
    if (instantiateOnly) {
        readAnswer(false, violated, queryViolated, nullptr, answer, true);
        keepListed(answer);
        answer.listing = true;  // no output directive writes it
        answer.groundRules = groundRuleLines();
        return;
    }
    readRemainderAndAnswer(violated, queryViolated, ground, answer);
}

void Solver::takeQueryTable() {
    // The answers of a query are worked out in a table of the run, as
    // without a QUERY directive; its table gets them with the outputs.
    queryTable.clear();
    if (auto q = tables.IDBTables.find("#query");
        q != tables.IDBTables.end() && q->second.attributes.empty()) {
        queryTable = q->second.name;
        tables.IDBTables.erase(q);
    }
}

void Solver::openWorkingDatabase() {
    const SourceDB& source = directives->sourceDB;
    if (!connection->createConnection(source.dataSource.c_str(), source.userName.c_str(),
                                      source.password.c_str(), source.place))
        fatal("ERROR in DB Connection");
    connection->beginUse();

    // The forms: those a LIKE clause named, else the connected database's.
    const std::string product = connection->dbmsName();
    SqlDialect forms = directives->dialectChosen ? SqlDialect::named(directives->dialect)
                                                 : SqlDialect::forProduct(product);
    forms.adaptTo(product);
    SqlRunSetup setup{forms, settings.semiNaive};
    setup.groundingReorder = settings.groundingReorder;
    setup.runTag = connection->runTag();
    generator->setUp(setup);
    generator->setIntegerBound(programRead->maxInteger);
    workingTextType = generator->textColumnType();
    for (const std::string& statement : forms.sessionSetup)
        connection->run(statement, WorkingDatabase::kOptional);

    // Tables of runs that died are dropped before the user's tables are
    // listed; then nothing is written before the check of the names.
    connection->shareWith(forms, settings.waitSeconds);
    connection->prepare();
    checkWorkTables();
    checkOutputNames();
    connection->beginWork(forms.failureAbortsTransaction);
}

void Solver::agreeTypes(const DEPGRAPH<ATOM>& g, const VATOMSET* facts) {
    std::vector<std::pair<const SqlStatementGenerator::Head*, const SqlStatementGenerator::Body*>>
        rules;
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const Rule* rule : g.getSubprogram(k).rules)
            rules.emplace_back(rule->head.get(), rule->body.get());
    for (const TCONSTRAINT<TLITERAL<ATOM>>& c : programRead->constraints)
        rules.emplace_back(nullptr, &c);
    std::vector<velmor::database::Table> streamed;
    for (const auto& entry : directives->usedTables)
        if (entry.second.streamed)
            streamed.push_back(entry.second);
    generator->agreeColumnTypes(rules, facts, streamed);
    workingTextType = generator->textColumnType();
}

void Solver::buildDirectiveTables() {
    auto buildMissing = [&](const Table& t, bool deferIndex) {
        unsigned n = static_cast<unsigned>(t.attributes.size());
        int r = connection->existTable(t.name.c_str(), n);
        if (r == 0)
            makePredicateTable(t.alias, n, deferIndex);
        else if (r == -1)
            std::cerr << "la tabella esiste con differente arita':" << t.name << std::endl;
    };
    for (const auto& entry : tables.EDBTables)
        buildMissing(entry.second, false);
    // A derived predicate's table is empty until its rules fill it.
    const bool afterFill = generator->dialectForms().indexAfterFill;
    for (const auto& entry : tables.IDBTables)
        if (!entry.second.isView)
            buildMissing(entry.second, afterFill);
}

void Solver::makeEmptyPredicateTables(const DEPGRAPH<ATOM>& g) {
    std::vector<bool> defined(ATOM::Predicates.size(), false);
    for (unsigned i = 0; i < g.getNumberOfComponents(); ++i)
        for (const auto* rule : g.getSubprogram(i).rules)
            if (rule->head)
                for (const ATOM& h : *rule->head)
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

void Solver::evaluateComponents(const DEPGRAPH<ATOM>& g) {
    for (unsigned i = 0; i < g.getNumberOfComponents(); ++i) {
        const TPROGRAM<TRULE<ATOM, TLITERAL<ATOM>>>& program = g.getSubprogram(i);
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

void Solver::readRemainderAndAnswer(bool violated, bool queryViolated, GroundProgram& ground,
                                    DBAnswer& answer) {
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

void Solver::makePredicateTable(const std::string& predicate, unsigned arity, bool deferIndex) {
    run(generator->createTable("", predicate, arity));
    std::string index = generator->createIndex("", predicate, arity);
    if (index.empty())
        return;
    if (deferIndex)
        connection->deferIndex(generator->sqlName(generator->predicateTable("", predicate)),
                               std::move(index));
    else
        run(index);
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
        const bool found = connection->query(
            probe, 0, [](const RowBuffers&) {}, DBQuery::kQuiet);
        if (!found)
            fatal((kind == BI_LIST ? "Error1: " : "Error0: ") + name + " not exists\n" +
                  "The working database has no function " + call + " (called with " +
                  std::to_string(arguments) + (arguments == 1 ? " argument" : " arguments") +
                  "), which " + name + " calls" +
                  (kind == BI_LIST ? ": load the list functions into it (README.md, section "
                                     "\"Your own database\")."
                                   : "."));
    }
}

}  // namespace velmor::dbeval
