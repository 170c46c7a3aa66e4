#include "language/aggregates.h"

#include <climits>
#include <map>
#include <sstream>
#include <string>

#include "core/options.h"
#include "core/print.h"
#include "language/build.h"
#include "language/lists.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "language/safety.h"

namespace velmor {
namespace language {

using CONJ_T = TCONJUNCTION<TLITERAL<ATOM>>;
using RULE_T = TRULE<ATOM, TLITERAL<ATOM>>;

namespace {

void Error(RuleReading& reading, const std::string& message) {
    ReportReadError(&reading.status, message.c_str());
    reading.countError();
}

bool HasArguments(const ATOM& atom) { return atom.getArity() > 0; }

bool Contains(const std::vector<TERM>& terms, const TERM& t) {
    for (const TERM& x : terms)
        if (x == t)
            return true;
    return false;
}

// Adds a literal unless an equal one is in its part; each part is kept in
// atom order.
void SortedAddUnique(CONJ_T& c, const TLITERAL<ATOM>& lit) {
    auto from = lit.negative ? c.neg_begin() : c.pos_begin();
    auto to = lit.negative ? c.neg_end() : c.pos_end();
    auto at = to;
    for (auto it = from; it != to; ++it) {
        if (*it == lit)
            return;
        if (at == to && lit.atom < it->atom)
            at = it;
    }
    c.insert(at, lit);
    if (!lit.negative)
        ++c.separator;
}

// The variables, constants and integers of the literal are bound by some
// binding, non-aggregate literal of one of the two conjunctions.
bool OccursInBindingLiteral(const TERM& v, const CONJ_T& c) {
    for (const TLITERAL<ATOM>& l : c)
        if (!l.atom.isAggregate() && isBindingLiteral(l) && HasArgument(l.atom, v))
            return true;
    return false;
}

// v is an argument of a positive literal of c that is neither an aggregate
// nor a built-in.
bool OccursInAtom(const TERM& v, const CONJ_T& c) {
    for (const TLITERAL<ATOM>& l : c)
        if (!l.negative && !l.atom.isAggregate() &&
            l.atom.getKind() != PREDICATE_NAMES::PRED_BUILTIN && HasArgument(l.atom, v))
            return true;
    return false;
}

AGGREGATEFUNCTION* FunctionOf(ATOM& atom) { return atom.getAggregate().func.get(); }

bool SharesArgument(const TLITERAL<ATOM>& l, const CONJ_T& c) {
    for (const TLITERAL<ATOM>& k : c)
        if (isPartiallyBoundBy(k, l))
            return true;
    return false;
}

// The body index of the positive assignment aggregate, other than the one at
// `self`, whose guard is v; the size of the body when there is none.
size_t AssignmentOf(const TERM& v, const CONJ_T& body, size_t self) {
    for (size_t j = 0; j < body.size(); ++j) {
        const TLITERAL<ATOM>& l = body[j];
        if (j == self || l.negative || !l.atom.isAggregate())
            continue;
        const AGGREGATEATOM& a = l.atom.getAggregate();
        if (a.assignment && a.lower == v)
            return j;
    }
    return body.size();
}

}  // namespace

bool isGlobalTo(const TERM& v, const CONJ_T& body, size_t self) {
    for (size_t j = 0; j < body.size(); ++j) {
        const ATOM& a = body[j].atom;
        if (!a.isAggregate()) {
            if (HasArgument(a, v))
                return true;
        } else if (j != self && (a.getAggregate().lower == v || a.getAggregate().upper == v)) {
            return true;
        }
    }
    return false;
}

GUARD standardizeGuard(RuleReading& reading, const TERM& guard, bool inclusive, bool isLower) {
    const char* error = nullptr;
    if (!guard.isVariable() && !guard.isInt()) {
        error = "A guard should be a number or a variable";
    } else if (guard.isInt()) {
        int v = guard.getInt();
        if (isLower) {
            if (v < 0)
                error = "Lower guard should be greater-or-equal than 0";
            else if (!inclusive && v == INT_MAX)
                error = "Lower guard should be less than MAXINT";
        } else {
            if (v < 0)
                error = "Upper guard should be greater-or-equal than 0";
            else if (!inclusive && v == 0)
                error = "Upper guard should be greater than 0";
        }
    }
    if (error) {
        Error(reading, error);
        return GUARD(TERM("#invalid_guard#"), true);
    }
    if (guard.isInt()) {
        int v = guard.getInt();
        if (!inclusive)
            v = isLower ? v + 1 : v - 1;
        return GUARD(TERM(v, 0), true);
    }
    return GUARD(guard, inclusive);
}

ATOM* newAggregate(const GUARD& lower, const GUARD& upper, AGGREGATEPRED* aggregate) {
    auto* adopted = new AGGREGATEATOM(lower, upper, *aggregate,
                                      velmor::language::Reader().settings.databaseSupport);
    adopted->assignment =
        lower.first.isVariable() && upper.first == lower.first && lower.second == upper.second;
    ATOM* atom = new ATOM(ATOM::makeAggregate(aggregateKindName(aggregate->kind), adopted));
    delete aggregate;
    return atom;
}

bool isPartiallyBoundBy(const TLITERAL<ATOM>& l1, const TLITERAL<ATOM>& l2) {
    if (!HasArguments(l1.atom) || !HasArguments(l2.atom))
        return false;
    for (const TERM& t : *l1.atom.getParams())
        if (HasArgument(l2.atom, t))
            return true;
    return false;
}

bool checkBinding(const TLITERAL<ATOM>& literal, const CONJ_T& body, const CONJ_T& conjunction) {
    const std::vector<TERM>* params = literal.atom.getParams();
    if (!params)
        return true;
    for (const TERM& t : *params) {
        if (!t.isVariable())
            continue;
        if (!OccursInBindingLiteral(t, body) && !OccursInBindingLiteral(t, conjunction))
            return false;
    }
    return true;
}

bool freeVarsToBeAggregatedOver(const AGGREGATEATOM& aggregate) {
    if (!aggregate.func)
        return true;
    const AGGREGATEFUNCTION& f = *aggregate.func;
    for (const TERM& v : f.variables) {
        bool occurs = false;
        for (const TLITERAL<ATOM>& l : f.conjunction)
            if (HasArgument(l.atom, v)) {
                occurs = true;
                break;
            }
        if (!occurs)
            return false;
        if (aggregate.lower == v || aggregate.upper == v)
            return false;
    }
    return true;
}

namespace {

// Marks in `chosen` the literals of the body that the set `conjunction` of
// the aggregate at body index `at` needs: the binding literals that share a
// variable with the set, and the assignment aggregates that bind a variable
// the set reads but binds nowhere else (only their guard gives it its
// values), with what their own sets need. An assignment taken in for a
// nested set must compute in the auxiliary body what it computes in the
// body, so every assignment whose guard its set reads comes with it.
// States: 0 not chosen, 1 chosen, 2 an assignment being chosen; meeting
// one of state 2 again is a cycle (each set reads the other's guard):
// false, the conjunction is not safe.
bool ChooseContext(const CONJ_T& body, size_t at, const CONJ_T& conjunction, bool nested,
                   std::vector<unsigned char>& chosen) {
    std::vector<size_t> needed;
    for (const TLITERAL<ATOM>& l : conjunction) {
        const std::vector<TERM>* params = l.atom.getParams();
        if (!params)
            continue;
        const bool reads = !isBindingLiteral(l);
        for (const TERM& v : *params) {
            if (!v.isVariable())
                continue;
            // an arithmetic built-in of the body binds a variable too, but
            // by enumerating it where nothing else does: an assignment of it
            // is taken in first
            const bool bound = OccursInBindingLiteral(v, conjunction) || OccursInAtom(v, body);
            if (bound && !nested)
                continue;
            const size_t j = AssignmentOf(v, body, at);
            if (j < body.size())
                needed.push_back(j);
            else if (reads && !bound && !OccursInBindingLiteral(v, body))
                return false;
        }
    }
    for (size_t j = 0; j < body.size(); ++j) {
        const TLITERAL<ATOM>& l = body[j];
        if (!l.atom.isAggregate() && HasArguments(l.atom) && isBindingLiteral(l) &&
            SharesArgument(l, conjunction))
            chosen[j] = 1;
    }
    for (size_t j : needed) {
        if (chosen[j] == 1)
            continue;
        if (chosen[j] == 2)
            return false;
        chosen[j] = 2;
        const AGGREGATEFUNCTION* f = body[j].atom.getAggregate().func.get();
        if (f && !ChooseContext(body, j, f->conjunction, true, chosen))
            return false;
        chosen[j] = 1;
    }
    return true;
}

}  // namespace

bool buildAuxRuleBody(RuleReading& reading, const CONJ_T& body, size_t at,
                      const CONJ_T& conjunction, CONJ_T& result) {
    std::vector<unsigned char> chosen(body.size(), 0);
    chosen[at] = 2;
    if (!ChooseContext(body, at, conjunction, false, chosen)) {
        Error(reading, "Aggregate conjunction is not safe");
        return false;
    }
    chosen[at] = 0;
    for (const TLITERAL<ATOM>& l : conjunction)
        SortedAddUnique(result, l);
    for (size_t j = 0; j < body.size(); ++j)
        if (chosen[j])
            SortedAddUnique(result, body[j]);
    // A comparison over the set's variables that the literals taken in
    // decide narrows the auxiliary relation; other literals of the body,
    // negated ones above all, stay out: the auxiliary predicate would
    // depend on them and be undecided where its set is not.
    for (size_t j = 0; j < body.size(); ++j) {
        const TLITERAL<ATOM>& l = body[j];
        if (l.atom.isAggregate() || !HasArguments(l.atom))
            continue;
        if (isBindingLiteral(l))
            continue;
        if (!checkBinding(l, body, conjunction) && !isSafe(body)) {
            std::ostringstream out;
            out << "Body with an aggregate is not safe: the variables of " << l
                << " are bound by no positive literal";
            Error(reading, out.str());
            return false;
        }
        if (!l.negative && SharesArgument(l, conjunction) && checkBinding(l, result, conjunction))
            SortedAddUnique(result, l);
    }
    return true;
}

namespace {

struct TokenNumbering {
    std::map<std::pair<unsigned, unsigned>, unsigned> numbers;  // (type, index) -> local number
    unsigned number(const TERM& t) {
        auto key = std::make_pair(static_cast<unsigned>(t.type), t.index);
        auto it = numbers.find(key);
        if (it != numbers.end())
            return it->second;
        unsigned n = static_cast<unsigned>(numbers.size());
        numbers.emplace(key, n);
        return n;
    }
};

void identToToken(const TERM& t, std::string& out, TokenNumbering& numbering) {
    switch (t.type) {
        case TERM::VARIABLE:
            out += '_';
            out += std::to_string(numbering.number(t));
            break;
        case TERM::CONSTANT:
            out += '$';
            out += std::to_string(t.index);
            break;
        case TERM::INTEGER:
            out += '#';
            out += std::to_string(t.getInt());
            break;
        case TERM::XVARIABLE:
            // a list placeholder: numbered apart from the variables
            out += '@';
            out += std::to_string(numbering.number(t));
            break;
        default:
            break;
    }
}

// A literal of an auxiliary body in the name: an aggregate taken in (an
// assignment a nested set reads) with its guards, aggregated terms and
// set, so that auxiliary bodies differing only there get different names.
void literalToToken(const TLITERAL<ATOM>& l, std::string& name, TokenNumbering& numbering) {
    if (l.negative)
        name += '!';
    name += '~';
    name += std::to_string(l.atom.getIndex());
    if (l.atom.isAggregate()) {
        const AGGREGATEATOM& a = l.atom.getAggregate();
        name += a.lowerInclusive ? '[' : '(';
        identToToken(a.lower, name, numbering);
        identToToken(a.upper, name, numbering);
        name += a.upperInclusive ? ']' : ')';
        if (a.func) {
            for (const TERM& v : a.func->variables)
                identToToken(v, name, numbering);
            name += '{';
            for (const TLITERAL<ATOM>& k : a.func->conjunction)
                literalToToken(k, name, numbering);
            name += '}';
        }
        return;
    }
    if (const std::vector<TERM>* params = l.atom.getParams())
        for (const TERM& t : *params)
            identToToken(t, name, numbering);
}

}  // namespace

std::string createAuxAtomName(const AGGREGATEATOM& aggregate, const CONJ_T& auxBody,
                              unsigned arity) {
    std::string name = "aux#";
    TokenNumbering numbering;
    if (aggregate.func)
        for (const TERM& v : aggregate.func->variables)
            identToToken(v, name, numbering);
    for (const TLITERAL<ATOM>& l : auxBody)
        literalToToken(l, name, numbering);
    name += '|';
    name += std::to_string(arity);
    return name;
}

bool buildAuxAtom(RuleReading& reading, const AGGREGATEATOM& aggregate, const CONJ_T& body,
                  size_t at, const CONJ_T& auxBody, ATOM& result) {
    if (!freeVarsToBeAggregatedOver(aggregate) || !aggregate.func) {
        Error(reading, "Variables to be aggregated over must be free");
        return false;
    }
    const AGGREGATEFUNCTION& f = *aggregate.func;
    std::vector<TERM> args = f.variables;
    for (const TLITERAL<ATOM>& l : f.conjunction) {
        const std::vector<TERM>* params = l.atom.getParams();
        if (!params)
            continue;
        for (const TERM& v : *params) {
            if (!v.isVariable())
                continue;
            if (!isGlobalTo(v, body, at))
                continue;
            if (Contains(f.variables, v)) {
                Error(reading, "Variables to be aggregated over must be free");
                return false;
            }
            if (!Contains(args, v))
                args.push_back(v);
        }
    }
    std::string name = createAuxAtomName(aggregate, auxBody, static_cast<unsigned>(args.size()));
    result = ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_IDB);
    return true;
}

namespace {

bool IsHeadPredicate(const TDISJUNCTION<ATOM>& head, unsigned pred) {
    for (const ATOM& h : head)
        if (h.pred == pred)
            return true;
    return false;
}

// The auxiliary body without the literals that the enclosing body lent it
// over a predicate of the rule's head, when it stays safe without them.
// The literals lent only narrow the auxiliary relation to values the rule
// body binds anyway, so the aggregate's value in every instance whose
// body holds is the same.
void DropHeadContext(const TDISJUNCTION<ATOM>& head, const CONJ_T& conjunction, CONJ_T& auxBody) {
    CONJ_T kept;
    bool dropped = false;
    for (const TLITERAL<ATOM>& l : auxBody) {
        bool lent = IsHeadPredicate(head, l.atom.pred);
        for (const TLITERAL<ATOM>& k : conjunction)
            if (lent && k == l)
                lent = false;
        if (lent)
            dropped = true;
        else
            SortedAddUnique(kept, l);
    }
    if (dropped && isSafe(kept))
        auxBody = std::move(kept);
}

// The literal has a local variable: one that is neither aggregated over
// nor bound by the body outside the aggregate at `at`.  Its atoms are then
// more than the tuples of the aggregated terms: e(3,5) and e(2,5) make one
// tuple 5 of #sum{Y : e(X,Y)}.  The auxiliary atom projects the local
// variables away, so that each tuple is one atom, true when some atom of
// the literal behind it is.
bool HasLocalVariable(const TLITERAL<ATOM>& literal, const std::vector<TERM>& aggregated,
                      const CONJ_T& body, size_t at) {
    const std::vector<TERM>* params = literal.atom.getParams();
    if (!params)
        return false;
    for (const TERM& t : *params)
        if (t.isVariable() && !Contains(aggregated, t) && !isGlobalTo(t, body, at))
            return true;
    return false;
}

// The auxiliary body in the order it was written: the enclosing body's
// binding literals before the aggregate (at position at), the aggregate's
// conjunction, the body's binding literals after it, and last the
// comparisons the body lends, which the literals before them bind. The
// body's own order is the canonical one of the name; the rule keeps the
// written one, so that a body joined as written (-OGo0) binds a
// comparison's variables first where the program does.
CONJ_T InWrittenOrder(const CONJ_T& auxBody, const CONJ_T& body, size_t at,
                      const CONJ_T& conjunction) {
    CONJ_T written;
    auto take = [&](const TLITERAL<ATOM>& l) {
        bool wanted = false, taken = false;
        for (const TLITERAL<ATOM>& a : auxBody)
            wanted = wanted || a == l;
        for (const TLITERAL<ATOM>& w : written)
            taken = taken || w == l;
        if (wanted && !taken)
            written.add(l);
    };
    for (size_t j = 0; j < at; ++j)
        if (isBindingLiteral(body[j]))
            take(body[j]);
    for (const TLITERAL<ATOM>& l : conjunction)
        take(l);
    for (size_t j = at + 1; j < body.size(); ++j)
        if (isBindingLiteral(body[j]))
            take(body[j]);
    for (const TLITERAL<ATOM>& l : body)
        take(l);
    return written;
}

}  // namespace

void standardizeBody(RuleReading& reading, CONJ_T& body, const TDISJUNCTION<ATOM>* head) {
    for (size_t i = 0; i < body.size(); ++i) {
        if (!body[i].atom.isAggregate())
            continue;
        AGGREGATEFUNCTION* f = FunctionOf(body[i].atom);
        if (!f)
            continue;  // a kind without function object carries no conjunction
        CONJ_T conjunction(f->conjunction);
        CONJ_T auxBody;
        if (!buildAuxRuleBody(reading, body, i, conjunction, auxBody))
            continue;
        if (head)
            DropHeadContext(*head, conjunction, auxBody);
        if (auxBody.size() == 1 && !HasLocalVariable(auxBody.front(), f->variables, body, i)) {
            if (!freeVarsToBeAggregatedOver(body[i].atom.getAggregate()))
                Error(reading, "Variables to be aggregated over must be free");
            continue;
        }
        ATOM aux;
        if (!buildAuxAtom(reading, body[i].atom.getAggregate(), body, i, auxBody, aux))
            continue;
        // The auxiliary rule is filed in the middle of the enclosing
        // statement: its list terms are rewritten now, and the statement's
        // variable numbering is kept across the filing.
        auto* rule = new RULE_T();
        rule->head = std::make_unique<TDISJUNCTION<ATOM>>();
        rule->head->push_back(aux);
        rule->body = std::make_unique<CONJ_T>(InWrittenOrder(auxBody, body, i, conjunction));
        // an assignment taken in is standardised in its new context
        standardizeBody(reading, *rule->body, rule->head.get());
        if (hasXTerm)
            velmor::language::RewriteListsOfAuxiliaryBody(reading, *rule->body);
        LOCAL_VARIABLES saved = LocalVariables;
        newRule(reading, rule);
        LocalVariables = saved;
        f = FunctionOf(body[i].atom);
        f->conjunction.clear();
        f->conjunction.separator = 0;
        f->conjunction.add(TLITERAL<ATOM>(false, aux));
    }
}

void substitute(CONJ_T& body, const TERM& newTerm, const TERM& oldTerm) {
    auto replaceIn = [&](ATOM& atom) {
        std::vector<TERM>* params = atom.getParams();
        if (!params)
            return;
        for (TERM& t : *params)
            if (t == oldTerm)
                t = newTerm;
    };
    for (TLITERAL<ATOM>& l : body) {
        if (!l.atom.isAggregate()) {
            replaceIn(l.atom);
            continue;
        }
        AGGREGATEATOM& a = l.atom.getAggregate();
        if (a.lower == oldTerm)
            a.lower = newTerm;
        if (a.upper == oldTerm)
            a.upper = newTerm;
        if (a.func && !a.func->conjunction.empty())
            replaceIn(a.func->conjunction.front().atom);
    }
}

void bindTermOfBuiltinEquality(TDISJUNCTION<ATOM>* head, CONJ_T* body) {
    if (!body)
        return;
    for (size_t i = 0; i < body->size(); ++i) {
        const ATOM& atom = (*body)[i].atom;
        if (atom.isAggregate() || atom.getIndex() != BUILTIN_EQUAL ||
            atom.getKind() != PREDICATE_NAMES::PRED_BUILTIN || atom.getArity() != 2)
            continue;
        TERM a = atom.getParam(0);
        TERM b = atom.getParam(1);
        TERM oldTerm, newTerm;
        bool aVar = a.isVariable() || a.isXVariable();
        bool bVar = b.isVariable() || b.isXVariable();
        if (aVar && b.isGround()) {
            oldTerm = a;
            newTerm = b;
        } else if (a.isGround() && bVar) {
            oldTerm = b;
            newTerm = a;
        } else if (a.isVariable() && b.isVariable()) {
            if (b.index <= a.index) {
                oldTerm = a;
                newTerm = b;
            } else {
                oldTerm = b;
                newTerm = a;
            }
        } else {
            continue;
        }
        if (head)
            for (ATOM& h : *head)
                if (std::vector<TERM>* params = h.getParams())
                    for (TERM& t : *params)
                        if (t == oldTerm)
                            t = newTerm;
        substitute(*body, newTerm, oldTerm);
    }
}

ATOM* AggregateAtom(RuleReading& reading, TERM* lower, bool lowerInclusive, TERM* upper,
                    bool upperInclusive, AGGREGATEPRED* aggregate) {
    GUARD lo =
        lower ? standardizeGuard(reading, *lower, lowerInclusive, true) : GUARD(TERM(0, 0), true);
    GUARD up = upper ? standardizeGuard(reading, *upper, upperInclusive, false)
                     : GUARD(TERM(INT_MAX, 0), true);
    delete lower;
    delete upper;
    return newAggregate(lo, up, aggregate);
}

// #any has no evaluation at all, and #avg only inside the database
// (database-support mode): the grammar reads both, so they are refused
// here, where the reader still knows the file and the line.
AGGREGATEPRED* NewAggregatePred(RuleReading& reading, unsigned kind, std::vector<TERM>* variables,
                                CONJ_T* conjunction) {
    if (kind == AGGR_ANY)
        Error(reading, "The aggregate #any cannot be evaluated");
    else if (kind == AGGR_AVG && !Reader().settings.databaseSupport)
        Error(reading,
              "The aggregate #avg can only be evaluated in database-support mode (-DBSupport)");
    auto* p = new AGGREGATEPRED(kind, *variables, *conjunction);
    delete variables;
    delete conjunction;
    return p;
}

}  // namespace language
}  // namespace velmor
