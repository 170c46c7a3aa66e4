/*
 * Decides whether a total candidate model is stable by looking for an unfounded set among its
 * true, non-aggregate atoms. IsStable picks a strategy; each collects candidate atoms in a set
 * with a running count, may shrink both with FixpointR, and either decides from the remainder or
 * passes it to the timed inner search. Scratch buffers are shared across components and calls,
 * which works only because each user clears the component flags it set. Results travel as a bool,
 * while a set found by the search goes through UnfoundedOut.
 */
#include "checker/check.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

#include "analysis/depgraph.h"
#include "checker/unfounded.h"
#include "core/internal_error.h"
#include "core/timer.h"

namespace velmor::checker {

using analysis::DEPGRAPH_NODES;

namespace {

// The aggregate flags of the first `size` atoms.  Indexes not interned
// (programs built by index alone) are ordinary atoms.
const std::vector<uint8_t>& aggregateFlags(CheckScratch& scratch, size_t size) {
    std::vector<uint8_t>& flags = scratch.aggregateFlags;
    if (flags.size() < size) {
        const size_t interned = GATOM::i2hTable.size();
        // Starting at the old size classifies only the newly added entries; flags from earlier
        // checks are reused.
        size_t a = flags.size();
        flags.resize(size, 0);
        for (; a < size && a < interned; ++a)
            flags[a] = GATOM::fromIndex((unsigned)a).isAggregate() ? 1 : 0;
    }
    return flags;
}

// The caller's buffers, or `own`'s made for this call.
CheckScratch& scratchOf(CheckScratch* scratch, std::optional<CheckScratch>& own) {
    // The fallback is built inside the caller's optional, so the returned reference stays valid
    // until that caller returns.
    return scratch != nullptr ? *scratch : own.emplace();
}

// Does no bounds check: callers must keep `a` below the sizes of both I.values and agg.
// MUST_BE_TRUE counts as true here.
inline bool candidateAtom(const GINTERPRET& I, const std::vector<uint8_t>& agg, unsigned a) {
    const TruthValue v = I.values[a];
    return (v == MUST_BE_TRUE || isTrueValue(v)) && !agg[a];
}

// X over the whole program: every true, non-aggregate atom.
unsigned buildWholeCandidate(const GINTERPRET& I, GATOMSET& X, CheckScratch& scratch) {
    // Atoms beyond the shorter of the two arrays are left out, which keeps both accesses below in
    // range. Flags are only set, never cleared, so X has to arrive empty for the count to equal
    // its size.
    const size_t n = I.values.size() < X.flags.size() ? I.values.size() : X.flags.size();
    const std::vector<uint8_t>& agg = aggregateFlags(scratch, n);
    unsigned count = 0;
    for (size_t a = 0; a < n; ++a) {
        if (candidateAtom(I, agg, (unsigned)a)) {
            X.flags[a] = 1;
            ++count;
        }
    }
    return count;
}

// The per-component candidate set, sized to the ground atoms.
GATOMSET& componentSet(CheckScratch& scratch) {
    GATOMSET& X = scratch.component;
    // Clears the flags only when the size changed. Otherwise the set is empty because the previous
    // user removed its own atoms.
    if (X.flags.size() != GATOMSET::SIZE)
        X.flags.assign(GATOMSET::SIZE, 0);
    return X;
}

void noteInnerSize(CheckStatistics* statistics, unsigned count) {
    if (statistics != nullptr && count > statistics->maxInnerAtoms)
        statistics->maxInnerAtoms = count;
}

// Stops the timer before reading it and keeps the maximum, not a sum.
void noteInnerTime(CheckStatistics* statistics, TIMER& t) {
    t.stop();
    if (statistics != nullptr && t.seconds() > statistics->worstInnerTime)
        statistics->worstInnerTime = t.seconds();
}

// The search over the guess program of X; true when no unfounded set exists.
// The search decides even when no rule is transformed: the guess program is
// then the disjunctive fact alone, satisfiable exactly when X meets S.
template <class RULES>
bool searchUnfoundedFree(const RULES& rules, const GINTERPRET& I, const GATOMSET& S,
                         const GATOMSET& X, const std::vector<unsigned>* domain,
                         const UnfoundedOut& out) {
    // The search returns true when it finds an unfounded set, the opposite of this function's
    // result.
    if (SearchUnfoundedSet(rules, I, S, X, out.set, domain)) {
        if (out.found)
            *out.found = true;
        return false;
    }
    return true;
}

// The inner check over the `count` atoms left in X, timed and noted in the
// checker's statistics; an empty X is stable without a search.
template <class RULES>
bool timedInnerSearch(const RULES& rules, const GINTERPRET& I, const GATOMSET& S, const GATOMSET& X,
                      unsigned count, unsigned selector, const std::vector<unsigned>* domain,
                      const UnfoundedOut& out) {
    noteInnerSize(out.statistics, count);
    TIMER t;
    t.start();
    bool result = true;
    // The selector matters only if atoms are left; an empty X is accepted with any selector.
    if (count != 0) {
        if (selector != MCM_SATZ)
            InternalError("model check");
        result = searchUnfoundedFree(rules, I, S, X, domain, out);
    }
    noteInnerTime(out.statistics, t);
    return result;
}

}  // namespace

bool ExecuteInnerMCAlgorithm(const TPROGRAM<GRULE>& program, const GINTERPRET& I, const GATOMSET& S,
                             const GATOMSET& X, unsigned count, unsigned selector,
                             const std::vector<unsigned>* domain, const UnfoundedOut& out) {
    return timedInnerSearch(program, I, S, X, count, selector, domain, out);
}

// A false result does not imply that an unfounded set was written: the head-cycle-free shortcuts
// return without touching `out`, so callers must look at the found flag before using the set.
bool IsUnfoundedFree_Monolithic(GDEPGRAPH* graph, const FlatRules& rules, const GINTERPRET& I,
                                const GATOMSET& S, bool fixpointFirst, unsigned selector,
                                const UnfoundedOut& out, CheckScratch* scratch) {
    std::optional<CheckScratch> own;
    GATOMSET X;
    unsigned count = buildWholeCandidate(I, X, scratchOf(scratch, own));
    if (fixpointFirst) {
        // The empty test must come before the shortcuts, since only a non-empty remainder is
        // unfounded. Without the fixpoint X still holds every candidate, so head-cycle freedom
        // proves nothing and the search has to run.
        FixpointR(rules, I, X, count);
        if (count == 0)
            return true;
        // Head-cycle free: the remainder is itself unfounded.
        if (selector == MCM_HCF)
            return false;
        if (graph != nullptr && graph->isHCF())
            return false;
    }
    return timedInnerSearch(rules, I, S, X, count, selector, nullptr, out);
}

// Checks one component against its own subprogram. Every outcome goes through `result` instead of
// an early return, so that the shared flags are cleared at the end.
bool IsComponentStable(GDEPGRAPH& graph, const GINTERPRET& I, const GATOMSET& S, unsigned c,
                       MCM_MODE selector, const UnfoundedOut& out, CheckScratch* scratch) {
    const DEPGRAPH_NODES nodes = graph.getComponent(c);
    std::optional<CheckScratch> own;
    CheckScratch& buffers = scratchOf(scratch, own);
    GATOMSET& X = componentSet(buffers);
    const std::vector<uint8_t>& agg = aggregateFlags(buffers, I.values.size());
    unsigned count = 0;
    for (unsigned a : nodes) {
        // The first test also covers agg, which has at least I.values.size() entries.
        if (a < I.values.size() && a < X.flags.size() && candidateAtom(I, agg, a)) {
            X.flags[a] = 1;
            ++count;
        }
    }
    const TPROGRAM<GRULE>& program = graph.getSubprogram(c);
    FixpointR(program, I, X, count);
    bool result;
    if (count == 0) {
        result = true;
    } else if (graph.isHCF(c)) {
        result = false;
    } else {
        // Built only for the search, which can then confine itself to the atoms of this component.
        const std::vector<unsigned> domain(nodes.begin(), nodes.end());
        result = ExecuteInnerMCAlgorithm(program, I, S, X, count, selector, &domain, out);
    }
    // Clearing by node costs only the size of the component, not of the whole atom table. A flag
    // left set would show up as a false candidate in the next check.
    for (unsigned a : nodes)
        if (a < X.flags.size())
            X.flags[a] = 0;
    return result;
}

bool IsUnfoundedFree_R_early(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                             unsigned selector, const UnfoundedOut& out, CheckScratch* scratch) {
    std::optional<CheckScratch> own;
    CheckScratch& buffers = scratchOf(scratch, own);
    GATOMSET X;
    unsigned count = buildWholeCandidate(I, X, buffers);
    FixpointR(rules, I, X, count);

    // The reduct of the remainder: every rule restricted to X.
    GRULES reduct;
    // The factory requires a place for constraints; its content is not read afterwards.
    GCONSTRAINTS unused;
    for (const GRULE& r : rules) {
        RULE_FACTORY<GRULE> factory(&reduct, &unused);
        addTransformedRule(r, I, X, factory, false);
    }
    // With no rule left, nothing can support the remaining atoms, so the model is stable only if
    // none remain.
    if (reduct.empty())
        return count == 0;

    const GCONSTRAINTS noConstraints;
    GDEPGRAPH local(reduct, noConstraints, 0);
    // The reduct as a whole is tested first, which spares the component loop when the fixpoint's
    // remainder already decides.
    if (local.isHCF())
        return false;

    GATOMSET& Y = componentSet(buffers);
    unsigned total = 0;
    bool result = true;
    const unsigned components = local.getNumberOfComponents();
    for (unsigned k = 0; k < components && result; ++k) {
        const DEPGRAPH_NODES nodes = local.getComponent(k);
        unsigned size = 0;
        for (unsigned a : nodes) {
            if (a < Y.flags.size() && !Y.flags[a]) {
                Y.flags[a] = 1;
                ++size;
            }
        }
        // Added up before FixpointR can lower `size`; otherwise atoms that a component did cover
        // would look unmentioned in the final comparison. With count 5 and components holding 4
        // atoms, total 4 < 5 makes the model unstable.
        total += size;
        const TPROGRAM<GRULE>& program = local.getSubprogram(k);
        if (local.isHCF(k)) {
            FixpointR(program, I, Y, size);
            if (size != 0)
                result = false;
        } else {
            const std::vector<unsigned> domain(nodes.begin(), nodes.end());
            result = ExecuteInnerMCAlgorithm(program, I, S, Y, size, selector, &domain, out);
        }
        // Runs even when this component has just failed, because the loop condition is tested only
        // afterwards.
        for (unsigned a : nodes)
            if (a < Y.flags.size())
                Y.flags[a] = 0;
    }
    // Atoms of the remainder that no reduct rule mentions are unfounded.
    if (result && total < count)
        result = false;
    return result;
}

bool IsStable(const CheckerSettings& settings, const GINTERPRET& I, const GRULES& rules,
              const FlatRules* flat, bool hcf, GDEPGRAPH* graph, const GATOMSET& S,
              GATOMSET* ufsetOut, bool* ufsetFound, CheckScratch* scratch) {
    const UnfoundedOut out{ufsetOut, ufsetFound, settings.statistics};
    std::optional<CheckScratch> own;
    // Resolved once here, so that all components of this check share the same buffers even if the
    // caller gave none.
    scratch = &scratchOf(scratch, own);
    // The strategies only ever set the flag to true, so a value left from an earlier check has to
    // be cleared first.
    if (ufsetFound)
        *ufsetFound = false;
    TIMER t;
    // Started before the flat rules are built, so that their construction counts towards the time
    // of the check.
    t.start();
    // the whole-program strategies read the rules in their flat form
    std::unique_ptr<FlatRules> local;
    const unsigned mode = settings.modelCheckMode;
    // This condition must agree with the switch: the listed cases dereference `flat`. Mode 1 with
    // a graph reads the subprograms of the graph, and mode 5 reads `rules`.
    if (flat == nullptr && (mode == 0 || mode == 9 || (mode == 1 && graph == nullptr))) {
        local = std::make_unique<FlatRules>(rules);
        flat = local.get();
    }
    bool result = true;
    switch (mode) {
        case 0: {
            unsigned selector = MCM_SATZ;
            // Either source suffices: the caller's flag or the graph's own test.
            if (hcf || (graph != nullptr && graph->isHCF()))
                selector = MCM_HCF;
            result = IsUnfoundedFree_Monolithic(graph, *flat, I, S, true, selector, out, scratch);
            break;
        }
        case 1:
            if (graph == nullptr) {
                // No graph: the caller declared the program head-cycle free (then
                // the remainder decides), or, failing that, the search decides.
                result = IsUnfoundedFree_Monolithic(nullptr, *flat, I, S, true,
                                                    hcf ? MCM_HCF : MCM_SATZ, out, scratch);
            } else {
                const unsigned n = graph->getNumberOfComponents();
                // Stops at the first unstable component, since one unfounded set already refutes
                // the model.
                for (unsigned c = 0; c < n && result; ++c)
                    result = IsComponentStable(*graph, I, S, c, MCM_SATZ, out, scratch);
            }
            break;
        case 5:
            result = IsUnfoundedFree_R_early(rules, I, S, MCM_SATZ, out, scratch);
            break;
        case 9:
            result = IsUnfoundedFree_Monolithic(graph, *flat, I, S, false, MCM_SATZ, out, scratch);
            break;
        default:
            InternalError("model check");
    }
    t.stop();
    if (settings.statistics != nullptr && t.seconds() > settings.statistics->worstTime)
        settings.statistics->worstTime = t.seconds();
    return result;
}

// Only reads the record; the figures stay 0 if no check was given it.
void ModelCheckerStats(const CheckStatistics& statistics) {
    std::cerr << "Worst single MC time      : " << statistics.worstTime << "s\n";
    std::cerr << "Worst single inner MC time: " << statistics.worstInnerTime << "s\n";
    std::cerr << "Max. atoms for inner MC   : " << statistics.maxInnerAtoms << "\n";
}

}  // namespace velmor::checker
