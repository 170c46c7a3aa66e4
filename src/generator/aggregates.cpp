// Propagation through the bounds of aggregate functions.
//
// Every interned aggregate function keeps a lower and an upper bound of the
// values it can still take; element events move the bounds (saved on the
// aggregate undo stack first), and the bound decision then settles the
// aggregate atoms sharing the function and forces elements of false and
// must-be-true aggregate atoms.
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
}

MODEL_GENERATOR::Impl::AggregateSetRef MODEL_GENERATOR::Impl::setOf(unsigned f) {
    AggregateSetCache& s = aggregateSets[f];
    if (!s.built) {
        s.built = true;
        AGGREGATEFUNCTION const& fn = functionOf(f);
        if (fn.hasGroundSet()) {
            for (AGGREGATEELEMENT const& e : fn.getGroundSet()) {
                s.values.push_back(e.first.empty() ? 0 : termInt(e.first[0]));
                s.atoms.push_back(e.second.index);
                s.elementTerms.push_back(e.first);
            }
        }
    }
    return s;
}

int MODEL_GENERATOR::Impl::findMaxUndefInAggregateSet(unsigned f) {
    AggregateSetCache const& s = setOf(f);
    for (size_t k = s.atoms.size(); k-- > 0;)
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
        AGGREGATEFUNCTION& fn = functionOf(f);
        // Both bounds are saved: for #max and #min a change of an extreme
        // moves the other bound too.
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
        if (!PropagateAggregateBoundUpdate(f))
            return false;
    }
    return true;
}

bool MODEL_GENERATOR::Impl::PropagateAggregateBoundUpdate(unsigned f) {
    AGGREGATEFUNCTION& fn = functionOf(f);
    for (unsigned g : aggregateAtomsOfFunction[f]) {
        AggregateAtomInfo const& info = aggregateInfo[g];
        i64 lo = fn.lower, hi = fn.upper;
        i64 L = i64(info.lowerGuard) + (info.lowerInclusive ? 0 : 1);
        i64 U = i64(info.upperGuard) - (info.upperInclusive ? 0 : 1);
        uint8_t v = value(g);
        if (L > U || hi < L || lo > U) {
            if (v == V_MBT || isTrueV(v))
                return false;
            if (v == V_UNDEF)
                Propagate_Derive_False(g);
        } else {
            bool lowOk = info.lowerGuard < lo || (info.lowerInclusive && info.lowerGuard == lo);
            bool highOk = hi < info.upperGuard || (info.upperInclusive && hi == info.upperGuard);
            if (lowOk && highOk) {
                if (v == V_FALSE)
                    return false;
                if (v == V_MBT)
                    deriveTrueFromMustBeTrue(g);
                else if (v == V_UNDEF)
                    deriveTrueFromUndefined(g);
            }
        }
        v = value(g);
        if (v == V_MBT)
            aggregateMustBeTrueInference(g);
        else if (v == V_FALSE)
            aggregateFalseInference(g);
    }
    return true;
}

bool MODEL_GENERATOR::Impl::aggregateFalseInference(unsigned g) {
    switch (functionOf(aggregateInfo[g].function).kind) {
    case AGGR_COUNT: countFalse(g); break;
    case AGGR_MAX: PropagateFalseMax(g); break;
    case AGGR_SUM: PropagateFalseSum(g); break;
    case AGGR_TIMES: PropagateFalseTimes(g); break;
    default: break;
    }
    return true;
}

bool MODEL_GENERATOR::Impl::aggregateMustBeTrueInference(unsigned g) {
    switch (functionOf(aggregateInfo[g].function).kind) {
    case AGGR_COUNT: countMustBeTrue(g); break;
    case AGGR_MAX: PropagateMustBeTrueMax(g); break;
    case AGGR_SUM: PropagateMustBeTrueSum(g); break;
    case AGGR_TIMES: PropagateMustBeTrueTimes(g); break;
    default: break;
    }
    return true;
}

namespace {

struct Bounds {
    i64 lo, hi, L, U;
};

Bounds boundsOf(AGGREGATEFUNCTION const& fn, AggregateAtomInfo const& info) {
    Bounds b;
    b.lo = fn.lower;
    b.hi = fn.upper;
    b.L = i64(info.lowerGuard) + (info.lowerInclusive ? 0 : 1);
    b.U = i64(info.upperGuard) - (info.upperInclusive ? 0 : 1);
    return b;
}

} // namespace

void MODEL_GENERATOR::Impl::countFalse(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    Bounds b = boundsOf(functionOf(f), aggregateInfo[g]);
    AggregateSetCache const& s = setOf(f);
    if (b.lo >= b.L && b.hi == b.U + 1) {
        for (unsigned e : s.atoms)
            if (value(e) == V_UNDEF)
                Propagate_Derive_MustBeTrue(e);
        return;
    }
    if (b.hi <= b.U && b.L == b.lo + 1) {
        for (unsigned e : s.atoms)
            if (value(e) == V_UNDEF)
                Propagate_Derive_False(e);
    }
}

void MODEL_GENERATOR::Impl::countMustBeTrue(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    Bounds b = boundsOf(functionOf(f), aggregateInfo[g]);
    AggregateSetCache const& s = setOf(f);
    if (b.lo == b.U) {
        for (unsigned e : s.atoms)
            if (value(e) == V_UNDEF)
                Propagate_Derive_False(e);
    } else if (b.hi == b.L) {
        for (unsigned e : s.atoms)
            if (value(e) == V_UNDEF)
                Propagate_Derive_MustBeTrue(e);
    }
}

namespace {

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
void propagateFalseJoin(MODEL_GENERATOR::Impl& m, Bounds const& b, AggregateSetCache const& s) {
    for (size_t k = s.atoms.size(); k-- > 0;) {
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
void propagateMustBeTrueJoin(MODEL_GENERATOR::Impl& m, Bounds const& b,
                             AggregateSetCache const& s) {
    for (size_t k = s.atoms.size(); k-- > 0;) {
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

} // namespace

void MODEL_GENERATOR::Impl::PropagateFalseSum(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    propagateFalseJoin<SumJoin>(*this, boundsOf(functionOf(f), aggregateInfo[g]), setOf(f));
}

void MODEL_GENERATOR::Impl::PropagateFalseTimes(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    propagateFalseJoin<TimesJoin>(*this, boundsOf(functionOf(f), aggregateInfo[g]), setOf(f));
}

void MODEL_GENERATOR::Impl::PropagateMustBeTrueSum(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    propagateMustBeTrueJoin<SumJoin>(*this, boundsOf(functionOf(f), aggregateInfo[g]),
                                     setOf(f));
}

void MODEL_GENERATOR::Impl::PropagateMustBeTrueTimes(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    propagateMustBeTrueJoin<TimesJoin>(*this, boundsOf(functionOf(f), aggregateInfo[g]),
                                       setOf(f));
}

void MODEL_GENERATOR::Impl::PropagateMustBeTrueMax(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    Bounds b = boundsOf(functionOf(f), aggregateInfo[g]);
    AggregateSetCache const& s = setOf(f);
    for (size_t k = s.atoms.size(); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (value(e) != V_UNDEF)
            continue;
        i64 t = s.values[k];
        if (t > b.U) {
            Propagate_Derive_False(e);
            continue;
        }
        if (t >= b.L) {
            unsigned candidates = 0;
            for (size_t j = 0; j < s.atoms.size() && candidates < 2; ++j) {
                uint8_t v = value(s.atoms[j]);
                if (s.values[j] >= b.L && s.values[j] <= b.U && v != V_FALSE && v != V_MBT)
                    ++candidates;
            }
            if (candidates == 1)
                Propagate_Derive_MustBeTrue(e);
            return;
        }
    }
}

void MODEL_GENERATOR::Impl::PropagateFalseMax(unsigned g) {
    unsigned f = aggregateInfo[g].function;
    Bounds b = boundsOf(functionOf(f), aggregateInfo[g]);
    AggregateSetCache const& s = setOf(f);
    bool anyTrue = false;
    for (unsigned e : s.atoms)
        if (isTrueV(value(e))) {
            anyTrue = true;
            break;
        }
    if (!anyTrue)
        return;
    if (b.lo >= b.L) {
        size_t undefCount = 0, undefAt = 0;
        bool trueAbove = false;
        for (size_t k = s.atoms.size(); k-- > 0 && s.values[k] > b.U;) {
            uint8_t v = value(s.atoms[k]);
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
            Propagate_Derive_MustBeTrue(s.atoms[undefAt]);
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
        uint8_t v = value(s.atoms[k]);
        if (v == V_UNDEF)
            ++undefBelow;
        else if (isTrueV(v))
            trueBelow = true;
    }
    for (size_t k = s.atoms.size(); k-- > 0;) {
        unsigned e = s.atoms[k];
        if (value(e) != V_UNDEF)
            continue;
        i64 t = s.values[k];
        if (t >= b.L && t <= b.U) {
            Propagate_Derive_False(e);
            continue;
        }
        if (t < b.L && undefBelow == 1 && !trueBelow) {
            Propagate_Derive_MustBeTrue(e);
            return;
        }
    }
}
