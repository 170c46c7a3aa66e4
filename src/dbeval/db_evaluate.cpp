// Component-wise evaluation in the database, and the constraints.
//
// How it works: uploadPredInfo finds, to a fixpoint, the predicates the
// database cannot decide (heads of disjunctive rules, of rules over
// unsolved predicates or over a negation that is not stratified). Each
// component's exit rules become statements that run once, its recursive
// rules statements that run until an iteration changes nothing: naively
// when no target's row count changed, semi-naively when every delta table
// is empty. Rules over unsolved literals go to the unsolved remainder. The
// constraints become rules with the head t_constr("false"); a row in that
// table means a violated constraint.
#include <cstdlib>
#include <iostream>
#include <set>

#include "core/options.h"
#include "core/state.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using analysis::DEPGRAPH;
using database::RowBuffers;
using database::Table;
using database::TableAttribute;

namespace {

using Rule = TRULE<ATOM, TLITERAL<ATOM>>;
using Subprogram = TPROGRAM<Rule>;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isQueryHead(const Rule& rule) {
    return rule.head && rule.head->size() == 1 &&
           std::string((*rule.head)[0].getPredName()) == "#query";
}

// Reads the single number a count query answers; ends the run with
// `failure` when there is none.
uint32_t readCount(WorkingDatabase& db, const std::string& query, const char* failure) {
    uint32_t count = 0;
    bool row = false;
    const bool ok = db.query(query, 1, [&](const RowBuffers& r) {
        count = static_cast<uint32_t>(std::strtoul(r[0], nullptr, 10));
        row = true;
    });
    if (!ok || !row)
        solver.fail(failure);
    return count;
}

// A constraint the driver made from the query: under cautious reasoning
// the query's literals, otherwise one complemented ground query literal.
bool isQueryConstraint(const TCONSTRAINT<TLITERAL<ATOM>>& c,
                       const TCONJUNCTION<TLITERAL<ATOM>>* query, bool queryIsGround,
                       bool cautious) {
    if (query == nullptr || !queryIsGround)
        return false;
    if (cautious)
        return c.size() == query->size() &&
               std::equal(c.begin(), c.end(), query->begin(), [](const auto& a, const auto& b) {
                   return a.negative == b.negative && a.atom == b.atom;
               });
    if (c.size() != 1)
        return false;
    for (const TLITERAL<ATOM>& q : *query)
        if (q.negative != c[0].negative && q.atom == c[0].atom)
            return true;
    return false;
}

// The IDB mapping of a table name with at least one column (the last one
// of that name, as the rules see it), or null.
const Table* mappingOfTable(const TableCatalog& tables, const std::string& table) {
    const Table* found = nullptr;
    for (const auto& entry : tables.IDBTables)
        if (entry.second.name == table && !entry.second.attributes.empty())
            found = &entry.second;
    return found;
}

}  // namespace

// --- which predicates are unsolved ----------------------------------------

std::string Solver::isMagicRule(const Rule& rule, std::string& adornment) const {
    adornment.clear();
    if (!rule.head || rule.head->size() != 1)
        return std::string();
    const std::string name = (*rule.head)[0].getPredName();
    if (!startsWith(name, "magic_"))
        return std::string();
    const size_t hash = name.find('#', 7);
    if (hash == std::string::npos)
        return std::string();
    adornment = name.substr(hash + 1);
    return name.substr(6, hash - 6);
}

void Solver::makeMagicTable(const std::string& base, const std::string& adornment) {
    const std::string alias = "magic_" + base + "#" + adornment;
    if (tables.IDBTables.count(alias))
        return;
    Table t;
    t.name = "magic_" + base + adornment;
    t.alias = alias;
    auto b = tables.IDBTables.find(base);
    if (b != tables.IDBTables.end())
        for (size_t k = 0; k < adornment.size() && k < b->second.attributes.size(); ++k)
            if (adornment[k] == 'b')
                t.attributes.push_back(b->second.attributes[k]);
    tables.setIDBTablesValue(t);
}

bool Solver::hasUnsolvedBody(const Rule& rule, unsigned component) {
    if (!rule.hasBody())
        return false;
    const TCONJUNCTION<TLITERAL<ATOM>>& body = *rule.body;
    for (size_t k = 0; k < body.size(); ++k) {
        const ATOM& a = body[k].atom;
        const auto kind = a.getKind();
        // An aggregate over unsolved atoms sends the rule to the remainder,
        // so its heads are unsolved as well: a later literal over them (its
        // own body in a recursive component) must read their undecided
        // atoms too.
        if (a.isAggregate()) {
            const AGGREGATEATOM& g = a.getAggregate();
            if (k < body.separator && g.hasFunction() &&
                !g.getAggregateFunction().conjunction.empty() &&
                unsolvedMap.count(g.getAggregateFunction().getAtom().getPredName()))
                return true;
            continue;
        }
        if (kind == PREDICATE_NAMES::PRED_AGGREGATE || kind == PREDICATE_NAMES::PRED_EDB)
            continue;
        const std::string p = a.getPredName();
        if (k < body.separator) {
            if (generator->isBuiltIn(p) == BI_NONE && unsolvedMap.count(p))
                return true;
            continue;
        }
        if (unsolvedMap.count(p))
            return true;
        auto c = componentMap.find(p);
        // A predicate no rule seen so far defines: its own component is
        // earlier when no rule of the graph defines it (its atoms are the
        // facts, decided) or when its rules were all dropped.
        if (c == componentMap.end()) {
            if (graph != nullptr &&
                (!graph->isNode(a.pred) || graph->getComponentOf(a.pred) < component))
                continue;
            return true;
        }
        if (c->second == static_cast<unsigned>(-1) ||
            static_cast<int>(c->second) >= static_cast<int>(component))
            return true;
    }
    return false;
}

void Solver::uploadPredInfo(const DEPGRAPH<ATOM>& g) {
    // A derived predicate whose default table a user's table already has
    // gets a work table of its own: derived rows never go into, and never
    // come from, a table of someone else.
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        for (const Rule* rule : g.getSubprogram(k).rules)
            if (rule->head)
                for (const ATOM& h : *rule->head) {
                    const std::string p = h.getPredName();
                    if (p == "#query" || tables.IDBTables.count(p) || tables.EDBTables.count(p))
                        continue;
                    const std::string table = generator->defaultTableName(p);
                    if (!existedBefore(table))
                        continue;
                    Table t;
                    t.alias = p;
                    t.name = freeTableName("v_" + table);
                    tables.setIDBTablesValue(t);
                }
    findUnsolved(g, 0, true);
}

void Solver::findUnsolved(const DEPGRAPH<ATOM>& g, unsigned first, bool firstSight) {
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned k = first; k < g.getNumberOfComponents(); ++k) {
            for (const Rule* rule : g.getSubprogram(k).rules) {
                std::string adornment;
                if (firstSight && !isQueryHead(*rule) && isMagicRule(*rule, adornment).empty())
                    generator->checkIDBType(*rule, false);
                const bool unsolved = rule->isDisjunctive() || hasUnsolvedBody(*rule, k);
                if (!rule->head)
                    continue;
                for (const ATOM& h : *rule->head) {
                    const std::string q = h.getPredName();
                    // A head of a component already evaluated keeps its
                    // verdict: a disjunctive rule of a later component
                    // (its other head's) adds nothing undecided to it that
                    // its own component did not find.
                    auto c = componentMap.find(q);
                    if (!firstSight && c != componentMap.end() && c->second < first)
                        continue;
                    if (unsolved && !unsolvedMap.count(q)) {
                        unsolvedMap[q] = "u_" + q;
                        changed = true;
                    }
                    // A disjunctive rule belongs to the component of each of
                    // its heads: a predicate's own component is its node's.
                    if (firstSight)
                        componentMap[q] = g.isNode(h.pred) ? g.getComponentOf(h.pred) : k;
                }
            }
        }
    }
}

bool Solver::hasUndecidedAtoms(const std::string& p) {
    auto u = tables.IDBTables.find("u_" + p);
    auto d = tables.IDBTables.find(p);
    if (u == tables.IDBTables.end())
        return false;  // no rule of it was left to the model generator
    if (d == tables.IDBTables.end() || d->second.isView)
        return true;
    unsigned n = 0;
    if (connection->existTable(u->second.name.c_str(), n) != 1)
        return false;
    const std::vector<TableAttribute>& columns = d->second.attributes;
    std::string same;
    for (size_t c = 0; c < columns.size() && c < u->second.attributes.size(); ++c)
        same += std::string(same.empty() ? " WHERE " : " AND ") + "d." +
                generator->sqlName(columns[c].name) + generator->dialectForms().nullSafeEqual +
                "u." + generator->sqlName(u->second.attributes[c].name);
    bool any = false;
    const std::string query = "SELECT 1 FROM " + generator->sqlName(u->second.name) +
                              " u WHERE NOT EXISTS (SELECT 1 FROM " +
                              generator->sqlName(d->second.name) + " d" + same + ")";
    if (!connection->query(query, 1, [&](const RowBuffers&) { any = true; }))
        fail("The evaluation stops: a query failed in the working database.");
    return any;
}

void Solver::settleComponent(const DEPGRAPH<ATOM>& g, unsigned k) {
    std::vector<std::string> settled;
    for (const auto& entry : unsolvedMap) {
        auto c = componentMap.find(entry.first);
        if (c != componentMap.end() && c->second == k && !hasUndecidedAtoms(entry.first))
            settled.push_back(entry.first);
    }
    if (settled.empty())
        return;
    for (const std::string& p : settled)
        unsolvedMap.erase(p);
    // What the later components found unsolved through these is found
    // again; nothing of them has reached the database yet.
    for (auto it = unsolvedMap.begin(); it != unsolvedMap.end();) {
        auto c = componentMap.find(it->first);
        if (c != componentMap.end() && c->second != static_cast<unsigned>(-1) && c->second > k)
            it = unsolvedMap.erase(it);
        else
            ++it;
    }
    findUnsolved(g, k + 1, false);
}

bool Solver::nUnsolved(const TCONJUNCTION<TLITERAL<ATOM>>* body, unsigned& positive,
                       unsigned& negative, unsigned& aggregates, int component) {
    positive = negative = aggregates = 0;
    bool result = false;
    if (!body)
        return false;
    for (size_t k = 0; k < body->separator; ++k) {
        const ATOM& a = (*body)[k].atom;
        if (a.isAggregate()) {
            const AGGREGATEATOM& g = a.getAggregate();
            if (g.hasFunction() && !g.getAggregateFunction().conjunction.empty() &&
                unsolvedMap.count(g.getAggregateFunction().getAtom().getPredName()))
                ++aggregates;
            continue;
        }
        if (unsolvedMap.count(a.getPredName()))
            ++positive;
    }
    for (size_t k = body->separator; k < body->size(); ++k) {
        const std::string p = (*body)[k].atom.getPredName();
        if (component != -1) {
            auto c = componentMap.find(p);
            if (c != componentMap.end() && static_cast<int>(c->second) >= component) {
                result = true;
                unsolvedMap[p] = "u_" + p;
            }
        }
        if (unsolvedMap.count(p))
            ++negative;
    }
    return result;
}

// --- statements of a component --------------------------------------------

void Solver::acyclicGround(const Subprogram& program, unsigned k) {
    std::string lastView;
    for (size_t r = 0; r < program.exitCount(); ++r) {
        Rule rule(*program.rules[r]);
        bool earlier = false;
        if (rule.head)
            for (const ATOM& h : *rule.head)
                if (graph->isNode(h.pred) && graph->getComponentOf(h.pred) < k)
                    earlier = true;
        if (earlier)
            continue;
        std::string adornment;
        const std::string base = isMagicRule(rule, adornment);
        if (!base.empty()) {
            makeMagicTable(base, adornment);
        } else if (isQueryHead(rule) && !tables.IDBTables.count("#query")) {
            Table t;
            t.name = generator->defaultTableName("#query");
            t.alias = "#query";
            tables.setIDBTablesValue(t);
        }
        if (!rule.body)
            rule.body = std::make_unique<TCONJUNCTION<TLITERAL<ATOM>>>();
        generator->checkIDBType(rule, false);
        unsigned p = 0, n = 0, a = 0;
        const bool u = nUnsolved(rule.body.get(), p, n, a, static_cast<int>(k));
        if (rule.isDisjunctive() || p + n + a > 0) {
            makeUnsolvedRule(rule, nullptr, p, n, a, false, u, static_cast<int>(k), false);
            continue;
        }
        makeSqlStatement(rule, false, false);
        const std::string name = base.empty() ? std::string((*rule.head)[0].getPredName()) : base;
        auto entry = tables.IDBTables.find(name);
        if (entry == tables.IDBTables.end() || !entry->second.isView)
            continue;
        if (entry->second.alias != lastView) {
            generator->cleanStatement(entry->second.name, true);
        } else if (exitStatements.size() >= 2) {
            // The new CREATE VIEW covers the rules of the view so far.
            exitStatements.erase(exitStatements.end() - 2);
        }
        lastView = entry->second.alias;
    }
    if (!exitStatements.empty())
        instantiateRule(false, false);
}

void Solver::cyclicGround(const Subprogram& program, unsigned k) {
    StmSQL gathered;
    for (size_t r = program.exitCount(); r < program.rules.size(); ++r) {
        Rule rule(*program.rules[r]);
        std::string adornment;
        const std::string base = isMagicRule(rule, adornment);
        if (!base.empty())
            makeMagicTable(base, adornment);
        if (!rule.body)
            rule.body = std::make_unique<TCONJUNCTION<TLITERAL<ATOM>>>();
        generator->checkIDBType(rule, false);
        unsigned p = 0, n = 0, a = 0;
        const bool u = nUnsolved(rule.body.get(), p, n, a, static_cast<int>(k));
        if (rule.isDisjunctive() || p + n + a > 0)
            makeUnsolvedRule(rule, &gathered, p, n, a, true, u, static_cast<int>(k), false);
        else
            makeSqlStatement(rule, true, false);
    }
    prepareStatement(gathered);
    recursiveStatements.push_back(std::move(gathered));
    if (!recursiveStatements.empty())
        instantiateRule(true, false);
}

void Solver::instantiateRule(bool recursive, bool constraints) {
    if (!generator->isSemiNaive() && recursive)
        for (StmSQL& s : recursiveStatements)
            if (!s.targetTable.empty())
                s.lastCount = readCount(*connection,
                                        "SELECT count(*) FROM " + generator->sqlName(s.targetTable),
                                        "EXIT: storeActualDimension.");
    auto runAll = [&](std::vector<StmSQL>& list) {
        for (const StmSQL& s : list)
            if (!s.stmt.empty())
                run(s.stmt);
    };
    // Every round looks each new row up, by all its columns, in the
    // predicate's table and in both delta tables (naively: in the table).
    // The pre statements made those tables (renaming the table of the exit
    // rules' rows away from its index) and each rotation makes a new delta
    // table, so each gets an index over its first three columns (three text
    // columns are what fits in a MariaDB key); the older delta table keeps
    // its own through the rename and takes it along when it is dropped. The
    // table of a naive fixpoint has only the index on its first column, by
    // which the rules join it.
    //
    // The set-difference forms (EXCEPT) read each of those tables whole
    // and use no index: there the indexes would only cost their upkeep (a
    // B-tree insertion for each row copied into the table, four fifths of
    // the copy on PostgreSQL), so the fixpoint's tables get none; the
    // joins of later components with them are hash joins.
    const bool lookups = generator->dialectForms().notExists;
    auto indexTables = [&](bool all) {
        if (!recursive || (!generator->isSemiNaive() && !all) || !lookups)
            return;
        std::set<std::string> naive;
        for (const StmSQL& s : recursiveStatements) {
            if (s.targetTable.empty() || (generator->isSemiNaive() && s.post.empty()) ||
                (!generator->isSemiNaive() && !naive.insert(s.targetTable).second))
                continue;
            const Table* m = mappingOfTable(tables, s.targetTable);
            const std::string first = m ? m->attributes.front().name : "a1";
            const std::string type = m ? m->attributes.front().type : generator->textColumnType();
            std::string columns;
            for (size_t c = 0; m && c < m->attributes.size() && c < 3; ++c)
                columns += (c == 0 ? "(" : ", ") +
                           generator->indexColumn(m->attributes[c].name, m->attributes[c].type);
            for (const std::string& prefix :
                 {generator->deltaPrefix, std::string(), generator->previousDeltaPrefix}) {
                if ((!all && prefix != generator->deltaPrefix) ||
                    (!generator->isSemiNaive() && !prefix.empty()))
                    continue;
                std::string index = generator->createIndex(
                    generator->workTableName(prefix, s.targetTable), first, type);
                if (!columns.empty()) {
                    index.erase(index.rfind(" (") + 1);
                    index += columns + ")";
                }
                // An index only speeds the rounds up: a failure is a warning.
                connection->run(index, WorkingDatabase::kOptional);
            }
        }
    };
    auto runPost = [&]() {
        if (!generator->isSemiNaive())
            return;
        for (const StmSQL& s : recursiveStatements)
            for (const std::string& post : s.post)
                run(post);
        indexTables(false);
    };
    // One transaction a round: its statements pay one commit together.
    indexTables(true);
    runAll(constraints ? constraintStatements : recursive ? recursiveStatements : exitStatements);
    bool changed = storeModification(recursive);
    runPost();
    connection->commitWork();
    while (recursive && changed) {
        runAll(recursiveStatements);
        changed = storeModification(true);
        runPost();
        connection->commitWork();
    }
    if (recursive)
        for (const StmSQL& s : recursiveStatements)
            runChecks(s, true);
}

bool Solver::storeModification(bool recursive) {
    if (!recursive)
        return false;
    bool changed = false;
    for (StmSQL& s : recursiveStatements) {
        if (s.targetTable.empty())
            continue;
        const std::string table =
            generator->isSemiNaive()
                ? generator->workTableName(generator->deltaPrefix, s.targetTable)
                : s.targetTable;
        const uint32_t count =
            readCount(*connection, "SELECT count(*) FROM " + generator->sqlName(table),
                      "EXIT: storeModification.");
        if (generator->isSemiNaive()) {
            if (static_cast<int32_t>(count) > 0)
                changed = true;
        } else if (count != s.lastCount) {
            changed = true;
            s.lastCount = count;
        }
    }
    return changed;
}

// --- constraints -----------------------------------------------------------

void Solver::constraintsGround(const std::vector<TCONSTRAINT<TLITERAL<ATOM>>>& constraints) {
    const std::vector<TERM> value{TERM("false")};
    const bool cautious = settings.frontend == Frontend::kCautious;
    for (const TCONSTRAINT<TLITERAL<ATOM>>& c : constraints) {
        TDISJUNCTION<ATOM> head;
        const bool fromQuery = isQueryConstraint(c, programRead->query, queryIsGround, cautious);
        head.push_back(
            ATOM(fromQuery ? "t_q_constr" : "t_constr", &value, PREDICATE_NAMES::PRED_IDB));
        const TCONJUNCTION<TLITERAL<ATOM>>& body = c;
        Rule rule(&head, &body);
        generator->checkIDBType(rule, true);
        unsigned p = 0, n = 0, a = 0;
        nUnsolved(rule.body.get(), p, n, a, -1);
        if (p + n + a > 0)
            makeUnsolvedRule(rule, nullptr, p, n, a, false, false, -1, true);
        else
            makeSqlStatement(rule, false, true);
    }
    if (!constraintStatements.empty())
        instantiateRule(false, true);
}

void Solver::checkConstraintViolation(bool& violated, bool& queryViolated) {
    violated = queryViolated = false;
    auto anyRow = [&](const std::string& predicate) {
        auto entry = tables.IDBTables.find(predicate);
        if (entry == tables.IDBTables.end())
            return false;
        bool row = false;
        const std::string query = "SELECT * FROM " + generator->sqlName(entry->second.name);
        if (!connection->query(query, 0, [&](const RowBuffers&) { row = true; }))
            fail("The evaluation stops: a query failed in the working database.");
        return row;
    };
    violated = anyRow("t_constr");
    if (queryIsGround)
        queryViolated = anyRow("t_q_constr");
}

}  // namespace velmor::dbeval
