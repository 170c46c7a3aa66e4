// Queries: turning the query into program parts, and printing its answers.
//
// How it works: before rewriting, HandleQuery turns a ground query into
// integrity constraints that keep only the answer sets deciding it, and a
// non-ground one (brave or cautious reasoning only) into a rule with the
// head "#query" over the query's variables.  createConstraint adds the
// constraint that forbids p and -p together.  While the search runs, the
// brave and cautious callbacks collect the "#query" atoms in the query
// answers (union or intersection), which the query reasoning keeps here;
// PrintVerdict, called at the end of the run, prints the verdict of a
// ground query or one line per answer tuple.
//
// The verdict at the end of the run reads the query and the decided atoms
// of the run's program (output.h, PrintedProgram).
//
// Invariants: that a model decided a ground query is only ever noted, by
// the callback that printed its verdict; the answers, once created, live
// until the process ends.
#ifndef VELMOR_DRIVER_QUERY_H
#define VELMOR_DRIVER_QUERY_H

#include <ostream>
#include <vector>

#include "core/atomset.h"
#include "core/interpret.h"
#include "core/program.h"

namespace velmor::driver {

// Adds the query's constraints or "#query" rule to the program; false
// rejects the query (the reason is printed).
bool HandleQuery(Program& program);
// Adds to the program the constraint that forbids p and -p together, for
// the strongly negated predicate -p; false when the two arities differ.
bool createConstraint(Program& program, unsigned predicate);

// One line per answer tuple, the values joined by ", ".
void printQueryI(std::ostream& out, const INTERPRET* facts, const GINTERPRET* answers);

// The query literals joined by ", "; in object programs as they were
// before the inheritance rewriting.
void PrintQueryLiterals(std::ostream& out);

// Replaces the answers by a new interpretation with every ground atom
// `value`; returns them.
GINTERPRET& ResetQueryAnswers(TruthValue value);
// The answers collected so far, null before the first model.
GINTERPRET* QueryAnswers();
// Notes that a model decided the ground query (its verdict is printed):
// the end of the run prints none.
void NoteQueryAnswered();

// The predicate index of "#query", or -1 when there is none.
int QueryAnswerPredicate();

// The indexes of the ground atoms of "#query", increasing; computed once,
// after grounding (the ground atoms are frozen by then).
const std::vector<unsigned>& QueryAnswerAtoms();

// The verdict of brave or cautious reasoning, printed at the end of a run
// when no model decided a ground query.
void PrintVerdict(std::ostream& out);

}  // namespace velmor::driver

#endif
