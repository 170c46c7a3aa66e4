// The driver's calls into the other stages of a run.
//
// How it works: every call the pipeline makes into reading, rewriting,
// grounding, the dependency graph, the database access and the search goes
// through one function here, so the pipeline itself includes no other
// stage's header.
//
// Invariants: nothing outside stages.cpp includes another stage's header
// for these calls.
#ifndef VELMOR_DRIVER_STAGES_H
#define VELMOR_DRIVER_STAGES_H

#include <cstdio>
#include <ostream>

#include "core/atomset.h"
#include "core/cost.h"
#include "core/interpret.h"
#include "core/timer.h"

class MODEL_GENERATOR;

namespace velmor::driver {

struct RunSettings;

// --- reading ---------------------------------------------------------------
// Reads an open file (or standard input) with the main grammar.
void ReadWithMainGrammar(FILE* file);
// Reports an input that cannot be opened ("can't open input", line 0).
void ReportUnopenableInput();
// The directives file of the database-support mode; its error count.
void ReadDirectivesFile(FILE* file);
int DirectivesErrors();

// --- database access -------------------------------------------------------
bool ImportsPending();
void RunImports();
// The #export directives, for the first printed model or answer list.
void RunExports(const INTERPRET* facts, const GINTERPRET* model);

// The cache of the result file, held by the database-support engine.
struct ResultCache {
    char** buffer;
    unsigned* size;
    bool* complete;
};
ResultCache EngineResultCache();

// --- rewriting ---------------------------------------------------------------
void RunInheritanceRewriting();
// Reports whether built-in and aggregate literals occur in bodies.
void RunBasicRewriting(bool& builtins, bool& aggregates);
void RunProjectionRewriting(bool rules, bool constraints);
bool RunSubsumptionChecking();
bool RunMagicSets();

// --- grounding ---------------------------------------------------------------
// Each returns false when grounding failed (no answer set).
bool RunPropositionalGrounder(bool instantiateOnly);
// Builds the predicate graph of IDB (timer 5) and grounds over it; in
// database-support mode the database-backed evaluation takes the graph.
bool RunGrounder(bool instantiateOnly);

// Grounding stopped on an error in the program (not merely on a
// constraint that is always violated): the run ends with exit code 1.
bool GroundingStoppedOnError();

// --- dependency graphs ---------------------------------------------------------
// Every component of the predicate graph of IDB is head-cycle free.
bool NonGroundProgramIsHCF();
// The report of --depgraph.
void PrintDepgraphReport(std::ostream& out);

// --- search --------------------------------------------------------------------
bool SearchAvailable();
using ModelCallback = bool (*)(MODEL_GENERATOR*, INTERPRET const*, GINTERPRET const*);
struct SearchSetup {
    unsigned modelsWanted;
    const COST* costBound;
    const COST* initialCost;
    unsigned flags;
    ModelCallback modelCallback;
    ModelCallback checkCallback;
    bool hasAggregates;
    bool deterministicOnly;
};
// Builds the model generator, runs the search (twice with weak constraints,
// so that all optimal models are printed), prints the final statistics
// under -stats and destroys the generator.
void RunSearch(const SearchSetup& setup);

// What the final statistics read from a generator (zeros without one).
struct GeneratorReport {
    int modelsComputed = 0;
    const TIMER* firstModelTimer = nullptr;
    const TIMER* totalTimer = nullptr;
};
GeneratorReport DescribeGenerator(const MODEL_GENERATOR* generator);
void PrintGeneratorStatistics(const MODEL_GENERATOR* generator, std::ostream& out);
// The generator's timer report; without a generator that of an empty one.
void PrintGeneratorTimers(const MODEL_GENERATOR* generator, std::ostream& out);

}  // namespace velmor::driver

#endif
