// The front-ends, the status variables and the timer table of one run.
//
// How it works: every status variable is an inline global with a constant
// initialiser, so it holds its default before any code runs (no
// initialisation-order question). The readers, the rewritings and the
// driver maintain them: they describe the program read so far, not the
// command line. The options of the command line live in the driver
// (driver/option_variables.h), which hands each stage a settings record;
// no stage reads an option. Class-type state (program lists, tables)
// lives in the program state owner, core/state.h; the program read and its
// ground flags are a record the driver owns (core/program.h), and the status
// of reading an input is the readers' record (core/read_status.h).
#pragma once

#include "core/timer.h"

class GINTERPRET;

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
inline bool IsQueryReasoning(Frontend f) { return f == Frontend::kBrave || f == Frontend::kCautious; }
// Diagnosis, SQL and planning: front-ends that build program parts of their own.
inline bool IsProgramFrontend(Frontend f) { return f != Frontend::kNone && !IsQueryReasoning(f); }
inline bool IsPlanning(Frontend f) { return f == Frontend::kPlanningC || f == Frontend::kPlanningK; }

// --- Status variables -------------------------------------------------------
inline bool ParserStateInternal = true;
inline const char *WhoAmI = nullptr;
inline unsigned MaxWeakConstraintLevel = 0;
inline unsigned RuleID = 0;
inline GINTERPRET *QueryI = nullptr;
inline bool QueryAnswered = false;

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
