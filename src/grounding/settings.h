
namespace velmor::grounding {

// What the grounder is told by the command line, in one record.
//
// How it works: the driver fills one GrounderSettings from the options
// before grounding and hands it to GROUNDING or GroundPropositionalInput;
// the grounder copies it into a member at construction, and each body
// ordering copies the two fields it needs, so no inner loop follows a
// pointer to read a setting. The defaults are those of the command line.
#pragma once

struct GrounderSettings {
    // Body ordering: 0 the written order, 1 by size, 2 by size and
    // selectivity (-OGo).
    int reorder = 2;
    // Recursive rules are evaluated semi-naively over deltas (-OGs); naively
    // otherwise.
    bool semiNaive = true;
    // The ground program is printed rather than searched (-instantiate): an
    // always violated constraint is printed as a never satisfied one.
    bool instantiateOnly = false;
    // The first sum or product of known operands above #maxint, which has
    // no instance, is named on standard error (-nomaxintwarning: not).
    bool warnAboveMaxint = true;
};

}  // namespace velmor::grounding
