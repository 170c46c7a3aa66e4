// The statements of an unsolved rule: the all-decided statement, one
// statement per combination of undefined and decided unsolved literals
// filling the rule's ground-rule table, and the statements that put the
// possibly true head atoms into the "u_" tables.
//
// How it works: Solver::makeUnsolvedRule runs the steps of UnsolvedRule in
// this order: the decided statements (the head tables first where no
// decided statement fills them), the "u_" mappings of the heads, the term
// set of the ground-rule rows, the ground-rule statements from the
// combination with every unsolved literal undefined down to the lowest
// one, and the statements of the "u_" heads over the ground-rule table.
// Each step reads the unsolved predicates as the earlier steps left them:
// the heads count as unsolved from the second step on.
#include <algorithm>
#include <iostream>
#include <set>

#include "core/aggregate.h"
#include "core/state.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

namespace {

using Rule = Solver::Rule;
using Body = TCONJUNCTION<TLITERAL<ATOM>>;

// Every combination of p + n unsolved literals is one statement: past this
// many literals the statements would not end in reasonable time.
constexpr unsigned kMaxUnsolvedLiterals = 16;

bool isBuiltin(const ATOM& a) { return a.getKind() == PREDICATE_NAMES::PRED_BUILTIN; }

bool isComparison(const ATOM& a) { return isBuiltin(a) && isComparisonBuiltin(a.pred); }

const ATOM& innerOf(const ATOM& aggregate) {
    return aggregate.getAggregate().getAggregateFunction().getAtom();
}

Rule ruleOf(const ATOM& head, const Body& body) {
    DISJUNCTION h{head};
    return Rule(&h, &body);
}

void addArguments(std::set<TERM>& to, const ATOM& a) {
    if (const std::vector<TERM>* args = a.getParams())
        to.insert(args->begin(), args->end());
}

}  // namespace

// The statements of one unsolved rule, step by step (see
// Solver::makeUnsolvedRule).
class UnsolvedRule {
public:
    UnsolvedRule(Solver& solver, const Rule& rule, bool recursive, bool constraint)
        : solver(solver),
          rule(rule),
          head(*rule.head),
          body(rule.body ? *rule.body : noBody),
          disjunctive(head.size() > 1),
          recursive(recursive),
          constraint(constraint) {}

    // The statements of the rule as far as its literals are decided.
    void decidedStatements(StmSQL* statement, unsigned aggregates, unsigned negative,
                           bool unstratified);
    // Every unsolved head predicate p gets its table of possible atoms
    // "u_" + p, a copy of p's mapping.
    void mapUnsolvedHeads();
    // The guards no other literal binds, the head terms and the term set of
    // the ground-rule rows.
    void collectTerms();
    // The ground-rule table's rows: one statement per combination of
    // undefined and decided unsolved literals, from lowest on.
    void fillGroundRules(unsigned literals, unsigned lowest, bool unstratified, int component);
    // The possibly true head atoms, from the rows of the ground-rule table.
    void fillUnsolvedHeads();

private:
    // One combination: the body of its statement and the row's flags.
    struct Combination {
        Body body;
        std::string flags;
        std::vector<TERM> flagList;
        unsigned count = 0;
        std::set<TERM> bound;
    };
    Combination combination(unsigned m, unsigned literals, bool unstratified, int component) const;
    // A negated unsolved literal over a predicate of the rule's own
    // component (or a later one) while that component is evaluated.
    bool keptUndefined(const ATOM& a, bool unstratified, int component) const;
    // The flag bits of the literals keptUndefined holds.
    unsigned keptMask(bool unstratified, int component) const;
    void typeGroundRuleTable(const std::vector<TERM>& select, const Body& b);
    void prepareHeads(StmSQL* statement);
    Body decidedBody() const;

    bool unsolved(const ATOM& a) const { return solver.unsolvedMap.count(a.getPredName()) != 0; }
    bool unsolvedAggregate(const ATOM& a) const {
        return a.isAggregate() && a.getAggregate().hasFunction() && unsolved(innerOf(a));
    }
    bool unsolvedOrdinary(const ATOM& a) const {
        return !a.isAggregate() && !isBuiltin(a) && unsolved(a);
    }
    // A comparison or a decided negated atom over a value that only an
    // aggregate over undecided atoms assigns. Memory meets the aggregate
    // first and refuses the rule there, whatever the literal would say: the
    // rows leave the literal out, so that reading them refuses the rule.
    bool readsUnboundGuard(const ATOM& a) const {
        if (unboundGuards.empty() || a.isAggregate())
            return false;
        if (const std::vector<TERM>* args = a.getParams())
            for (const TERM& t : *args)
                if (unboundGuards.count(t))
                    return true;
        return false;
    }

    static inline const Body noBody;
    Solver& solver;
    const Rule& rule;
    const DISJUNCTION& head;
    const Body& body;
    const bool disjunctive;
    const bool recursive;
    const bool constraint;
    std::set<TERM> unboundGuards;
    std::set<TERM> headTerms;
    std::set<TERM> terms;
    std::string table;
    unsigned flagCount = 0;
};

// The body with every unsolved negation also requiring its atom to be
// absent from the "u_" table.
Body UnsolvedRule::decidedBody() const {
    Body b;
    for (const auto& l : body) {
        b.add(l);
        if (l.negative && unsolvedOrdinary(l.atom))
            b.add(solver.makeUPred(l.atom, true));
    }
    return b;
}

// In a recursive component the statements read the heads' tables in their
// semi-naive form: a head that no statement of its own fills gets them
// through the component's gathered statement.
void UnsolvedRule::prepareHeads(StmSQL* statement) {
    if (statement)
        for (const ATOM& h : head) {
            StmSQL s;
            solver.generator->createPreStatement(ruleOf(h, body), &s, recursive);
            solver.generator->createPostStatement(h.getPredName(), h.getArity(), &s);
            statement->pre.insert(statement->pre.end(), s.pre.begin(), s.pre.end());
            statement->post.insert(statement->post.end(), s.post.begin(), s.post.end());
        }
}

void UnsolvedRule::decidedStatements(StmSQL* statement, unsigned aggregates, unsigned negative,
                                     bool unstratified) {
    // The head tables exist before any statement reads them: a head that no
    // all-decided statement fills gets its table here (a constraint's too:
    // the violation check reads it, and an earlier constraint may have made
    // it already).
    if (disjunctive || aggregates > 0 || unstratified)
        for (const ATOM& h : head) {
            const std::string name = solver.generator->getTableName(h.getPredName());
            unsigned arity = h.getArity();
            if (solver.connection->existTable(name.c_str(), arity) == 0)
                solver.makePredicateTable(h.getPredName(), h.getArity());
        }
    // a disjunctive rule prepares its heads, and so does any other rule but a
    // constraint that neither of the statements first made fills
    if (!disjunctive && !unstratified && aggregates == 0) {
        solver.makeSqlStatement(ruleOf(head.front(), decidedBody()), recursive, constraint);
    } else if (!disjunctive && !constraint && unstratified && recursive && negative > 0) {
        StmSQL s = solver.generator->createStatement(ruleOf(head.front(), decidedBody()), true);
        s.stmt.clear();
        solver.prepareStatement(s);
        solver.recursiveStatements.push_back(std::move(s));
    } else if (disjunctive || !constraint) {
        prepareHeads(statement);
    }
}

void UnsolvedRule::mapUnsolvedHeads() {
    for (const ATOM& h : head) {
        const std::string p = h.getPredName();
        solver.unsolvedMap[p] = solver.generator->mapUndecided(p).alias;
    }
}

void UnsolvedRule::collectTerms() {
    // A guard variable of an aggregate over unsolved atoms that no other
    // positive literal binds (an assignment): the database cannot tell its
    // value, so it gets no value column and stays NULL where the head has
    // it; reading such a row back ends the run (see RowReader).
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        if (unsolvedAggregate(it->atom)) {
            const AGGREGATEATOM& ag = it->atom.getAggregate();
            for (const TERM& g : {ag.lower, ag.upper})
                if (g.isVariable())
                    unboundGuards.insert(g);
        }
    // A comparison binds nothing: memory tests it after the aggregate.
    for (auto it = body.pos_begin(); it != body.pos_end() && !unboundGuards.empty(); ++it)
        if (!it->atom.isAggregate() && !isComparison(it->atom))
            if (const std::vector<TERM>* args = it->atom.getParams())
                for (const TERM& t : *args)
                    unboundGuards.erase(t);

    for (const ATOM& h : head) {
        if (h.getArity() == 0)
            headTerms.insert(TERM("true"));
        else
            addArguments(headTerms, h);
    }
    terms = headTerms;
    for (const auto& l : body) {
        const ATOM& a = l.atom;
        if (!l.negative && unsolvedAggregate(a)) {
            const AGGREGATEATOM& ag = a.getAggregate();
            const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
            if (ag.lower.isVariable() && !unboundGuards.count(ag.lower))
                terms.insert(ag.lower);
            if (ag.upper.isVariable() && !ag.assignment && !unboundGuards.count(ag.upper))
                terms.insert(ag.upper);
            if (std::string(f.getAtom().getPredName()).compare(0, 4, "aux#") == 0)
                for (unsigned k = 0; k < f.getAtom().getArity(); ++k) {
                    const TERM& t = f.getAtom().getParam(k);
                    bool aggregated = false;
                    for (const TERM& v : f.variables)
                        aggregated = aggregated || v == t;
                    if (!aggregated)
                        terms.insert(t);
                }
        } else if (unsolvedOrdinary(a)) {
            addArguments(terms, a);
        }
    }
}

// While the component's fixpoint runs, the atoms of its own predicates
// are still being found: an atom that is neither true nor possible yet may
// become possible in a later round, and a row made without the literal
// would stay when it does (rows are never taken back). Such a literal is
// therefore never decided false here: it stays in the row, and the row
// goes only when the atom turns out true (cleanGRules).
bool UnsolvedRule::keptUndefined(const ATOM& a, bool unstratified, int component) const {
    if (!unstratified || component == -1)
        return false;
    auto found = solver.componentMap.find(a.getPredName());
    const long qComponent =
        found != solver.componentMap.end() ? static_cast<long>(found->second) : -1;
    return qComponent >= component;
}

unsigned UnsolvedRule::keptMask(bool unstratified, int component) const {
    unsigned mask = 0, j = 0;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        j += unsolvedOrdinary(it->atom);
    for (auto it = body.neg_begin(); it != body.neg_end(); ++it) {
        if (!unsolvedOrdinary(it->atom))
            continue;
        if (keptUndefined(it->atom, unstratified, component))
            mask |= 1u << j;
        ++j;
    }
    return mask;
}

UnsolvedRule::Combination UnsolvedRule::combination(unsigned m, unsigned literals,
                                                    bool unstratified, int component) const {
    Combination c;
    c.bound = headTerms;
    for (const TERM& t : unboundGuards)
        c.bound.erase(t);
    unsigned j = 0;
    auto flag = [&](bool undefined) {
        c.flags += undefined ? '1' : '0';
        c.flagList.push_back(TERM(undefined ? 1 : 0, 0));
        c.count += undefined;
    };
    auto bind = [&](const ATOM& a) {
        if (a.getArity() > 0)
            addArguments(c.bound, a);
    };
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        const ATOM& a = it->atom;
        if (unsolvedAggregate(a)) {
            const AGGREGATEATOM& ag = a.getAggregate();
            for (const TERM& t : terms)
                if ((t == ag.lower || (t == ag.upper && !ag.assignment)) && !unboundGuards.count(t))
                    c.bound.insert(t);
            if (std::string(innerOf(a).getPredName()).compare(0, 4, "aux#") == 0)
                bind(innerOf(a));
        } else if (unsolvedOrdinary(a)) {
            const bool undefined = j < literals && ((m >> j) & 1u);
            ++j;
            flag(undefined);
            if (undefined) {
                c.body.add(solver.makeUPred(a, false));
                bind(a);
            } else {
                c.body.add(*it);
            }
        } else if (!readsUnboundGuard(a)) {
            c.body.add(*it);
        }
    }
    for (auto it = body.neg_begin(); it != body.neg_end(); ++it) {
        const ATOM& a = it->atom;
        if (!unsolvedOrdinary(a)) {
            if (!readsUnboundGuard(a))
                c.body.add(*it);
            continue;
        }
        const bool undefined = j < literals && ((m >> j) & 1u);
        if (keptUndefined(a, unstratified, component)) {
            flag(true);
            bind(a);
        } else if (undefined) {
            flag(true);
            c.body.add(solver.makeUPred(a, false));
            bind(a);
        } else {
            flag(false);
            c.body.add(*it);
            c.body.add(solver.makeUPred(a, true));
        }
        ++j;
    }
    return c;
}

// A value that only an aggregate over undecided atoms assigns has no column
// in the row's body: its column takes the type of the aggregate's value, as
// a bound term's takes its column's.
void UnsolvedRule::typeGroundRuleTable(const std::vector<TERM>& select, const Body& b) {
    std::vector<TERM> typed = select;
    Body typing = b;
    size_t k = 0;
    for (const TERM& t : terms) {
        if (unboundGuards.count(t))
            typed[k] = t;
        ++k;
    }
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it)
        if (unsolvedAggregate(it->atom))
            typing.add(*it);
    solver.generator->checkIDBType(
        ruleOf(ATOM(table.c_str(), &typed, PREDICATE_NAMES::PRED_IDB), typing), false, &rule,
        static_cast<unsigned>(terms.size()));
}

void UnsolvedRule::fillGroundRules(unsigned literals, unsigned lowest, bool unstratified,
                                   int component) {
    table = "grule" + std::to_string(solver.groundRuleCounter++);
    solver.generator->registerWorkPredicate(table);
    const unsigned top = (1u << literals) - 1;
    // A kept literal reads the same whatever its bit says: one combination
    // of each such pair is enough, the one with the bit set.
    const unsigned kept = keptMask(unstratified, component);
    for (unsigned m = top + 1; m-- > lowest;) {
        if ((m & kept) != kept)
            continue;
        const Combination c = combination(m, literals, unstratified, component);
        flagCount = static_cast<unsigned>(c.flagList.size());
        std::vector<TERM> select;
        for (const TERM& t : terms)
            select.push_back(c.bound.count(t) ? t : TERM());
        select.insert(select.end(), c.flagList.begin(), c.flagList.end());
        select.push_back(TERM(c.flags.empty() ? "no_flag" : c.flags.c_str()));
        select.push_back(TERM(static_cast<int>(c.count), 0));
        ATOM gruleAtom(table.c_str(), &select, PREDICATE_NAMES::PRED_IDB);
        Rule stmRule = ruleOf(gruleAtom, c.body);
        if (m == top) {
            solver.makeGRule(rule, gruleAtom, static_cast<unsigned>(terms.size()), constraint);
            typeGroundRuleTable(select, c.body);
        }
        solver.makeSqlStatement(stmRule, recursive, constraint);
    }
}

void UnsolvedRule::fillUnsolvedHeads() {
    // The columns that hold no variable of the rule are matched by fresh
    // variables numbered after the rule's own (the term set holds every
    // variable of the heads), below the generator's own numbers.
    unsigned fresh = 0;
    for (const TERM& t : terms)
        if (t.isVariable())
            fresh = std::max(fresh, t.index + 1);
    std::vector<TERM> V;
    for (const TERM& t : terms)
        V.push_back(t.isVariable() ? t : TERM::variable(fresh++));
    for (unsigned k = 0; k < flagCount + 2; ++k)
        V.push_back(TERM::variable(fresh++));
    if (fresh > SqlStatementGenerator::FreshVariable) {
        Solver::fail("A rule with more than " +
                     std::to_string(SqlStatementGenerator::FreshVariable) +
                     " variables and undecided literals cannot be evaluated with -DBSupport.");
    }
    ATOM source(table.c_str(), &V, PREDICATE_NAMES::PRED_IDB);
    for (const ATOM& h : head) {
        const std::string u = "u_" + std::string(h.getPredName());
        ATOM uHead(u.c_str(), h.getParams(), PREDICATE_NAMES::PRED_IDB);
        Body b;
        b.add(TLITERAL<ATOM>(source));
        b.add(TLITERAL<ATOM>(true, h));
        solver.makeSqlStatement(ruleOf(uHead, b), recursive, false);
    }
}

void Solver::makeUnsolvedRule(const Rule& rule, StmSQL* statement, unsigned positive,
                              unsigned negative, unsigned aggregates, bool recursive,
                              bool unstratified, int component, bool constraint) {
    if (positive + negative > kMaxUnsolvedLiterals) {
        fail("A rule with more than " + std::to_string(kMaxUnsolvedLiterals) +
             " undecided body literals cannot be evaluated with -DBSupport.");
    }
    UnsolvedRule unsolved(*this, rule, recursive, constraint);
    unsolved.decidedStatements(statement, aggregates, negative, unstratified);
    if (!constraint)
        unsolved.mapUnsolvedHeads();
    unsolved.collectTerms();
    const bool disjunctive = rule.head->size() > 1;
    const unsigned lowest = (disjunctive || aggregates > 0 || unstratified) ? 0 : 1;
    unsolved.fillGroundRules(positive + negative, lowest, unstratified, component);
    if (!constraint)
        unsolved.fillUnsolvedHeads();
}

}  // namespace velmor::dbeval
