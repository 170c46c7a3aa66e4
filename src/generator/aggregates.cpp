// Propagation through the bounds of aggregate functions.
//
// Every interned aggregate function keeps a lower and an upper bound of the
// values it can still take; element events move the bounds (saved on the
// aggregate undo stack first), and the bound decision then settles the
// aggregate atoms sharing the function and forces elements of false and
// must-be-true aggregate atoms.
//
// An element event of a #sum or #count moves one bound by the element's
// weight.  The scans that force elements look at the undefined elements
// from the last one down and stop at the first they cannot force; they
// start at the set's last undefined element, which the set keeps as an
// index lowered as elements are decided and restored when levels are
// undone (AggregateSetCache), so a scan that forces nothing costs a few
// loads however many elements are decided.
#include <algorithm>

#include "core/check.h"
#include "generator/search.h"

namespace velmor::generator {

namespace {

using i64 = long long;

int termInt(const TERM& t) { return t.type == TERM::INTEGER ? t.getInt() : 0; }

// Whether an element's value is (or, with `is` false, is not) `value`.
struct ElementValue {
    const GINTERPRET* I;
    uint8_t value;
    bool is;
    bool operator()(unsigned a) const { return (I->values[a] == value) == is; }
};

// For the checked builds: whether every element of the set past index k
// (above it, or below it) passes `ok`, as the set's cached indexes claim.
template <class Ok>
bool allAbove(const AggregateSetCache& s, i64 k, Ok ok) {
    for (size_t i = size_t(k + 1); i < s.atoms.size(); ++i)
        if (!ok(s.atoms[i]))
            return false;
    return true;
}
template <class Ok>
bool allBelow(const AggregateSetCache& s, i64 k, Ok ok) {
    for (i64 i = 0; i < k && i < i64(s.atoms.size()); ++i)
        if (!ok(s.atoms[size_t(i)]))
            return false;
    return true;
}

}  // namespace

AGGREGATEFUNCTION& MODEL_GENERATOR::Impl::functionOf(unsigned f) const {
    return *AGGREGATEATOM::i2hAggregateFunctionTable[f]->first.ptr;
}

AggregateAtomInfo aggregateAtomInfo(const AGGREGATEATOM& ag) {
    AggregateAtomInfo info;
    info.function = ag.funcIndex;
    info.lowerGuard = ag.lower.type == TERM::INTEGER ? ag.lower.getInt() : 0;
    info.upperGuard = ag.upper.type == TERM::INTEGER ? ag.upper.getInt() : INT_MAX;
    info.lowerInclusive = ag.lowerInclusive;
    info.upperInclusive = ag.upperInclusive;
    if (info.upperGuard == INT_MAX && info.upperInclusive)
        info.upperGuard = INT64_MAX;
    info.least = info.lowerGuard + (info.lowerInclusive ? 0 : 1);
    info.most = info.upperGuard - (info.upperInclusive ? 0 : 1);
    return info;
}

void MODEL_GENERATOR::Impl::cacheAggregateAtom(unsigned a) {
    aggregateInfo[a] = aggregateAtomInfo(GATOM::fromIndex(a).getTheRealOne().getAggregate());
}

MODEL_GENERATOR::Impl::AggregateSetRef MODEL_GENERATOR::Impl::setOf(unsigned f) {
    AggregateSetCache& s = aggregateSets[f];
    if (!s.built) {
        s.built = true;
        AGGREGATEFUNCTION& fn = functionOf(f);
        s.function = &fn;
        s.kind = fn.kind;
        s.lower = fn.lower;
        s.upper = fn.upper;
        if (fn.hasGroundSet()) {
            for (const AGGREGATEELEMENT& e : fn.getGroundSet()) {
                s.values.push_back(e.first.empty() ? 0 : termInt(e.first[0]));
                s.atoms.push_back(e.second.index);
                s.elementTerms.push_back(e.first);
            }
        }
        s.topUndefined = s.topPossible = i64(s.atoms.size()) - 1;
        s.ascending = std::is_sorted(s.values.begin(), s.values.end());
    }
    return s;
}

inline int64_t MODEL_GENERATOR::Impl::lastUndefinedElement(AggregateSetCache& s) {
    if (aggregateFullScans)
        return i64(s.atoms.size()) - 1;
    VELMOR_CHECK(allAbove(s, s.topUndefined, ElementValue{I, V_UNDEF, false}),
                 "no element above topUndefined is undefined");
    i64 k = s.topUndefined;
    if (k < 0 || value(s.atoms[size_t(k)]) == V_UNDEF)
        return k;
    do
        --k;
    while (k >= 0 && value(s.atoms[size_t(k)]) != V_UNDEF);
    saveAggregate(s.topUndefined);
    s.topUndefined = k;
    return k;
}

// The undefined extreme of a #max (#min) is the greatest (least) value of
// an element that is not false, INT_MIN (INT_MAX) when every element is.
// An element decided true or must-be-true counts: its event, which joins
// it to the true extreme, may still be queued behind the event of a false
// element that reads the extreme, and until it is processed the bounds must
// still admit its value.  With the values ascending along the set the
// extremes are the last and the first element that are not false, which
// the set keeps as indexes moved past the false elements met.
int MODEL_GENERATOR::Impl::findMaxUndefInAggregateSet(unsigned f) {
    AggregateSetCache& s = setOf(f);
    if (!s.ascending || aggregateFullScans) {
        int most = INT_MIN;
        for (size_t k = 0; k < s.atoms.size(); ++k)
            if (value(s.atoms[k]) != V_FALSE)
                most = std::max(most, s.values[k]);
        return most;
    }
    VELMOR_CHECK(allAbove(s, s.topPossible, ElementValue{I, V_FALSE, true}),
                 "every element above topPossible is false");
    i64 k = s.topPossible;
    while (k >= 0 && value(s.atoms[size_t(k)]) == V_FALSE)
        --k;
    if (k != s.topPossible) {
        saveAggregate(s.topPossible);
        s.topPossible = k;
    }
    return k < 0 ? INT_MIN : s.values[size_t(k)];
}

int MODEL_GENERATOR::Impl::findMinUndefInAggregateSet(unsigned f) {
    AggregateSetCache& s = setOf(f);
    if (!s.ascending || aggregateFullScans) {
        int least = INT_MAX;
        for (size_t k = 0; k < s.atoms.size(); ++k)
            if (value(s.atoms[k]) != V_FALSE)
                least = std::min(least, s.values[k]);
        return least;
    }
    VELMOR_CHECK(allBelow(s, s.bottomPossible, ElementValue{I, V_FALSE, true}),
                 "every element below bottomPossible is false");
    i64 n = i64(s.atoms.size()), k = s.bottomPossible;
    while (k < n && value(s.atoms[size_t(k)]) == V_FALSE)
        ++k;
    if (k != s.bottomPossible) {
        saveAggregate(s.bottomPossible);
        s.bottomPossible = k;
    }
    return k >= n ? INT_MAX : s.values[size_t(k)];
}

// Called for an element that became false: when it held the undefined
// extreme, the extreme is looked for again.
void MODEL_GENERATOR::Impl::updateAggregate(const AggregateOccurrence& occ) {
    AGGREGATEFUNCTION& fn = functionOf(occ.function);
    int v = occ.terms.empty() ? 0 : termInt(occ.terms[0]);
    if (fn.kind == AGGR_MAX) {
        if (v == fn.getMaxUndef())
            fn.setMaxUndef(findMaxUndefInAggregateSet(occ.function));
    } else if (fn.kind == AGGR_MIN) {
        if (v == fn.getMinUndef())
            fn.setMinUndef(findMinUndefInAggregateSet(occ.function));
    }
}

namespace {

using Impl = MODEL_GENERATOR::Impl;

struct Bounds {
    i64 lo, hi, L, U;
};

Bounds boundsOf(const AggregateSetCache& s, i64 least, i64 most) {
    return Bounds{s.lower, s.upper, least, most};
}

// Every undefined element of s up to index `last` gets the value of `derive`.
void deriveAllUndefined(Impl& m, const AggregateSetCache& s, i64 last,
                        void (Impl::*derive)(unsigned)) {
    for (size_t k = 0; i64(k) <= last; ++k)
        if (m.value(s.atoms[k]) == V_UNDEF)
            (m.*derive)(s.atoms[k]);
}

// A false #count atom: when the count may only be above the guards and one
// more false element would bring it within them, every undefined element is
// must-be-true; when it may only be below and one more true element would,
// every undefined element is false.
void countFalse(Impl& m, const Bounds& b, AggregateSetCache& s) {
    // (hi - 1, not U + 1: U is the largest 64-bit value without an upper guard)
    if (b.lo >= b.L && b.hi - 1 == b.U)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_MustBeTrue);
    else if (b.hi <= b.U && b.L == b.lo + 1)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_False);
}

// A must-be-true #count atom at a guard: the undefined elements all take
// the value that keeps the count there.
void countMustBeTrue(Impl& m, const Bounds& b, AggregateSetCache& s) {
    if (b.lo == b.U)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_False);
    else if (b.hi == b.L)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_MustBeTrue);
}

// #sum and #times differ only in how an element's value joins a bound
// (`join`) and leaves it (`part`), and in that #times forces nothing by a
// factor of at most zero (`inert`).  For #sum, whether an element is forced
// grows with its value (`monotone`): when the values ascend along the set,
// an element that is not forced has no forced one below it.
struct SumJoin {
    static constexpr bool monotone = true;
    static i64 join(i64 bound, i64 v) { return bound + v; }
    static i64 part(i64 bound, i64 v) { return bound - v; }
    static bool inert(i64) { return false; }
};

struct TimesJoin {
    [[maybe_unused]] static constexpr bool monotone =
        false;  // read by the scans (clang misses the use)
    static i64 join(i64 bound, i64 v) { return saturatingProduct(bound, v); }
    static i64 part(i64 bound, i64 v) { return bound / v; }
    static bool inert(i64 v) { return v <= 0; }
};

// An undefined element of value v is forced by a false atom (by a
// must-be-true one), as the scans below decide it.
template <class Op>
bool forcedByFalse(const Bounds& b, i64 v) {
    return (b.hi <= b.U && Op::join(b.lo, v) >= b.L) ||
           (!Op::inert(v) && b.lo >= b.L && Op::part(b.hi, v) <= b.U);
}
template <class Op>
bool forcedByMustBeTrue(const Bounds& b, i64 v) {
    return Op::join(b.lo, v) > b.U || (!Op::inert(v) && Op::part(b.hi, v) < b.L);
}

// The scan of a #sum forces nothing when the element at the kept index,
// which is at least as heavy as every undefined one, is not forced: the
// index need not be lowered first.
template <class Op, bool (*forced)(const Bounds&, i64)>
bool nothingForced(const Impl& m, const Bounds& b, const AggregateSetCache& s) {
    if (!Op::monotone || !s.ascending || m.aggregateFullScans)
        return false;
    return s.topUndefined < 0 || !forced(b, s.values[size_t(s.topUndefined)]);
}

// A false #sum or #times atom: from the greatest element down, an element
// whose truth would satisfy the guards is false; an element without which
// they would hold is must-be-true.
template <class Op>
void propagateFalseJoin(Impl& m, const Bounds& b, AggregateSetCache& s) {
    for (size_t k = size_t(m.lastUndefinedElement(s) + 1); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (m.value(e) != V_UNDEF)
            continue;
        i64 v = s.values[k];
        if (b.hi <= b.U && Op::join(b.lo, v) >= b.L) {
            m.Propagate_Derive_False(e);
            continue;
        }
        if (Op::inert(v) || b.lo < b.L || Op::part(b.hi, v) > b.U)
            return;
        m.Propagate_Derive_MustBeTrue(e);
    }
}

// A must-be-true #sum or #times atom: an element that would pass the upper
// guard is false; one the lower guard cannot do without is must-be-true.
template <class Op>
void propagateMustBeTrueJoin(Impl& m, const Bounds& b, AggregateSetCache& s) {
    for (size_t k = size_t(m.lastUndefinedElement(s) + 1); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (m.value(e) != V_UNDEF)
            continue;
        i64 v = s.values[k];
        if (Op::join(b.lo, v) > b.U) {
            m.Propagate_Derive_False(e);
            continue;
        }
        if (Op::inert(v) || Op::part(b.hi, v) >= b.L)
            return;
        m.Propagate_Derive_MustBeTrue(e);
    }
}

// A must-be-true #max atom: an element above the upper guard is false; the
// one element that could still bring the maximum within the guards is
// must-be-true.  An element within the guards that is must-be-true already
// does so, and then nothing is needed of the others; nor when the maximum
// of the true elements reaches the lower guard (lo), which holds the
// elements the grounder found true and left out of the set.
void mustBeTrueMax(Impl& m, const Bounds& b, AggregateSetCache& s) {
    for (size_t k = size_t(m.lastUndefinedElement(s) + 1); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (m.value(e) != V_UNDEF)
            continue;
        i64 t = s.values[k];
        if (t > b.U) {
            m.Propagate_Derive_False(e);
            continue;
        }
        if (t >= b.L) {
            if (b.lo >= b.L)
                return;
            unsigned candidates = 0;
            for (size_t j = 0; j < s.atoms.size() && candidates < 2; ++j)
                if (s.values[j] >= b.L && s.values[j] <= b.U && m.value(s.atoms[j]) != V_FALSE)
                    ++candidates;
            if (candidates == 1)
                m.Propagate_Derive_MustBeTrue(e);
            return;
        }
    }
}

// A false #max atom.  When the maximum already reaches the lower guard it
// must pass the upper one: the one element left above it is must-be-true,
// unless an element above it is true or must-be-true already.  When the
// maximum cannot pass the upper guard it must stay below the lower one:
// the elements within the guards are false.  The elements the grounder
// found true are not in the set: their maximum is in lo (INT_MIN when there
// are none), and when it is above the upper guard the atom is false already.
void falseMax(Impl& m, const Bounds& b, AggregateSetCache& s) {
    if (b.lo > b.U)
        return;
    bool anyTrue = b.lo != INT_MIN;
    for (size_t k = 0; k < s.atoms.size() && !anyTrue; ++k)
        if (isTrueV(m.value(s.atoms[k])))
            anyTrue = true;
    if (!anyTrue)
        return;
    if (b.lo >= b.L) {
        size_t undefCount = 0, undefAt = 0;
        bool trueAbove = false;
        for (size_t k = s.atoms.size(); k-- > 0 && s.values[k] > b.U;) {
            uint8_t v = m.value(s.atoms[k]);
            if (v == V_MBT || isTrueV(v)) {
                trueAbove = true;
                break;
            }
            if (v == V_UNDEF) {
                ++undefCount;
                undefAt = k;
            }
        }
        if (!trueAbove && undefCount == 1) {
            m.Propagate_Derive_MustBeTrue(s.atoms[undefAt]);
            return;
        }
    }
    if (b.hi > b.U)
        return;
    // the maximum cannot exceed U, so it must stay below L
    size_t undefBelow = 0;
    bool trueBelow = b.lo != INT_MIN && b.lo < b.L;
    for (size_t k = 0; k < s.atoms.size(); ++k) {
        if (s.values[k] >= b.L)
            break;
        uint8_t v = m.value(s.atoms[k]);
        if (v == V_UNDEF)
            ++undefBelow;
        else if (isTrueV(v))
            trueBelow = true;
    }
    for (size_t k = size_t(m.lastUndefinedElement(s) + 1); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (m.value(e) != V_UNDEF)
            continue;
        i64 t = s.values[k];
        if (t >= b.L && t <= b.U) {
            m.Propagate_Derive_False(e);
            continue;
        }
        if (t < b.L && undefBelow == 1 && !trueBelow) {
            m.Propagate_Derive_MustBeTrue(e);
            return;
        }
    }
}

// The elements a false (`atomFalse`) or must-be-true aggregate atom with
// bounds b forces, by the kind of its function.
template <bool atomFalse>
inline void forceElements(Impl& m, const Bounds& b, AggregateSetCache& s) {
    switch (s.kind) {
        case AGGR_COUNT:
            atomFalse ? countFalse(m, b, s) : countMustBeTrue(m, b, s);
            break;
        case AGGR_MAX:
            atomFalse ? falseMax(m, b, s) : mustBeTrueMax(m, b, s);
            break;
        case AGGR_SUM:
            if (atomFalse && !nothingForced<SumJoin, forcedByFalse<SumJoin> >(m, b, s))
                propagateFalseJoin<SumJoin>(m, b, s);
            else if (!atomFalse && !nothingForced<SumJoin, forcedByMustBeTrue<SumJoin> >(m, b, s))
                propagateMustBeTrueJoin<SumJoin>(m, b, s);
            break;
        case AGGR_TIMES:
            atomFalse ? propagateFalseJoin<TimesJoin>(m, b, s)
                      : propagateMustBeTrueJoin<TimesJoin>(m, b, s);
            break;
        default:
            break;
    }
}

// The same for the aggregate atom g, when its function's kind forces
// elements at all (the set of another kind is never read).  A function
// interned after this run's functions were counted has no elements here.
template <bool atomFalse>
void forceElementsOf(Impl& m, unsigned g) {
    const AggregateAtomInfo& info = m.aggregateInfo[g];
    if (info.function >= m.aggregateSets.size())
        return;
    unsigned kind = m.functionOf(info.function).kind;
    if (kind == AGGR_COUNT || kind == AGGR_MAX || kind == AGGR_SUM || kind == AGGR_TIMES) {
        AggregateSetCache& s = m.setOf(info.function);
        forceElements<atomFalse>(m, boundsOf(s, info.least, info.most), s);
    }
}

}  // namespace

bool MODEL_GENERATOR::Impl::aggregateFalseInference(unsigned g) {
    forceElementsOf<true>(*this, g);
    return true;
}

bool MODEL_GENERATOR::Impl::aggregateMustBeTrueInference(unsigned g) {
    forceElementsOf<false>(*this, g);
    return true;
}

[[gnu::always_inline]] inline bool MODEL_GENERATOR::Impl::PropagateAggregateBoundUpdate(
    unsigned f, AggregateSetCache& s) {
    const std::vector<unsigned>& atoms = aggregateAtomsOfFunction[f];
    if (s.guardCount != atoms.size()) {
        s.guards.clear();
        for (unsigned g : atoms)
            s.guards.push_back({g, aggregateInfo[g].least, aggregateInfo[g].most});
        s.guardCount = atoms.size();
    }
    for (const AggregateGuard& guard : s.guards) {
        unsigned g = guard.atom;
        Bounds b = boundsOf(s, guard.least, guard.most);
        uint8_t v = value(g);
        if (b.L > b.U || b.hi < b.L || b.lo > b.U) {
            if (v == V_MBT || isTrueV(v))
                return false;
            if (v == V_UNDEF)
                Propagate_Derive_False(g);
        } else if (b.lo >= b.L && b.hi <= b.U) {
            // every value the function can still take is within the guards
            if (v == V_FALSE)
                return false;
            if (v == V_MBT)
                deriveTrueFromMustBeTrue(g);
            else if (v == V_UNDEF)
                deriveTrueFromUndefined(g);
        }
        v = value(g);
        if (v == V_MBT)
            forceElements<false>(*this, b, s);
        else if (v == V_FALSE)
            forceElements<true>(*this, b, s);
    }
    return true;
}

bool MODEL_GENERATOR::Impl::PropagateInAggregate(unsigned a, bool becameTrue) {
    for (const AggregateOccurrence& occ : aggregateOccurrences[a]) {
        unsigned f = occ.function;
        AggregateSetCache& s = aggregateSets[f];
        // A #count element counts one, a #sum element its integer value: a
        // true element raises the lower bound, a false one lowers the upper.
        // (A #sum element of another value takes the general path, whose
        // bound update ends the run with the integer error.)
        bool counts = s.kind == AGGR_COUNT && !occ.terms.empty();
        if (counts || (s.kind == AGGR_SUM && occ.integer)) {
            i64 w = counts ? 1 : occ.value;
            if (becameTrue) {
                saveAggregate(s.lower);
                s.lower += w;
            } else {
                saveAggregate(s.upper);
                s.upper -= w;
            }
        } else {
            AGGREGATEFUNCTION& fn = *s.function;
            // Both bounds are saved: for #max and #min a change of an
            // extreme moves the other bound too.
            saveAggregate(fn.lower);
            saveAggregate(fn.upper);
            if (fn.kind == AGGR_MAX) {
                MAXFUNCTION& m = static_cast<MAXFUNCTION&>(fn);
                saveAggregate(m.undefExtreme);
                saveAggregate(m.trueExtreme);
            } else if (fn.kind == AGGR_MIN) {
                MINFUNCTION& m = static_cast<MINFUNCTION&>(fn);
                saveAggregate(m.undefExtreme);
                saveAggregate(m.trueExtreme);
            } else if (fn.kind == AGGR_TIMES) {
                TIMESFUNCTION& t = static_cast<TIMESFUNCTION&>(fn);
                saveAggregate(t.trueProduct);
                saveAggregate(t.possibleZeros);
            }
            // a true element leaves the undefined extreme as it is
            if (!becameTrue)
                updateAggregate(occ);
            if (!occ.terms.empty())
                fn.updateBounds(occ.terms[0], becameTrue);
            saveAggregate(s.lower);
            saveAggregate(s.upper);
            s.lower = fn.lower;
            s.upper = fn.upper;
        }
        if (!PropagateAggregateBoundUpdate(f, s))
            return false;
    }
    return true;
}

}  // namespace velmor::generator
