// Answer sets of random programs whose aggregates assign a variable that
// later literals read, under three body orders, against a brute-force
// enumeration.
//
// Facts f(V), g(A,V), d(D), q(V) and choices c(I) against nc(I), I in 0..3;
// each statement (a rule, a constraint or a weak constraint) assigns
// N = #kind{X : set} over the facts - a set of f, of g with a local or a
// global variable, or one that reads a variable assigned before (g(X,N),
// or f(X) compared with it) - and reads N in negated literals, comparisons,
// arithmetic, the sets and guards of other aggregates (over the choices
// too), its head and its weight. Each body and each set is written in an
// order of its own; every program is grounded under the default body
// order, -OGo1 and -OGo0, and each grounding must give the answer sets the
// statements give by brute force. -OGo0 may give up ("Could not compensate
// due to -OGo0") only where a comparison is written before every literal
// that binds one of its variables, which is its definition.
#include <gtest/gtest.h>

#include "aggregate_search.h"

// (the header's namespace brings in velmor's own)
using namespace aggregate_search;

namespace {

constexpr int kAssignMaxint = 30;

struct ATerm {
    int var = -1;  // a variable, or -1: the integer value
    int value = 0;
};

struct AItem {
    enum Kind { kAtom, kNot, kCompare, kPlus, kAggregate } kind = kAtom;
    char pred = 'f';          // atom, not: f, g, d, q or c
    std::vector<ATerm> args;  // atom and not: arguments; compare: the two sides; plus: a, b, a + b
    std::string op;           // compare; a non-assignment aggregate: value op guard
    unsigned kind2 = 0;       // the aggregate's kind
    int assigned = -1;        // the variable an assignment binds
    ATerm guard;
    int aggregated = -1;
    std::vector<AItem> set;          // atoms, then a comparison (evaluation order)
    std::vector<unsigned> setOrder;  // the written order of the set
    bool guardFirst = false;         // written guard op aggregate
};

struct AStatement {
    enum Use { kRule, kConstraint, kWeak } use = kRule;
    std::vector<AItem> body;      // evaluation order: every variable bound before it is read
    std::vector<unsigned> order;  // the written order
    std::string head;
    std::vector<int> headVars;
    ATerm weight;
    unsigned level = 1;
};

struct AssignProgram {
    std::string tag;
    std::set<int> f, d, q;
    std::set<std::pair<int, int> > g;
    std::vector<AStatement> statements;
    std::string text;
    std::set<std::string> facts;
    bool mayGiveUp = false;  // a comparison written before its binders (-OGo0)
    // `run` only renames the predicates: a program is read once per body
    // order, and a rewriting reuses an auxiliary predicate it made before.
    AssignProgram(unsigned seed, int run);
    std::string name(char pred) const { return std::string(1, pred) + tag; }
};

bool compares(const std::string& op, int64_t a, int64_t b) {
    if (op == "<")
        return a < b;
    if (op == "<=")
        return a <= b;
    if (op == ">")
        return a > b;
    if (op == ">=")
        return a >= b;
    return a != b;
}

std::string flipped(const std::string& op) {
    if (op == "<")
        return ">";
    if (op == "<=")
        return ">=";
    if (op == ">")
        return "<";
    if (op == ">=")
        return "<=";
    return op;
}

std::string termText(ATerm t) {
    return t.var >= 0 ? "V" + std::to_string(t.var) : std::to_string(t.value);
}

std::string itemText(const AItem& it, const AssignProgram& ap) {
    auto atom = [&](const AItem& a) {
        std::string out = ap.name(a.pred) + "(";
        for (size_t k = 0; k < a.args.size(); ++k)
            out += (k ? "," : "") + termText(a.args[k]);
        return out + ")";
    };
    switch (it.kind) {
        case AItem::kAtom:
            return atom(it);
        case AItem::kNot:
            return "not " + atom(it);
        case AItem::kCompare:
            return termText(it.args[0]) + " " + it.op + " " + termText(it.args[1]);
        case AItem::kPlus:
            return termText(it.args[2]) + " = " + termText(it.args[0]) + " + " +
                   termText(it.args[1]);
        default:
            break;
    }
    std::string agg =
        std::string(aggregateKindName(it.kind2)) + "{V" + std::to_string(it.aggregated) + " : ";
    for (size_t k = 0; k < it.setOrder.size(); ++k)
        agg += (k ? ", " : "") + itemText(it.set[it.setOrder[k]], ap);
    agg += "}";
    if (it.assigned >= 0)
        return it.guardFirst ? "V" + std::to_string(it.assigned) + " = " + agg
                             : agg + " = V" + std::to_string(it.assigned);
    return it.guardFirst ? termText(it.guard) + " " + flipped(it.op) + " " + agg
                         : agg + " " + it.op + " " + termText(it.guard);
}

// The variables a literal binds where -OGo0 meets it (positive atoms,
// arithmetic and assignments), and whether a comparison written at its
// place reads one nothing before it binds.
void bindsOf(const AItem& it, std::set<int>& bound) {
    if (it.kind == AItem::kAtom || it.kind == AItem::kPlus)
        for (ATerm t : it.args)
            if (t.var >= 0)
                bound.insert(t.var);
    if (it.kind == AItem::kAggregate && it.assigned >= 0)
        bound.insert(it.assigned);
}

bool readsUnbound(const AItem& cmp, const std::set<int>& bound) {
    for (ATerm t : cmp.args)
        if (t.var >= 0 && !bound.count(t.var))
            return true;
    return false;
}

// -OGo0 may give up on the statement written in its order: a comparison of
// the body before the binders of its variables, or a comparison of a set
// before the set's own binders of a variable that neither a binding literal
// of the body nor (when the set binds it nowhere) an assignment, written
// before the aggregate, gives it.
bool mayGiveUp(const AStatement& st) {
    std::set<int> before, atomsBefore;
    for (unsigned w : st.order) {
        const AItem& it = st.body[w];
        if (it.kind == AItem::kCompare && readsUnbound(it, before))
            return true;
        if (it.kind == AItem::kAggregate) {
            std::set<int> inSet;
            for (const AItem& m : it.set)
                if (m.kind == AItem::kAtom)
                    bindsOf(m, inSet);
            std::set<int> setBound;
            for (unsigned k : it.setOrder) {
                const AItem& m = it.set[k];
                if (m.kind == AItem::kCompare)
                    for (ATerm t : m.args) {
                        if (t.var < 0 || setBound.count(t.var) || atomsBefore.count(t.var))
                            continue;
                        if (!inSet.count(t.var) && before.count(t.var))
                            continue;
                        return true;
                    }
                bindsOf(m, setBound);
            }
        }
        bindsOf(it, before);
        if (it.kind != AItem::kAggregate)
            bindsOf(it, atomsBefore);
    }
    return false;
}

AssignProgram::AssignProgram(unsigned seed, int run) {
    std::mt19937 rng(seed);
    tag = "x" + std::to_string(seed) + "o" + std::to_string(run);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int v = 0; v < 4; ++v) {
        if (pick(3) != 0 || (v == 3 && f.empty()))
            f.insert(v);
        if (pick(2) == 0 || (v == 3 && d.empty()))
            d.insert(v);
        if (pick(3) == 0)
            q.insert(v);
    }
    for (int k = 0, n = 2 + pick(5); k < n; ++k)
        g.insert({pick(4), pick(4)});
    text = "#maxint = " + std::to_string(kAssignMaxint) + ". ";
    auto fact = [&](const std::string& atom) {
        text += atom + ". ";
        facts.insert(atom);
    };
    for (int v : f)
        fact(name('f') + "(" + std::to_string(v) + ")");
    for (int v : d)
        fact(name('d') + "(" + std::to_string(v) + ")");
    for (int v : q)
        fact(name('q') + "(" + std::to_string(v) + ")");
    for (auto [a, v] : g)
        fact(name('g') + "(" + std::to_string(a) + "," + std::to_string(v) + ")");
    for (int i = 0; i < 4; ++i) {
        std::string c = name('c') + "(" + std::to_string(i) + ")", nc = "n" + c;
        text += pick(2) ? c + " v " + nc + ". "
                        : c + " :- not " + nc + ". " + nc + " :- not " + c + ". ";
    }
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN, AGGR_MAX};
    std::string const ops[] = {"<", "<=", ">", ">=", "!="};
    for (unsigned j = 0, count = 1 + rng() % 3; j < count; ++j) {
        AStatement st;
        int vars = 0;
        std::vector<int> assigned, readable;  // assigned variables; every bound one
        int dvar = -1;
        auto atomItem = [](AItem::Kind kind, char pred, std::vector<ATerm> args) {
            AItem it;
            it.kind = kind;
            it.pred = pred;
            it.args = std::move(args);
            return it;
        };
        auto var = [](int v) { return ATerm{v, 0}; };
        auto number = [](int n) { return ATerm{-1, n}; };
        auto compare = [](ATerm a, std::string op, ATerm b) {
            AItem it;
            it.kind = AItem::kCompare;
            it.op = std::move(op);
            it.args = {a, b};
            return it;
        };
        auto finishSet = [&](AItem& agg) {
            for (unsigned k = 0; k < agg.set.size(); ++k)
                agg.setOrder.push_back(k);
            std::shuffle(agg.setOrder.begin(), agg.setOrder.end(), rng);
            agg.guardFirst = pick(2);
        };
        if (pick(3) == 0) {
            dvar = vars++;
            st.body.push_back(atomItem(AItem::kAtom, 'd', {var(dvar)}));
            readable.push_back(dvar);
        }
        // the assignments, each over the facts
        for (int a = 0, n = 1 + pick(2); a < n; ++a) {
            AItem agg;
            agg.kind = AItem::kAggregate;
            agg.kind2 = kinds[pick(5)];
            agg.assigned = vars++;
            int x = agg.aggregated = vars++;
            bool const additive =
                agg.kind2 == AGGR_COUNT || agg.kind2 == AGGR_SUM || agg.kind2 == AGGR_TIMES;
            // #min and #max only over sets that are never empty
            int shape = additive ? pick(5) : pick(2);
            if (shape == 2 && dvar < 0)
                shape = 0;
            if (shape >= 3 && readable.empty())
                shape = 1;
            if (shape == 4 && assigned.empty())
                shape = 3;
            switch (shape) {
                case 0:
                    agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(x)}));
                    break;
                case 1:
                    agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(x), var(vars++)}));
                    break;
                case 2:
                    agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(dvar), var(x)}));
                    break;
                case 3:
                    agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(x)}));
                    agg.set.push_back(
                        compare(var(x), ops[pick(5)], var(readable[pick(int(readable.size()))])));
                    break;
                default:
                    agg.set.push_back(atomItem(
                        AItem::kAtom, 'g', {var(x), var(assigned[pick(int(assigned.size()))])}));
            }
            finishSet(agg);
            assigned.push_back(agg.assigned);
            readable.push_back(agg.assigned);
            st.body.push_back(agg);
        }
        // what reads them
        for (int u = 0, n = 1 + pick(3); u < n; ++u) {
            int r = readable[pick(int(readable.size()))];
            switch (pick(8)) {
                case 0:
                    st.body.push_back(atomItem(AItem::kNot, 'c', {var(r)}));
                    break;
                case 1:
                    st.body.push_back(atomItem(AItem::kNot, 'q', {var(r)}));
                    break;
                case 2: {
                    ATerm other =
                        pick(2) ? number(pick(5)) : var(readable[pick(int(readable.size()))]);
                    st.body.push_back(compare(var(r), ops[pick(5)], other));
                    break;
                }
                case 3: {
                    AItem plus;
                    plus.kind = AItem::kPlus;
                    plus.args = {var(r), number(pick(3)), var(vars++)};
                    readable.push_back(plus.args[2].var);
                    st.body.push_back(plus);
                    break;
                }
                default: {
                    // another aggregate reading it in its set or in its guard
                    AItem agg;
                    agg.kind = AItem::kAggregate;
                    agg.kind2 = kinds[pick(5)];
                    agg.op = ops[pick(4)];
                    int y = agg.aggregated = vars++;
                    switch (pick(4)) {
                        case 0:
                            agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(y), var(r)}));
                            agg.guard = number(pick(4));
                            break;
                        case 1:
                            agg.set.push_back(atomItem(AItem::kAtom, 'c', {var(y)}));
                            agg.set.push_back(compare(var(y), ops[pick(5)], var(r)));
                            agg.guard = number(pick(4));
                            break;
                        case 2:
                            agg.set.push_back(atomItem(AItem::kAtom, 'c', {var(y)}));
                            agg.guard = var(r);
                            break;
                        default:
                            agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(y)}));
                            agg.guard = var(r);
                    }
                    // an integer upper guard below 1 is refused when read
                    if (agg.guard.var < 0 && agg.op == "<" && agg.guard.value == 0)
                        agg.guard.value = 1;
                    finishSet(agg);
                    st.body.push_back(agg);
                }
            }
        }
        st.use = AStatement::Use(pick(3));
        st.head = "r" + tag + "_" + std::to_string(j);
        for (int k = 0, n = pick(3); k < n; ++k)
            st.headVars.push_back(readable[pick(int(readable.size()))]);
        st.weight = pick(2) ? var(readable[pick(int(readable.size()))]) : number(1 + pick(3));
        st.level = 1 + unsigned(pick(2));
        for (unsigned k = 0; k < st.body.size(); ++k)
            st.order.push_back(k);
        std::shuffle(st.order.begin(), st.order.end(), rng);
        std::string body;
        for (size_t k = 0; k < st.order.size(); ++k)
            body += (k ? ", " : "") + itemText(st.body[st.order[k]], *this);
        switch (st.use) {
            case AStatement::kRule: {
                text += st.head;
                if (!st.headVars.empty()) {
                    text += "(";
                    for (size_t k = 0; k < st.headVars.size(); ++k)
                        text += (k ? "," : "") + termText(var(st.headVars[k]));
                    text += ")";
                }
                text += " :- " + body + ". ";
                break;
            }
            case AStatement::kConstraint:
                text += ":- " + body + ". ";
                break;
            default:
                text += ":~ " + body + ". [" + termText(st.weight) + ":" +
                        std::to_string(st.level) + "] ";
        }
        mayGiveUp = mayGiveUp || ::mayGiveUp(st);
        statements.push_back(std::move(st));
    }
}

// The brute force. A substitution maps variables to values (unbound:
// nullopt); the items of a body are evaluated in their evaluation order.
using Subst = std::vector<std::optional<int64_t> >;

struct AssignWorld {
    const AssignProgram& ap;
    unsigned choice;  // bit i: c(i) true
    bool holds(char pred, const std::vector<int64_t>& args) const {
        switch (pred) {
            case 'f':
                return ap.f.count(int(args[0])) != 0;
            case 'd':
                return ap.d.count(int(args[0])) != 0;
            case 'q':
                return ap.q.count(int(args[0])) != 0;
            case 'g':
                return ap.g.count({int(args[0]), int(args[1])}) != 0;
            default:
                return args[0] >= 0 && args[0] < 4 && (choice >> args[0] & 1);
        }
    }
    // The atoms of a predicate, for matching.
    std::vector<std::vector<int64_t> > atoms(char pred) const {
        std::vector<std::vector<int64_t> > out;
        auto ones = [&](const std::set<int>& s) {
            for (int v : s)
                out.push_back({v});
        };
        switch (pred) {
            case 'f':
                ones(ap.f);
                break;
            case 'd':
                ones(ap.d);
                break;
            case 'q':
                ones(ap.q);
                break;
            case 'g':
                for (auto [a, v] : ap.g)
                    out.push_back({a, v});
                break;
            default:
                for (int i = 0; i < 4; ++i)
                    if (choice >> i & 1)
                        out.push_back({i});
        }
        return out;
    }
};

int64_t valueOf(ATerm t, const Subst& s) { return t.var >= 0 ? *s[size_t(t.var)] : t.value; }

// Calls `each` with every extension of s that makes the atom item hold.
template <class F>
void matchAtom(const AItem& it, const AssignWorld& w, Subst& s, F&& each) {
    for (const std::vector<int64_t>& a : w.atoms(it.pred)) {
        Subst t = s;
        bool ok = true;
        for (size_t k = 0; k < it.args.size() && ok; ++k) {
            ATerm x = it.args[k];
            if (x.var < 0)
                ok = x.value == a[k];
            else if (t[size_t(x.var)])
                ok = *t[size_t(x.var)] == a[k];
            else
                t[size_t(x.var)] = a[k];
        }
        if (ok)
            each(t);
    }
}

// The value of an aggregate under s: its distinct aggregated values.
int64_t aggregateValue(const AItem& agg, const AssignWorld& w, const Subst& s) {
    std::set<int64_t> values;
    Subst t = s;
    matchAtom(agg.set[0], w, t, [&](Subst& u) {
        for (size_t k = 1; k < agg.set.size(); ++k)
            if (!compares(agg.set[k].op, valueOf(agg.set[k].args[0], u),
                          valueOf(agg.set[k].args[1], u)))
                return;
        values.insert(*u[size_t(agg.aggregated)]);
    });
    int64_t v = agg.kind2 == AGGR_TIMES ? 1
                : agg.kind2 == AGGR_MAX ? INT_MIN
                : agg.kind2 == AGGR_MIN ? INT_MAX
                                        : 0;
    for (int64_t x : values) {
        switch (agg.kind2) {
            case AGGR_COUNT:
                ++v;
                break;
            case AGGR_SUM:
                v += x;
                break;
            case AGGR_TIMES:
                v *= x;
                break;
            case AGGR_MAX:
                v = std::max(v, x);
                break;
            default:
                v = std::min(v, x);
        }
    }
    return v;
}

template <class F>
void instances(const AStatement& st, const AssignWorld& w, size_t k, Subst& s, F&& each) {
    if (k == st.body.size()) {
        each(s);
        return;
    }
    const AItem& it = st.body[k];
    auto next = [&](Subst& t) { instances(st, w, k + 1, t, each); };
    switch (it.kind) {
        case AItem::kAtom:
            matchAtom(it, w, s, next);
            return;
        case AItem::kNot: {
            std::vector<int64_t> args;
            for (ATerm t : it.args)
                args.push_back(valueOf(t, s));
            if (!w.holds(it.pred, args))
                next(s);
            return;
        }
        case AItem::kCompare:
            if (compares(it.op, valueOf(it.args[0], s), valueOf(it.args[1], s)))
                next(s);
            return;
        case AItem::kPlus: {
            int64_t v = valueOf(it.args[0], s) + valueOf(it.args[1], s);
            if (v < 0 || v > kAssignMaxint)
                return;
            Subst t = s;
            t[size_t(it.args[2].var)] = v;
            next(t);
            return;
        }
        default:
            break;
    }
    int64_t v = aggregateValue(it, w, s);
    if (it.assigned >= 0) {
        Subst t = s;
        t[size_t(it.assigned)] = v;
        next(t);
    } else if (v >= 0 && compares(it.op, v, valueOf(it.guard, s))) {
        // a guard written on one side only leaves the other at its
        // default: a lower guard 0 (an empty #max is below it)
        next(s);
    }
}

std::set<std::set<std::string> > bruteForce(const AssignProgram& ap) {
    std::set<std::set<std::string> > out;
    std::vector<uint64_t> best;
    for (unsigned c = 0; c < 16; ++c) {
        AssignWorld w{ap, c};
        std::set<std::string> m;
        for (int i = 0; i < 4; ++i)
            m.insert(std::string(c >> i & 1 ? "" : "n") + ap.name('c') + "(" + std::to_string(i) +
                     ")");
        bool ok = true;
        std::vector<uint64_t> cost(3, 0);
        for (const AStatement& st : ap.statements) {
            Subst s(64);
            instances(st, w, 0, s, [&](Subst& t) {
                switch (st.use) {
                    case AStatement::kRule: {
                        std::string h = st.head;
                        if (!st.headVars.empty()) {
                            h += "(";
                            for (size_t k = 0; k < st.headVars.size(); ++k)
                                h += (k ? "," : "") + std::to_string(*t[size_t(st.headVars[k])]);
                            h += ")";
                        }
                        m.insert(h);
                        break;
                    }
                    case AStatement::kConstraint:
                        ok = false;
                        break;
                    default:
                        cost[2 - st.level] += uint64_t(valueOf(st.weight, t));
                }
            });
        }
        if (ok)
            keepCheapest(out, best, cost, std::move(m));
    }
    return out;
}

const char* const kGiveUp = "Could not compensate due to -OGo0 - giving up.";

// The programs of `seeds` seeds from `first` on under the three body
// orders; false when one differed from the brute force (at most five
// reported).
void differentialAssignments(unsigned first, unsigned seeds) {
    unsigned failures = 0;
    for (unsigned seed = first; seed < first + seeds && failures < 5; ++seed) {
        for (int reorder : {2, 1, 0}) {
            AssignProgram ap(seed, reorder);
            std::set<std::set<std::string> > const expected = bruteForce(ap);
            GrounderSettings order;
            order.reorder = reorder;
            Stop stop;
            std::unique_ptr<TextProgram> p = groundText(ap.text, ap.facts, order, true, &stop);
            std::string const what = "-OGo" + std::to_string(reorder) + " on " + ap.text +
                                     " (seed " + std::to_string(seed) + ")";
            if (stop.stopped) {
                bool const allowed = reorder == 0 && ap.mayGiveUp &&
                                     stop.messages.find(kGiveUp) != std::string::npos;
                EXPECT_TRUE(allowed) << what << " stopped:\n" << stop.messages;
                failures += !allowed;
                if (!allowed)
                    break;
                continue;
            }
            if (!p) {
                EXPECT_TRUE(expected.empty()) << "grounding found no answer set of " << what;
                failures += !expected.empty();
                continue;
            }
            std::set<std::string> decided = decidedTrue(*p, ap.facts);
            RunResult got = runGenerator(*p, optionsOf(settings()[0]));
            for (std::set<std::string>& m : got.models)
                m.insert(decided.begin(), decided.end());
            if (!sameModels(got.models, expected, what)) {
                ++failures;
                break;
            }
        }
    }
}

TEST(AggregateSearch, AssignedVariablesReadLaterHaveTheirAnswerSetsUnderEveryOrder) {
    differentialAssignments(fromEnvironment("VELMOR_ASSIGNMENT_SEED", 1),
                            fromEnvironment("VELMOR_ASSIGNMENT_PROGRAMS", 100));
}

}  // namespace
