// The shape every rewriting of the non-ground program has.
//
// How it works
//   A rewriting is a function
//       RewritingStatus Xxx(Program& program, const RewritingSettings& settings)
//   (the type REWRITING).  `Program` (core/program.h) is the program the
//   driver owns, which a rewriting may read or change; `RewritingSettings` holds the
//   options the rewritings obey, filled once by the driver.  The driver runs
//   its rewritings as a list of such functions, in a fixed order.
//
// Invariants
//   - A rewriting reads and writes the program only through `Program`, and
//     reads no option except through `RewritingSettings`.
//   - kFailed means the run cannot go on (the driver ends it with code 1);
//     a rewriting that finds the program has no answer set ends the run
//     itself, as the basic rewriting does for an empty constraint.
#pragma once

#include <vector>

#include "core/program.h"

namespace velmor::analysis {

struct RewritingSettings {
    // Rules and constraints with a positive literal over a predicate nothing
    // defines are deleted; such negative literals are dropped (-ORdr).
    bool deleteRules = true;
    // Database literals count towards the two positive literals a body
    // needs before its local variables are projected away.
    bool countEDB = true;
    // The database-support mode: projections are noted, not made (-DBSupport).
    bool databaseSupport = false;
    // The projection rewriting runs (-OR).
    bool projection = true;
    // The subsumption check of the rules runs (-OS).
    bool subsumption = false;
    // The disjunctive magic-set rewriting runs (-DMS).
    bool magicSets = false;
    // The optimized disjunctive magic-set rewriting runs (-ODMS): rules are
    // checked for subsumption before, during and after it.
    bool optimizedMagicSets = false;
};

enum class RewritingStatus { kDone, kFailed };

using REWRITING = RewritingStatus (*)(Program& program, const RewritingSettings& settings);

}  // namespace velmor::analysis
