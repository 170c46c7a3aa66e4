/*
 * Solves the integer relations by generate and test, and separately estimates how many solutions
 * to expect. `start` must run first: it gives each unbound position a role that the other methods
 * then rely on. Each pass of the loop in `next` copies the counters into `pos_`, lets `compute`
 * derive the remaining position, checks range and repeated variables, and moves the counters on. A
 * solution stays in `pos_` until the following call of `next` overwrites it. `builtinSize` and its
 * two helpers are pure functions and share nothing with the enumerator.
 */
#include "grounding/arith.h"

#include <cmath>

namespace velmor::grounding {

namespace arith {

void ArithEnumerator::start(int pred, int arity, const Position* args, int64_t maxInt) {
    pred_ = pred;
    arity_ = arity;
    max_ = maxInt;
    inner_ = -1;
    exhausted_ = false;
    once_ = false;
    enumCount_ = 0;
    computed_ = -1;
    counter_[0] = counter_[1] = 0;
    int unbound[3];
    int nUnbound = 0;
    for (int i = 0; i < arity; ++i) {
        pos_[i] = args[i];
        if (!pos_[i].bound)
            unbound[nUnbound++] = i;
    }
    // A fully known literal is only tested for truth by `next`; this return comes before the range
    // check below, so `max_` plays no part in it.
    if (nUnbound == 0) {
        once_ = true;
        return;
    }
    if (pred == INT) {
        enumerated_[enumCount_++] = unbound[0];
    } else if (nUnbound == 1) {
        // With one unknown nothing is counted: `enumCount_` stays 0, so `advance` ends the walk
        // after a single candidate.
        computed_ = unbound[0];
    } else if (nUnbound == 2) {
        if (pred == SUCC && pos_[0].var == pos_[1].var) {
            exhausted_ = true;  // X + 1 = X has no solution
            return;
        }
        enumerated_[enumCount_++] = unbound[0];
        computed_ = unbound[1];
    } else {
        enumerated_[enumCount_++] = 0;
        enumerated_[enumCount_++] = 1;
        computed_ = 2;
    }
    // With a negative bound the range is empty, yet the counters start at 0 and would otherwise
    // offer 0 as a candidate.
    if (max_ < 0)
        exhausted_ = true;
}

// Must be asked before `next`, which sets `exhausted_` on its way. Example: 3 + 4 with N = 5 gives
// 7 > 5, so true.
bool ArithEnumerator::resultAboveBound() const {
    if ((pred_ != PLUS && pred_ != TIMES) || computed_ != 2 || enumCount_ != 0 || exhausted_)
        return false;
    const int64_t a = pos_[0].value, b = pos_[1].value;
    return (pred_ == PLUS ? a + b : a * b) > max_;
}

// The value of the computed position from the other positions.
ArithEnumerator::Outcome ArithEnumerator::compute(int64_t& v) const {
    const int64_t a = pos_[0].value;
    const int64_t b = arity_ > 1 ? pos_[1].value : 0;
    const int64_t c = arity_ > 2 ? pos_[2].value : 0;
    switch (pred_) {
        case SUCC:
            v = computed_ == 0 ? b - 1 : a + 1;
            return VALUE;
        case PLUS:
            if (computed_ == 2)
                v = a + b;
            else
                v = c - (computed_ == 0 ? b : a);
            return VALUE;
        case TIMES: {
            if (computed_ == 2) {
                v = a * b;
                return VALUE;
            }
            const int64_t other = computed_ == 0 ? b : a;
            // 0 * X = 0 holds for every X, while 0 * X = 3 holds for none; handling both here also
            // keeps zero out of the division below.
            if (other == 0)
                return c == 0 ? ANY : NONE;
            // 2 * X = 7 has no integer solution, and plain division would wrongly yield 3.
            if (c % other != 0)
                return NONE;
            v = c / other;
            return VALUE;
        }
        default:
            return NONE;
    }
}

// Positions are filled independently, so a variable used twice can get two values: for X + X = Z
// the candidate 1 + 2 = 3 is rejected here, 1 + 1 = 2 passes.
bool ArithEnumerator::consistent() const {
    for (int i = 0; i < arity_; ++i) {
        if (pos_[i].bound)
            continue;
        for (int j = i + 1; j < arity_; ++j)
            if (!pos_[j].bound && pos_[j].var == pos_[i].var && pos_[j].value != pos_[i].value)
                return false;
    }
    return true;
}

void ArithEnumerator::load() {
    for (int k = 0; k < enumCount_; ++k)
        pos_[enumerated_[k]].value = counter_[k];
}

// Works like an odometer. With N = 2 and two counters the order is (0,0), (1,0), (2,0), (0,1).
// Only the counters change, so `pos_` still holds the candidate just built.
void ArithEnumerator::advance() {
    if (enumCount_ == 0) {
        exhausted_ = true;
        return;
    }
    if (++counter_[0] <= max_)
        return;
    if (enumCount_ == 2) {
        counter_[0] = 0;
        if (++counter_[1] <= max_)
            return;
    }
    exhausted_ = true;
}

void ArithEnumerator::endRow() {
    if (enumCount_ < 2) {
        exhausted_ = true;
        return;
    }
    // Putting the first counter on its last value makes the increment in `advance` overflow it and
    // carry into the second.
    counter_[0] = max_;
    advance();
}

// Whether the computed value only moves away from 0..N as the first
// enumerated position grows, so that leaving the range ends the row.
bool ArithEnumerator::rowIncreasing() const {
    if (enumCount_ == 0)
        return false;
    if (pred_ == PLUS)
        return computed_ == 2;
    if (pred_ == SUCC)
        return computed_ == 1;
    if (pred_ == TIMES && computed_ == 2) {
        const int other = enumerated_[0] == 0 ? 1 : 0;
        // The product grows only if the other factor is positive; with a factor of 0 it stays 0
        // along the whole row.
        return pos_[other].value > 0;
    }
    return false;
}

bool ArithEnumerator::next() {
    if (once_) {
        once_ = false;
        exhausted_ = true;
        const int64_t a = pos_[0].value;
        const int64_t b = arity_ > 1 ? pos_[1].value : 0;
        const int64_t c = arity_ > 2 ? pos_[2].value : 0;
        switch (pred_) {
            case INT:
                return true;
            case SUCC:
                return a + 1 == b;
            case PLUS:
                return a + b == c;
            case TIMES:
                return a * b == c;
            default:
                return false;
        }
    }
    // An active inner loop keeps the walk going by itself; the counters stay put until it has run
    // through 0..N.
    while (inner_ >= 0 || !exhausted_) {
        if (inner_ >= 0) {
            // the computed position is free: every value of it is tried
            if (inner_ > max_) {
                inner_ = -1;
                advance();
                continue;
            }
            // Reloading is harmless, as the counters have not moved since `compute` returned
            // `ANY`.
            load();
            pos_[computed_].value = inner_++;
            if (consistent())
                return true;
            continue;
        }
        load();
        if (computed_ < 0) {
            // "#int": every value of the enumerated position is a solution
            advance();
            if (consistent())
                return true;
            continue;
        }
        int64_t v = 0;
        const Outcome o = compute(v);
        if (o == ANY) {
            // No `advance` here: the inner loop still needs the current tuple and moves past it
            // when done.
            inner_ = 0;
            continue;
        }
        if (o == NONE) {
            advance();
            continue;
        }
        if (v > max_ || v < 0) {
            // In X + Y = 3 the computed Y falls as X grows: at X = 4 it is -1 and stays negative,
            // so the row can end. A value above N may still fall into range, so that case just
            // advances.
            const bool decreasing = pred_ == PLUS && computed_ != 2 && enumCount_ > 0;
            if ((v > max_ && rowIncreasing()) || (v < 0 && decreasing))
                endRow();
            else
                advance();
            continue;
        }
        pos_[computed_].value = v;
        // The counters move before the test, so a rejected candidate is not tried again and an
        // accepted one resumes at its successor.
        advance();
        if (consistent())
            return true;
    }
    return false;
}

namespace {

// Counts the pairs of non-negative integers whose sum is at most x: for x = 3, 4 * 5 / 2 = 10. At
// x = 65534 the result, 2147450880, still fits a signed 32-bit integer; from 65535 on it would
// not, so the estimate saturates.
uint32_t triangle(int64_t x) {
    if (x >= 65535)
        return 4294967295u;
    const int32_t r = static_cast<int32_t>((x + 1) * (x + 2) / 2);
    return static_cast<uint32_t>(r);
}

// Approximates the pairs whose product is at most x: 2x + 1 pairs contain a zero, and the
// logarithmic term stands for the positive ones. For x = 10 this gives 21 + 10 * 3 = 51. Adding 1
// inside the logarithm keeps x = 0 defined, with result 1.
uint32_t products(int64_t x) {
    if (x >= 65535)
        return 4294967295u;
    const double r = 2.0 * x + 1.0 + x * std::ceil(std::log(static_cast<double>(x) + 1.0));
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}

}  // namespace

uint32_t builtinSize(int pred, unsigned boundCount, bool firstBoundLast, bool firstBoundInt,
                     int64_t v, int64_t maxInt) {
    const uint32_t n = static_cast<uint32_t>(maxInt);
    if (pred < INT)
        return 1;
    if (boundCount >= 2)
        return 1;
    if (boundCount == 1) {
        if (pred == INT || pred == SUCC)
            return 1;
        if (pred == PLUS) {
            // Without an integer at hand `v` is not consulted, and the estimate rests on the bound
            // alone.
            if (!firstBoundInt)
                return firstBoundLast ? triangle(maxInt) : n + 1;
            // With the addend 3 known and N = 10, the other addend ranges over 0..7, hence 10 - 3
            // + 1 = 8.
            return firstBoundLast ? triangle(v)
                                  : static_cast<uint32_t>(n - static_cast<uint32_t>(v) + 1);
        }
        // "*"
        if (!firstBoundInt)
            return firstBoundLast ? products(maxInt) : n + 1;
        if (firstBoundLast)
            return products(v);
        // a zero factor leaves the other factor free: every value fits
        if (v == 0)
            return n + 1;
        // With the factor 3 known and N = 10, the other factor can be 0..3, hence 10 / 3 + 1 = 4.
        return n / static_cast<uint32_t>(v) + 1;
    }
    switch (pred) {
        case INT:
            return n + 1;
        case SUCC:
            // One less than the size of the range, because N has no successor within it.
            return n;
        case PLUS:
            return triangle(maxInt);
        default:
            return products(maxInt);
    }
}

}  // namespace arith

}  // namespace velmor::grounding
