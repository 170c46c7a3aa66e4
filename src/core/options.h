// The front-end kinds.
//
// How it works: `Frontend` names the front-ends of the command line's
// choice; the driver holds the chosen one (its run settings) and
// hands each stage what follows from it. Nothing here describes the
// program: what the readers and the rewritings find is the program's own
// record (core/program.h), what grounding finds the ground program's
// (core/ground_program.h), and the status of reading an input is the
// readers' record (core/read_status.h); the stages' timers are the run's
// (driver/stats.h).
#pragma once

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

}  // namespace velmor
