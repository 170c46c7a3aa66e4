// The column types the whole program agrees on.
//
// How it works: argument positions (predicate, position) are joined into
// classes wherever one variable of a rule or constraint occurs in both (an
// ordinary literal, positive or negative, the atom of an aggregate, the
// two sides of a comparison): SQL compares their columns, so they need one
// type. Each class gathers what reaches it: integers (integer arguments of
// facts and rules, values that arithmetic, #int, #succ or an aggregate
// computes, integer columns of a user's table) and texts (symbolic
// constants, lists, text columns of a user's table). A class that texts
// reach is columnType, one that only integers reach is INTEGER; a class
// that nothing reaches holds no row and keeps the type chosen otherwise.
//
// Invariant: the agreed types only choose the columns of tables the run
// makes; a table that exists, or a mapping with columns, is never retyped.
#include <functional>
#include <map>

#include "core/aggregate.h"
#include "dbeval/sql_generator.h"

namespace {

struct Classes {
    std::vector<unsigned> parent;
    std::vector<unsigned> reached;  // 1: an integer, 2: a text
    std::map<std::pair<std::string, unsigned>, unsigned> ids;

    unsigned add() {
        parent.push_back(static_cast<unsigned>(parent.size()));
        reached.push_back(0);
        return parent.back();
    }
    unsigned find(unsigned x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void join(unsigned a, unsigned b) {
        a = find(a), b = find(b);
        if (a != b) {
            parent[a] = b;
            reached[b] |= reached[a];
        }
    }
    void mark(unsigned x, unsigned what) { reached[find(x)] |= what; }
    unsigned position(const std::string &predicate, unsigned k) {
        auto found = ids.emplace(std::make_pair(predicate, k), 0u);
        if (found.second)
            found.first->second = add();
        return found.first->second;
    }
};

}  // namespace

void SqlStatementGenerator::agreeColumnTypes(const std::vector<std::pair<const Head *, const Body *>> &rules,
                                             const VATOMSET *facts) {
    Classes c;
    auto valueOf = [](const TERM &t) -> unsigned { return t.isInt() ? 1 : 2; };
    auto literal = [&](const ATOM &a, std::map<TERM, unsigned> &vars) {
        const std::vector<TERM> *params = a.getParams();
        if (!params)
            return;
        const std::string p = a.getPredName();
        for (unsigned k = 0; k < params->size(); ++k) {
            const TERM &t = (*params)[k];
            unsigned here = c.position(p, k + 1);
            if (t.isVariable()) {
                auto v = vars.emplace(t, here);
                if (!v.second)
                    c.join(here, v.first->second);
            } else {
                c.mark(here, valueOf(t));
            }
        }
    };
    if (facts)
        for (const ATOMSET &atoms : *facts)
            for (const ATOM &a : atoms)
                if (!a.isAggregate() && a.getParams())
                    for (unsigned k = 0; k < a.getParams()->size(); ++k)
                        c.mark(c.position(a.getPredName(), k + 1), valueOf((*a.getParams())[k]));
    for (const auto &rule : rules) {
        std::map<TERM, unsigned> vars;
        const Body *body = rule.second;
        std::vector<const ATOM *> builtins;
        if (body)
            for (size_t b = 0; b < body->size(); ++b) {
                const ATOM &a = (*body)[b].atom;
                if (a.isAggregate()) {
                    const AGGREGATEATOM &g = a.getAggregate();
                    if (g.hasFunction() && !g.getAggregateFunction().conjunction.empty())
                        literal(g.getAggregateFunction().getAtom(), vars);
                    continue;
                }
                if (isBuiltIn(a.getPredName()) != BI_NONE) {
                    builtins.push_back(&a);
                    continue;
                }
                literal(a, vars);
            }
        // Variables only built-ins and aggregates bind hold computed values.
        auto computed = [&](const TERM &t, unsigned what) {
            if (t.isVariable() && !vars.count(t))
                c.mark(vars[t] = c.add(), what);
        };
        for (const ATOM *a : builtins) {
            const T_BUILTIN kind = isBuiltIn(a->getPredName());
            const std::vector<TERM> *params = a->getParams();
            if (!params)
                continue;
            const bool comparison = kind == BI_LESS || kind == BI_GREATER || kind == BI_LESS_EQ ||
                                    kind == BI_GREATER_EQ || kind == BI_EQUAL || kind == BI_UNEQUAL;
            if (comparison && params->size() == 2 && (*params)[0].isVariable() && (*params)[1].isVariable()) {
                const TERM &x = (*params)[0], &y = (*params)[1];
                if (vars.count(x) && vars.count(y))
                    c.join(vars[x], vars[y]);
                else if (vars.count(x))
                    vars[y] = vars[x];
                else if (vars.count(y))
                    vars[x] = vars[y];
                continue;
            }
            for (const TERM &t : *params) computed(t, kind == BI_LIST ? 2 : 1);
        }
        if (body)
            for (size_t b = 0; b < body->size(); ++b) {
                const ATOM &a = (*body)[b].atom;
                if (a.isAggregate()) {
                    const AGGREGATEATOM &g = a.getAggregate();
                    computed(g.lower, g.getKind() == AGGR_AVG ? 2 : 1);
                    computed(g.upper, g.getKind() == AGGR_AVG ? 2 : 1);
                }
            }
        if (rule.first)
            for (const ATOM &h : *rule.first) literal(h, vars);
    }
    // The columns of a user's table are what they are.
    for (const auto *tables : {&tables.EDBTables, &tables.IDBTables})
        for (const auto &entry : *tables)
            for (unsigned k = 0; k < entry.second.attributes.size(); ++k) {
                auto id = c.ids.find(std::make_pair(entry.first, k + 1));
                if (id != c.ids.end())
                    c.mark(id->second, isNumericType(entry.second.attributes[k].type) ? 1 : 2);
            }
    agreedTypes.clear();
    for (const auto &id : c.ids) {
        const unsigned reached = c.reached[c.find(id.second)];
        std::vector<std::string> &types = agreedTypes[id.first.first];
        if (types.size() < id.first.second)
            types.resize(id.first.second);
        types[id.first.second - 1] = reached & 2 ? columnType : reached ? "INTEGER" : "";
    }
}

std::string SqlStatementGenerator::agreedType(const std::string &predicate, unsigned position) const {
    auto found = agreedTypes.find(predicate);
    if (found == agreedTypes.end() || position < 1 || position > found->second.size())
        return "";
    return found->second[position - 1];
}

std::vector<std::string> SqlStatementGenerator::agreedTypesOf(const std::string &predicate, unsigned arity) const {
    std::vector<std::string> types(arity);
    for (unsigned k = 0; k < arity; ++k) types[k] = agreedType(predicate, k + 1);
    return types;
}
