// Reading the ground-rule tables back: clean-up of rows that need not be
// read, the rows as ground rules and constraints of the ground program, the
// rows of solved predicates as facts, and the -instantiate listing.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/aggregate.h"
#include "core/internal_error.h"
#include "core/print.h"
#include "core/state.h"
#include "dbeval/remainder/remainder.h"
#include "dbeval/statements/memory_grounder.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using analysis::RewritingSettings;
using database::DBManager;
using database::DBQuery;
using database::RowBuffers;
using database::Table;

namespace {

using Row = std::vector<std::string>;

// Runs a query on a connection and hands every row, one text per column
// (empty for NULL), to each; a failure, reported by the connection, ends
// the evaluation.
void forEachRow(WorkingDatabase& db, const std::string& query, unsigned columns,
                const std::function<void(const Row&)>& each) {
    Row row(columns);
    const bool read = db.query(query, columns, [&](const RowBuffers& r) {
        for (unsigned c = 0; c < columns; ++c)
            row[c] = r[c];
        each(row);
    });
    if (!read)
        solver.fail("The evaluation stops: a query failed in the working database.");
}

// The same on the second connection of the reader.
void forEachRow(DBManager& db, const std::string& query, unsigned columns,
                const std::function<void(const Row&)>& each) {
    solver.checkSignal();
    Row row(columns);
    int fetched;
    {
        DBQuery q(db, query, columns);
        while ((fetched = q.fetch()) == 1) {
            for (unsigned c = 0; c < columns; ++c)
                row[c] = q[c];
            each(row);
        }
    }
    if (fetched != 0)
        solver.fail("The evaluation stops: a query failed in the working database.");
}

unsigned columnCount(const Table& t) { return static_cast<unsigned>(t.attributes.size()); }

const Table* idbMapping(const std::string& name) { return solver.tables.idbMapping(name); }

int readInt(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The aggregate kind of a template's function name; the kinds without a
// sound reading-back end the run.
unsigned aggregateKindOf(const std::string& name) {
    // A product is rebuilt from the bounds of its possible and true factors
    // as a sum is from its terms.
    for (unsigned k : {AGGR_COUNT, AGGR_MAX, AGGR_MIN, AGGR_SUM, AGGR_TIMES})
        if (name == aggregateKindName(k))
            return k;
    if (name == aggregateKindName(AGGR_AVG) || name == aggregateKindName(AGGR_ANY))
        solver.fail(
            "Aggregate " + name +
            " over a predicate that the database cannot decide is not supported with -DBSupport.");
    solver.fail("Wrong aggregate type");
}

// A guard of a row as an inclusive integer bound.
int guardOf(bool isVariable, unsigned guard, bool inclusive, int strictStep, const Row& row) {
    int value =
        isVariable ? (guard < row.size() ? readInt(row[guard]) : 0) : static_cast<int>(guard);
    return inclusive ? value : value + strictStep;
}

}  // namespace

// Which value columns of a ground-rule table hold no NULL (one pass over
// the table), and an index over the first of them (three text columns fit
// a MariaDB key), by which the clean-up finds the rows that agree with a
// row: it compares each row with the others only on those columns. A
// small table gets no index: it would cost more than it saves, and the
// plans of the reading (and so the order of its rows) stay those of a
// table without one.
constexpr unsigned long kIndexedGRuleRows = 1000;

std::vector<bool> Solver::columnsWithoutNulls(const GRuleNode& g, const Table& mapping) {
    const size_t values = std::min<size_t>(g.flagStart, mapping.attributes.size());
    std::vector<bool> noNulls(values, false);
    if (values == 0 || mapping.attributes.size() < 2)
        return noNulls;
    auto column = [&](size_t c) { return generator->sqlName(mapping.attributes[c].name); };
    std::string query = "SELECT count(*)";
    for (size_t c = 0; c < values; ++c)
        query += ", count(" + column(c) + ")";
    query += " FROM " + generator->sqlName(mapping.name);
    std::vector<std::string> counts;
    if (!connection->query(query, static_cast<unsigned>(values + 1),
                           [&](const RowBuffers& row) {
                               for (size_t c = 0; c <= values; ++c)
                                   counts.emplace_back(row[c] ? row[c] : "");
                           }) ||
        counts.size() != values + 1)
        return noNulls;
    std::string columns;
    for (size_t c = 0; c < values; ++c) {
        noNulls[c] = counts[c + 1] == counts[0];
        if (noNulls[c] && std::count(columns.begin(), columns.end(), ',') < 2)
            columns +=
                (columns.empty() ? "" : ", ") +
                generator->indexColumn(mapping.attributes[c].name, mapping.attributes[c].type);
    }
    if (!columns.empty() && std::strtoul(counts[0].c_str(), nullptr, 10) > kIndexedGRuleRows) {
        std::string index = generator->createIndex(mapping.name, mapping.attributes.front().name);
        index.erase(index.rfind(" (") + 1);
        index += "(" + columns + ")";
        // An index only speeds the clean-up up: a failure is a warning.
        connection->run(index, WorkingDatabase::kOptional);
    }
    return noNulls;
}

void Solver::cleanGRules() {
    for (const auto& entry : templateMap) {
        const std::string& G = entry.first;
        const GRuleNode& g = entry.second;
        const Table* mapping = idbMapping(G);
        if (!mapping) {
            std::cerr << "Ground rule " << G << " not present in map!" << std::endl;
            continue;
        }
        const std::vector<bool> noNulls = columnsWithoutNulls(g, *mapping);
        for (const std::string& statement :
             g.cleaningStatements(tables, *mapping, generator.get(), noNulls))
            run(statement);
    }
}

namespace {

// Turns the rows of ground-rule tables into ground rules; the aggregates of
// a row are instantiated over a second connection while the first one is
// still delivering rows.
class RowReader {
public:
    RowReader(Solver& s, DBManager& second, GroundProgram& ground,
              const RewritingSettings& rewriting)
        : solver(s), aggregates(second), ground(ground), rewriting(rewriting) {}

    void read(const GRuleNode& g, const Row& row) {
        GDISJUNCTION head;
        GCONJUNCTION body;
        if (!g.isConstraint)
            for (const auto& entry : g.headLiterals) {
                GATOM a = groundAtom(entry.front(), entry, 1, row);
                bool seen = false;
                for (const GATOM& h : head)
                    seen = seen || h == a;
                if (!seen)
                    head.push_back(a);
            }
        for (size_t j = 0; j < g.bodyLiterals.size(); ++j) {
            size_t flag = g.flagStart + j;
            if (flag < row.size() && row[flag] == "0")
                continue;
            const auto& entry = g.bodyLiterals[j];
            const bool negative = entry.front().compare(0, 4, "not ") == 0;
            const std::string name = negative ? entry.front().substr(4) : entry.front();
            body.addUnique(GLITERAL(negative, groundAtom(name, entry, 1, row)));
        }
        // The literals join the body in the rule's order. An aggregate that
        // cannot be evaluated (an assignment whose value the database cannot
        // tell) refuses the row only when no other aggregate is false, as
        // memory refuses complete instances only.
        aggregateLiterals.resize(g.aggregateInfos.size());
        for (std::optional<GLITERAL>& l : aggregateLiterals)
            l.reset();
        const AggrInfo* refusedAggregate = nullptr;
        for (size_t k : g.groundingOrder) {
            const AggrInfo& a = g.aggregateInfos[k];
            if (guardUnknown(a, row)) {
                if (!refusedAggregate || a.literal < refusedAggregate->literal)
                    refusedAggregate = &a;
            } else if (!addAggregate(a, row, aggregateLiterals[k])) {
                return;  // the aggregate is false: the row holds no rule
            }
        }
        if (refusedAggregate) {
            const Table* mapping = solver.tables.mappingOf(refusedAggregate->predicateName);
            if (mapping)
                noteRefusal(g, *refusedAggregate, groupOf(*refusedAggregate, *mapping, row),
                            columnCount(*mapping));
            else
                refused = true;
            return;
        }
        for (std::optional<GLITERAL>& l : aggregateLiterals)
            if (l)
                body.addUnique(std::move(*l));
        if (g.isConstraint) {
            ground.constraints.emplace_back(std::move(body));
            return;
        }
        // As after memory's grounder, the undefined atoms are the heads of
        // the residual rules (an aggregate literal of a body is not one).
        for (const GATOM& h : head)
            markUndefined(h);
        ground.rules.emplace_back(&head, body.empty() ? nullptr : &body);
    }

    // An assignment of an aggregate over undecided atoms ends the run, once
    // the rows are read, with memory's two messages: the refusal, then
    // "Error occurs in" and the rule as the program has it, the aggregate's
    // set holding the undecided elements of a group (the first refused
    // group that has some, as memory meets one).
    void finish() {
        if (!refused)
            return;
        std::cerr
            << "Aggregate function cannot be applied on disjunctive or unstratified predicates, "
               "if it is used in an assignment with an unbounded variable."
            << std::endl;
        if (!refusedRule.empty())
            std::cerr << "Error occurs in " << std::endl << refusedRule << std::endl;
        solver.fail("");
    }

private:
    Solver& solver;
    DBManager& aggregates;
    GroundProgram& ground;
    const RewritingSettings& rewriting;
    std::vector<std::optional<GLITERAL>> aggregateLiterals;  // of the row being read
    bool refused = false, refusedElements = false;
    std::string refusedRule;

    GATOM groundAtom(const std::string& name, const std::vector<std::string>& entry, size_t from,
                     const Row& row) {
        std::vector<TERM> terms;
        for (size_t k = from; k < entry.size(); ++k) {
            size_t c = std::strtoul(entry[k].c_str(), nullptr, 10);
            terms.push_back(solver.getTerm(name, static_cast<int>(k - from),
                                           c < row.size() ? row[c].c_str() : ""));
        }
        return GATOM(residue::atomOf(name, std::move(terms)));
    }

    void markUndefined(const GATOM& a) { ground.decided.addUndefined(a.getTheRealOne()); }

    std::vector<TERM> tupleOf(const AggrInfo& a, const std::string& P, const Row& row) {
        std::vector<TERM> terms;
        for (unsigned p : a.variablePositions)
            terms.push_back(
                solver.getTerm(P, static_cast<int>(p), p < row.size() ? row[p].c_str() : ""));
        return terms;
    }

    // A variable guard that nothing but the aggregate binds has no value in
    // the row (the grounder refuses the same).
    static bool guardUnknown(const AggrInfo& a, const Row& row) {
        auto unbound = [&](bool isVariable, unsigned guard) {
            return isVariable && (guard >= row.size() || row[guard].empty());
        };
        return unbound(a.lowerIsVariable, a.lowerGuard) || unbound(a.upperIsVariable, a.upperGuard);
    }

    // The literal of an aggregate over undecided atoms, rebuilt for one
    // row: false (the row holds no rule), true and left out of the body
    // (its true elements decide it), or added with its undecided elements.

    bool addAggregate(const AggrInfo& a, const Row& row, std::optional<GLITERAL>& literal) {
        const std::string& P = a.predicateName;
        const Table* mapping = solver.tables.mappingOf(P);
        if (!mapping) {
            solver.fail("ERROR: " + P + " atom not present in map.");
        }
        const unsigned n = columnCount(*mapping);
        const std::string where = groupOf(a, *mapping, row);
        const int lo = guardOf(a.lowerIsVariable, a.lowerGuard, a.lowerInclusive, 1, row);
        const int hi = guardOf(a.upperIsVariable, a.upperGuard, a.upperInclusive, -1, row);
        ATOM atom = aggregateAtom(a, n, lo, hi);
        AGGREGATEATOM& aggregate = atom.getAggregate();
        AGGREGATEFUNCTION& f = aggregate.getAggregateFunction();
        f.initBounds();
        collectElements(a, where, n, f);
        if (hi < lo || f.upper < lo || hi < f.lower)
            return false;
        // Without undefined elements the true ones decide it: the literal
        // holds and leaves the body, as the grounder leaves it out (the
        // model generator decides an aggregate only when an element of its
        // set changes).
        if ((!f.groundSet || f.groundSet->empty()) && lo <= f.lower && f.upper <= hi)
            return true;
        aggregate.internFunction();
        literal.emplace(false, GATOM(std::move(atom)));
        return true;
    }

    // " WHERE (...)": the inner literal's columns that the row binds (the
    // aggregate's group).
    std::string groupOf(const AggrInfo& a, const Table& mapping, const Row& row) const {
        const unsigned n = columnCount(mapping);
        std::string where;
        for (size_t k = 0; k < a.columnBindings.size(); ++k) {
            const auto& b = a.columnBindings[k];
            const std::string column =
                b.first < n ? mapping.attributes[b.first].name : "a" + std::to_string(b.first + 1);
            where += (k == 0 ? " WHERE (" : " AND (") + solver.generator->sqlName(column) + " = " +
                     solver.generator->sqlString(b.second < row.size() ? row[b.second] : "") + ")";
        }
        return where;
    }

    // The aggregate atom over the inner predicate's whole row, its function
    // of the template's kind, with the inclusive guards lo and hi.
    static ATOM aggregateAtom(const AggrInfo& a, unsigned n, int lo, int hi) {
        const unsigned kind = aggregateKindOf(a.functionName);
        std::vector<TERM> variables;
        for (unsigned p : a.variablePositions)
            variables.push_back(TERM::variable(p));
        std::vector<TERM> all;
        for (unsigned i = 0; i < n; ++i)
            all.push_back(TERM::variable(i));
        TCONJUNCTION<TLITERAL<ATOM>> conjunction;
        conjunction.add(TLITERAL<ATOM>(residue::atomOf(a.predicateName, std::move(all))));
        AGGREGATEATOM* aggregate = new AGGREGATEATOM({TERM(lo, 0), true}, {TERM(hi, 0), true},
                                                     AGGREGATEPRED(kind, variables, conjunction));
        return ATOM::makeAggregate(aggregateKindName(kind), aggregate);
    }

    // The group's elements into f: a true element raises the lower bound
    // and, being possible as well, the upper one, so the bounds always
    // enclose the value; an undecided one joins the set.
    void collectElements(const AggrInfo& a, const std::string& where, unsigned n,
                         AGGREGATEFUNCTION& f) {
        const std::string& P = a.predicateName;
        auto first = [](const std::vector<TERM>& t) { return t.empty() ? TERM() : t.front(); };
        forEachRow(aggregates,
                   "SELECT DISTINCT * FROM " +
                       solver.generator->sqlName(solver.tables.mappingOf(P)->name) + where,
                   n, [&](const Row& r) {
                       std::vector<TERM> t = tupleOf(a, P, r);
                       f.updateBounds(first(t), true);
                       f.updateBounds(first(t));
                   });
        forEachUndecided(a, where, n, [&](std::vector<TERM>&& t, GATOM&& element) {
            if (!f.groundSet)
                f.groundSet = std::make_unique<AGGREGATESET>();
            const TERM value = first(t);
            f.groundSet->emplace(std::move(t), std::move(element));
            f.updateBounds(value);
        });
        f.finishBounds();
    }

    // Visits the group's undecided elements, its tuple and its atom. They
    // exist only when the predicate has atoms left undecided (a table of
    // them).
    void forEachUndecided(const AggrInfo& a, const std::string& where, unsigned n,
                          const std::function<void(std::vector<TERM>&&, GATOM&&)>& each) {
        const std::string& P = a.predicateName;
        if (!solver.tables.mappingOf("u_" + P))
            return;
        forEachRow(aggregates, solver.generator->sqlExcept("", "u_" + P, where, P, where), n,
                   [&](const Row& r) {
                       std::vector<TERM> args;
                       for (unsigned k = 0; k < n; ++k)
                           args.push_back(solver.getTerm(P, static_cast<int>(k), r[k].c_str()));
                       each(tupleOf(a, P, r), GATOM(residue::atomOf(P, std::move(args))));
                   });
    }

    void noteRefusal(const GRuleNode& g, const AggrInfo& a, const std::string& where, unsigned n) {
        if (refusedElements)
            return;
        refused = true;
        if (!g.source || !g.source->body || a.literal >= g.source->body->size() ||
            !(*g.source->body)[a.literal].atom.isAggregate())
            return;
        Solver::Rule shown = memory_grounder::groundersForm(*g.source, g.isConstraint, rewriting);
        AGGREGATEFUNCTION& f =
            sameAggregate(*g.source->body, a.literal, *shown.body).getAggregateFunction();
        f.groundSet = std::make_unique<AGGREGATESET>();
        forEachUndecided(a, where, n, [&](std::vector<TERM>&& t, GATOM&& element) {
            f.groundSet->emplace(std::move(t), std::move(element));
        });
        if (!refusedRule.empty() && f.groundSet->empty())
            return;
        refusedElements = !f.groundSet->empty();
        std::ostringstream text;
        if (g.isConstraint)
            text << ":- " << *shown.body << ".";
        else
            text << shown;
        refusedRule = text.str();
    }

    // The aggregate of `to` that is the one at position `literal` of
    // `from`: the projection keeps every aggregate and their order.
    static AGGREGATEATOM& sameAggregate(const TCONJUNCTION<TLITERAL<ATOM>>& from, size_t literal,
                                        TCONJUNCTION<TLITERAL<ATOM>>& to) {
        size_t before = 0;
        for (size_t b = 0; b < literal; ++b)
            before += from[b].atom.isAggregate();
        for (size_t b = 0; b < to.size(); ++b)
            if (to[b].atom.isAggregate() && before-- == 0)
                return to[b].atom.getAggregate();
        InternalError("an aggregate lost by the projection");
    }
};

// Visits every row still to read of every ground-rule table, with the
// template that turns it into a ground rule.
template <typename Visit>
void forEachGRuleRow(Solver& solver, Visit visit) {
    for (const auto& entry : solver.templateMap) {
        const Table* mapping = idbMapping(entry.first);
        if (!mapping) {
            std::cerr << "Ground rule not present in map!" << std::endl;
            continue;
        }
        forEachRow(*solver.connection,
                   entry.second.getQuery(solver.tables, *mapping, solver.generator->setDifference,
                                         solver.generator.get()),
                   columnCount(*mapping), [&](const Row& row) { visit(entry.second, row); });
    }
}

}  // namespace

Solver::PredicateSet Solver::addGRulesToGroundIDB(GroundProgram& ground) {
    PredicateSet solved;
    DBManager second;
    if (!second.createConnection(directives->sourceDB)) {
        fail("ERROR in DB Connection");
    }
    RowReader reader(*this, second, ground, settings.rewriting);
    forEachGRuleRow(*this, [&](const GRuleNode& node, const Row& row) { reader.read(node, row); });
    reader.finish();
    addSolvedToGroundIDB(solved, ground);
    return solved;
}

void Solver::addSolvedToGroundIDB(const PredicateSet& predicates, GroundProgram& ground) {
    for (const std::string& Q : predicates) {
        const Table* mapping = idbMapping(Q);
        if (!mapping) {
            std::cerr << "Ground rule not present in map!" << std::endl;
            continue;
        }
        const unsigned n = columnCount(*mapping);
        forEachRow(*connection, "SELECT * FROM " + generator->sqlName(mapping->name), n,
                   [&](const Row& row) {
                       std::vector<TERM> terms;
                       for (unsigned k = 0; k < n; ++k)
                           terms.push_back(getTerm(Q, static_cast<int>(k), row[k].c_str()));
                       GDISJUNCTION head{GATOM(residue::atomOf(Q, std::move(terms)))};
                       ground.rules.emplace_back(&head, nullptr);
                   });
    }
}

std::vector<std::string> Solver::groundRuleLines() {
    std::vector<std::string> lines;
    forEachGRuleRow(*this, [&lines](const GRuleNode& node, const Row& row) {
        lines.push_back(node.printGRule(row));
    });
    return lines;
}

}  // namespace velmor::dbeval
