// Arithmetic built-ins over the bounded integer range 0..N.
//
// How it works: an arithmetic literal ("#int", "#succ", "+", "*") is seen as
// up to three positions, each either a known integer or an unbound variable.
// `ArithEnumerator` walks every assignment of the unbound positions that makes
// the relation hold, one solution per call of `next`.  Positions are split
// into enumerated ones (counted through 0..N, the first one fastest) and at
// most one computed position whose value follows from the others.  When the
// computed value is not determined (a product with a zero factor and a zero
// result) the computed position is enumerated as an inner loop, so no
// solution is lost.  A computed value outside 0..N skips that candidate only;
// the walk ends early only where the value moves monotonically away from the
// range.
//
// Invariants: every solution is produced exactly once, in the order first
// enumerated position fastest, then second, then the inner loop; values are
// computed in 64-bit so products and sums near the bound cannot overflow.
#pragma once
#include <cstdint>

namespace velmor::grounding {

namespace arith {

enum Builtin { INT = 6, SUCC = 7, PLUS = 8, TIMES = 9 };

struct Position {
    bool bound = false;  // holds a known integer
    int64_t value = 0;   // the integer, or the current candidate
    int var = -1;        // variable number of an unbound position
};

class ArithEnumerator {
public:
    // `pred` is the built-in's predicate index (6..9), `arity` 1..3.
    void start(int pred, int arity, const Position* args, int64_t maxInt);
    // Advances to the next solution; false when there is none left.  After a
    // true result `value(i)` is the value of position i.
    bool next();
    // Whether the built-in is a sum or product of two known operands whose
    // result lies above the bound, so that it has no solution only because
    // of the bound (valid after `start`).
    bool resultAboveBound() const;
    int64_t value(int i) const { return pos_[i].value; }
    bool isBound(int i) const { return pos_[i].bound; }

private:
    enum Outcome { NONE, ANY, VALUE };
    Outcome compute(int64_t& v) const;
    bool consistent() const;
    void load();     // copies the counters into the enumerated positions
    void advance();  // next tuple of the enumerated positions
    void endRow();   // skips the rest of the first enumerated position
    bool rowIncreasing() const;

    int pred_ = 0, arity_ = 0;
    int64_t max_ = 0;
    Position pos_[3];
    int enumerated_[2] = {-1, -1};
    int enumCount_ = 0;
    int64_t counter_[2] = {0, 0};
    int computed_ = -1;   // position computed from the others, -1 none
    int64_t inner_ = -1;  // next value of the inner loop, -1 inactive
    bool exhausted_ = false;
    bool once_ = false;  // nothing unbound: evaluated once
};

// Size estimate of a built-in literal for body ordering.  `boundCount` is the
// number of bound arguments; with exactly one bound, `firstBoundLast` tells
// whether it is the last argument and `firstBoundInt`/`boundValue` whether it
// is an integer and its value.  Never divides by zero.
uint32_t builtinSize(int pred, unsigned boundCount, bool firstBoundLast, bool firstBoundInt,
                     int64_t boundValue, int64_t maxInt);

}  // namespace arith

}  // namespace velmor::grounding
