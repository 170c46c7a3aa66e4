// Aggregate atoms and the aggregate-function family.
//
// How it works: an aggregate literal such as 1 <= #count{X : p(X)} < 3 is an
// ATOM of the function's name (kind PRED_AGGREGATE, arity 0) holding an
// AGGREGATEATOM: two guards (a term and an inclusive flag each), an
// assignment flag, and an AGGREGATEFUNCTION. The function carries the
// aggregated variables, the conjunction (after standardisation a single
// positive literal), and once grounded its ground set: the (tuple, ground
// atom) elements that are still undefined; true elements are folded into the
// bounds. The subclasses keep running bounds of the aggregate's value while
// elements become possible, true or false.
//
// After grounding, ground sets are interned in
// AGGREGATEFUNCTION::h2iAggregateSetTable (the function then keeps only
// `setIndex`, `groundSet` is null) and functions in
// AGGREGATEATOM::h2iAggregateFunctionTable (the atom keeps only `funcIndex`,
// `func` is null). Every operation uses the own object when present, else
// the interned one.
//
// Kinds: 0 "#any", 1 "#avg" (a SUMFUNCTION in database-support mode only),
// 2 "#count", 3 "#max", 4 "#min", 5 "#sum", 6 "#times".
//
// Bounds are 64-bit: sums of 32-bit values never wrap. Products are held
// within +-kAggregateSaturation (2^62): a product that would go beyond is
// held at the limit with its sign, and a held upper bound stays held when an
// element leaves, so it still over-approximates. Every guard is a 32-bit
// integer, so a held bound compares with a guard as the true product would;
// a value that must become a term (an assignment) and lies outside the
// 32-bit range is an error of the grounder.
//
// Invariant: an integer guard is inclusive after instantiation; a missing
// guard is the integer 0 (lower) or 2147483647 (upper).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/atom.h"
#include "core/conjunction.h"
#include "core/literal.h"

namespace velmor {

// The magnitude at which products of aggregate values are held.
constexpr int64_t kAggregateSaturation = int64_t(1) << 62;
// a * b, held within +-kAggregateSaturation.
int64_t saturatingProduct(int64_t a, int64_t b);
// A bound value that is a 32-bit integer, so it can become a term.
inline bool fitsTermInteger(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

enum AGGREGATEKIND : unsigned {
    AGGR_ANY = 0,
    AGGR_AVG = 1,
    AGGR_COUNT = 2,
    AGGR_MAX = 3,
    AGGR_MIN = 4,
    AGGR_SUM = 5,
    AGGR_TIMES = 6,
    AGGR_KINDS = 7
};

// "#any", "#avg", "#count", "#max", "#min", "#sum", "#times" by kind.
const char* aggregateKindName(unsigned kind);

// The grammar's record of an aggregate.
struct AGGREGATEPRED {
    unsigned kind = 0;
    std::vector<TERM> variables;
    TCONJUNCTION<TLITERAL<ATOM>> conjunction;

    AGGREGATEPRED() = default;
    AGGREGATEPRED(unsigned k, const std::vector<TERM>& vars,
                  const TCONJUNCTION<TLITERAL<ATOM>>& conj)
        : kind(k), variables(vars), conjunction(conj) {}
};

// One element of a ground set: the values of the aggregated variables and
// the ground atom. Ordered by the tuple (term order) then by atom index.
using AGGREGATEELEMENT = std::pair<std::vector<TERM>, GATOM>;
using AGGREGATESET = std::set<AGGREGATEELEMENT>;

struct AggregateSetHash {
    size_t operator()(const AGGREGATESET& s) const noexcept;
};
struct AggregateSetEqual {
    bool operator()(const AGGREGATESET& a, const AGGREGATESET& b) const;
};

class AGGREGATEFUNCTION {
public:
    using SETTABLE =
        std::unordered_map<AGGREGATESET, unsigned, AggregateSetHash, AggregateSetEqual>;

    std::vector<TERM> variables;
    TCONJUNCTION<TLITERAL<ATOM>> conjunction;
    unsigned setIndex = 0;
    std::unique_ptr<AGGREGATESET> groundSet;  // null once interned
    int64_t lower = 0;
    int64_t upper = 0;
    unsigned kind = 0;

    static SETTABLE& h2iAggregateSetTable;
    static std::vector<const SETTABLE::value_type*>& i2hAggregateSetTable;

    // A fresh function of a kind with an empty own ground set.
    AGGREGATEFUNCTION(unsigned k, const std::vector<TERM>& vars,
                      const TCONJUNCTION<TLITERAL<ATOM>>& conj);
    // Base-part copy (ground set deep-copied when present).
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o);
    // Base-part instantiation: the conjunction becomes the first literal's
    // atom instantiated, as a positive literal.
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION& o, const TERM* substitution);
    AGGREGATEFUNCTION& operator=(const AGGREGATEFUNCTION&) = delete;
    virtual ~AGGREGATEFUNCTION();

    virtual void initBounds() {}
    virtual void updateBounds(const TERM& /*value*/) {}
    virtual void updateBounds(const TERM& /*value*/, bool /*becameTrue*/) {}
    virtual void finishBounds() {}
    virtual int getMaxUndef() const { return 0; }
    virtual int getMinUndef() const { return 0; }
    virtual int getMinTrue() const { return 0; }
    virtual void setMaxUndef(int) {}
    virtual void setMinUndef(int) {}

    // A copy of the right class for `kind` (base copy plus subclass fields);
    // null for kinds without a function object.
    std::unique_ptr<AGGREGATEFUNCTION> newAggregateFunction() const;
    // An instantiated copy of the right class; null for kinds 0 and 1.
    std::unique_ptr<AGGREGATEFUNCTION> newInstantiated(const TERM* substitution) const;

    // Ends the run with the integer error unless the term is an INTEGER.
    void verifyIsInt(const TERM& t) const;
    // Whether an element of this value can enter the bounds: every value
    // for #count, an INTEGER for the others (verifyIsInt's test).
    bool takesValue(const TERM& t) const { return kind == AGGR_COUNT || t.type == TERM::INTEGER; }
    // The integer error's message, without ending the run.
    static void printIntegerError();

    const char* getName() const { return aggregateKindName(kind); }
    // The own ground set, or the interned one at setIndex.
    const AGGREGATESET& getGroundSet() const;
    bool hasGroundSet() const;
    // The atom of the first literal of the conjunction.
    const ATOM& getAtom() const { return conjunction.front().atom; }

    // Interns the own ground set and keeps only its index.
    void internGroundSet();

protected:
    virtual void copyExtraFrom(const AGGREGATEFUNCTION& /*o*/) {}
};

class COUNTFUNCTION : public AGGREGATEFUNCTION {
public:
    COUNTFUNCTION(unsigned k, const std::vector<TERM>& vars,
                  const TCONJUNCTION<TLITERAL<ATOM>>& conj)
        : AGGREGATEFUNCTION(k, vars, conj) {}
    COUNTFUNCTION(const AGGREGATEFUNCTION& o) : AGGREGATEFUNCTION(o) {}
    COUNTFUNCTION(const AGGREGATEFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION(o, s) {}
    void initBounds() override;
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
};

class SUMFUNCTION : public AGGREGATEFUNCTION {
public:
    SUMFUNCTION(unsigned k, const std::vector<TERM>& vars, const TCONJUNCTION<TLITERAL<ATOM>>& conj)
        : AGGREGATEFUNCTION(k, vars, conj) {}
    SUMFUNCTION(const AGGREGATEFUNCTION& o) : AGGREGATEFUNCTION(o) {}
    SUMFUNCTION(const AGGREGATEFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION(o, s) {}
    void initBounds() override;
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
};

// The bounds of a #times over non-negative factors: the least product is 0
// while a factor 0 may still be true, else the product of the true factors;
// the greatest is 0 once a factor 0 is true, else the product of the
// factors that may still be true.  `possibleZeros` counts the elements of
// value 0 made possible (updateBounds of one value) and not yet false; it
// may count a true one too, which holds the product at 0 anyway.
class TIMESFUNCTION : public AGGREGATEFUNCTION {
public:
    int64_t trueProduct = 1;
    int64_t possibleZeros = 0;

    TIMESFUNCTION(unsigned k, const std::vector<TERM>& vars,
                  const TCONJUNCTION<TLITERAL<ATOM>>& conj);
    TIMESFUNCTION(const AGGREGATEFUNCTION& o) : AGGREGATEFUNCTION(o) {
        TIMESFUNCTION::copyExtraFrom(o);
    }
    TIMESFUNCTION(const AGGREGATEFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION(o, s) {
        TIMESFUNCTION::copyExtraFrom(o);
    }
    void initBounds() override;
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    void finishBounds() override;

protected:
    void copyExtraFrom(const AGGREGATEFUNCTION& o) override;
};

class MAXFUNCTION : public AGGREGATEFUNCTION {
public:
    int64_t undefExtreme = INT32_MIN;
    int64_t trueExtreme = INT32_MIN;

    MAXFUNCTION(unsigned k, const std::vector<TERM>& vars,
                const TCONJUNCTION<TLITERAL<ATOM>>& conj);
    MAXFUNCTION(const AGGREGATEFUNCTION& o) : AGGREGATEFUNCTION(o) {
        MAXFUNCTION::copyExtraFrom(o);
    }
    MAXFUNCTION(const AGGREGATEFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION(o, s) {
        MAXFUNCTION::copyExtraFrom(o);
    }
    void initBounds() override;
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    int getMaxUndef() const override { return int(undefExtreme); }
    void setMaxUndef(int v) override { undefExtreme = v; }

protected:
    void copyExtraFrom(const AGGREGATEFUNCTION& o) override;
};

class MINFUNCTION : public AGGREGATEFUNCTION {
public:
    int64_t undefExtreme = INT32_MIN;
    int64_t trueExtreme = INT32_MAX;

    MINFUNCTION(unsigned k, const std::vector<TERM>& vars,
                const TCONJUNCTION<TLITERAL<ATOM>>& conj);
    MINFUNCTION(const AGGREGATEFUNCTION& o) : AGGREGATEFUNCTION(o) {
        MINFUNCTION::copyExtraFrom(o);
    }
    MINFUNCTION(const AGGREGATEFUNCTION& o, const TERM* s) : AGGREGATEFUNCTION(o, s) {
        MINFUNCTION::copyExtraFrom(o);
    }
    void initBounds() override;
    void updateBounds(const TERM& value) override;
    void updateBounds(const TERM& value, bool becameTrue) override;
    int getMinUndef() const override { return int(undefExtreme); }
    int getMinTrue() const override { return int(trueExtreme); }
    void setMinUndef(int v) override { undefExtreme = v; }

protected:
    void copyExtraFrom(const AGGREGATEFUNCTION& o) override;
};

// An owning handle to a function; copying the handle copies the function by
// kind. Hash and equality look at the function's setIndex (and its kind).
class AGGREGATEFUNCTIONPTR {
public:
    std::unique_ptr<AGGREGATEFUNCTION> ptr;

    AGGREGATEFUNCTIONPTR() = default;
    explicit AGGREGATEFUNCTIONPTR(std::unique_ptr<AGGREGATEFUNCTION> adopted)
        : ptr(std::move(adopted)) {}
    AGGREGATEFUNCTIONPTR(const AGGREGATEFUNCTIONPTR& o)
        : ptr(o.ptr ? o.ptr->newAggregateFunction() : nullptr) {}
    AGGREGATEFUNCTIONPTR(AGGREGATEFUNCTIONPTR&& o) noexcept = default;
    AGGREGATEFUNCTIONPTR& operator=(const AGGREGATEFUNCTIONPTR& o);
    AGGREGATEFUNCTIONPTR& operator=(AGGREGATEFUNCTIONPTR&& o) noexcept = default;

    AGGREGATEFUNCTION* operator->() const { return ptr.get(); }
    AGGREGATEFUNCTION& operator*() const { return *ptr; }
    // Same interned ground set and same kind (two kinds over one set are
    // different functions).
    bool operator==(const AGGREGATEFUNCTIONPTR& o) const {
        return ptr->setIndex == o.ptr->setIndex && ptr->kind == o.ptr->kind;
    }
};

struct AggregateFunctionPtrHash {
    size_t operator()(const AGGREGATEFUNCTIONPTR& p) const noexcept { return p.ptr->setIndex; }
};

class AGGREGATEATOM {
public:
    using FUNCTABLE = std::unordered_map<AGGREGATEFUNCTIONPTR, unsigned, AggregateFunctionPtrHash>;

    std::unique_ptr<AGGREGATEFUNCTION> func;  // null after interning
    unsigned funcIndex = 0;
    TERM lower;
    bool lowerInclusive = false;
    TERM upper;
    bool upperInclusive = false;
    bool assignment = false;
    unsigned aggregateKind = 0;  // the function's kind, also when it has no object

    static FUNCTABLE& h2iAggregateFunctionTable;
    static std::vector<const FUNCTABLE::value_type*>& i2hAggregateFunctionTable;
    static inline unsigned aggregateFunctionsCount = 0;

    // Guards copied; the function made fresh from the record's kind. An #avg
    // gets a function object (a sum; the database divides) only where it is
    // evaluated: outside database-support mode the reader passes false.
    AGGREGATEATOM(const std::pair<TERM, bool>& lowerGuard, const std::pair<TERM, bool>& upperGuard,
                  const AGGREGATEPRED& aggregate, bool averageEvaluated = true);
    AGGREGATEATOM(const AGGREGATEATOM& o);
    // Instantiation: guards substituted and made inclusive (a strict lower
    // guard adds 1, a strict upper guard subtracts 1), function instantiated.
    AGGREGATEATOM(const AGGREGATEATOM& o, const TERM* substitution);
    AGGREGATEATOM& operator=(const AGGREGATEATOM& o);
    ~AGGREGATEATOM();

    // The own function, or the interned one at funcIndex.
    AGGREGATEFUNCTION& getAggregateFunction() const;
    // A function object exists (own, or interned at funcIndex).
    bool hasFunction() const;
    unsigned getKind() const { return aggregateKind; }

    // Interns the own function (its ground set must be interned already) and
    // keeps only funcIndex. Functions over the same interned set are shared.
    void internFunction();

    // Equal (0) or different (1), part by part.
    static int differs(const AGGREGATEATOM& a, const AGGREGATEATOM& b);
    // A total order on the same parts (three-way).
    static int order(const AGGREGATEATOM& a, const AGGREGATEATOM& b);
};

std::ostream& operator<<(std::ostream& out, const AGGREGATEATOM& a);

// The atom an aggregate is evaluated over: the atom of the first literal of
// its set, looking through nested aggregates; any other atom itself.
inline const ATOM& innerAtom(const ATOM& atom) {
    const ATOM* a = &atom;
    while (a->isAggregate())
        a = &a->getAggregate().getAggregateFunction().getAtom();
    return *a;
}

// Tables live in the program state (core/state.h).
AGGREGATEFUNCTION::SETTABLE& aggregateSetH2I();
std::vector<const AGGREGATEFUNCTION::SETTABLE::value_type*>& aggregateSetI2H();
AGGREGATEATOM::FUNCTABLE& aggregateFunctionH2I();
std::vector<const AGGREGATEATOM::FUNCTABLE::value_type*>& aggregateFunctionI2H();
inline AGGREGATEFUNCTION::SETTABLE& AGGREGATEFUNCTION::h2iAggregateSetTable = aggregateSetH2I();
inline std::vector<const AGGREGATEFUNCTION::SETTABLE::value_type*>&
    AGGREGATEFUNCTION::i2hAggregateSetTable = aggregateSetI2H();
inline AGGREGATEATOM::FUNCTABLE& AGGREGATEATOM::h2iAggregateFunctionTable = aggregateFunctionH2I();
inline std::vector<const AGGREGATEATOM::FUNCTABLE::value_type*>&
    AGGREGATEATOM::i2hAggregateFunctionTable = aggregateFunctionI2H();

}  // namespace velmor
