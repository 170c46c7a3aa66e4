// The ground program: what the grounder hands to the rest of a run.
//
// How it works: grounding fills `rules`, `constraints` and `weakConstraints`
// with the residual program (the part it could not decide), moves the weak
// constraints whose body it found true into `violatedWeakConstraints`, and
// leaves in `decided` the atoms it decided: the true part holds every atom
// derived true, the undefined part exactly the head atoms of the residual
// rules. The model generator searches the residual program, the stability
// check and the printers read it. The run's one instance is a local of the
// driver's pipeline, which hands it to each stage that works on it.
//
// Invariants: every atom in the residual program is a ground atom of the
// interning table; the undefined part of `decided` is exactly the set of
// head atoms of the residual rules; an atom that is in neither part of
// `decided` is false.
// While a model generator runs over the program it has exclusive use of it
// (the generator keeps its counters inside the rules and constraints).
#pragma once

#include "core/atomset.h"
#include "core/interpret.h"
#include "core/rule.h"

namespace velmor {

struct GroundProgram {
    GRULES rules;
    GCONSTRAINTS constraints;
    GWEAKCONSTRAINTS weakConstraints;
    GWEAKCONSTRAINTS violatedWeakConstraints;
    INTERPRET decided;
    // The highest level of a weak constraint instance grounding met (a
    // weight-0 instance too): the number of levels of every cost; 0 without
    // weak constraints.
    unsigned maxWeakConstraintLevel = 0;

    // True when grounding decided every atom: no residual rule is left.
    bool solved() const { return rules.empty(); }

    // The invariants that can be checked: every atom of the residual program
    // is interned, and the undefined part of `decided` holds exactly the
    // head atoms of the residual rules. Linear in the program; called
    // through VELMOR_CHECK.
    bool holds() const;
};

}  // namespace velmor
