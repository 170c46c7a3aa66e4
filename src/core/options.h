// The front-end kinds and the timer table of one run.
//
// How it works: `Frontend` names the front-ends of the command line's
// choice; the driver holds the chosen one (driver/option_variables.h) and
// hands each stage what follows from it. The timer table is an inline
// global with a constant initialiser, so it is ready before any code runs;
// the driver and the grounder start and stop its timers around the work of
// the stages, and the statistics print them. Nothing
// here describes the program: what the readers and the rewritings find is
// the program's own record (core/program.h), what grounding finds the
// ground program's (core/ground_program.h), and the status of reading an
// input is the readers' record (core/read_status.h).
#pragma once

#include "core/timer.h"

namespace velmor {

// --- Front-ends ---------------------------------------------------------------
// The front-end of a run; the numbers are those of the command line's
// front-end choice, in this order.
enum class Frontend : int {
    kNone = 0,
    kBrave = 1,
    kCautious = 2,
    kAbductiveDiagnosis = 3,
    kReiterDiagnosis = 4,
    kSql = 5,
    kPlanningC = 6,
    kPlanningK = 7,
};
// Brave or cautious reasoning over the query.
inline bool IsQueryReasoning(Frontend f) {
    return f == Frontend::kBrave || f == Frontend::kCautious;
}
// Diagnosis, SQL and planning: front-ends that build program parts of their own.
inline bool IsProgramFrontend(Frontend f) { return f != Frontend::kNone && !IsQueryReasoning(f); }
inline bool IsPlanning(Frontend f) {
    return f == Frontend::kPlanningC || f == Frontend::kPlanningK;
}

// --- Timer table -------------------------------------------------------------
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
inline TIMER timer[TIMER_COUNT];

}  // namespace velmor
