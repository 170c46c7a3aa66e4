// The statements of an unsolved rule: the all-decided statement, one
// statement per combination of undefined and decided unsolved literals
// filling the rule's ground-rule table, and the statements that put the
// possibly true head atoms into the "u_" tables.
#include <algorithm>
#include <iostream>
#include <set>

#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/state.h"
#include "dbeval/solver.h"

using velmor::database::Table;

namespace {

using Rule = Solver::Rule;
using Body = TCONJUNCTION<TLITERAL<ATOM>>;

// Every combination of p + n unsolved literals is one statement: past this
// many literals the statements would not end in reasonable time.
constexpr unsigned kMaxUnsolvedLiterals = 16;

bool isBuiltin(const ATOM &a) { return a.getKind() == PREDICATE_NAMES::PRED_BUILTIN; }

const ATOM &innerOf(const ATOM &aggregate) { return aggregate.getAggregate().getAggregateFunction().getAtom(); }

Rule ruleOf(const ATOM &head, const Body &body) {
    DISJUNCTION h{head};
    return Rule(&h, &body);
}

void addArguments(std::set<TERM> &to, const ATOM &a) {
    if (const std::vector<TERM> *args = a.getParams())
        to.insert(args->begin(), args->end());
}

}  // namespace

void Solver::makeUnsolvedRule(const Rule &rule, StmSQL *statement, unsigned positive, unsigned negative,
                              unsigned aggregates, bool recursive, bool unstratified, int component,
                              bool constraint) {
    const DISJUNCTION &head = *rule.head;
    static const Body noBody;
    const Body &body = rule.body ? *rule.body : noBody;
    const bool disjunctive = head.size() > 1;
    auto unsolved = [&](const ATOM &a) { return unsolvedMap.count(a.getPredName()) != 0; };
    auto unsolvedAggregate = [&](const ATOM &a) {
        return a.isAggregate() && a.getAggregate().hasFunction() && unsolved(innerOf(a));
    };
    auto unsolvedOrdinary = [&](const ATOM &a) { return !a.isAggregate() && !isBuiltin(a) && unsolved(a); };

    if (positive + negative > kMaxUnsolvedLiterals) {
        std::cerr << "A rule with more than " << kMaxUnsolvedLiterals
                  << " undecided body literals cannot be evaluated with -DBSupport." << std::endl;
        StopRun(1);
    }

    // The body with every unsolved negation also requiring its atom to be
    // absent from the "u_" table.
    auto decidedBody = [&]() {
        Body b;
        for (const auto &l : body) {
            b.add(l);
            if (l.negative && unsolvedOrdinary(l.atom))
                b.add(makeUPred(l.atom, true));
        }
        return b;
    };

    // The head tables exist before any statement reads them: a head that no
    // all-decided statement fills gets its table here.
    if (!constraint && (disjunctive || aggregates > 0 || unstratified))
        for (const ATOM &h : head) {
            const std::string name = generator->getTableName(h.getPredName());
            unsigned arity = h.getArity();
            if (connection->existTable(name.c_str(), arity) == 0)
                makePredicateTable(h.getPredName(), h.getArity());
        }
    // In a recursive component the statements read the heads' tables in
    // their semi-naive form: a head that no statement of its own fills gets
    // them through the component's gathered statement.
    auto prepareHeads = [&]() {
        if (statement)
            for (const ATOM &h : head) {
                StmSQL s;
                generator->createPreStatement(ruleOf(h, body), &s, recursive);
                generator->createPostStatement(h.getPredName(), h.getArity(), &s);
                statement->pre.insert(statement->pre.end(), s.pre.begin(), s.pre.end());
                statement->post.insert(statement->post.end(), s.post.begin(), s.post.end());
            }
    };
    if (disjunctive) {
        prepareHeads();
    } else if (!unstratified && aggregates == 0) {
        makeSqlStatement(ruleOf(head.front(), decidedBody()), recursive, constraint);
    } else if (!constraint && unstratified && recursive && negative > 0) {
        StmSQL s;
        generator->createStatement(ruleOf(head.front(), decidedBody()), &s, true);
        s.stmt.clear();
        prepareStatement(s);
        recursiveStatements.push_back(std::move(s));
    } else if (!constraint) {
        prepareHeads();
    }

    if (!constraint)
        for (const ATOM &h : head) {
            const std::string p = h.getPredName(), u = "u_" + p;
            unsolvedMap[p] = u;
            generator->registerWorkPredicate(u);
            if (tables.IDBTables.count(u))
                continue;
            auto base = tables.IDBTables.find(p);
            Table t;
            if (base != tables.IDBTables.end()) {
                t = base->second;
                t.setName("u_" + base->second.name);
            } else {
                t.name = "u_" + generator->getTableName(p);
            }
            t.alias = u;
            t.keep = false;
            tables.setIDBTablesValue(t);
        }

    // A guard variable of an aggregate over unsolved atoms that no other
    // positive literal binds (an assignment): the database cannot tell its
    // value, so it gets no value column and stays NULL where the head has
    // it; reading such a row back ends the run (see RowReader).
    std::set<TERM> unboundGuards;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        if (unsolvedAggregate(it->atom)) {
            const AGGREGATEATOM &ag = it->atom.getAggregate();
            for (const TERM &g : {ag.lower, ag.upper})
                if (g.isVariable())
                    unboundGuards.insert(g);
        }
    for (auto it = body.pos_begin(); it != body.pos_end() && !unboundGuards.empty(); ++it)
        if (!it->atom.isAggregate())
            if (const std::vector<TERM> *args = it->atom.getParams())
                for (const TERM &t : *args)
                    unboundGuards.erase(t);

    // The head terms and the term set of the rule.
    std::set<TERM> headTerms, terms;
    for (const ATOM &h : head) {
        if (h.getArity() == 0)
            headTerms.insert(TERM("true"));
        else
            addArguments(headTerms, h);
    }
    terms = headTerms;
    for (const auto &l : body) {
        const ATOM &a = l.atom;
        if (!l.negative && unsolvedAggregate(a)) {
            const AGGREGATEATOM &ag = a.getAggregate();
            const AGGREGATEFUNCTION &f = ag.getAggregateFunction();
            if (ag.lower.isVariable() && !unboundGuards.count(ag.lower))
                terms.insert(ag.lower);
            if (ag.upper.isVariable() && !ag.assignment && !unboundGuards.count(ag.upper))
                terms.insert(ag.upper);
            if (std::string(f.getAtom().getPredName()).compare(0, 4, "aux#") == 0)
                for (unsigned k = 0; k < f.getAtom().getArity(); ++k) {
                    const TERM &t = f.getAtom().getParam(k);
                    bool aggregated = false;
                    for (const TERM &v : f.variables)
                        aggregated = aggregated || v == t;
                    if (!aggregated)
                        terms.insert(t);
                }
        } else if (unsolvedOrdinary(a)) {
            addArguments(terms, a);
        }
    }

    const std::string table = "grule" + std::to_string(groundRuleCounter++);
    generator->registerWorkPredicate(table);
    const unsigned lowest = (disjunctive || aggregates > 0 || unstratified) ? 0 : 1;
    if (lowest == 0 && constraint) {
        unsigned one = 1;
        if (connection->existTable("t_constr", one) == 0)
            run(generator->createTable("", head.front().getPredName(), head.front().getArity()));
    }

    const unsigned literals = positive + negative;
    const unsigned top = (1u << literals) - 1;
    unsigned flagCount = 0;
    for (unsigned m = top + 1; m-- > lowest;) {
        std::string flags;
        std::vector<TERM> flagList;
        unsigned count = 0, j = 0;
        std::set<TERM> bound = headTerms;
        for (const TERM &t : unboundGuards)
            bound.erase(t);
        Body b;
        auto flag = [&](bool undefined) {
            flags += undefined ? '1' : '0';
            flagList.push_back(TERM(undefined ? 1 : 0, 0));
            count += undefined;
        };
        auto bind = [&](const ATOM &a) {
            if (a.getArity() > 0)
                addArguments(bound, a);
        };
        for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
            const ATOM &a = it->atom;
            if (unsolvedAggregate(a)) {
                const AGGREGATEATOM &ag = a.getAggregate();
                for (const TERM &t : terms)
                    if ((t == ag.lower || (t == ag.upper && !ag.assignment)) && !unboundGuards.count(t))
                        bound.insert(t);
                if (std::string(innerOf(a).getPredName()).compare(0, 4, "aux#") == 0)
                    bind(innerOf(a));
            } else if (unsolvedOrdinary(a)) {
                const bool undefined = j < literals && ((m >> j) & 1u);
                ++j;
                flag(undefined);
                if (undefined) {
                    b.add(makeUPred(a, false));
                    bind(a);
                } else {
                    b.add(*it);
                }
            } else {
                b.add(*it);
            }
        }
        for (auto it = body.neg_begin(); it != body.neg_end(); ++it) {
            const ATOM &a = it->atom;
            if (!unsolvedOrdinary(a)) {
                b.add(*it);
                continue;
            }
            const bool undefined = j < literals && ((m >> j) & 1u);
            auto c = componentMap.find(a.getPredName());
            const long qComponent = c != componentMap.end() ? static_cast<long>(c->second) : -1;
            if (undefined) {
                flag(true);
                b.add(makeUPred(a, false));
                bind(a);
            } else if (unstratified && component != -1 && m == lowest && qComponent >= component) {
                // Kept undefined: the row goes when the atom turns out
                // true (cleanGRules).
                flag(true);
                bind(a);
            } else {
                flag(false);
                b.add(*it);
                b.add(makeUPred(a, true));
            }
            ++j;
        }
        flagCount = static_cast<unsigned>(flagList.size());
        std::vector<TERM> select;
        for (const TERM &t : terms)
            select.push_back(bound.count(t) ? t : TERM());
        select.insert(select.end(), flagList.begin(), flagList.end());
        select.push_back(TERM(flags.empty() ? "no_flag" : flags.c_str()));
        select.push_back(TERM(static_cast<int>(count), 0));
        ATOM gruleAtom(table.c_str(), &select, PREDICATE_NAMES::PRED_IDB);
        Rule stmRule = ruleOf(gruleAtom, b);
        if (m == top) {
            makeGRule(rule, gruleAtom, static_cast<unsigned>(terms.size()), constraint);
            // A value that only an aggregate over undecided atoms assigns
            // has no column in the row's body: its column takes the type
            // of the aggregate's value, as a bound term's takes its column's.
            std::vector<TERM> typed = select;
            Body typing = b;
            size_t k = 0;
            for (const TERM &t : terms) {
                if (unboundGuards.count(t))
                    typed[k] = t;
                ++k;
            }
            for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
                if (unsolvedAggregate(it->atom))
                    typing.add(*it);
            generator->checkIDBType(ruleOf(ATOM(table.c_str(), &typed, PREDICATE_NAMES::PRED_IDB), typing), false,
                                    &rule, static_cast<unsigned>(terms.size()));
        }
        makeSqlStatement(stmRule, recursive, constraint);
    }

    if (constraint)
        return;
    // The columns that hold no variable of the rule are matched by fresh
    // variables numbered after the rule's own (the term set holds every
    // variable of the heads), below the generator's own numbers.
    unsigned fresh = 0;
    for (const TERM &t : terms)
        if (t.isVariable())
            fresh = std::max(fresh, t.index + 1);
    std::vector<TERM> V;
    for (const TERM &t : terms)
        V.push_back(t.isVariable() ? t : TERM::variable(fresh++));
    for (unsigned k = 0; k < flagCount + 2; ++k)
        V.push_back(TERM::variable(fresh++));
    if (fresh > SqlStatementGenerator::FreshVariable) {
        std::cerr << "A rule with more than " << SqlStatementGenerator::FreshVariable
                  << " variables and undecided literals cannot be evaluated with -DBSupport." << std::endl;
        StopRun(1);
    }
    ATOM source(table.c_str(), &V, PREDICATE_NAMES::PRED_IDB);
    for (const ATOM &h : head) {
        const std::string u = "u_" + std::string(h.getPredName());
        ATOM uHead(u.c_str(), h.getParams(), PREDICATE_NAMES::PRED_IDB);
        Body b;
        b.add(TLITERAL<ATOM>(source));
        b.add(TLITERAL<ATOM>(true, h));
        makeSqlStatement(ruleOf(uHead, b), recursive, false);
    }
}
