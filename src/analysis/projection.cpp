/*
 * Shrinks rule and constraint bodies by swapping positive literals for auxiliary atoms whose
 * defining rules are appended to the rule list. ProjectionRewriting hands bodies by index to
 * Project, which screens them with qualifies and variablesFit and then runs a PROJECTOR on a copy.
 * The PROJECTOR fills its table once while it is constructed. Its run method then projects
 * literals with local variables, moves built-ins into the literals that remain, and copies
 * whatever is not flagged. The order matters: both replacing steps set the flags that the final
 * copy reads, and both go through makeAuxiliary, which consults the global predicate table to
 * avoid defining a name twice.
 */
#include "analysis/projection.h"

#include <algorithm>

#include "analysis/depgraph.h"
#include "core/aggregate.h"
#include "core/options.h"

namespace velmor::analysis {

namespace {

// The three constants belong together: the flag column must follow the last variable column, and
// the width must cover both. The table accessor does no range check, and the arrays of previous
// positions are WIDTH long and indexed by variable number.
constexpr unsigned VARS = 60;  // variables 0..59
constexpr unsigned FLAG = 60;  // the used flag of a row
constexpr unsigned WIDTH = 61;

using LITERAL_T = TLITERAL<ATOM>;
using BODY_T = TCONJUNCTION<LITERAL_T>;
using RULE_T = TRULE<ATOM, LITERAL_T>;

PREDICATE_NAMES::TYPE kindOf(const ATOM& a) { return ATOM::Predicates.kinds[a.pred]; }

bool isBuiltin(const LITERAL_T& l) { return kindOf(l.atom) == PREDICATE_NAMES::PRED_BUILTIN; }

// A "#" function literal (made by the list rewriting) computes its last
// arguments from its first ones: alone in a defining body it could not be
// evaluated, so it is never replaced.
bool isFunction(const LITERAL_T& l) { return kindOf(l.atom) == PREDICATE_NAMES::PRED_FUNCTION; }

// Calls f(variable number) for every variable an aggregate literal needs:
// its variable guards and the variables of its inner atom.
template <class F>
void forEachAggregateVariable(const ATOM& a, F&& f) {
    const AGGREGATEATOM& g = a.getAggregate();
    if (g.lower.isVariable())
        f(g.lower.index);
    if (g.upper.isVariable())
        f(g.upper.index);
    // The variables of the inner atom are reported even when they occur nowhere outside the
    // aggregate, so analyse treats them all as needed.
    const ATOM& inner = aggregateInnerAtom(a);
    if (const std::vector<TERM>* args = inner.getParams())
        for (const TERM& t : *args)
            if (t.isVariable())
                f(t.index);
}

// The callback runs once per occurrence, not once per variable, so a repeated variable is reported
// repeatedly.
template <class F>
void forEachVariable(const ATOM& a, F&& f) {
    if (a.isAggregate()) {
        forEachAggregateVariable(a, f);
        return;
    }
    if (const std::vector<TERM>* args = a.getParams())
        for (const TERM& t : *args)
            if (t.isVariable())
                f(t.index);
}

// Whether every variable of the rule fits in the analysis table.
bool variablesFit(const TDISJUNCTION<ATOM>* head, const BODY_T& body) {
    bool fit = true;
    auto check = [&](unsigned v) {
        if (v >= VARS)
            fit = false;
    };
    if (head)
        for (const ATOM& h : *head)
            forEachVariable(h, check);
    for (const LITERAL_T& l : body)
        forEachVariable(l.atom, check);
    return fit;
}

void appendNumber(std::string& s, unsigned u) { s += std::to_string(u); }

// The analysis of one body (see the header).
class PROJECTOR {
public:
    // The body is held by reference, so it must outlive the projector and stay unchanged while it
    // runs; the positions recorded by analyse index into it.
    PROJECTOR(const BODY_T& body, const TDISJUNCTION<ATOM>* head, std::vector<RULE_T>& rules)
        : old(body), n(unsigned(body.size())), table(size_t(n + 2) * WIDTH, 0), rules(rules) {
        analyse(head);
    }

    // Builds the new body; false when nothing changes.
    bool run(BODY_T& result);

private:
    unsigned& at(unsigned row, unsigned col) { return table[size_t(row) * WIDTH + col]; }
    // Row n tells how widely a variable is used: 0 means it was not seen, 1 means it occurs in a
    // single positive ordinary literal and is local, and 2 or more means it must be kept.
    unsigned& need(unsigned v) { return at(n, v); }
    // For a local variable this is the 1-based number of the literal that holds it, so subtracting
    // 1 gives its table row.
    unsigned& lastLiteral(unsigned v) { return at(n + 1, v); }
    // Literal rows grow up from 0 and built-in rows grow down from n - 1. They cannot meet,
    // because each body literal takes at most one of them. With two positive literals and one
    // built-in, n is 3, the literals use rows 0 and 1, and the built-in uses row 2.
    unsigned builtinRow(unsigned k) const { return n - k; }  // k from 1

    void analyse(const TDISJUNCTION<ATOM>* head);
    bool builtinInside(const LITERAL_T& builtin, unsigned row);
    void appendBuiltin(std::string& name, const LITERAL_T& builtin, unsigned row);
    void projectLocal(unsigned row, BODY_T& result);
    void moveBuiltins(unsigned row, BODY_T& result);
    void makeAuxiliary(std::string& name, const std::vector<TERM>& kept,
                       std::vector<size_t>& definition, size_t literalAt, BODY_T& result);

    const BODY_T& old;
    // Declared before the table because members are initialised in declaration order and the table
    // size is computed from it.
    const unsigned n;
    std::vector<unsigned> table;
    std::vector<size_t> literalPos;  // body position of literal row j
    std::vector<size_t> builtinPos;  // body position of built-in k-1
    std::vector<RULE_T>& rules;
};

void PROJECTOR::analyse(const TDISJUNCTION<ATOM>* head) {
    // A head variable starts at 2 and counts are never brought below that, so it cannot become
    // local. In a(X) :- q(X,Y), r(X,Z), Z>2 the final counts are 4 for X, 1 for Y and 2 for Z, so
    // only Y is local.
    if (head)
        for (const ATOM& h : *head)
            forEachVariable(h, [&](unsigned v) { need(v) = 2; });
    for (size_t i = 0; i < old.size(); ++i) {
        const LITERAL_T& l = old[i];
        if (isBuiltin(l)) {
            builtinPos.push_back(i);
            const unsigned k = unsigned(builtinPos.size());
            if (const std::vector<TERM>* args = l.atom.getParams())
                for (unsigned a = 0; a < args->size(); ++a)
                    if ((*args)[a].isVariable()) {
                        const unsigned v = (*args)[a].index;
                        at(builtinRow(k), v) = a + 1;
                        need(v) = 2;
                        lastLiteral(v) = n + k;
                    }
            continue;
        }
        // Positive aggregates and function literals get a row number too, although they are never
        // replaced; run counts rows the same way when it copies the body.
        if (!l.negative)
            literalPos.push_back(i);
        if (l.atom.isAggregate()) {
            forEachAggregateVariable(l.atom, [&](unsigned v) { need(v) = 2; });
            continue;
        }
        const std::vector<TERM>* args = l.atom.getParams();
        if (!args)
            continue;
        // For a negative literal this is the number of the positive literal before it, possibly 0,
        // and it is not used: the negative branch leaves before the row is computed.
        const unsigned j = unsigned(literalPos.size());  // 1-based number when positive
        for (unsigned a = 0; a < args->size(); ++a) {
            if (!(*args)[a].isVariable())
                continue;
            const unsigned v = (*args)[a].index;
            if (l.negative) {
                need(v) = 2;
                continue;
            }
            // A repeated variable leaves its last position here, so q(X,X) stores 2 for X. Any
            // nonzero entry means that the literal contains the variable.
            at(j - 1, v) = a + 1;
            // Counts literals rather than occurrences: in q(Y,Y) the second Y finds its own
            // literal number and is not counted again, so Y can still be local.
            if (lastLiteral(v) != j) {
                ++need(v);
                lastLiteral(v) = j;
            }
        }
    }
}

// A built-in without variables passes for every row, so it can move with any replaced literal.
bool PROJECTOR::builtinInside(const LITERAL_T& builtin, unsigned row) {
    if (const std::vector<TERM>* args = builtin.atom.getParams())
        for (const TERM& t : *args)
            if (t.isVariable() && at(row, t.index) == 0)
                return false;
    return true;
}

void PROJECTOR::appendBuiltin(std::string& name, const LITERAL_T& builtin, unsigned row) {
    if (builtin.negative)
        name += "_";
    name += builtin.atom.getPredName();
    if (const std::vector<TERM>* args = builtin.atom.getParams())
        for (unsigned a = 0; a < args->size(); ++a) {
            const TERM& t = (*args)[a];
            if (t.isVariable()) {
                name += ",";
                // Variables are named by their position in the literal, not by their number, so
                // bodies that differ only in variable numbering yield the same name.
                appendNumber(name, at(row, t.index));
            } else {
                name += ",[";
                addInfoAboutInstantiatedPar(name, a + 1, t);
                name += "]";
            }
        }
}

// Whether the built-in at body position i has its variables bound by the
// literals written before it (positive atoms, assignment guards and
// built-ins, which compute their results): -OGo0 accepts it there.
bool boundWhereWritten(const BODY_T& body, size_t i) {
    bool bound[VARS] = {false};
    for (size_t j = 0; j < i; ++j) {
        const LITERAL_T& l = body[j];
        if (l.negative)
            continue;
        if (l.atom.isAggregate()) {
            const AGGREGATEATOM& g = l.atom.getAggregate();
            if (g.assignment && g.lower.isVariable() && g.lower.index < VARS)
                bound[g.lower.index] = true;
            continue;
        }
        forEachVariable(l.atom, [&](unsigned v) {
            if (v < VARS)
                bound[v] = true;
        });
    }
    bool all = true;
    // A built-in without variables counts as bound, so makeAuxiliary puts it after the literal.
    forEachVariable(body[i].atom, [&](unsigned v) { all = all && v < VARS && bound[v]; });
    return all;
}

// The defining rule's body is the literal (at body position literalAt) and
// the built-ins moved with it (positions in `definition`), in their written
// order, except that a built-in written before the literal goes after it
// when the literals written before it bind it: the literal binds every
// variable of the built-ins moved with it, so a body kept in the order it
// was written (-OGo0) stays acceptable exactly where the written one is.
void PROJECTOR::makeAuxiliary(std::string& name, const std::vector<TERM>& kept,
                              std::vector<size_t>& definition, size_t literalAt, BODY_T& result) {
    name += "\"";
    // Looked up before the atom is built from the same name, so the answer reflects earlier bodies
    // only. When the name is known, just the replacement atom is added and no second defining rule
    // appears.
    const bool known = ATOM::Predicates.find(name.c_str()).second;
    ATOM aux(name.c_str(), &kept, PREDICATE_NAMES::PRED_IDB, false);
    if (!known) {
        std::sort(definition.begin(), definition.end());
        BODY_T body;
        // In r(X), X>2, q(X,Y) with Y local, r binds X before the comparison, so the definition
        // becomes q(X,Y), X>2. In X>2, q(X,Y), r(X) nothing binds X earlier, so the comparison
        // stays ahead of q, as it was written.
        for (size_t i : definition)
            if (i < literalAt && !boundWhereWritten(old, i))
                body.add(old[i]);
        body.add(old[literalAt]);
        for (size_t i : definition)
            if (i > literalAt || boundWhereWritten(old, i))
                body.add(old[i]);
        TDISJUNCTION<ATOM> head;
        head.push_back(aux);
        rules.emplace_back(&head, &body);
    }
    // The atom is moved only here, after the defining head has taken its copy.
    result.add(LITERAL_T(std::move(aux)));
}

// A literal with a local variable: drop its local variables and constants.
void PROJECTOR::projectLocal(unsigned row, BODY_T& result) {
    at(row, FLAG) = 1;
    const LITERAL_T& l = old[literalPos[row]];
    std::string name = "\"_";
    name += l.atom.getPredName();
    std::vector<TERM> kept;
    unsigned previous[WIDTH] = {0};
    const std::vector<TERM>& args = *l.atom.getParams();
    for (unsigned a = 0; a < args.size(); ++a) {
        const TERM& t = args[a];
        if (!t.isVariable()) {
            name += ",[";
            addInfoAboutInstantiatedPar(name, a + 1, t);
            name += "]";
            continue;
        }
        const unsigned v = t.index;
        if (need(v) == 1) {
            addInfoAboutPar(name, a + 1, previous[v]);
        } else {
            kept.push_back(t);
            if (previous[v]) {
                name += ",[";
                appendNumber(name, a + 1);
                name += "=";
                appendNumber(name, previous[v]);
                name += "]";
            }
        }
        previous[v] = a + 1;
    }
    std::vector<size_t> definition;
    // Variables of a moved built-in have a count of at least 2, so they remain arguments of the
    // auxiliary atom and the name can refer to their positions.
    for (unsigned k = 1; k <= builtinPos.size(); ++k) {
        const LITERAL_T& b = old[builtinPos[k - 1]];
        if (!builtinInside(b, row))
            continue;
        appendBuiltin(name, b, row);
        definition.push_back(builtinPos[k - 1]);
        // The flag only keeps the built-in out of the final copy; it is not tested before moving.
        // A comparison on X covered by both q(X,Y) and r(X,Z) therefore enters both definitions
        // when both are replaced.
        at(builtinRow(k), FLAG) = 1;
    }
    makeAuxiliary(name, kept, definition, literalPos[row], result);
}

// A literal without local variables: move the built-ins it covers.
void PROJECTOR::moveBuiltins(unsigned row, BODY_T& result) {
    const LITERAL_T& l = old[literalPos[row]];
    // These tests come before the arguments are dereferenced. A literal without arguments also
    // takes no variable-free built-in, which then stays in the body unless another literal takes
    // it.
    if (l.atom.isAggregate() || l.atom.getArity() == 0 || isFunction(l))
        return;
    const std::vector<TERM>& args = *l.atom.getParams();
    std::string name = "\"_";
    name += l.atom.getPredName();
    std::vector<size_t> definition;
    bool moved = false;
    for (unsigned k = 1; k <= builtinPos.size(); ++k) {
        const LITERAL_T& b = old[builtinPos[k - 1]];
        if (!builtinInside(b, row))
            continue;
        // Starts afresh for each built-in, so constants and repetitions are described again before
        // every built-in in the name. A variable at positions 1, 2 and 3 gives ,[2=1],[3=2], each
        // repeat pointing to the one just before it.
        unsigned previous[WIDTH] = {0};
        for (unsigned a = 0; a < args.size(); ++a) {
            const TERM& t = args[a];
            if (!t.isVariable()) {
                name += ",[";
                addInfoAboutInstantiatedPar(name, a + 1, t);
                name += "]";
                continue;
            }
            if (previous[t.index]) {
                name += ",[";
                appendNumber(name, a + 1);
                name += "=";
                appendNumber(name, previous[t.index]);
                name += "]";
            }
            previous[t.index] = a + 1;
        }
        appendBuiltin(name, b, row);
        definition.push_back(builtinPos[k - 1]);
        at(builtinRow(k), FLAG) = 1;
        moved = true;
    }
    if (!moved)
        return;
    at(row, FLAG) = 1;
    // All arguments are passed on, constants included, unlike in projectLocal: nothing is dropped
    // here, and the gain is that the built-ins filter inside the definition.
    makeAuxiliary(name, args, definition, literalPos[row], result);
}

bool PROJECTOR::run(BODY_T& result) {
    const unsigned p = unsigned(literalPos.size());
    // Auxiliary atoms arise in order of variable number, not of body position. A literal with
    // several local variables is projected at the first of them, and its flag stops the later
    // ones.
    for (unsigned v = 0; v < VARS; ++v) {
        if (need(v) != 1)
            continue;
        const unsigned row = lastLiteral(v) - 1;
        if (!at(row, FLAG) && !isFunction(old[literalPos[row]]))
            projectLocal(row, result);
    }
    for (unsigned row = 0; row < p; ++row)
        if (!at(row, FLAG))
            moveBuiltins(row, result);
    // Every replacement adds an atom to the result, so an empty result here means that nothing was
    // flagged and the old body can stay.
    if (result.empty())
        return false;

    // Both counters must advance exactly as in analyse, with built-ins tested first even when
    // negative. Otherwise a flag would be read for the wrong literal, and a condition would be
    // lost or kept twice.
    unsigned literalRow = 0, builtinNumber = 0;
    for (const LITERAL_T& l : old) {
        if (isBuiltin(l)) {
            ++builtinNumber;
            if (!at(builtinRow(builtinNumber), FLAG))
                result.add(l);
        } else if (l.negative) {
            result.add(l);
        } else {
            if (!at(literalRow, FLAG))
                result.add(l);
            ++literalRow;
        }
    }
    return true;
}

// Stops at the second literal that counts. Without countEDB, a body with one database literal and
// one rule-defined literal reaches only 1 and is left alone.
bool qualifies(const BODY_T& body, bool countEDB) {
    unsigned count = 0;
    for (size_t i = 0; i < body.separator; ++i) {
        const PREDICATE_NAMES::TYPE k = kindOf(body[i].atom);
        if (k == PREDICATE_NAMES::PRED_BUILTIN)
            continue;
        if (!countEDB && k == PREDICATE_NAMES::PRED_EDB)
            continue;
        if (++count >= 2)
            return true;
    }
    return false;
}

}  // namespace

// Positions start at 1, so a previous position of 0 can mean that the variable is new: position 3
// gives ,3 and, if seen before at 2, ,3=2.
void addInfoAboutPar(std::string& name, unsigned position, unsigned previous) {
    name += ",";
    appendNumber(name, position);
    if (previous) {
        name += "=";
        appendNumber(name, previous);
    }
}

void addInfoAboutInstantiatedPar(std::string& name, unsigned position, const TERM& constant) {
    appendNumber(name, position);
    name += "=";
    if (constant.isInt()) {
        // The wrapper keeps the integer 3 apart from a constant whose text is 3.
        name += "int[";
        name += std::to_string(constant.getInt());
        name += "]";
    } else if (constant.isConstant()) {
        name += constant.getText();
    }
}

bool Project(std::vector<RULE_T>& rules, std::vector<TCONSTRAINT<LITERAL_T>>* constraints,
             size_t index, bool isRule, const RewritingSettings& settings) {
    // The constraint list is touched only when isRule is false, so a caller rewriting a rule may
    // pass null for it.
    const BODY_T* body = isRule ? rules[index].body.get() : &(*constraints)[index];
    if (!body || !qualifies(*body, settings.countEDB))
        return false;
    const TDISJUNCTION<ATOM>* head = isRule ? rules[index].head.get() : nullptr;
    if (!variablesFit(head, *body))
        return false;
    // Tested after the size checks, so a body with too many variables is not reported as
    // qualifying in this mode either.
    if (settings.databaseSupport)
        return true;

    // The defining rules go to `rules`, which may move the rule being
    // rewritten: work on copies and store the result by index.
    const BODY_T old(*body);
    TDISJUNCTION<ATOM> headCopy;
    if (head)
        headCopy = *head;
    PROJECTOR projector(old, head ? &headCopy : nullptr, rules);
    BODY_T result;
    if (!projector.run(result))
        return true;
    // The rule is looked up again by index because the run may have appended to the vector and
    // moved its elements.
    if (isRule) {
        *rules[index].body = std::move(result);
    } else {
        TCONSTRAINT<LITERAL_T>& c = (*constraints)[index];
        // Only the conjunction part of the constraint is assigned, so its separator is computed
        // again from the new literals.
        static_cast<BODY_T&>(c) = std::move(result);
        c.compute_separator();
    }
    return true;
}

RewritingStatus ProjectionRewriting(Program& program, const RewritingSettings& settings) {
    if (!program.rulesGround) {
        // The count is taken before the loop because Project appends defining rules to this same
        // vector; testing the live size would visit those as well.
        const size_t n = program.rules.size();
        for (size_t i = 0; i < n; ++i)
            if (Project(program.rules, nullptr, i, true, settings))
                program.projectionsExist = true;
    }
    // Runs after the rules, so defining rules made for constraints join the rule list once its own
    // pass is over. They are added even when the rules were ground and that pass was skipped.
    if (!program.constraintsGround) {
        const size_t m = program.constraints.size();
        for (size_t i = 0; i < m; ++i)
            if (Project(program.rules, &program.constraints, i, false, settings))
                program.projectionsExist = true;
    }
    return RewritingStatus::kDone;
}

}  // namespace velmor::analysis
