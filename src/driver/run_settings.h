// The settings of one run: everything the command line sets.
//
// How it works: the argument pass (options.h) fills one RunSettings, a
// local of the driver's entry that it hands to the pipeline; the pipeline's
// run state (run_state.h) refers to it, so the stages' callbacks and the
// end of the run read the same record. An option that a stage obeys fills
// a field of that stage's record in `stages` directly; the member
// initialisers of the records are those options' defaults, so each default
// is written once, where the stage declares its record. The options the
// driver itself obeys, and those that several records share with no one
// record of them the natural home (the front-end, -silent), are the fields
// of RunSettings itself, each with its default; -stats, -facts and the
// filters live in the search record, and the records that share them copy
// them from there. The option table (driver/options.cpp) names, for every
// row, the field it sets. Only the driver reads them: it hands each stage a
// copy of its record, completed with the shared options
// (driver/settings.h), so no folder below the driver sees an option.
//
// Invariants: written only by the argument pass, read-only (const) from
// the pipeline on; read only in src/driver.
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

// The comparisons of the search's heuristic without --heuristic=, and of
// the checker's inner search without --cheuristic=.
inline constexpr const char* kHeuristicSequenceDefault = "0,2,4,15,7,8,9,10,11";
inline constexpr const char* kCheckerHeuristicSequenceDefault = "6";

struct RunSettings {
    StageOptionRecords stages;

    Frontend frontend = Frontend::kNone;
    int diagnosisVariant = 0;      // 0 general, 1 subset-minimal, 2 single error, 3 minimal cost
    int planningMode = 0;          // bits: 4 interactive, 2 optimistic batch, 1 secure batch
    bool databaseSupport = false;  // -DBSupport
    bool silent = false;           // -silent
    int maxInteger = -1;           // -N=: the program's integer bound, -1 not given
    int verbosity = 0;             // -v
    bool waitForReturn = false;    // -wait
    bool printSatlike = false;     // -satlike
    bool propositionalGrounder = true;               // -OGp
    bool computeGUS = true;                          // --GUS
    unsigned combineComplementaryPT = 0;             // --combinecomplpt=
    std::vector<unsigned> checkerHeuristicSequence;  // --cheuristic=

    // What only the pipeline reads.
    unsigned modelsWanted = 0;               // 0 = all
    std::vector<unsigned> costBoundEntries;  // level 1 first; kUnboundedCostEntry = no bound
    bool deterministicOnly = false;          // -det
    bool instantiateOnly = false;            // -instantiate
    bool depgraphReport = false;             // --depgraph
    unsigned printRequests = 0;              // --print-* bits
    bool modelCheckOff = false;              // -OM-
    bool readStdin = false;                  // --
    unsigned inputFiles = 0;                 // words not beginning with "-"
    bool invalidHeuristic = false;           // a --heuristic/--cheuristic index is unknown: exit 1
    const char* programName = "";            // the name invoked (argv[0]), for messages and usage
};

}  // namespace velmor::driver
