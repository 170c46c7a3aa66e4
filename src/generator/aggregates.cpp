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
#include "generator/search.h"

namespace {

using i64 = long long;

int termInt(TERM const& t) { return t.type == TERM::INTEGER ? t.getInt() : 0; }

} // namespace

AGGREGATEFUNCTION& MODEL_GENERATOR::Impl::functionOf(unsigned f) const {
    return *AGGREGATEATOM::i2hAggregateFunctionTable[f]->first.ptr;
}

void MODEL_GENERATOR::Impl::cacheAggregateAtom(unsigned a) {
    AGGREGATEATOM const& ag = GATOM::fromIndex(a).getTheRealOne().getAggregate();
    AggregateAtomInfo& info = aggregateInfo[a];
    info.function = ag.funcIndex;
    info.lowerGuard = ag.lower.type == TERM::INTEGER ? ag.lower.getInt() : 0;
    info.upperGuard = ag.upper.type == TERM::INTEGER ? ag.upper.getInt() : INT_MAX;
    info.lowerInclusive = ag.lowerInclusive;
    info.upperInclusive = ag.upperInclusive;
    if (info.upperGuard == INT_MAX && info.upperInclusive)
        info.upperGuard = INT64_MAX;
    info.least = info.lowerGuard + (info.lowerInclusive ? 0 : 1);
    info.most = info.upperGuard - (info.upperInclusive ? 0 : 1);
}

MODEL_GENERATOR::Impl::AggregateSetRef MODEL_GENERATOR::Impl::setOf(unsigned f) {
    AggregateSetCache& s = aggregateSets[f];
    if (!s.built) {
        s.built = true;
        AGGREGATEFUNCTION& fn = functionOf(f);
        s.function = &fn;
        if (fn.hasGroundSet()) {
            for (AGGREGATEELEMENT const& e : fn.getGroundSet()) {
                s.values.push_back(e.first.empty() ? 0 : termInt(e.first[0]));
                s.atoms.push_back(e.second.index);
                s.elementTerms.push_back(e.first);
            }
        }
        s.topUndefined = i64(s.atoms.size()) - 1;
    }
    return s;
}

int64_t MODEL_GENERATOR::Impl::lastUndefinedElement(AggregateSetCache& s) {
    if (aggregateFullScans)
        return i64(s.atoms.size()) - 1;
    i64 k = s.topUndefined;
    while (k >= 0 && value(s.atoms[size_t(k)]) != V_UNDEF)
        --k;
    if (k != s.topUndefined) {
        saveAggregate(s.topUndefined);
        s.topUndefined = k;
    }
    return k;
}

int MODEL_GENERATOR::Impl::findMaxUndefInAggregateSet(unsigned f) {
    AggregateSetCache& s = setOf(f);
    for (size_t k = size_t(lastUndefinedElement(s) + 1); k-- > 0;)
        if (value(s.atoms[k]) == V_UNDEF)
            return s.values[k];
    return INT_MIN;
}

int MODEL_GENERATOR::Impl::findMinUndefInAggregateSet(unsigned f) {
    AggregateSetCache const& s = setOf(f);
    for (size_t k = 0; k < s.atoms.size(); ++k)
        if (value(s.atoms[k]) == V_UNDEF)
            return s.values[k];
    return INT_MAX;
}

void MODEL_GENERATOR::Impl::updateAggregate(AggregateOccurrence const& occ) {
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

bool MODEL_GENERATOR::Impl::PropagateInAggregate(unsigned a, bool becameTrue) {
    for (AggregateOccurrence const& occ : aggregateOccurrences[a]) {
        unsigned f = occ.function;
        AggregateSetCache& s = aggregateSets[f];
        AGGREGATEFUNCTION& fn = *s.function;
        // A #count element counts one, a #sum element its integer value: a
        // true element raises the lower bound, a false one lowers the upper.
        // (A #sum element of another value takes the general path, whose
        // bound update ends the run with the integer error.)
        bool counts = fn.kind == AGGR_COUNT && !occ.terms.empty();
        if (counts || (fn.kind == AGGR_SUM && occ.integer)) {
            i64 w = counts ? 1 : occ.value;
            if (becameTrue) {
                saveAggregate(fn.lower);
                fn.lower += w;
            } else {
                saveAggregate(fn.upper);
                fn.upper -= w;
            }
        } else {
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
                saveAggregate(static_cast<TIMESFUNCTION&>(fn).trueProduct);
            }
            updateAggregate(occ);
            if (!occ.terms.empty())
                fn.updateBounds(occ.terms[0], becameTrue);
        }
        if (!PropagateAggregateBoundUpdate(f, s))
            return false;
    }
    return true;
}

bool MODEL_GENERATOR::Impl::PropagateAggregateBoundUpdate(unsigned f, AggregateSetCache& s) {
    AGGREGATEFUNCTION const& fn = *s.function;
    for (unsigned g : aggregateAtomsOfFunction[f]) {
        AggregateAtomInfo const& info = aggregateInfo[g];
        i64 lo = fn.lower, hi = fn.upper;
        i64 L = info.least, U = info.most;
        uint8_t v = value(g);
        if (L > U || hi < L || lo > U) {
            if (v == V_MBT || isTrueV(v))
                return false;
            if (v == V_UNDEF)
                Propagate_Derive_False(g);
        } else if (lo >= L && hi <= U) {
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
            aggregateMustBeTrue(info, s);
        else if (v == V_FALSE)
            aggregateFalse(info, s);
    }
    return true;
}

namespace {

// Kinds whose false and must-be-true atoms force elements.
bool forcesElements(unsigned kind) {
    return kind == AGGR_COUNT || kind == AGGR_MAX || kind == AGGR_SUM || kind == AGGR_TIMES;
}

} // namespace

bool MODEL_GENERATOR::Impl::aggregateFalseInference(unsigned g) {
    AggregateAtomInfo const& info = aggregateInfo[g];
    if (forcesElements(functionOf(info.function).kind))
        aggregateFalse(info, setOf(info.function));
    return true;
}

bool MODEL_GENERATOR::Impl::aggregateMustBeTrueInference(unsigned g) {
    AggregateAtomInfo const& info = aggregateInfo[g];
    if (forcesElements(functionOf(info.function).kind))
        aggregateMustBeTrue(info, setOf(info.function));
    return true;
}

namespace {

using Impl = MODEL_GENERATOR::Impl;

struct Bounds {
    i64 lo, hi, L, U;
};

Bounds boundsOf(AggregateSetCache const& s, AggregateAtomInfo const& info) {
    return Bounds{s.function->lower, s.function->upper, info.least, info.most};
}

// Every undefined element of s up to index `last` gets the value of `derive`.
void deriveAllUndefined(Impl& m, AggregateSetCache const& s, i64 last,
                        void (Impl::*derive)(unsigned)) {
    for (size_t k = 0; i64(k) <= last; ++k)
        if (m.value(s.atoms[k]) == V_UNDEF)
            (m.*derive)(s.atoms[k]);
}

// A false #count atom: when the count may only be above the guards and one
// more false element would bring it within them, every undefined element is
// must-be-true; when it may only be below and one more true element would,
// every undefined element is false.
void countFalse(Impl& m, Bounds const& b, AggregateSetCache& s) {
    if (b.lo >= b.L && b.hi == b.U + 1)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_MustBeTrue);
    else if (b.hi <= b.U && b.L == b.lo + 1)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_False);
}

// A must-be-true #count atom at a guard: the undefined elements all take
// the value that keeps the count there.
void countMustBeTrue(Impl& m, Bounds const& b, AggregateSetCache& s) {
    if (b.lo == b.U)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_False);
    else if (b.hi == b.L)
        deriveAllUndefined(m, s, m.lastUndefinedElement(s), &Impl::Propagate_Derive_MustBeTrue);
}

// #sum and #times differ only in how an element's value joins a bound
// (`join`) and leaves it (`part`), and in that #times forces nothing by a
// factor of at most zero (`inert`).
struct SumJoin {
    static i64 join(i64 bound, i64 v) { return bound + v; }
    static i64 part(i64 bound, i64 v) { return bound - v; }
    static bool inert(i64) { return false; }
};

struct TimesJoin {
    static i64 join(i64 bound, i64 v) { return saturatingProduct(bound, v); }
    static i64 part(i64 bound, i64 v) { return bound / v; }
    static bool inert(i64 v) { return v <= 0; }
};

// A false #sum or #times atom: from the greatest element down, an element
// whose truth would satisfy the guards is false; an element without which
// they would hold is must-be-true.
template <class Op>
void propagateFalseJoin(Impl& m, Bounds const& b, AggregateSetCache& s) {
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
void propagateMustBeTrueJoin(Impl& m, Bounds const& b, AggregateSetCache& s) {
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

void mustBeTrueMax(Impl& m, Bounds const& b, AggregateSetCache& s) {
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
            unsigned candidates = 0;
            for (size_t j = 0; j < s.atoms.size() && candidates < 2; ++j) {
                uint8_t v = m.value(s.atoms[j]);
                if (s.values[j] >= b.L && s.values[j] <= b.U && v != V_FALSE && v != V_MBT)
                    ++candidates;
            }
            if (candidates == 1)
                m.Propagate_Derive_MustBeTrue(e);
            return;
        }
    }
}

void falseMax(Impl& m, Bounds const& b, AggregateSetCache& s) {
    bool anyTrue = false;
    for (unsigned e : s.atoms)
        if (isTrueV(m.value(e))) {
            anyTrue = true;
            break;
        }
    if (!anyTrue)
        return;
    if (b.lo >= b.L) {
        size_t undefCount = 0, undefAt = 0;
        bool trueAbove = false;
        for (size_t k = s.atoms.size(); k-- > 0 && s.values[k] > b.U;) {
            uint8_t v = m.value(s.atoms[k]);
            if (isTrueV(v)) {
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
    bool trueBelow = false;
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

} // namespace

void MODEL_GENERATOR::Impl::aggregateFalse(AggregateAtomInfo const& info, AggregateSetCache& s) {
    Bounds b = boundsOf(s, info);
    switch (s.function->kind) {
    case AGGR_COUNT: countFalse(*this, b, s); break;
    case AGGR_MAX: falseMax(*this, b, s); break;
    case AGGR_SUM: propagateFalseJoin<SumJoin>(*this, b, s); break;
    case AGGR_TIMES: propagateFalseJoin<TimesJoin>(*this, b, s); break;
    default: break;
    }
}

void MODEL_GENERATOR::Impl::aggregateMustBeTrue(AggregateAtomInfo const& info,
                                                AggregateSetCache& s) {
    Bounds b = boundsOf(s, info);
    switch (s.function->kind) {
    case AGGR_COUNT: countMustBeTrue(*this, b, s); break;
    case AGGR_MAX: mustBeTrueMax(*this, b, s); break;
    case AGGR_SUM: propagateMustBeTrueJoin<SumJoin>(*this, b, s); break;
    case AGGR_TIMES: propagateMustBeTrueJoin<TimesJoin>(*this, b, s); break;
    default: break;
    }
}
