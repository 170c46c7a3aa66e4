// Stability check of total candidate models.
//
// How it works: a total candidate model I of a disjunctive ground program is
// an answer set only if no non-empty set of its true atoms is unfounded.  The
// model generator calls IsStable once per total candidate.  Every strategy
// first builds a candidate set X of true, non-aggregate atoms that could be
// unfounded, shrinks it with the unfounded-set fixpoint FixpointR
// (checker/unfounded.h) where the strategy asks for it, and falls back on the
// inner satisfiability search (checker/satz.h) only where head cycles make the
// fixpoint inexact: the rules are transformed into a guess program whose
// models are exactly the unfounded subsets of X that meet the atoms to check
// S, and the search decides whether one exists.
//
// Strategies (CheckerSettings::modelCheckMode, -OMm=):
//   0  whole program, fixpoint first; a non-empty remainder of a
//      head-cycle-free program is unfounded, otherwise the search decides;
//   1  component by component over the ground dependency graph;
//   5  fixpoint first, then component by component over the graph of the
//      reduct of the remainder;
//   9  whole program, search without the fixpoint.
// Any other value is the internal error "model check".
//
// Invariants: the search is exact, so wherever the head-cycle-free shortcut
// does not apply the search's verdict decides; without a graph the checker
// relies on the caller's head-cycle-free flag and otherwise runs the search.
// The statistics a check adds to only grow.
#pragma once

#include <cstdint>
#include <vector>

#include "core/interpret.h"
#include "core/rule.h"

namespace velmor::analysis {
template <class A, class C, class P>
class DEPGRAPH;
}

namespace velmor::checker {

class FlatRules;

// The ground dependency graph (analysis::GROUND_DEPGRAPH), named without
// its header.
using GDEPGRAPH = analysis::DEPGRAPH<GATOM, std::vector<GCONSTRAINT>, TPROGRAM<GRULE> >;

// What the checks of a run add up: the worst time of one check and of one
// inner search, and the most atoms an inner search was handed. The run owns
// one record for all its checks (the front-ends' nested searches included),
// and -stats prints it at its end (ModelCheckerStats).
struct CheckStatistics {
    unsigned maxInnerAtoms = 0;
    double worstTime = 0;
    double worstInnerTime = 0;
};

// How the stability check runs; the model generator hands its own copy.
struct CheckerSettings {
    unsigned modelCheckMode = 0;  // -OMm=: the strategy, one of those above
    // Where the checks add their statistics; null: nowhere. Every copy of
    // the settings points to the run's one record.
    CheckStatistics* statistics = nullptr;
};

// The buffers a run of checks reuses, so that a check neither allocates nor
// classifies every atom anew: whether each ground atom is an aggregate atom
// (an index keeps its atom once interned, so the table only grows, and
// aggregate atoms never belong to an unfounded set), and the candidate set
// the per-component checks fill.  The object that runs the checks owns one
// (the model generator) and hands it to each; a check handed none uses
// buffers of its own for that call.
// Invariant: `component` is empty between checks (each user clears the
// atoms it set).
struct CheckScratch {
    std::vector<uint8_t> aggregateFlags;
    GATOMSET component;
};

// The stability test of a total candidate I over the ground rules, by the
// strategy `settings` names.  `hcf`
// tells that the program is head-cycle free; `graph` is the ground
// dependency graph over the rules or null; `S` holds the atoms made true by a
// choice or by a rule head (an unfounded set is looked for only among sets
// that meet S).  The out flag, when given, is cleared on entry; when the inner
// search finds an unfounded set, its atoms are written into the out set (all
// other flags cleared) and the out flag becomes true.  `scratch` is the
// caller's buffers or null.  True when I is stable.
bool IsStable(const CheckerSettings& settings, const GINTERPRET& I, const GRULES& rules,
              const FlatRules* flat, bool hcf, GDEPGRAPH* graph, const GATOMSET& S,
              GATOMSET* ufsetOut, bool* ufsetFound, CheckScratch* scratch = nullptr);

// Writes the three statistics lines of the checker on standard error.
void ModelCheckerStats(const CheckStatistics& statistics);

// Inner test selector: 0 the program is head-cycle free and the fixpoint's
// remainder decides; 2 the satisfiability search.
enum MCM_MODE : unsigned { MCM_HCF = 0, MCM_SATZ = 2 };

// Where an inner search writes the unfounded set it finds, as IsStable's
// out set and flag say, and its statistics (IsStable passes its settings'
// record); each may be null.
struct UnfoundedOut {
    GATOMSET* set = nullptr;
    bool* found = nullptr;
    CheckStatistics* statistics = nullptr;
};

// The strategies behind IsStable (exposed for tests and benchmarks).
bool IsUnfoundedFree_Monolithic(GDEPGRAPH* graph, const FlatRules& rules, const GINTERPRET& I,
                                const GATOMSET& S, bool fixpointFirst, unsigned selector,
                                const UnfoundedOut& out = {}, CheckScratch* scratch = nullptr);
bool IsComponentStable(GDEPGRAPH& graph, const GINTERPRET& I, const GATOMSET& S, unsigned c,
                       MCM_MODE selector, const UnfoundedOut& out = {},
                       CheckScratch* scratch = nullptr);
bool IsUnfoundedFree_R_early(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                             unsigned selector, const UnfoundedOut& out = {},
                             CheckScratch* scratch = nullptr);
// The inner test over the rules of one program part: true when X (with
// `count` members) holds no unfounded set meeting S.  `domain`, when given,
// lists in ascending order a superset of the members of X.
bool ExecuteInnerMCAlgorithm(const TPROGRAM<GRULE>& program, const GINTERPRET& I, const GATOMSET& S,
                             const GATOMSET& X, unsigned count, unsigned selector,
                             const std::vector<unsigned>* domain = nullptr,
                             const UnfoundedOut& out = {});

}  // namespace velmor::checker
