// Body ordering for the grounder: the join order of one body and the role of
// every literal in semi-naive evaluation.
//
// How it works: an OrderedBody is made for one instantiation call of a rule,
// constraint or weak constraint. Positive literals are placed first: with
// -OGo0 in written order, otherwise sorted by size estimate (stable insertion;
// "isolated" literals, whose variables occur nowhere else, are parked at the
// end of the positive region). Negative literals follow in written order.
// Built-ins are then moved after the literals that bind their variables
// (reorderBuiltins), or, with -OGo2 (the default), the whole order is chosen
// greedily by a weight combining sizes, bound variables and per-argument
// selectivities from the grounder's DBDICTIONARY (AdvancedReordering).
// Whatever the strategy chose, a last pass (bindersFirst) moves every
// literal that reads a variable - a negated literal, a comparison, an
// aggregate over a guard or a global variable of its set - behind the
// literals that bind it, an assignment aggregate among them; with -OGo0
// that is the only change to the written order.
//
// Ranges: in a recursive rule the positive literals over predicates that are
// neither EDB, built-in nor solved are recursive. With semi-naive evaluation
// the first one is the delta literal (matched against the delta only, or
// against everything in iteration 0); Reorder hands the delta role to the
// next recursive literal for the next pass.
//
// Invariants: `order` and `position` are inverse permutations over the body;
// `current` is 0 after construction and after Reorder; in a safe body no
// literal of `order` reads a variable that only a later literal binds; the
// estimates never divide by zero, so no weight is NaN or infinite.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/literal.h"
#include "core/conjunction.h"
#include "core/atomset.h"
#include "grounding/settings.h"
#include "grounding/true_atoms.h"

namespace velmor::grounding {

// Which atoms a positive body literal is matched against: bit 1 the
// interpretation I (or EDB), bit 2 the delta of the previous iteration.
enum Range : unsigned { RANGE_OLD = 1, RANGE_DELTA = 2, RANGE_BOTH = 3 };

// Distinct values per argument position of database and solved predicates,
// the selectivity statistics of advanced body ordering.
class DBDICTIONARY {
public:
    static constexpr unsigned MAX_ARGS = 60;

    unsigned count;                   // predicates when built
    std::vector<bool> computed;       // statistics cached, per predicate
    std::vector<double> selectivity;  // count * MAX_ARGS entries

    // Over the facts and the atoms decided so far (read when a predicate's
    // statistics are first asked for).
    DBDICTIONARY(const VATOMSET& facts, const INTERPRET& decided);
    // One per grounder (GROUNDING::dictionary), handed to each body it
    // orders: a copy would share the statistics' sources but not their
    // cache, so there is none.
    DBDICTIONARY(const DBDICTIONARY&) = delete;
    DBDICTIONARY& operator=(const DBDICTIONARY&) = delete;

    // The selectivity of argument `arg` of the atom's predicate, computed
    // first when not cached (EDB facts or the atoms of a solved predicate in
    // I), or estimated as base^(1/arity) for any other predicate.
    double get(const ATOM& atom, unsigned arg, const bool* solved, unsigned base);
    void computeSelectivity(const ATOM& atom, const bool* solved, unsigned base);
    // The number of different values in `column` (which it may reorder).
    static size_t countDistinct(std::vector<unsigned>& column);

    // The grounder's flat true atoms of I, read instead of
    // decided->positive when set (the grounder holds them there meanwhile).
    TrueAtoms* trueAtoms = nullptr;

private:
    const VATOMSET* facts = nullptr;
    const INTERPRET* decided = nullptr;
    double& at(unsigned pred, unsigned arg) { return selectivity[size_t(pred) * MAX_ARGS + arg]; }
    void ensure(unsigned pred);
};

class OrderedBody {
public:
    // `maxInteger` is the program's integer bound (-1 none), the domain of
    // the arithmetic built-ins; `dictionary` the selectivity statistics the
    // advanced ordering reads (its caller's, which outlives the body).
    OrderedBody(const CONJUNCTION& body, const unsigned* sizes, const unsigned* deltaSizes,
                const bool* solved, DBDICTIONARY& dictionary, bool exit, unsigned iteration,
                const GrounderSettings& settings, int maxInteger);

    // The literal matched at join position p.
    const LITERAL& getLiteral(unsigned p) const { return *order[p]; }
    // Body index of the literal at join position p.
    unsigned indexAt(unsigned p) const { return unsigned(order[p] - &(*body)[0]); }
    unsigned getSize() const { return size; }
    Range getRangeAt(unsigned p) const { return range[indexAt(p)]; }

    bool noGround() const { return emptyFound; }
    bool failed() const { return fails; }
    bool deltaIsLast() const {
        return deltaLiteral >= 0 && unsigned(deltaLiteral) == lastRecursive;
    }
    // No further delta literal can be tried.
    bool atEnd() const;
    // Passes the delta role to the next recursive literal.
    void Reorder();

    bool isRecursivePred(const LITERAL& lit) const;

    int deltaLiteral = -1;       // body index, -1 none
    unsigned lastRecursive = 0;  // body index

private:
    uint32_t getSize(const LITERAL& lit) const;
    uint32_t getSizeBuiltin(const LITERAL& lit, unsigned boundCount, const bool* bound) const;
    unsigned getNumberBound(const LITERAL& lit, const bool* bound) const;
    bool isIsolated(const unsigned* occurrences, const LITERAL& lit, unsigned threshold) const;
    void invert(unsigned p, unsigned q);
    void place(unsigned from, unsigned to);  // moves the literal at `from` to `to`
    void reorderBuiltins(bool compensate);
    void moveSimpleBuiltins();
    void AdvancedReordering();
    void computeDomains(double* dom, unsigned* occ);
    long double weight_param(unsigned p, const bool* bound, const double* sel, const double* dom,
                             const unsigned* occ, uint32_t& litSize, unsigned& boundCount);
    void updateSelectivity(const LITERAL& lit, double* sel, bool* bound, const double* dom,
                           uint32_t litSize);
    void finishOrdering();
    void bindersFirst();
    bool permutationHolds() const;

    const CONJUNCTION* body;
    std::vector<const LITERAL*> order;
    std::vector<bool> recursive;
    std::vector<Range> range;
    std::vector<unsigned> position;
    bool exit;
    int reorder;     // GrounderSettings::reorder
    bool semiNaive;  // GrounderSettings::semiNaive
    int maxInteger;  // the program's integer bound
    unsigned positiveCount;
    unsigned size;
    int current = 0;
    uint32_t deltaSize = 0;
    unsigned isolatedCount = 0;
    const unsigned* sizes;
    const unsigned* deltaSizes;
    const bool* solved;
    DBDICTIONARY& dictionary;
    bool emptyFound = false;
    bool fails = false;
};

}  // namespace velmor::grounding
