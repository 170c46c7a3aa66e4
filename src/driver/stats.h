// Statistics reports of -stats and -stats++ (on standard error).
//
// How it works: PrintStatisticsAfterGrounding reports the option settings
// and the sizes of the program before and after grounding; the sizes of a
// full grounding are estimated by the tally functions (c constants to the
// power of the variables of each rule).  PrintFinalStatistics reports the
// stage timers and the model generator's counters and timers.
//
// Invariants: tallies are 64-bit and saturate instead of wrapping, so the
// estimate of a large program is never a small, wrong number.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/ground_program.h"
#include "core/names.h"
#include "core/program.h"
#include "core/rule.h"
#include "core/timer.h"
#include "driver/run_settings.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}
namespace velmor::planning {
struct PlanningState;
}

namespace velmor::driver {

using generator::MODEL_GENERATOR;

// The timers of the stages of one run, which -stats prints at its end. The
// pipeline starts and stops them around the stages; the grounder's own two
// (simplification and constraints) it copies from the grounder.
enum TimerIndex : unsigned {
    TIMER_PARSING = 0,
    TIMER_REWRITING_BASIC = 1,
    TIMER_REWRITING_PROJECTION = 2,
    TIMER_SUBSUMPTION = 3,
    TIMER_INSTANTIATION = 4,
    TIMER_DEPGRAPH = 5,
    TIMER_POSTPROCESSING = 6,
    TIMER_CONSTRAINTS = 7,
    TIMER_TOTAL = 8,
    TIMER_COUNT = 9
};
using StageTimers = std::array<TIMER, TIMER_COUNT>;

using Tally = std::uint64_t;

// base^exponent, saturating at the largest tally.
Tally SaturatingPower(Tally base, unsigned exponent);

Tally tallyGroundAtoms(PREDICATE_NAMES::TYPE kind, Tally c);
Tally tallyGroundRules(const std::vector<TRULE<ATOM, TLITERAL<ATOM> > >& rules, Tally c);
Tally tallyGroundConstraints(const std::vector<TCONSTRAINT<TLITERAL<ATOM> > >& constraints,
                             Tally c);
Tally tallyStructuralSize(const std::vector<TRULE<GATOM, TLITERAL<GATOM> > >& rules,
                          const std::vector<TCONSTRAINT<TLITERAL<GATOM> > >& constraints,
                          const std::vector<TWEAKCONSTRAINT<TLITERAL<GATOM> > >& weakConstraints);

void PrintStatisticsAfterGrounding(const RunSettings& settings, const Program& program,
                                   const GroundProgram& ground);
// `generator` may be null (no search ran); `timers` are the run's stage
// timers; `planning` counts the secure checks of the planning front-end.
void PrintFinalStatistics(const RunSettings& settings, const MODEL_GENERATOR* generator,
                          const StageTimers& timers, const planning::PlanningState& planning);

}  // namespace velmor::driver
