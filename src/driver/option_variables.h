// The option variables of the command line.
//
// How it works: an option that a stage obeys fills a field of that stage's
// record in `StageOptions` directly; the member initialisers of the records
// are those options' defaults, so each default is written once, where the
// stage declares its record. The options the driver itself obeys, and those
// that several records share with no one record of them the natural home
// (the front-end, -silent), are the inline globals below, each with its
// default; -stats, -facts and the filters live in the search record, and the
// records that share them copy them from there. The
// option table (driver/options.cpp) names, for every row, the field or
// variable it sets. Only the driver reads them: it hands each stage a copy
// of its record, completed with the shared options (driver/settings.h), so
// no folder below the driver sees an option.
//
// Invariants: set only by the argument pass and by the pipeline's own
// decisions (no facts printed after a database evaluation); read only in
// src/driver.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "analysis/rewriting.h"
#include "core/options.h"
#include "dbeval/dbeval_settings.h"
#include "frontends/planning/plan_settings.h"
#include "generator/generate.h"
#include "grounding/settings.h"

namespace velmor::driver {

using analysis::RewritingSettings;

// The records of the stages whose options the command line sets field by
// field.
struct StageOptionRecords {
    // -OH, -OPf, -OMm=, -wctrace, --ptcache=, --heuristic=, ...; also the options that
    // other records share with it: -stats, -facts, -filter=, -pfilter=
    velmor::generator::SearchOptions search;
    RewritingSettings rewriting;                    // -OR, -ORdr, -OS, -DMS, -ODMS
    velmor::grounding::GrounderSettings grounding;  // -OGo, -OGs
    velmor::planning::PlanningSettings planning;    // -FPcheck=, -planlength=, ...
    dbeval::DBEvalSettings databaseEvaluation;      // -Naive, -DBWait=
};
inline StageOptionRecords StageOptions;

inline Frontend OptionFrontend = Frontend::kNone;
inline int FDiag = 0;  // 0 general, 1 subset-minimal, 2 single error, 3 minimal cost
inline int FPlan = 0;  // bits: 4 interactive, 2 optimistic batch, 1 secure batch
inline bool DatabaseSupport = false;
inline bool OptionSilent = false;
inline int OptionMaxInteger = -1;  // -N=: the program's integer bound, -1 not given
inline int OptionVerbosity = 0;
inline bool OptionWait = false;
inline bool OptionPrintSATlike = false;
inline bool OptionGroundingProp = true;
inline bool OptionComputeGUS = true;
inline unsigned OptionHeuristicsCombineComplementaryPT = 0;
inline const char* const heuristicSequenceDefault = "0,2,4,15,7,8,9,10,11";
inline const char* const heuristicSequenceCheckerDefault = "6";

// Option lists. Nothing reads them before main runs.
inline std::vector<unsigned> HeuristicSequenceChecker;

}  // namespace velmor::driver
