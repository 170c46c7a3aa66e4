// The names the run may create, checked before anything is written, and
// the clean-up's list of what the run made. The working database itself
// (registry, signals, the statements) is dbeval/workdb/working_database.cpp.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <set>

#include "core/options.h"
#include "core/state.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using database::DBManager;
using database::Table;

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void Solver::workTableNames(std::vector<std::string>& work, std::vector<std::string>& all) const {
    auto tableOf = [&](const std::string& p) {
        for (auto* map : {&tables.EDBTables, &tables.IDBTables}) {
            auto m = map->find(p);
            if (m != map->end())
                return m->second.name;
        }
        return generator->defaultTableName(p);
    };
    // Heads of recursive rules get delta tables in the semi-naive mode.
    std::set<std::string> recursive;
    if (graph != nullptr && generator->isSemiNaive())
        for (unsigned k = 0; k < graph->getNumberOfComponents(); ++k) {
            const auto& program = graph->getSubprogram(k);
            for (size_t r = program.exitCount(); r < program.rules.size(); ++r)
                if (program.rules[r]->head)
                    for (const ATOM& h : *program.rules[r]->head)
                        recursive.insert(h.getPredName());
        }
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        const auto kind = ATOM::Predicates.kindOf(i);
        if (kind != PREDICATE_NAMES::PRED_EDB && kind != PREDICATE_NAMES::PRED_IDB &&
            kind != PREDICATE_NAMES::PRED_UNDEF)
            continue;
        const std::string p = ATOM::Predicates.getName(i);
        if (p.empty() || p[0] == '#' || generator->isBuiltIn(p) != BI_NONE)
            continue;
        const std::string t = tableOf(p);
        all.push_back(t);
        // A magic-set predicate's table is the evaluation's own.
        if (startsWith(p, "magic_") && p.find('#') != std::string::npos)
            work.push_back(t);
        const std::string u = SqlStatementGenerator::workTableName("u_", t);
        work.push_back(u);
        if (generator->isSemiNaive())
            for (const std::string& delta :
                 {generator->deltaPrefix, generator->previousDeltaPrefix}) {
                work.push_back(SqlStatementGenerator::workTableName(delta, t));
                work.push_back(SqlStatementGenerator::workTableName(delta, u));
            }
        if (recursive.count(p)) {
            all.push_back(SqlStatementGenerator::workTableName(generator->deltaPrefix, t));
            all.push_back(SqlStatementGenerator::workTableName(generator->previousDeltaPrefix, t));
        }
    }
    for (const std::string& t : {generator->constTableName(), generator->integerTableName()})
        work.push_back(t);
    // The heads the constraints are evaluated into, and their tables of
    // undecided rows.
    for (const char* head : {"t_constr", "t_q_constr"}) {
        const std::string t = generator->defaultTableName(head);
        work.push_back(t);
        work.push_back(SqlStatementGenerator::workTableName("u_", t));
    }
    if (programRead != nullptr && programRead->query != nullptr &&
        !tables.IDBTables.count("#query"))
        work.push_back(generator->defaultTableName("#query"));
    for (std::string& t : work)
        t = DBManager::foldCase(t);
}

void Solver::checkWorkTables() {
    std::vector<std::string> work, all;
    workTableNames(work, all);
    for (const std::string& t : work)
        if (existedBefore(t) || connection->busy(t))
            fail(connection->refusal(t));
    // A USE the run still maps is a table of the working database for a
    // predicate with rules, which the rules would write: refused here,
    // before any other directive's table is made.
    for (const auto& entry : tables.EDBTables)
        if (existedBefore(entry.second.name))
            fail(connection->refusal(entry.second.name));
    // The numbered tables and the indexes of the run carry its tag
    // (runTableName): each is checked as it is made (WorkingDatabase::run).
    for (const std::string& t : all) {
        // Only a table a directive names can be: it keeps its name.
        if (connection->nameLimit() != 0 && t.size() > connection->nameLimit()) {
            generator->reportLongName(t, connection->nameLimit());
            fail("");
        }
        if (connection->busy(DBManager::foldCase(t)))
            fail(WorkingDatabase::busyMessage(t));
    }
}

// --- clean-up ----------------------------------------------------------------

void Solver::cleanDB() {
    if (!connection->inUse() || !generator)
        return;
    std::vector<std::string> drops = generator->cleanUpStatements();
    for (const auto& entry : tables.EDBTables) {
        const Table& t = entry.second;
        if (t.keep)
            continue;
        if (t.isView)
            drops.insert(drops.begin(), "DROP VIEW " + generator->sqlName(t.name));
        else
            drops.push_back("DROP TABLE " + generator->sqlName(t.name));
    }
    for (const auto& entry : tables.IDBTables)
        if (!entry.second.keep && !entry.second.isView)
            drops.push_back("DROP TABLE " + generator->sqlName(entry.second.name));
    // A table that a directive keeps stays.
    std::set<std::string> kept;
    for (auto* map : {&tables.EDBTables, &tables.IDBTables})
        for (const auto& entry : *map)
            if (entry.second.keep)
                kept.insert(DBManager::foldCase(entry.second.name));
    // So does one a USE directive describes that the run made.
    for (const auto& entry : directives->usedTables)
        if (entry.second.sourceDB.dataSource == directives->sourceDB.dataSource)
            kept.insert(DBManager::foldCase(entry.second.name));
    generator->forgetCleanUpStatements();
    connection->cleanUp(drops, kept);
}

}  // namespace velmor::dbeval
