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
// The longest constant of the facts and rules widens the text type of the
// run (columnType) where the dialect's VARCHAR is narrower: every column
// that a constant can reach takes it whole.
//
// Invariant: the agreed types only choose the columns of tables the run
// makes; a table that exists, or a mapping with columns, is never retyped.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "core/aggregate.h"
#include "dbeval/statements/sql_generator.h"

namespace velmor::dbeval {

namespace {

using Head = SqlStatementGenerator::Head;
using Body = SqlStatementGenerator::Body;
// The class of each variable of the rule being read.
using Variables = std::map<TERM, unsigned>;

unsigned valueOf(const TERM& t) { return t.isInt() ? 1 : 2; }

// The characters of a UTF-8 text (a VARCHAR's width counts them).
size_t characters(const char* text) {
    size_t n = 0;
    for (; *text; ++text)
        n += (static_cast<unsigned char>(*text) & 0xC0) != 0x80;
    return n;
}

struct Classes {
    std::vector<unsigned> parent;
    std::vector<unsigned> reached;  // 1: an integer, 2: a text
    std::map<std::pair<std::string, unsigned>, unsigned> ids;
    size_t longest = 0;  // characters of the longest constant's spelling

    unsigned add() {
        parent.push_back(static_cast<unsigned>(parent.size()));
        reached.push_back(0);
        return parent.back();
    }
    unsigned find(unsigned x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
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
    void mark(unsigned x, const TERM& t) {
        mark(x, valueOf(t));
        if (t.isConstant())
            longest = std::max(longest, characters(t.getText()));
    }
    unsigned position(const std::string& predicate, unsigned k) {
        auto found = ids.emplace(std::make_pair(predicate, k), 0u);
        if (found.second)
            found.first->second = add();
        return found.first->second;
    }

    // An ordinary atom: each position joins the class of the variable it
    // holds, or is reached by its constant.
    void literal(const ATOM& a, Variables& vars) {
        const std::vector<TERM>* params = a.getParams();
        if (!params)
            return;
        const std::string p = a.getPredName();
        for (unsigned k = 0; k < params->size(); ++k) {
            const TERM& t = (*params)[k];
            unsigned here = position(p, k + 1);
            if (t.isVariable()) {
                auto v = vars.emplace(t, here);
                if (!v.second)
                    join(here, v.first->second);
            } else {
                mark(here, t);
            }
        }
    }
    void facts(const VATOMSET& atomSets) {
        for (const ATOMSET& atoms : atomSets)
            for (const ATOM& a : atoms)
                if (!a.isAggregate() && a.getParams())
                    for (unsigned k = 0; k < a.getParams()->size(); ++k)
                        mark(position(a.getPredName(), k + 1), (*a.getParams())[k]);
    }
    // A variable that only built-ins and aggregates bind holds a computed
    // value.
    void computed(Variables& vars, const TERM& t, unsigned what) {
        if (t.isVariable() && !vars.count(t))
            mark(vars[t] = add(), what);
    }
    // A comparison of two variables joins them; any other built-in computes
    // its variables' values (a list built-in texts, the others integers).
    void builtin(Variables& vars, T_BUILTIN kind, const std::vector<TERM>& params) {
        const bool comparison = kind == BI_LESS || kind == BI_GREATER || kind == BI_LESS_EQ ||
                                kind == BI_GREATER_EQ || kind == BI_EQUAL || kind == BI_UNEQUAL;
        if (comparison && params.size() == 2 && params[0].isVariable() && params[1].isVariable()) {
            const TERM &x = params[0], &y = params[1];
            if (vars.count(x) && vars.count(y))
                join(vars[x], vars[y]);
            else if (vars.count(x))
                vars[y] = vars[x];
            else if (vars.count(y))
                vars[x] = vars[y];
            return;
        }
        for (const TERM& t : params)
            computed(vars, t, kind == BI_LIST ? 2 : 1);
    }
    // The guards of the body's aggregates hold their values (an average a
    // text).
    void aggregateGuards(Variables& vars, const Body& body) {
        for (size_t b = 0; b < body.size(); ++b) {
            const ATOM& a = body[b].atom;
            if (!a.isAggregate())
                continue;
            const AGGREGATEATOM& g = a.getAggregate();
            computed(vars, g.lower, g.getKind() == AGGR_AVG ? 2 : 1);
            computed(vars, g.upper, g.getKind() == AGGR_AVG ? 2 : 1);
        }
    }
};

void joinBody(const SqlStatementGenerator& g, Classes& c, Variables& vars, const Body& body) {
    // The ordinary literals and the atoms of aggregates first: the
    // built-ins and guards then meet the variables those bind.
    std::vector<const ATOM*> builtins;
    for (size_t b = 0; b < body.size(); ++b) {
        const ATOM& a = body[b].atom;
        if (a.isAggregate()) {
            const AGGREGATEATOM& g = a.getAggregate();
            if (g.hasFunction() && !g.getAggregateFunction().conjunction.empty())
                c.literal(g.getAggregateFunction().getAtom(), vars);
        } else if (g.isBuiltIn(a.getPredName()) != BI_NONE) {
            builtins.push_back(&a);
        } else {
            c.literal(a, vars);
        }
    }
    for (const ATOM* a : builtins)
        if (const std::vector<TERM>* params = a->getParams())
            c.builtin(vars, g.isBuiltIn(a->getPredName()), *params);
    c.aggregateGuards(vars, body);
}

void markUserColumns(Classes& c, const TableCatalog& catalog) {
    // The columns of a user's table are what they are.
    for (const auto* map : {&catalog.EDBTables, &catalog.IDBTables})
        for (const auto& entry : *map)
            for (unsigned k = 0; k < entry.second.attributes.size(); ++k) {
                auto id = c.ids.find(std::make_pair(entry.first, k + 1));
                if (id != c.ids.end())
                    c.mark(id->second,
                           SqlStatementGenerator::isNumericType(entry.second.attributes[k].type)
                               ? 1
                               : 2);
            }
}

}  // namespace

void SqlStatementGenerator::agreeColumnTypes(
    const std::vector<std::pair<const Head*, const Body*>>& rules, const VATOMSET* facts,
    const std::vector<velmor::database::Table>& streamed) {
    Classes c;
    if (facts)
        c.facts(*facts);
    for (const velmor::database::Table& t : streamed) {
        for (unsigned k = 0; k < t.valueKinds.size(); ++k)
            c.mark(c.position(t.alias, k + 1), t.valueKinds[k]);
        c.longest = std::max(c.longest, t.longestValue);
    }
    for (const auto& rule : rules) {
        Variables vars;
        if (rule.second)
            joinBody(*this, c, vars, *rule.second);
        if (rule.first)
            for (const ATOM& h : *rule.first)
                c.literal(h, vars);
    }
    markUserColumns(c, tables);
    // A stored text is at most its spelling and the mark of a bare symbol.
    const std::string varchar = "VARCHAR(";
    if (columnType == dialect.columnType + dialect.exactCollation &&
        dialect.columnType.compare(0, varchar.size(), varchar) == 0) {
        const size_t width = std::strtoul(dialect.columnType.c_str() + varchar.size(), nullptr, 10);
        if (width != 0 && c.longest + 1 > width)
            columnType = varchar + std::to_string(c.longest + 1) + ")" + dialect.exactCollation;
    }
    agreedTypes.clear();
    for (const auto& id : c.ids) {
        const unsigned reached = c.reached[c.find(id.second)];
        std::vector<std::string>& types = agreedTypes[id.first.first];
        if (types.size() < id.first.second)
            types.resize(id.first.second);
        types[id.first.second - 1] = reached & 2 ? columnType : reached ? "INTEGER" : "";
    }
}

std::string SqlStatementGenerator::agreedType(const std::string& predicate,
                                              unsigned position) const {
    auto found = agreedTypes.find(predicate);
    if (found == agreedTypes.end() || position < 1 || position > found->second.size())
        return "";
    return found->second[position - 1];
}

std::vector<std::string> SqlStatementGenerator::agreedTypesOf(const std::string& predicate,
                                                              unsigned arity) const {
    std::vector<std::string> types(arity);
    for (unsigned k = 0; k < arity; ++k)
        types[k] = agreedType(predicate, k + 1);
    return types;
}

}  // namespace velmor::dbeval
