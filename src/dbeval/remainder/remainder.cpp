// The unsolved remainder: the templates and "u_" literals of unsolved
// rules, turning column texts back into terms, and the statement filing
// shared with the component evaluation.
#include "dbeval/remainder/remainder.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "core/aggregate.h"
#include "core/state.h"
#include "dbeval/statements/column_text.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using database::RowBuffers;
using database::Table;

namespace residue {

// A null mapping, or a position past its attributes, is treated like a text column, so the value's
// spelling alone decides between integer and symbol.
TERM termOfColumn(const Table* mapping, unsigned position, const char* value) {
    if (mapping && position < mapping->attributes.size() &&
        SqlStatementGenerator::isExactIntegerType(mapping->attributes[position].type))
        return TERM(static_cast<int>(std::strtol(value, nullptr, 10)), 0);
    // A text column of a position that holds both sorts keeps an integer as
    // its digits and a symbol spelled like one in double quotes, so digits
    // are the integer (within the range of the program's integers).
    const std::string text(value);
    // Eleven characters are enough for the longest int, -2147483648. Longer digit texts become
    // symbols, and so does 9999999999 where long is wider than int: it passes the length test but
    // fails the range test.
    if (column_text::integerText(text) && text.size() <= 11) {
        const long n = std::strtol(value, nullptr, 10);
        if (n >= INT_MIN && n <= INT_MAX)
            return TERM(static_cast<int>(n), 0);
    }
    return TERM(column_text::constantSpelling(text).c_str());
}

// The cache key is the text alone, without mapping or position. That holds because outside exact
// integer columns the term depends on nothing else. Integer columns must bypass the cache: "12ab"
// is the integer 12 there but not in a text column, so a shared entry would give one of them the
// wrong term.
TERM ColumnTerms::operator()(const Table* mapping, unsigned position, const char* value,
                             size_t length) {
    if (mapping && position < mapping->attributes.size() &&
        SqlStatementGenerator::isExactIntegerType(mapping->attributes[position].type))
        return termOfColumn(mapping, position, value);
    std::string text(value, length);
    auto found = texts.find(text);
    if (found != texts.end())
        return found->second;
    const TERM t = termOfColumn(mapping, position, value);
    texts.emplace(std::move(text), t);
    return t;
}

ATOM atomOf(const std::string& name, std::vector<TERM>&& terms) {
    auto found = ATOM::Predicates.find(name.c_str());
    if (found.second)
        return ATOM::fromIndex(found.first, std::move(terms));
    return ATOM(name.c_str(), &terms, PREDICATE_NAMES::PRED_IDB);
}

}  // namespace residue

// A predicate without a mapping is only reported on the error stream; its value is still
// converted, by the rules for text columns.
TERM Solver::getTerm(const std::string& predicate, int position, const char* value) {
    const Table* mapping = tables.mappingOf(predicate);
    if (!mapping)
        std::cerr << predicate << " not present in map" << std::endl;
    return residue::termOfColumn(mapping, static_cast<unsigned>(position), value);
}

// The preparing statements run first, in order, so the checks see the database as they leave it.
// Checks marked afterFixpoint are left for a separate runChecks call.
void Solver::prepareStatement(const StmSQL& statement) {
    for (const std::string& pre : statement.pre)
        run(pre);
    runChecks(statement, false);
}

// A check is violated when its query returns at least one row. The first violated check ends the
// evaluation, so later ones are not queried.
void Solver::runChecks(const StmSQL& statement, bool afterFixpoint) {
    for (const ValueCheck& check : statement.checks) {
        if (check.afterFixpoint != afterFixpoint)
            continue;
        std::string found;
        bool any = false;
        if (!connection->query(check.query, 1, [&](const RowBuffers& row) {
                if (!any)
                    found = row[0];
                any = true;
            }))
            fail("The evaluation stops: a query failed in the working database.");
        if (!any)
            continue;
        // Integers held at the saturation bound are shown without a value,
        // as in memory.
        char* end = nullptr;
        const long long value = std::strtoll(found.c_str(), &end, 10);
        // A number is shown only when the text starts with one and lies strictly inside the
        // saturation bounds; otherwise the message ends without parentheses.
        const bool shown =
            end != found.c_str() && value > -kAggregateSaturation && value < kAggregateSaturation;
        fail(check.message + (shown ? " (" + std::to_string(value) + ")" : std::string()) + ".");
    }
}

// The statement's preparation runs at once, while the statement itself is only filed here. The
// constraint flag takes precedence: a recursive constraint goes to constraintStatements.
void Solver::makeSqlStatement(const Rule& rule, bool recursive, bool constraint) {
    StmSQL statement = generator->createStatement(rule, recursive);
    prepareStatement(statement);
    if (constraint)
        constraintStatements.push_back(std::move(statement));
    else if (recursive)
        recursiveStatements.push_back(std::move(statement));
    else
        exitStatements.push_back(std::move(statement));
}

namespace {

// Index of the first of the first `limit` arguments of atom equal to t, or
// `limit` when none is.
unsigned firstEqual(const ATOM& atom, const TERM& t, unsigned limit) {
    for (unsigned k = 0; k < limit && k < atom.getArity(); ++k)
        if (atom.getParam(k) == t)
            return k;
    return limit;
}

// The entry of an atom: its name (prefixed), then the column of each
// argument among the first `limit` arguments of the ground-rule atom.
std::vector<std::string> entryOf(const std::string& name, const ATOM& atom, const ATOM& gruleAtom,
                                 unsigned limit) {
    // With ground-rule arguments (X, Y, Z), the atom p(Z, X) gives {"p", "2", "0"}. A repeated
    // variable yields the same column each time.
    std::vector<std::string> entry{name};
    for (unsigned k = 0; k < atom.getArity(); ++k) {
        unsigned c = firstEqual(gruleAtom, atom.getParam(k), limit);
        if (c < limit)
            entry.push_back(std::to_string(c));
    }
    return entry;
}

[[noreturn]] void rejectAggregate(const std::string& function) {
    Solver::fail(
        "Aggregate " + function +
        " over a predicate that the database cannot decide is not supported with -DBSupport.");
}

// A constant guard as the integer it stands for.
unsigned guardValue(const TERM& guard) {
    // A negative guard survives the unsigned field: -3 is stored modulo 2^32, and guardOf casts it
    // back to -3 when a row is read. A constant that is no integer counts as 0.
    return static_cast<unsigned>(guard.isInt() ? guard.getInt() : 0);
}

}  // namespace

// Builds the template under the table's name by matching terms of the rule against the arguments
// of gruleAtom, whose positions are the table's columns. unsolvedMap must already hold the rule's
// unsolved predicates, since literals over other predicates get no entry.
void Solver::makeGRule(const Rule& rule, const ATOM& gruleAtom, unsigned flagStart,
                       bool isConstraint) {
    GRuleNode& g = templateMap[gruleAtom.getPredName()];
    // Starting from an empty node keeps a second call for the same table from appending to the
    // earlier lists.
    g = GRuleNode();
    g.flagStart = flagStart;
    g.isConstraint = isConstraint;
    const unsigned all = gruleAtom.getArity();
    if (rule.head)
        for (const ATOM& h : *rule.head)
            g.headLiterals.push_back(entryOf(h.getPredName(), h, gruleAtom, flagStart));
    if (!rule.body)
        return;
    g.source = std::make_shared<const Rule>(rule);
    const auto& body = *rule.body;
    for (auto it = body.pos_begin(); it != body.pos_end(); ++it) {
        const ATOM& a = it->atom;
        if (a.isAggregate()) {
            const AGGREGATEATOM& ag = a.getAggregate();
            if (!ag.hasFunction())
                continue;
            const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
            const ATOM& inner = f.getAtom();
            if (!unsolvedMap.count(inner.getPredName()))
                continue;
            AggrInfo info;
            info.functionName = aggregateKindName(f.kind);
            // An average cannot be rebuilt from the bounds of a sum, and
            // "#any" has no function to rebuild.
            if (f.kind == AGGR_AVG || f.kind == AGGR_ANY)
                rejectAggregate(info.functionName);
            info.predicateName = inner.getPredName();
            info.lowerIsVariable = ag.lower.isVariable();
            info.upperIsVariable = ag.upper.isVariable();
            info.lowerInclusive = ag.lowerInclusive;
            info.upperInclusive = ag.upperInclusive;
            info.assignment = ag.assignment;
            // The guard fields have two meanings: a column index for a variable, the integer
            // itself for a constant. A variable without a column gets the index `all`, which the
            // reader takes for an unknown guard when it lies past the end of the row.
            info.lowerGuard =
                info.lowerIsVariable ? firstEqual(gruleAtom, ag.lower, all) : guardValue(ag.lower);
            info.upperGuard =
                info.upperIsVariable ? firstEqual(gruleAtom, ag.upper, all) : guardValue(ag.upper);
            const unsigned n = inner.getArity();
            info.innerArity = n;
            // This counts from the first positive literal, yet the reader uses it as an index into
            // the whole body, so positive literals must come first there.
            info.literal = static_cast<size_t>(it - body.pos_begin());
            // For inner atom q(X, V) aggregated over V and ground-rule arguments (X, Y),
            // variablePositions becomes {1} and columnBindings {(0, 0)}: the reader selects the
            // rows of q whose first column equals the row's column 0 and aggregates their second.
            for (const TERM& v : f.variables) {
                unsigned k = firstEqual(inner, v, n);
                if (k < n)
                    info.variablePositions.push_back(k);
            }
            for (unsigned i = 0; i < n; ++i) {
                unsigned c = firstEqual(gruleAtom, inner.getParam(i), all);
                if (c < all)
                    info.columnBindings.emplace_back(i, c);
            }
            g.aggregateInfos.push_back(std::move(info));
        } else if (unsolvedMap.count(a.getPredName())) {
            g.bodyLiterals.push_back(entryOf(a.getPredName(), a, gruleAtom, all));
        }
    }
    // Negative literals must follow all positive ones, because an entry's place in bodyLiterals
    // selects its flag column.
    for (auto it = body.neg_begin(); it != body.neg_end(); ++it)
        if (!it->atom.isAggregate() && unsolvedMap.count(it->atom.getPredName()))
            g.bodyLiterals.push_back(
                entryOf(std::string("not ") + it->atom.getPredName(), it->atom, gruleAtom, all));
    // Translates body positions into indices of aggregateInfos. If the infos hold literals 1 and 3
    // and the generator's order is 3, 0, 1, the result is {1, 0}; aggregates skipped above find no
    // match and drop out.
    for (size_t literal : generator->aggregatesInGroundingOrder(body))
        for (size_t k = 0; k < g.aggregateInfos.size(); ++k)
            if (g.aggregateInfos[k].literal == literal)
                g.groundingOrder.push_back(k);
}

// Keeps the atom's arguments and replaces only its predicate by the alias of the undecided table;
// the caller chooses the sign.
TLITERAL<ATOM> Solver::makeUPred(const ATOM& atom, bool negative) {
    const std::string u = generator->mapUndecided(atom.getPredName()).alias;
    return TLITERAL<ATOM>(negative, ATOM(u.c_str(), atom.getParams(), PREDICATE_NAMES::PRED_IDB));
}

}  // namespace velmor::dbeval
