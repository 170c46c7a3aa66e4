/*
 * Chooses the order in which the literals of a rule body are matched, and adapts it from one
 * semi-naive pass to the next. The constructor gives each literal a range and places the positive
 * ones by estimated size, then finishOrdering applies the step picked by reorder and ends with
 * bindersFirst. DBDICTIONARY supplies the counts of distinct values that the weights of
 * AdvancedReordering rest on. Reorder hands the delta role to the next recursive literal and
 * orders again when that literal has atoms. order and position must stay inverse to each other, so
 * later moves go through invert or place.
 */
#include "grounding/ordered_body.h"

#include <algorithm>
#include <cmath>

#include "core/aggregate.h"
#include "core/check.h"
#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "grounding/arith.h"
#include "core/state.h"

namespace velmor::grounding {

namespace {

// The largest uint32_t, so a literal without an estimate sorts behind those with a smaller size.
constexpr uint32_t UNKNOWN_SIZE = 4294967295u;
// Variables with an index of 60 or more have no entry in the per-variable arrays: readsOnlyBound
// takes them as bound, getNumberBound as unbound, and isIsolated refuses their literal.
constexpr unsigned MAX_VARS = 60;

bool isBuiltinLit(const LITERAL& l) { return l.atom.getKind() == PREDICATE_NAMES::PRED_BUILTIN; }
bool isComparison(const LITERAL& l) { return isBuiltinLit(l) && isComparisonBuiltin(l.atom.pred); }
bool hasArgs(const LITERAL& l) {
    return !l.atom.isAggregate() && l.atom.getParams() != nullptr && !l.atom.getParams()->empty();
}

// Whether an aggregate literal tests one of the flagged variables: in a
// guard (an assignment's guard is the variable it binds) or in the atom of
// its conjunction.
bool aggregateTests(const LITERAL& l, const bool* flagged) {
    const AGGREGATEATOM& ag = l.atom.getAggregate();
    auto flaggedVar = [&](const TERM& t) {
        return t.isVariable() && t.index < MAX_VARS && flagged[t.index];
    };
    if (!ag.assignment && (flaggedVar(ag.lower) || flaggedVar(ag.upper)))
        return true;
    if (const std::vector<TERM>* ps = ag.getAggregateFunction().getAtom().getParams())
        for (const TERM& t : *ps)
            if (flaggedVar(t))
                return true;
    return false;
}

// What a literal reads and binds, for bindersFirst. A positive atom and an
// arithmetic built-in (which enumerates what it does not compute) can be
// matched with any variable unbound and bind all of theirs; a comparison and
// a negated literal read all of their variables; an aggregate reads its
// guards and the variables of its set that are not aggregated over (the
// set's globals, after standardisation), and an assignment binds its guard.
bool isAssigning(const LITERAL& l) {
    // A negated aggregate binds nothing, so readsOnlyBound wants its variable guards bound.
    if (l.negative || !l.atom.isAggregate())
        return false;
    const AGGREGATEATOM& ag = l.atom.getAggregate();
    return ag.assignment && ag.lower.isVariable();
}

bool readsOnlyBound(const LITERAL& l, const bool* bound) {
    auto ready = [&](const TERM& t) {
        return !t.isVariable() || t.index >= MAX_VARS || bound[t.index];
    };
    if (l.atom.isAggregate()) {
        const AGGREGATEATOM& ag = l.atom.getAggregate();
        if (!isAssigning(l) && (!ready(ag.lower) || !ready(ag.upper)))
            return false;
        const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
        if (const std::vector<TERM>* ps = f.getAtom().getParams())
            for (const TERM& t : *ps)
                if (!ready(t) &&
                    std::find(f.variables.begin(), f.variables.end(), t) == f.variables.end())
                    return false;
        return true;
    }
    if (!l.negative && !isComparison(l))
        return true;
    if (const std::vector<TERM>* ps = l.atom.getParams())
        for (const TERM& t : *ps)
            if (!ready(t))
                return false;
    return true;
}

void markBound(const LITERAL& l, bool* bound) {
    if (isAssigning(l)) {
        if (l.atom.getAggregate().lower.index < MAX_VARS)
            bound[l.atom.getAggregate().lower.index] = true;
        return;
    }
    if (l.negative || l.atom.isAggregate() || isComparison(l))
        return;
    if (const std::vector<TERM>* ps = l.atom.getParams())
        for (const TERM& t : *ps)
            if (t.isVariable() && t.index < MAX_VARS)
                bound[t.index] = true;
}

// Divisor for the estimates: a domain of 0 (no value known, or an integer
// range of 0 only) counts as 1.
double divisor(double d) { return d > 0 ? d : 1.0; }

const ATOM& atomOf(const ATOM& a) { return a; }
const ATOM& atomOf(const ATOM* a) { return *a; }

}  // namespace

// ---------------------------------------------------------------------------
// DBDICTIONARY

DBDICTIONARY::DBDICTIONARY(const VATOMSET& facts_, const INTERPRET& decided_)
    : count(ATOM::Predicates.size()),
      computed(count, false),
      selectivity(size_t(count) * MAX_ARGS, 0.0),
      facts(&facts_),
      decided(&decided_) {}

// The tables are sized at construction; a higher predicate number extends them with entries marked
// as not computed.
void DBDICTIONARY::ensure(unsigned pred) {
    if (pred < count)
        return;
    count = pred + 1;
    computed.resize(count, false);
    selectivity.resize(size_t(count) * MAX_ARGS, 0.0);
}

// An argument from MAX_ARGS on has no entry and gives 1.0, a neutral factor in the weights. base
// matters only while the predicate is not solved.
double DBDICTIONARY::get(const ATOM& atom, unsigned arg, const bool* solved, unsigned base) {
    ensure(atom.pred);
    if (!computed[atom.pred])
        computeSelectivity(atom, solved, base);
    return arg < MAX_ARGS ? at(atom.pred, arg) : 1.0;
}

void DBDICTIONARY::computeSelectivity(const ATOM& atom, const bool* solved, unsigned base) {
    ensure(atom.pred);
    const unsigned pred = atom.pred;
    const unsigned arity = std::min(atom.getArity(), MAX_ARGS);
    const bool edb = atom.getKind() == PREDICATE_NAMES::PRED_EDB;
    if (!edb && !solved[pred]) {
        // Not known yet: estimated from the size, asked again next time.
        if (arity == 0)
            return;
        // The size is spread evenly over the arguments: 1000 atoms of arity 3 give 10 values for
        // each.
        const double s = std::pow(double(base), 1.0 / double(atom.getArity()));
        for (unsigned a = 0; a < MAX_ARGS; ++a)
            at(pred, a) = s;
        return;
    }
    // Distinct values per argument position over the known atoms.
    std::vector<std::vector<unsigned>> columns(arity);
    // Two storages can feed the same columns, so a value found in both is still counted once.
    auto scan = [&](const auto& atoms) {
        for (std::vector<unsigned>& c : columns)
            c.reserve(c.size() + atoms.size());
        for (const auto& e : atoms) {
            const ATOM& x = atomOf(e);
            for (unsigned a = 0; a < arity && a < x.getArity(); ++a)
                columns[a].push_back(x.getParam(a).index);
        }
    };
    if (edb) {
        scan(facts->getSet(pred));
    } else {
        scan(decided->undefined.getSet(pred));
        if (trueAtoms)
            scan(trueAtoms->sorted(pred));
        else
            scan(decided->positive.getSet(pred));
    }
    computed[pred] = true;
    for (unsigned a = 0; a < arity; ++a)
        if (atom.getParam(a).isVariable())
            at(pred, a) = double(countDistinct(columns[a]));
}

// Constant indexes are dense (the constants table), so a column usually
// counts with one mark per index; sparse columns are sorted instead.
size_t DBDICTIONARY::countDistinct(std::vector<unsigned>& column) {
    if (column.empty())
        return 0;
    const unsigned top = *std::max_element(column.begin(), column.end());
    // 100 values with a top index of 5000 exceed 4 * 100 + 4096 = 4496 and are sorted; with a top
    // of 4000 they get a mark array of 4001 bytes.
    if (size_t(top) > 4 * column.size() + 4096) {
        std::sort(column.begin(), column.end());
        return size_t(std::unique(column.begin(), column.end()) - column.begin());
    }
    std::vector<unsigned char> seen(size_t(top) + 1, 0);
    size_t distinct = 0;
    for (unsigned v : column) {
        distinct += seen[v] == 0;
        seen[v] = 1;
    }
    return distinct;
}

// ---------------------------------------------------------------------------
// OrderedBody: construction

OrderedBody::OrderedBody(const CONJUNCTION& b, const unsigned* sz, const unsigned* dsz,
                         const bool* slv, DBDICTIONARY& statistics, bool ex, unsigned iteration,
                         const GrounderSettings& settings, int bound)
    : body(&b),
      exit(ex),
      reorder(settings.reorder),
      semiNaive(settings.semiNaive),
      maxInteger(bound),
      positiveCount(unsigned(b.separator)),
      size(unsigned(b.size())),
      sizes(sz),
      deltaSizes(dsz),
      solved(slv),
      dictionary(statistics) {
    order.assign(size, nullptr);
    recursive.assign(size, false);
    range.assign(size, RANGE_OLD);
    position.assign(size, 0);
    unsigned occurrences[MAX_VARS] = {0};

    for (unsigned i = 0; i < size; ++i) {
        const LITERAL& lit = b[i];
        // These built-ins need an upper bound for integers, and -1 means that none was given.
        if (isBuiltinLit(lit) && lit.atom.pred > BUILTIN_GREATER_OR_EQUAL && maxInteger == -1)
            InternalError("#maxint undefined");
        if (!exit && !lit.negative && isRecursivePred(lit)) {
            recursive[i] = true;
            lastRecursive = i;
            if (semiNaive) {
                // The first recursive literal starts with the delta. For three of them the passes
                // read delta, both, both, then old, delta, both, then old, old, delta, so each
                // combination with a new atom is met in exactly one pass. In iteration 0 the first
                // one reads both ranges instead.
                if (deltaLiteral < 0) {
                    deltaLiteral = int(i);
                    range[i] = iteration == 0 ? RANGE_BOTH : RANGE_DELTA;
                } else {
                    range[i] = RANGE_BOTH;
                }
            } else {
                range[i] = RANGE_BOTH;
            }
        }
        if (lit.atom.isAggregate()) {
            const AGGREGATEATOM& ag = lit.atom.getAggregate();
            if (ag.lower.isVariable() && ag.lower.index < MAX_VARS)
                ++occurrences[ag.lower.index];
            if (ag.upper.isVariable() && ag.upper != ag.lower && ag.upper.index < MAX_VARS)
                ++occurrences[ag.upper.index];
            const ATOM& inner = ag.getAggregateFunction().getAtom();
            // Counting these keeps a positive literal that shares a variable with the aggregate
            // from being taken as isolated.
            if (const std::vector<TERM>* ps = inner.getParams())
                for (const TERM& t : *ps)
                    if (t.isVariable() && t.index < MAX_VARS)
                        ++occurrences[t.index];
        } else if (reorder != 0) {
            if (const std::vector<TERM>* ps = lit.atom.getParams())
                for (const TERM& t : *ps)
                    if (t.isVariable() && t.index < MAX_VARS)
                        ++occurrences[t.index];
        }
    }

    // Positive literals.
    std::vector<uint32_t> placedSize;
    placedSize.reserve(positiveCount);
    unsigned nonIsolated = 0;
    bool builtinNoted = false;
    for (unsigned i = 0; i < positiveCount; ++i) {
        const LITERAL& lit = b[i];
        const uint32_t s = getSize(lit);
        if (int(i) == deltaLiteral)
            deltaSize = s;
        if (s == 0) {
            emptyFound = true;
            // An empty literal fails the body, except a delta that can still be passed on. order
            // is only partly filled at this return, so fails has to be read before order.
            if (!(int(i) == deltaLiteral && range[i] == RANGE_DELTA) || deltaIsLast()) {
                fails = true;
                return;
            }
        }
        if (reorder != 0) {
            if (isIsolated(occurrences, lit, 2)) {
                // Isolated literals share no variable with the rest and so join nothing. They fill
                // the positive part from its end: in a(X), b(X, Y), c(Z) only c goes there.
                order[positiveCount - 1 - isolatedCount] = &lit;
                ++isolatedCount;
            } else {
                unsigned q = 0;
                // Equal sizes keep their body order: 50, 10, 50 becomes 10, 50, 50 with the first
                // 50 still ahead.
                while (q < nonIsolated && placedSize[q] <= s)
                    ++q;
                order.insert(order.begin() + q, &lit);
                // Removes the free slot that the insertion pushed back by one, which keeps the
                // length at size and the isolated literals at their places.
                order.erase(order.begin() + nonIsolated + 1);
                placedSize.insert(placedSize.begin() + q, s);
                ++nonIsolated;
            }
        } else {
            order[i] = &lit;
            if (isBuiltinLit(lit))
                builtinNoted = true;
        }
    }
    for (unsigned i = positiveCount; i < size; ++i)
        order[i] = &b[i];
    // order points into the body, so the distance from its first literal is the body index. The
    // body must stay where it is while this object is used.
    for (unsigned p = 0; p < size; ++p)
        position[unsigned(order[p] - &b[0])] = p;

    if (reorder == 0 && builtinNoted)
        reorderBuiltins(false);
    // With an empty delta this pass yields nothing, so the costlier ordering waits until Reorder
    // finds a delta with atoms.
    if (!emptyFound)
        finishOrdering();
    else
        bindersFirst();
}

// bindersFirst runs last under each setting, because the earlier steps weigh sizes and can leave a
// literal ahead of the one that binds its variables.
void OrderedBody::finishOrdering() {
    if (reorder == 1)
        reorderBuiltins(true);
    else if (reorder == 2)
        AdvancedReordering();
    bindersFirst();
    VELMOR_CHECK(current == 0 && permutationHolds(),
                 "order and position are inverse permutations, the walk at its start");
}

bool OrderedBody::permutationHolds() const {
    for (unsigned i = 0; i < size; ++i)
        if (position[i] >= size || order[position[i]] != &(*body)[i])
            return false;
    return true;
}

bool OrderedBody::isRecursivePred(const LITERAL& lit) const {
    const PREDICATE_NAMES::TYPE k = lit.atom.getKind();
    if (k == PREDICATE_NAMES::PRED_EDB || k == PREDICATE_NAMES::PRED_BUILTIN)
        return false;
    return !solved[lit.atom.pred];
}

// Reorder may be called only while this is false: it needs a valid deltaLiteral and a further
// recursive literal.
bool OrderedBody::atEnd() const { return fails || deltaIsLast() || !semiNaive || deltaLiteral < 0; }

// ---------------------------------------------------------------------------
// Estimates

uint32_t OrderedBody::getSize(const LITERAL& lit) const {
    const ATOM& a = lit.atom;
    const unsigned pred = a.pred;
    switch (a.getKind()) {
        case PREDICATE_NAMES::PRED_EDB:
            return sizes[pred];
        case PREDICATE_NAMES::PRED_BUILTIN:
            return getSizeBuiltin(lit, 0, nullptr);
        case PREDICATE_NAMES::PRED_AGGREGATE:
            return UNKNOWN_SIZE;
        default:
            break;
    }
    // The index comes from the address, so lit has to be an element of the body and not a copy.
    const unsigned idx = unsigned(&lit - &(*body)[0]);
    const Range r = range[idx];
    const uint32_t old = sizes[pred];
    const uint32_t delta = deltaSizes ? deltaSizes[pred] : 0;
    // With 40 old atoms and 5 new ones the three ranges give 40, 5 and 45.
    if (r == RANGE_OLD)
        return old;
    if (r == RANGE_DELTA)
        return delta;
    return old + delta;
}

uint32_t OrderedBody::getSizeBuiltin(const LITERAL& lit, unsigned boundCount,
                                     const bool* bound) const {
    // Below setting 2 built-ins count as unknown and so sort behind the literals with a known
    // size.
    if (reorder < 2)
        return UNKNOWN_SIZE;
    bool last = false, isInt = false;
    int64_t v = 0;
    // With a single bound argument the estimate also gets its position and, for an integer
    // constant, its value. For arguments (X, 2, Z) with nothing else bound, last is false and v is
    // 2.
    if (boundCount == 1 && bound) {
        const std::vector<TERM>& ps = *lit.atom.getParams();
        for (unsigned i = 0; i < ps.size(); ++i) {
            const TERM& t = ps[i];
            if (t.isInt() || (t.isVariable() && t.index < MAX_VARS && bound[t.index])) {
                last = i + 1 == ps.size();
                isInt = t.isInt();
                if (isInt)
                    v = t.getInt();
                break;
            }
        }
    }
    return arith::builtinSize(int(lit.atom.pred), boundCount, last, isInt, v, maxInteger);
}

// Constants count as bound: p(a, X, Y) with X bound gives 2.
unsigned OrderedBody::getNumberBound(const LITERAL& lit, const bool* bound) const {
    if (lit.atom.isAggregate() || lit.atom.getParams() == nullptr)
        return 0;
    unsigned n = 0;
    for (const TERM& t : *lit.atom.getParams())
        if (!t.isVariable() || (t.index < MAX_VARS && bound[t.index]))
            ++n;
    return n;
}

// True when each argument is a variable that occurs fewer than threshold times. With 2, p(X, X)
// fails, since X counts twice there. An empty argument list passes, a null one does not.
bool OrderedBody::isIsolated(const unsigned* occ, const LITERAL& lit, unsigned threshold) const {
    if (lit.atom.isAggregate())
        return false;
    const std::vector<TERM>* ps = lit.atom.getParams();
    if (ps == nullptr)
        return false;
    for (const TERM& t : *ps)
        if (!t.isVariable() || t.index >= MAX_VARS || occ[t.index] >= threshold)
            return false;
    return true;
}

void OrderedBody::invert(unsigned p, unsigned q) {
    std::swap(order[p], order[q]);
    position[unsigned(order[p] - &(*body)[0])] = p;
    position[unsigned(order[q] - &(*body)[0])] = q;
}

// Unlike invert, this shifts the literals in between and keeps their order: place(0, 2) turns a,
// b, c, d into b, c, a, d.
void OrderedBody::place(unsigned from, unsigned to) {
    if (from == to)
        return;
    const LITERAL* l = order[from];
    if (from < to)
        for (unsigned p = from; p < to; ++p)
            order[p] = order[p + 1];
    else
        for (unsigned p = from; p > to; --p)
            order[p] = order[p - 1];
    order[to] = l;
    const unsigned lo = std::min(from, to), hi = std::max(from, to);
    for (unsigned p = lo; p <= hi; ++p)
        position[unsigned(order[p] - &(*body)[0])] = p;
}

// ---------------------------------------------------------------------------
// Built-ins after the literals that bind their variables

void OrderedBody::reorderBuiltins(bool compensate) {
    const unsigned S = size - isolatedCount;
    bool bound[MAX_VARS] = {false};
    // The orders met at position k before a move there. The moves at one
    // position follow from the order alone, so meeting an order again means
    // they came round (two built-ins that wait for the same later literal,
    // or that nothing binds, pass each other for ever): the built-in then
    // stays where it is.
    std::vector<std::vector<const LITERAL*>> seen;
    unsigned seenAt = 0;
    unsigned k = 0;
    while (k < S) {
        const LITERAL& L = *order[k];
        const std::vector<TERM>* ps = L.atom.getParams();
        if (!isBuiltinLit(L)) {
            if (ps)
                for (const TERM& t : *ps)
                    if (t.isVariable() && t.index < MAX_VARS)
                        bound[t.index] = true;
            // The check of -OGo0 must not reject a comparison on the variable
            // an assignment aggregate binds before it (N = #count{...}, N > 2).
            if (!compensate && L.atom.isAggregate()) {
                const AGGREGATEATOM& ag = L.atom.getAggregate();
                if (ag.assignment && ag.lower.isVariable() && ag.lower.index < MAX_VARS)
                    bound[ag.lower.index] = true;
            }
            ++k;
            continue;
        }
        // A repeated variable counts once, so u is the number of distinct unbound variables.
        bool pending[MAX_VARS] = {false};
        unsigned u = 0;
        for (const TERM& t : *ps)
            if (t.isVariable() && t.index < MAX_VARS && !bound[t.index] && !pending[t.index]) {
                pending[t.index] = true;
                ++u;
            }
        const bool comparison = isComparison(L);
        // An arithmetic built-in can compute one missing value, as with X and Y bound in X + Y =
        // Z, but a comparison needs all of its values.
        const unsigned allowance = comparison ? 0 : 1;
        // L stays at k and what it still lacks counts as bound from here on. Each accept advances
        // k, so the walk can't stall on a built-in that nothing binds.
        auto accept = [&] {
            for (unsigned v = 0; v < MAX_VARS; ++v)
                if (pending[v])
                    bound[v] = true;
            ++k;
        };
        if (u <= allowance) {
            accept();
            continue;
        }
        // Without moves an arithmetic built-in may stay and enumerate, while a comparison has
        // nothing to enumerate and ends the run.
        if (!compensate) {
            if (!comparison) {
                accept();
                continue;
            }
            std::fputs("Simple built-in predicate used on unbound parameters.\n", stderr);
            std::fputs("Could not compensate due to -OGo0 - giving up.\n", stderr);
            StopRun(1);
        }
        // Move L behind the literals that bind its pending variables.
        unsigned target = S - 1;
        for (unsigned m = k + 1; m < S; ++m) {
            const LITERAL& M = *order[m];
            const std::vector<TERM>* mps = M.atom.getParams();
            bool holdsPending = false;
            if (M.atom.isAggregate())
                holdsPending = aggregateTests(M, pending);
            else if (mps)
                for (const TERM& t : *mps)
                    if (t.isVariable() && t.index < MAX_VARS && pending[t.index])
                        holdsPending = true;
            // Stopping one before M lets L supply the value before another built-in uses it. When
            // M is the next literal the target is k itself and L stays.
            if (!comparison && isBuiltinLit(M) && holdsPending) {
                target = m - 1;
                break;
            }
            // A negated literal or an aggregate only tests its variables, it
            // binds none here: an arithmetic built-in that computes one of
            // them stays before it (it enumerates the value), or the literal
            // would be tested with the variable unbound.
            if (M.isNegative() || M.atom.isAggregate()) {
                if (!comparison && holdsPending) {
                    target = m - 1;
                    break;
                }
                continue;
            }
            if (!isComparison(M) && mps)
                for (const TERM& t : *mps)
                    if (t.isVariable() && t.index < MAX_VARS && pending[t.index]) {
                        pending[t.index] = false;
                        --u;
                    }
            // For X < Y, a(X), b(Y), u falls from 2 to 1 at a and to 0 at b, so the target is 2
            // and the order becomes a, b, X < Y.
            if (u <= allowance) {
                target = m;
                break;
            }
        }
        if (seenAt != k) {
            seen.clear();
            seenAt = k;
        }
        if (target <= k || std::find(seen.begin(), seen.end(), order) != seen.end()) {
            // Nothing later can bind it, or the moves came round: it stays
            // where it is.
            accept();
            continue;
        }
        seen.push_back(order);
        // k stays, so the literal that slid into its place is examined next.
        place(k, target);
    }
}

// Each position takes the first literal from there on whose variables are
// bound by the literals before it, so an order that reads nothing unbound
// stays as it is and a literal that does moves just behind the literal
// that binds the last of its variables. A literal that nothing binds (an
// unsafe body) keeps its place.
void OrderedBody::bindersFirst() {
    bool bound[MAX_VARS] = {false};
    for (unsigned k = 0; k < size; ++k) {
        unsigned m = k;
        // For not q(X), p(X) the search passes the first and places p(X) at 0, after which not
        // q(X) is ready.
        while (m < size && !readsOnlyBound(*order[m], bound))
            ++m;
        if (m < size)
            place(m, k);
        markBound(*order[k], bound);
    }
}

// Comparisons gather at the back of the walked positions. The others may change order, as with <,
// a, =, b, which ends as b, a, <, =; AdvancedReordering picks among them by weight afterwards.
void OrderedBody::moveSimpleBuiltins() {
    const unsigned S = size - isolatedCount;
    if (S == 0)
        return;
    unsigned back = S - 1;
    for (unsigned p = S; p-- > 0;) {
        if (isComparison(*order[p])) {
            invert(p, back);
            if (back == 0)
                break;
            --back;
        }
    }
}

// ---------------------------------------------------------------------------
// Advanced reordering

void OrderedBody::computeDomains(double* dom, unsigned* occ) {
    for (unsigned p = 0; p < positiveCount; ++p) {
        const LITERAL& lit = *order[p];
        if (!hasArgs(lit))
            continue;
        const uint32_t s = getSize(lit);
        const std::vector<TERM>& ps = *lit.atom.getParams();
        for (unsigned a = 0; a < ps.size(); ++a) {
            const TERM& t = ps[a];
            if (!t.isVariable() || t.index >= MAX_VARS)
                continue;
            ++occ[t.index];
            // dom keeps the largest estimate for a variable: 10 values in one literal and 50 in
            // another give 50. A maxInteger of -1 never raises it.
            const double d =
                isBuiltinLit(lit) ? double(maxInteger) : dictionary.get(lit.atom, a, solved, s);
            if (d > dom[t.index])
                dom[t.index] = d;
        }
    }
}

// Estimates how much matching the literal at p costs under the variables bound so far; the
// smallest weight is placed first. litSize and boundCount are set on each path, since
// AdvancedReordering breaks ties with them.
long double OrderedBody::weight_param(unsigned p, const bool* bound, const double* sel,
                                      const double* dom, const unsigned* occ, uint32_t& litSize,
                                      unsigned& boundCount) {
    const LITERAL& lit = *order[p];
    if (lit.atom.isAggregate()) {
        litSize = UNKNOWN_SIZE;
        boundCount = 0;
        return 999999999.0L;
    }
    const unsigned b = getNumberBound(lit, bound);
    boundCount = b;
    const bool builtin = isBuiltinLit(lit);
    litSize = builtin ? getSizeBuiltin(lit, b, bound) : getSize(lit);
    // A fully bound literal is a plain test, so it goes before those that enumerate; -2 puts a
    // positive one ahead of a negated one.
    if (b == lit.atom.getArity())
        return lit.negative ? -1.0L : -2.0L;
    if (builtin) {
        // Weight 0 places a built-in with enough bound arguments behind the plain tests and ahead
        // of each literal with a positive weight.
        if (b == 2 || (b == 1 && lit.atom.pred == BUILTIN_SUCC))
            return 0.0L;
        return 999999998.0L;
    }
    if (lit.negative)
        return 999999999.0L;
    long double w = litSize;
    const std::vector<TERM>& ps = *lit.atom.getParams();
    for (unsigned a = 0; a < ps.size(); ++a) {
        const TERM& t = ps[a];
        if (!t.isVariable() || t.index >= MAX_VARS)
            continue;
        const unsigned v = t.index;
        const long double d2 = (long double)divisor(dom[v]) * divisor(dom[v]);
        // A variable that occurs once joins nothing and skips this factor. With size 100, a domain
        // of 10 and sel still 10, a shared variable gives 100 * 10 / 100 = 10; once bound, with 10
        // distinct values here, it gives 10 * 10 / 100 = 1.
        if (occ[v] > 1)
            w = w * sel[v] / d2;
        if (bound[v]) {
            const double s = dictionary.get(lit.atom, a, solved, litSize);
            w = s * w / d2;
        }
    }
    return w;
}

void OrderedBody::updateSelectivity(const LITERAL& lit, double* sel, bool* bound, const double* dom,
                                    uint32_t litSize) {
    const std::vector<TERM>& ps = *lit.atom.getParams();
    const bool builtin = isBuiltinLit(lit);
    for (unsigned a = 0; a < ps.size(); ++a) {
        const TERM& t = ps[a];
        if (!t.isVariable() || t.index >= MAX_VARS)
            continue;
        const unsigned v = t.index;
        bound[v] = true;
        const double s = builtin ? 1.0 : dictionary.get(lit.atom, a, solved, litSize);
        // Each placed literal narrows the values left for its variables: 5 distinct values against
        // a domain of 10 bring sel from 10 to 5.
        sel[v] = s * sel[v] / divisor(dom[v]);
    }
}

// A greedy choice: position k takes the literal of least weight given the variables bound before
// k, and earlier choices are not revisited.
void OrderedBody::AdvancedReordering() {
    const unsigned S = size - isolatedCount;
    if (S <= 1)
        return;
    bool bound[MAX_VARS] = {false};
    double dom[MAX_VARS] = {0.0};
    unsigned occ[MAX_VARS] = {0};
    // Has to come before the choice: the comparisons then fill the end, and the loop below passes
    // over them as candidates.
    moveSimpleBuiltins();
    computeDomains(dom, occ);
    double sel[MAX_VARS];
    std::copy(dom, dom + MAX_VARS, sel);
    for (unsigned k = 0; k < S; ++k) {
        uint32_t bestSize = 0;
        unsigned bestBound = 0;
        unsigned best = k;
        long double bestWeight = weight_param(k, bound, sel, dom, occ, bestSize, bestBound);
        unsigned bestUnbound =
            order[k]->atom.getArity() - std::min(bestBound, order[k]->atom.getArity());
        for (unsigned m = k + 1; m < S; ++m) {
            if (isComparison(*order[m]))
                continue;
            uint32_t sz = 0;
            unsigned bc = 0;
            const long double w = weight_param(m, bound, sel, dom, occ, sz, bc);
            const unsigned arity = order[m]->atom.getArity();
            const unsigned unbound = arity - std::min(bc, arity);
            // Equal weights fall back to the smaller size, then to more unbound arguments; on a
            // full tie the later literal wins.
            if (w < bestWeight || (w == bestWeight &&
                                   (sz < bestSize || (sz == bestSize && unbound >= bestUnbound)))) {
                best = m;
                bestWeight = w;
                bestSize = sz;
                bestUnbound = unbound;
            }
        }
        if (best != k)
            invert(k, best);
        const LITERAL& chosen = *order[k];
        // Done before the next position, whose weights depend on the variables bound here.
        if (hasArgs(chosen))
            updateSelectivity(chosen, sel, bound, dom, getSize(chosen));
    }
}

// ---------------------------------------------------------------------------
// Passing the delta role on

void OrderedBody::Reorder() {
    emptyFound = false;
    const unsigned old = unsigned(deltaLiteral);
    // The range changes before getSize is asked, which now gives the old size instead of the
    // delta.
    range[old] = RANGE_OLD;
    const uint32_t s = getSize((*body)[old]);
    // This literal reads old atoms in all later passes, so with none of them no later pass can
    // yield anything.
    if (s == 0) {
        emptyFound = fails = true;
        return;
    }
    const unsigned lastNonIsolated = positiveCount - isolatedCount;  // one past
    // The size went from delta to old, so the literal slides to its new place: from 5 to 40 it
    // moves behind the following neighbours smaller than 40.
    if (reorder != 0 && position[old] < lastNonIsolated) {
        unsigned p = position[old];
        if (s < deltaSize) {
            while (p > 0 && getSize(*order[p - 1]) > s) {
                invert(p - 1, p);
                --p;
            }
        } else if (s > deltaSize) {
            while (p + 1 < lastNonIsolated && getSize(*order[p + 1]) < s) {
                invert(p, p + 1);
                ++p;
            }
        }
    }
    // The role moves on in body order, not in matching order, which keeps recursive literals
    // before the delta on old and later ones on both.
    unsigned next = old + 1;
    while (next < size && !recursive[next])
        ++next;
    if (next >= size) {
        // no further recursive literal (callers check deltaIsLast first)
        fails = true;
        emptyFound = true;
        return;
    }
    deltaLiteral = int(next);
    range[next] = RANGE_DELTA;
    const uint32_t s2 = getSize((*body)[next]);
    current = 0;
    if (s2 == 0) {
        emptyFound = true;
        if (next == lastRecursive)
            return;
        // At the front the empty delta is met before another literal is enumerated.
        if (reorder != 0)
            place(position[next], 0);
    } else if (reorder != 0) {
        unsigned p = position[next];
        while (p > 0 && getSize(*order[p - 1]) > s2) {
            invert(p - 1, p);
            --p;
        }
    }
    // Kept for the next call, which compares it with the old size of this literal.
    deltaSize = s2;
    if (!emptyFound)
        finishOrdering();
}

}  // namespace velmor::grounding
