// Queries: turning the query into program parts, and printing its answers.
//
// How it works: before rewriting, HandleQuery turns a ground query into
// integrity constraints that keep only the answer sets deciding it, and a
// non-ground one (brave or cautious reasoning only) into a rule with the
// head "#query" over the query's variables.  createConstraint adds the
// constraint that forbids p and -p together.  While the search runs, the
// brave and cautious callbacks collect the "#query" atoms in the query
// answers (union or intersection), which the run's query record keeps
// (QueryState, owned by the pipeline within the run's state, run_state.h);
// PrintVerdict, called at the end of the run, prints the verdict of a
// ground query or one line per answer tuple.
//
// The verdict at the end of the run reads the query and the decided atoms
// of the run's program (OutputState, output.h).
//
// Invariants: that a model decided a ground query is only ever noted, by
// the callback that printed its verdict; the answers, once created, live
// as long as the run's state.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/atomset.h"
#include "core/interpret.h"
#include "core/options.h"
#include "core/program.h"

namespace velmor::driver {

struct RunState;

// The query state of one run.
struct QueryState {
    bool exportDue = true;  // the #export directives still have to run
    // The "#query" atoms collected by the brave and cautious callbacks,
    // null before the first model.
    std::unique_ptr<GINTERPRET> answers;
    // A model decided the ground query (its verdict is printed): the end of
    // the run prints none.
    bool answered = false;
    // A ground query over a program with weak constraints is decided by the
    // optimal answer sets, each asked whether the propositional "#query"
    // holds in it (GroundQueryHolds); without weak constraints constraints
    // keep only the answer sets that decide it.
    bool groundOverOptima = false;
    // The query as written, kept for the verdicts of object programs: the
    // inheritance rewriting gives its atoms object variables and turns
    // negated atoms into projections, neither of which the user wrote.
    std::string writtenQuery;
    bool writtenQueryKept = false;
    // The ground atoms of "#query" (QueryAnswerAtoms), once known.
    std::vector<unsigned> answerAtoms;
    bool answerAtomsKnown = false;
};

// Adds the query's constraints or "#query" rule to the program, as the
// front-end's reasoning (brave, cautious or none) asks; false rejects the
// query (the reason is printed).
bool HandleQuery(QueryState& state, Program& program, Frontend frontend);
// Adds to the program the constraint that forbids p and -p together, for
// the strongly negated predicate -p; false when the two arities differ.
bool createConstraint(Program& program, unsigned predicate);

// One line per answer tuple, the values joined by ", ".
void printQueryI(RunState& run, std::ostream& out, const INTERPRET* facts,
                 const GINTERPRET* answers);

// The query literals of the program joined by ", "; in object programs as
// they were before the inheritance rewriting.
void PrintQueryLiterals(const QueryState& state, const Program& program, std::ostream& out);

// Replaces the answers by a new interpretation with every ground atom
// `value`; returns them.
GINTERPRET& ResetQueryAnswers(QueryState& state, TruthValue value);

// The predicate index of "#query", or -1 when there is none.
int QueryAnswerPredicate();

// The indexes of the ground atoms of "#query", increasing; computed once,
// after grounding (the ground atoms are frozen by then).
const std::vector<unsigned>& QueryAnswerAtoms(QueryState& state);

// Whether the propositional "#query" of a ground query decided over the
// optimal answer sets holds in the model (`facts`, decided by grounding,
// and `model`, either may be null).
bool GroundQueryHolds(QueryState& state, const INTERPRET* facts, const GINTERPRET* model);

// The verdict of brave or cautious reasoning, printed at the end of a run
// when no model decided a ground query.
void PrintVerdict(RunState& run, std::ostream& out);

// A search a signal stopped: a verdict a model settled is printed already;
// else brave reasoning over a non-ground query prints the tuples of the
// answer sets found (each is an answer) and says on standard error that
// the answer may be incomplete, and every other query says there that the
// run was interrupted before a verdict.
void ReportQueryStopped(RunState& run);

}  // namespace velmor::driver
