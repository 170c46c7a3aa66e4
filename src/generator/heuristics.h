// Effect counters of a lookahead and the configurable comparison of two
// candidate literals.
//
// How it works: a lookahead assumes a literal, propagates and records in a
// HeuristicCounters record what the propagation achieved (must-be-true atoms
// introduced and eliminated, rules satisfied, undefined atoms decided, the
// resulting cost).  GreaterEqualHeuristic walks a sequence of comparison
// indexes; the first index that tells the two records apart decides.  With
// complements considered, every candidate carries a second record (the
// lookahead of its complement) and the two are merged by a combination kind
// before they are compared.
//
// Invariants: the two cost vectors are either both empty (no cost levels) or
// both hold one entry per level; arithmetic on records keeps that shape.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velmor::generator {

struct HeuristicCounters {
    int mbtEliminated = 0;
    int mbt2Eliminated = 0;
    int mbt3Eliminated = 0;
    int mbtIntroduced = 0;
    int mbt2Introduced = 0;
    int mbt3Introduced = 0;
    int clausesSatisfied = 0;
    int pvcEliminated = 0;
    int pvcIntroduced = 0;
    int undefinedEliminated = 0;
    // Cost of the interpretation at the end of the lookahead, level l at l-1;
    // empty when the program has no cost levels.  64-bit like the costs of
    // the search: a sum of 32-bit weights fits whole.
    std::vector<uint64_t> heurCost;
    // Summed weights of the weak constraints that became satisfied.
    std::vector<uint64_t> elimWCCost;

    explicit HeuristicCounters(unsigned levels = 0);

    bool hasCosts() const { return !heurCost.empty(); }
    // Every counter 0 and both cost vectors zero, keeping their size.
    void reset();
    // Copies the values of another record of the same shape without
    // reallocating.
    void assign(const HeuristicCounters& other);

    HeuristicCounters operator+(const HeuristicCounters& other) const;
    HeuristicCounters operator*(int k) const;
};

// The most positions a LinearKeys key has.
constexpr unsigned kLinearKeyLength = 16;

// One cache entry: a candidate literal with its lookahead counters and, when
// complements are considered, the counters of its complement.  `keyed`:
// `key` holds the entry's LinearKeys numbers.
struct HeuristicItem {
    unsigned atom = 0;
    bool negative = false;
    HeuristicCounters counters;
    bool hasComplement = false;
    HeuristicCounters complement;
    bool keyed = false;
    std::array<int32_t, kLinearKeyLength> key{};
};

class GreaterEqualHeuristic {
public:
    GreaterEqualHeuristic(const std::vector<unsigned>& sequence,
                          const std::vector<unsigned>& combinations)
        : heuristicSequence(sequence), combinationSequence(combinations) {}

    // Plain comparison by one index: positive means x is better.
    int compareByIndex(unsigned k, const HeuristicCounters& x, const HeuristicCounters& y) const;
    // Comparison of two candidates together with their complements.
    int compareByIndex(unsigned k, unsigned kind, const HeuristicItem& x,
                       const HeuristicItem& y) const;

    // Inline: it runs for every index of every comparison of two candidates.
    static int CombineHeuristics(unsigned kind, int a, int b) {
        switch (kind) {
            case 0:
                return a + b;
            case 1:
                return a * b;
            case 2:
                if (a >= 0 && b >= 0)
                    return a + b + 1024 * a * b;
                if (a + b >= 0)
                    return a + b - 1024 * a * b;
                return a + b;
            case 3:
                return (a + 1) * (b + 1);
            case 4:
                return 2 * a + b;
            case 5:
                return a < b ? a : b;
            case 6:
                return a < b ? b : a;
            case 7:
                return (a < b ? a : b) + 2 * (a + b);
            case 8:
                return (a < b ? a : b) + 3 * (a + b);
            default:
                return 0;
        }
    }
    HeuristicCounters CombineHeuristics(unsigned kind, const HeuristicItem& item) const;
    // One counter of CombineHeuristics(kind, item), without building the
    // combined record.
    int combinedField(unsigned kind, const HeuristicItem& item,
                      int HeuristicCounters::*field) const;
    // compareCosts of one cost vector of the two combined records, without
    // building them.
    int compareCombinedCosts(unsigned kind, const HeuristicItem& x, const HeuristicItem& y,
                             std::vector<uint64_t> HeuristicCounters::*v) const;
    bool exactlyOneHCHasNoMBTEliminated(unsigned kind, const HeuristicItem& x,
                                        const HeuristicItem& y) const;

    // x is at least as good as y under the plain comparison.
    bool operator()(const HeuristicCounters& x, const HeuristicCounters& y) const;
    // True when every index of the sequence compares two candidates by the
    // difference of one number computed from each alone, so that the walk
    // of the sequence is a total preorder that sequenceKey reproduces.
    bool keyComparable() const;
    // The numbers of x, one per index of the sequence, for keyComparable
    // sequences: compareSequence(x, y) and the lexicographic comparison of
    // the two keys have the same sign.  `combined`: with complements.
    void sequenceKey(const HeuristicItem& x, bool combined, int* out) const;
    // Walk of the whole sequence: the first non-zero result, 0 when none.
    int compareSequence(const HeuristicCounters& x, const HeuristicCounters& y) const;
    int compareSequence(const HeuristicItem& x, const HeuristicItem& y) const;

private:
    const std::vector<unsigned>& heuristicSequence;
    const std::vector<unsigned>& combinationSequence;
    unsigned kindAt(unsigned position) const {
        return position < combinationSequence.size() ? combinationSequence[position] : 0;
    }
};

// The numbers a sequence compares, when each of them is a linear form of
// the counters: the walk of a sequence subtracts one number of y from one
// of x per index and stops at the first difference that is not zero, so
// with numbers computed once per record the walk is the lexicographic
// comparison of two arrays.  Linear are the indexes that read one counter
// or a weighted sum of the differences T0, T2, T4 and T16, combined by kind
// 0 (a + b) or 4 (2a + b) with complements, and the cost indexes 7 and 8
// when no record has costs (they compare nothing then).  Each position's
// form is kept as its nonzero coefficients over the ten counters of the
// record (and of its complement).  The arithmetic is that of the walk, an
// int's modulo 2^32: compare(x, y) has the sign of compareSequence.
class LinearKeys {
public:
    // combined: the records are compared with their complements (every
    // one has a complement); costsMeasured: records may have cost vectors.
    LinearKeys(const std::vector<unsigned>& sequence, const std::vector<unsigned>& combinations,
               bool combined, bool costsMeasured);
    bool usable() const { return usable_; }
    unsigned length() const { return length_; }
    // The key of x (its complement read when combined), length() numbers.
    void key(const HeuristicItem& x, int32_t* out) const {
        const Term* t = terms_.data();
        for (unsigned i = 0; i < length_; ++i) {
            uint32_t v = 0;
            for (const Term* end = terms_.data() + ends_[i]; t != end; ++t) {
                const HeuristicCounters& r = t->complement ? x.complement : x.counters;
                v += uint32_t(t->coefficient) * uint32_t(r.*(t->field));
            }
            out[i] = int32_t(v);
        }
    }
    // What compareSequence of the two records returns, up to its size.
    int compare(const int32_t* x, const int32_t* y) const {
        for (unsigned i = 0; i < length_; ++i)
            if (int r = int32_t(uint32_t(x[i]) - uint32_t(y[i])))
                return r;
        return 0;
    }

private:
    struct Term {
        int HeuristicCounters::*field;
        int32_t coefficient;
        bool complement;
    };
    bool usable_ = false;
    unsigned length_ = 0;
    std::vector<Term> terms_;
    std::vector<uint32_t> ends_;  // per position, the end of its terms
};

// True when k names a comparison the heuristics know (0 to 16, 21, 29 to 31,
// 33, 34, and each of those plus 1000).  Used to reject a bad
// --heuristic specification when it is read.
bool isValidHeuristicIndex(unsigned k);
// Checks every index of a sequence; on the first invalid one writes it
// followed by ": Invalid heuristic comparison index." to standard error and
// returns false.
bool validateHeuristicSequence(const std::vector<unsigned>& sequence);

}  // namespace velmor::generator
