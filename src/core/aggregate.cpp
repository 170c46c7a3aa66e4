/*
 * Keeps, for each ground aggregate, an interval from lower to upper that its value can still take,
 * and narrows it as elements become true or false. A function is set up by initBounds, widened by
 * the one-argument updateBounds for each possible element, and then narrowed by the two-argument
 * updateBounds; the product also needs finishBounds between the two phases. Aggregate atoms own
 * their function until internFunction moves it, and its ground set before it, into global tables,
 * after which only an index is kept and equal functions are shared. Copies duplicate owned objects
 * but share interned ones, and compareParts supplies both the equality test and the ordering of
 * atoms.
 */
#include "core/aggregate.h"

#include <climits>
#include <cstdlib>
#include <iostream>

#include "core/end_of_run.h"
#include "core/state.h"

namespace velmor {

namespace {
// A value at or past the saturation limit on either side stands for "at least this large", no
// longer for an exact number.
inline bool isHeld(int64_t v) { return v >= kAggregateSaturation || v <= -kAggregateSaturation; }

// The value of a guard after instantiation, as a 64-bit number, clamped
// back into the 32-bit range when it is made inclusive.
inline int clampInt(long long v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// A function-local static, so getGroundSet can return a reference even when there is no set.
const AGGREGATESET& emptyAggregateSet() {
    static const AGGREGATESET empty;
    return empty;
}

// Terms decide first and the atom's index breaks ties, so 0 means that both parts agree.
int compareElement(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b) {
    if (int c = compareTerms(a.first, b.first))
        return c;
    return a.second.index < b.second.index ? -1 : (a.second.index > b.second.index ? 1 : 0);
}

inline int compareBool(bool a, bool b) { return a == b ? 0 : (a ? 1 : -1); }
inline int compareInt(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

const char* aggregateKindName(unsigned kind) {
    // Indexed directly by the kind, so the names must stay in the order of the AGGR_ constants. A
    // kind outside the range gives an empty string.
    static const char* const names[AGGR_KINDS] = {"#any", "#avg", "#count", "#max",
                                                  "#min", "#sum", "#times"};
    return kind < AGGR_KINDS ? names[kind] : "";
}

// Adds up the hashes of the atoms and leaves the terms out. Sets that differ only in their terms
// therefore collide, and AggregateSetEqual tells them apart.
size_t AggregateSetHash::operator()(const AGGREGATESET& s) const noexcept {
    uint32_t h = 0;
    for (const AGGREGATEELEMENT& e : s)
        h += atomHash(e.second.getTheRealOne());
    return h;
}

bool AggregateSetEqual::operator()(const AGGREGATESET& a, const AGGREGATESET& b) const {
    // Equal sizes are required before the walk below, because its loop tests only the first
    // iterator for the end.
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->second.index != j->second.index || i->first != j->first)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// AGGREGATEFUNCTION

AGGREGATEFUNCTION::AGGREGATEFUNCTION(unsigned k, const std::vector<TERM>& vars,
                                     const TCONJUNCTION<TLITERAL<ATOM>>& conj)
    : variables(vars), conjunction(conj), groundSet(std::make_unique<AGGREGATESET>()), kind(k) {}

// An owned ground set is duplicated, while an interned one is shared through setIndex. Fields that
// only a derived function has are not copied here; copyExtraFrom transfers those.
AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o)
    : variables(o.variables),
      conjunction(o.conjunction),
      setIndex(o.setIndex),
      groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr),
      lower(o.lower),
      upper(o.upper),
      kind(o.kind) {}

AGGREGATEFUNCTION::AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* substitution)
    : variables(o.variables),
      setIndex(o.setIndex),
      groundSet(o.groundSet ? std::make_unique<AGGREGATESET>(*o.groundSet) : nullptr),
      lower(o.lower),
      upper(o.upper),
      kind(o.kind) {
    // Only the first literal is carried over, with its atom instantiated by the substitution; an
    // empty conjunction stays empty. The variables above are copied as they are, without
    // substitution.
    if (!o.conjunction.empty())
        conjunction.add(TLITERAL<ATOM>(false, ATOM(o.conjunction.front().atom, substitution)));
}

AGGREGATEFUNCTION::~AGGREGATEFUNCTION() = default;

// Copies by the stored kind, since the object is known here only by its base type. A kind without
// a function object yields null, which callers keep as "no function".
std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::newAggregateFunction() const {
    switch (kind) {
        case AGGR_COUNT:
            return std::make_unique<COUNTFUNCTION>(*this);
        case AGGR_MAX:
            return std::make_unique<MAXFUNCTION>(*this);
        case AGGR_MIN:
            return std::make_unique<MINFUNCTION>(*this);
        case AGGR_SUM:
            return std::make_unique<SUMFUNCTION>(*this);
        case AGGR_TIMES:
            return std::make_unique<TIMESFUNCTION>(*this);
        // An #avg function exists only where #avg is evaluated (in the
        // database): its copy is one too.
        case AGGR_AVG:
            return std::make_unique<SUMFUNCTION>(*this);
        default:
            return nullptr;
    }
}

// Same dispatch as newAggregateFunction, but with the substitution applied. AGGR_AVG has no case
// here and gives null, so an instantiated average atom ends up without a function.
std::unique_ptr<AGGREGATEFUNCTION> AGGREGATEFUNCTION::newInstantiated(const TERM* s) const {
    switch (kind) {
        case AGGR_COUNT:
            return std::make_unique<COUNTFUNCTION>(*this, s);
        case AGGR_MAX:
            return std::make_unique<MAXFUNCTION>(*this, s);
        case AGGR_MIN:
            return std::make_unique<MINFUNCTION>(*this, s);
        case AGGR_SUM:
            return std::make_unique<SUMFUNCTION>(*this, s);
        case AGGR_TIMES:
            return std::make_unique<TIMESFUNCTION>(*this, s);
        default:
            return nullptr;
    }
}

void AGGREGATEFUNCTION::printIntegerError() {
    std::cerr << "Error: the free variable inside the aggregate can be " << std::endl
              << "instantiated only with integers values." << std::endl;
}

// Ends the run with status 1 on a term that is not an integer. The numeric updates call it before
// getInt for that reason; counting does not need it, as it ignores the value.
void AGGREGATEFUNCTION::verifyIsInt(const TERM& t) const {
    if (t.type == TERM::INTEGER)
        return;
    printIntegerError();
    StopRunDirect(1);
}

bool AGGREGATEFUNCTION::hasGroundSet() const {
    // A set is either owned or interned; an index past the end of the table means neither.
    return groundSet != nullptr || setIndex < i2hAggregateSetTable.size();
}

const AGGREGATESET& AGGREGATEFUNCTION::getGroundSet() const {
    if (groundSet)
        return *groundSet;
    // The table holds pointers to the entries of h2iAggregateSetTable, so those entries must keep
    // their addresses while that table grows.
    if (setIndex < i2hAggregateSetTable.size())
        return i2hAggregateSetTable[setIndex]->first;
    return emptyAggregateSet();
}

void AGGREGATEFUNCTION::internGroundSet() {
    if (!groundSet)
        return;
    SETTABLE& table = h2iAggregateSetTable;
    // The size before the insertion is the position push_back will use below. Both tables must
    // grow together, or the stored indexes would point to the wrong sets.
    unsigned next = static_cast<unsigned>(table.size());
    auto r = table.try_emplace(std::move(*groundSet), next);
    if (r.second)
        i2hAggregateSetTable.push_back(&*r.first);
    setIndex = r.first->second;
    // The set has been moved into the table or was a duplicate of one there. Dropping it makes
    // getGroundSet go through setIndex and turns a second call into a no-op.
    groundSet.reset();
}

// ---------------------------------------------------------------------------
// Bounds of the five functions

int64_t saturatingProduct(int64_t a, int64_t b) {
    int64_t r;
    // On overflow r is unusable, so the sign comes from the operands. A product that fits but
    // reaches the limit is cut back to it as well, so held values do not creep further. A factor 0
    // still gives 0.
    if (__builtin_mul_overflow(a, b, &r) || isHeld(r))
        return ((a < 0) != (b < 0)) ? -kAggregateSaturation : kAggregateSaturation;
    return r;
}

// The count lies between the elements already true and those not yet false. Three elements give
// 0..3; one turning true and another false leaves 1..2.
void COUNTFUNCTION::initBounds() {
    lower = 0;
    upper = 0;
}
void COUNTFUNCTION::updateBounds(const TERM&) { ++upper; }
void COUNTFUNCTION::updateBounds(const TERM&, bool becameTrue) {
    if (becameTrue)
        ++lower;
    else
        --upper;
}

void SUMFUNCTION::initBounds() {
    lower = 0;
    upper = 0;
}
// Upper is the sum of every possible element and lower that of the true ones, which brackets the
// result as long as no value is negative. Values 2, 3 and 5 start at 0..10; 3 true gives 3..10,
// then 5 false gives 3..5.
void SUMFUNCTION::updateBounds(const TERM& v) {
    verifyIsInt(v);
    upper += v.getInt();
}
void SUMFUNCTION::updateBounds(const TERM& v, bool becameTrue) {
    verifyIsInt(v);
    if (becameTrue)
        lower += v.getInt();
    else
        upper -= v.getInt();
}

TIMESFUNCTION::TIMESFUNCTION(unsigned k, const std::vector<TERM>& vars,
                             const TCONJUNCTION<TLITERAL<ATOM>>& conj)
    : AGGREGATEFUNCTION(k, vars, conj) {
    // An empty product is 1. Lower starts at 0 because a factor 0 may still come; until that is
    // ruled out, the true factors are gathered in trueProduct.
    lower = 0;
    upper = 1;
    trueProduct = 1;
}
void TIMESFUNCTION::copyExtraFrom(const AGGREGATEFUNCTION& o) {
    if (auto t = dynamic_cast<const TIMESFUNCTION*>(&o)) {
        trueProduct = t->trueProduct;
        possibleZeros = t->possibleZeros;
    }
}
void TIMESFUNCTION::initBounds() {
    lower = 0;
    upper = 1;
    trueProduct = 1;
    possibleZeros = 0;
}
void TIMESFUNCTION::updateBounds(const TERM& v) {
    verifyIsInt(v);
    int x = v.getInt();
    // A zero is only counted, not multiplied into upper, since the largest product is reached when
    // that element is false.
    if (x > 0)
        upper = saturatingProduct(upper, x);
    else if (x == 0)
        ++possibleZeros;
}
// Example with 0, 2 and 3: the start is 0..6 with one possible zero. 2 true sets trueProduct to 2
// and lower stays 0; 0 false removes the last zero and lifts lower to 2; 3 false divides upper to
// 2, so the value is fixed.
void TIMESFUNCTION::updateBounds(const TERM& v, bool becameTrue) {
    verifyIsInt(v);
    // A true factor 0 has fixed the product at 0, and no later element can change it.
    if (lower == 0 && upper == 0 && trueProduct == 0)
        return;
    int x = v.getInt();
    if (becameTrue) {
        // Once lower is nonzero it carries the true product itself and trueProduct is no longer
        // updated.
        if (lower != 0)
            lower = saturatingProduct(lower, x);
        else
            trueProduct = saturatingProduct(trueProduct, x);
        if (trueProduct == 0)
            upper = 0;
    } else if (x != 0) {
        // a held product stays held: dividing it would under-estimate
        if (!isHeld(upper))
            upper /= x;
    } else if (--possibleZeros == 0) {
        // the last factor 0 is gone: the true factors are the least product
        lower = trueProduct;
    }
}
// Call it after the possible elements are in and before lower starts to grow by itself, because it
// resets lower to trueProduct. Without a possible zero, 2 and 3 go from 0..6 to 1..6.
void TIMESFUNCTION::finishBounds() {
    if (possibleZeros == 0)
        lower = trueProduct;
    if (trueProduct == 0)
        upper = 0;
}
MAXFUNCTION::MAXFUNCTION(unsigned k, const std::vector<TERM>& vars,
                         const TCONJUNCTION<TLITERAL<ATOM>>& conj)
    : AGGREGATEFUNCTION(k, vars, conj) {
    // INT_MIN is the maximum of no elements, so any larger value replaces it.
    lower = upper = undefExtreme = trueExtreme = INT_MIN;
}
void MAXFUNCTION::copyExtraFrom(const AGGREGATEFUNCTION& o) {
    if (auto m = dynamic_cast<const MAXFUNCTION*>(&o)) {
        undefExtreme = m->undefExtreme;
        trueExtreme = m->trueExtreme;
    }
}
void MAXFUNCTION::initBounds() { lower = upper = undefExtreme = trueExtreme = INT_MIN; }
void MAXFUNCTION::updateBounds(const TERM& v) {
    verifyIsInt(v);
    int x = v.getInt();
    if (x > undefExtreme)
        undefExtreme = x;
    // The true elements alone guarantee lower; upper also counts those still possible. Values 4
    // and 7 give INT_MIN..7, and 4 becoming true gives 4..7.
    lower = trueExtreme;
    upper = trueExtreme > undefExtreme ? trueExtreme : undefExtreme;
}
// A false element leaves undefExtreme unchanged here, so upper may stay above what the remaining
// elements can reach; it is still a valid bound.
void MAXFUNCTION::updateBounds(const TERM& v, bool becameTrue) {
    if (becameTrue) {
        verifyIsInt(v);
        int x = v.getInt();
        if (x > trueExtreme)
            trueExtreme = x;
    }
    lower = trueExtreme;
    upper = trueExtreme > undefExtreme ? trueExtreme : undefExtreme;
}

// Without elements the minimum is INT_MAX, as when every element is false;
// an undefined extreme of INT_MIN means that no element was seen.
MINFUNCTION::MINFUNCTION(unsigned k, const std::vector<TERM>& vars,
                         const TCONJUNCTION<TLITERAL<ATOM>>& conj)
    : AGGREGATEFUNCTION(k, vars, conj) {
    // The qualified call names this class's own version, the one that would run during
    // construction in any case.
    MINFUNCTION::initBounds();
}
void MINFUNCTION::copyExtraFrom(const AGGREGATEFUNCTION& o) {
    if (auto m = dynamic_cast<const MINFUNCTION*>(&o)) {
        undefExtreme = m->undefExtreme;
        trueExtreme = m->trueExtreme;
    }
}
void MINFUNCTION::initBounds() {
    lower = upper = trueExtreme = INT_MAX;
    undefExtreme = INT_MIN;
}
void MINFUNCTION::updateBounds(const TERM& v) {
    verifyIsInt(v);
    int x = v.getInt();
    // The INT_MIN mark has to be tested apart, since no first value could be smaller than it.
    if (undefExtreme == INT_MIN || x < undefExtreme)
        undefExtreme = x;
    // Mirror image of the maximum: true elements cap the value, and possible ones can still lower
    // it. Values 4 and 7 give 4..INT_MAX, and 7 becoming true gives 4..7.
    upper = trueExtreme;
    lower = trueExtreme < undefExtreme ? trueExtreme : undefExtreme;
}
// The elements must have been counted in by the other updateBounds first; otherwise the INT_MIN
// mark in undefExtreme would be taken as the lower bound.
void MINFUNCTION::updateBounds(const TERM& v, bool becameTrue) {
    if (becameTrue) {
        verifyIsInt(v);
        int x = v.getInt();
        if (trueExtreme == INT_MAX || x < trueExtreme)
            trueExtreme = x;
    }
    upper = trueExtreme;
    lower = trueExtreme < undefExtreme ? trueExtreme : undefExtreme;
}

// ---------------------------------------------------------------------------
// AGGREGATEFUNCTIONPTR

AGGREGATEFUNCTIONPTR& AGGREGATEFUNCTIONPTR::operator=(const AGGREGATEFUNCTIONPTR& o) {
    // The handle owns its function, so assignment makes a separate copy; an empty handle stays
    // empty.
    if (this != &o)
        ptr = o.ptr ? o.ptr->newAggregateFunction() : nullptr;
    return *this;
}

// ---------------------------------------------------------------------------
// AGGREGATEATOM

namespace {
std::unique_ptr<AGGREGATEFUNCTION> makeFunction(unsigned kind, const std::vector<TERM>& vars,
                                                const TCONJUNCTION<TLITERAL<ATOM>>& conj,
                                                bool averageEvaluated) {
    switch (kind) {
        case AGGR_COUNT:
            return std::make_unique<COUNTFUNCTION>(kind, vars, conj);
        case AGGR_MAX:
            return std::make_unique<MAXFUNCTION>(kind, vars, conj);
        case AGGR_MIN:
            return std::make_unique<MINFUNCTION>(kind, vars, conj);
        case AGGR_SUM:
            return std::make_unique<SUMFUNCTION>(kind, vars, conj);
        case AGGR_TIMES:
            return std::make_unique<TIMESFUNCTION>(kind, vars, conj);
        case AGGR_AVG:
            // An average is computed with a sum function, and only when the caller asks for its
            // evaluation; otherwise the atom has no function.
            return averageEvaluated ? std::make_unique<SUMFUNCTION>(kind, vars, conj) : nullptr;
        default:
            return nullptr;
    }
}
}  // namespace

AGGREGATEATOM::AGGREGATEATOM(const std::pair<TERM, bool>& lowerGuard,
                             const std::pair<TERM, bool>& upperGuard,
                             const AGGREGATEPRED& aggregate, bool averageEvaluated)
    : func(makeFunction(aggregate.kind, aggregate.variables, aggregate.conjunction,
                        averageEvaluated)),
      lower(lowerGuard.first),
      lowerInclusive(lowerGuard.second),
      upper(upperGuard.first),
      upperInclusive(upperGuard.second),
      aggregateKind(aggregate.kind) {}

// An owned function is duplicated, whereas funcIndex makes the copy share an interned one.
AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& o)
    : func(o.func ? o.func->newAggregateFunction() : nullptr),
      funcIndex(o.funcIndex),
      lower(o.lower),
      lowerInclusive(o.lowerInclusive),
      upper(o.upper),
      upperInclusive(o.upperInclusive),
      assignment(o.assignment),
      aggregateKind(o.aggregateKind) {}

AGGREGATEATOM::AGGREGATEATOM(const AGGREGATEATOM& o, const TERM* s)
    : assignment(o.assignment), aggregateKind(o.aggregateKind) {
    // Guards: substituted, and made inclusive.
    auto guardValue = [s](const TERM& g) -> long long {
        // Widened to 64 bits so that the 1 added or subtracted below cannot overflow; clampInt
        // then brings the result back.
        return g.type == TERM::VARIABLE ? s[g.index].getInt() : g.getInt();
    };
    if (o.lowerInclusive) {
        lower = o.lower.type == TERM::VARIABLE ? TERM(s[o.lower.index].getInt(), 0) : o.lower;
    } else {
        // Over integers, "above 3" is "at least 4", and likewise an exclusive upper guard 7
        // becomes 6. After this constructor both guards are inclusive.
        lower = TERM(clampInt(guardValue(o.lower) + 1), 0);
    }
    lowerInclusive = true;
    if (o.upperInclusive) {
        upper = o.upper.type == TERM::VARIABLE ? TERM(s[o.upper.index].getInt(), 0) : o.upper;
    } else {
        upper = TERM(clampInt(guardValue(o.upper) - 1), 0);
    }
    upperInclusive = true;
    // The source may own its function or have it interned; either way the new atom owns the
    // instantiated one.
    if (o.hasFunction())
        func = o.getAggregateFunction().newInstantiated(s);
}

AGGREGATEATOM& AGGREGATEATOM::operator=(const AGGREGATEATOM& o) {
    if (this == &o)
        return *this;
    func = o.func ? o.func->newAggregateFunction() : nullptr;
    funcIndex = o.funcIndex;
    lower = o.lower;
    lowerInclusive = o.lowerInclusive;
    upper = o.upper;
    upperInclusive = o.upperInclusive;
    assignment = o.assignment;
    aggregateKind = o.aggregateKind;
    return *this;
}

AGGREGATEATOM::~AGGREGATEATOM() = default;

bool AGGREGATEATOM::hasFunction() const {
    if (func)
        return true;
    // Interned functions exist only for kinds with a function object.
    return funcIndex < i2hAggregateFunctionTable.size() &&
           i2hAggregateFunctionTable[funcIndex]->first->kind == aggregateKind;
}

// Call only when hasFunction holds, as the index is not checked. An interned function is shared by
// every atom with that index, so changing its bounds through this reference changes them for all.
AGGREGATEFUNCTION& AGGREGATEATOM::getAggregateFunction() const {
    if (func)
        return *func;
    return *i2hAggregateFunctionTable[funcIndex]->first.ptr;
}

void AGGREGATEATOM::internFunction() {
    if (!func)
        return;
    // Done first, so that the function enters the table with a set index instead of a set of its
    // own.
    func->internGroundSet();
    FUNCTABLE& table = h2iAggregateFunctionTable;
    // Taken before the insertion, so it matches the position of the push_back below.
    unsigned next = static_cast<unsigned>(table.size());
    // adopted by the table, or released with the handle
    auto r = table.try_emplace(AGGREGATEFUNCTIONPTR(std::move(func)), next);
    if (r.second) {
        i2hAggregateFunctionTable.push_back(&*r.first);
        ++aggregateFunctionsCount;
    }
    // The move has emptied func, so getAggregateFunction now reads the table through this index,
    // and calling again does nothing.
    funcIndex = r.first->second;
}

namespace {
const AGGREGATEFUNCTION* functionOf(const AGGREGATEATOM& a) {
    return a.hasFunction() ? &a.getAggregateFunction() : nullptr;
}

// The parts of two aggregate atoms, three-way, in the fixed order: guards,
// assignment, aggregated variables, the first literal's atom, ground sets,
// lower-bound fields.
int compareParts(const AGGREGATEATOM& a, const AGGREGATEATOM& b, bool total) {
    // Returns at the first part that differs. With total false, only zero or nonzero is
    // meaningful, not the sign.
    if (int c = compareBool(a.lowerInclusive, b.lowerInclusive))
        return c;
    if (int c = TERM::compare(a.lower, b.lower))
        return c;
    if (int c = compareBool(a.upperInclusive, b.upperInclusive))
        return c;
    if (int c = TERM::compare(a.upper, b.upper))
        return c;
    if (int c = compareBool(a.assignment, b.assignment))
        return c;
    const AGGREGATEFUNCTION *fa = functionOf(a), *fb = functionOf(b);
    // An atom without a function sorts before one that has it; two without are equal, since no
    // further parts exist to compare.
    if (!fa || !fb)
        return compareBool(fa != nullptr, fb != nullptr);
    if (int c = compareTerms(fa->variables, fb->variables))
        return c;
    bool ea = fa->conjunction.empty(), eb = fb->conjunction.empty();
    if (ea || eb) {
        // Reached with at least one side empty: the empty one sorts first, and if both are empty
        // the comparison goes on.
        if (int c = compareBool(!ea, !eb))
            return c;
    } else {
        // The cheaper inequality test yields just 0 or 1, which is enough for differs but gives no
        // order.
        int c = total ? ATOM::order(fa->conjunction.front().atom, fb->conjunction.front().atom)
                      : (fa->conjunction.front().atom != fb->conjunction.front().atom);
        if (c)
            return c;
    }
    bool sa = fa->hasGroundSet(), sb = fb->hasGroundSet();
    if (int c = compareBool(sa, sb))
        return c;
    if (sa) {
        const AGGREGATESET &ga = fa->getGroundSet(), &gb = fb->getGroundSet();
        // Sizes come first, which also lets the loop below test only one iterator for the end.
        if (int c = compareInt(ga.size(), gb.size()))
            return c;
        for (auto i = ga.begin(), j = gb.begin(); i != ga.end(); ++i, ++j)
            if (int c = compareElement(*i, *j))
                return c;
    }
    return compareInt(fa->lower, fb->lower);
}
}  // namespace

// Folds the result to 0 or 1, because the sign from the non-total comparison carries no order.
int AGGREGATEATOM::differs(const AGGREGATEATOM& a, const AGGREGATEATOM& b) {
    return compareParts(a, b, false) != 0 ? 1 : 0;
}

// Negative, zero or positive, usable for sorting.
int AGGREGATEATOM::order(const AGGREGATEATOM& a, const AGGREGATEATOM& b) {
    return compareParts(a, b, true);
}

}  // namespace velmor
