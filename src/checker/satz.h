// Inner satisfiability search of the stability check.
//
// How it works: a Davis-Putnam-Logemann-Loveland search over clause lists
// with per-literal occurrence lists.  Every clause has a state (ACTIVE until
// satisfied) and a current length (its literals not yet made false).  Changes
// are recorded on explicit stacks and undone by replaying them:
//   - VARIABLE_STACK       assigned variables, in order;
//   - CLAUSE_STACK         clauses made PASSIVE (satisfied);
//   - MANAGEDCLAUSE_STACK  one entry per shortening of a clause;
//   - UNITCLAUSE_STACK     clauses that became unit and wait for propagation;
//   - TESTED_VAR_STACK     variables whose look-ahead succeeded in both values.
// Backtracking is chronological: a branching variable remembers the fill
// pointers of CLAUSE_STACK and MANAGEDCLAUSE_STACK taken just before it was
// assigned, and its second value is its "rest value".  The branching rule
// (choose_and_instantiate_variable_in_clause) assigns pure literals, probes
// candidate variables by look-ahead unit propagation, fixes a variable whose
// probe with one value fails, and branches TRUE-first on the best scored one.
//
// Invariants:
//   - a look-ahead never makes a clause PASSIVE and records every length
//     change on UNITCLAUSE_STACK (2 -> 1) or MANAGEDCLAUSE_STACK, so undoing
//     it replays those stack ranges;
//   - between two branching steps no ACTIVE clause has length 1;
//   - the tables grow with the instance (no fixed capacity); storage is kept
//     across calls and reused.
//
// Literal encoding inside the tables: variable v (0-based) has the positive
// literal 2v and the negative literal 2v + 1, so a literal's complement is
// the literal with its lowest bit flipped.  The public entry point takes
// clauses in the signed form (+k / -k for variable k, 1-based).
#pragma once

#include <vector>

namespace velmor::checker {

namespace satz {

// Decides whether the clauses over variables 1..nbVar are satisfiable.  A
// literal is +k or -k (1 <= k <= nbVar); a literal outside that range is a
// caller error and makes the call report unsatisfiable.  An empty clause makes
// the instance unsatisfiable.  When satisfiable and `model` is given, it is
// resized to nbVar + 1 and model[k] is 1 when variable k is TRUE in the model
// found (unassigned variables count as FALSE), 0 otherwise.
bool solve(int nbVar, const std::vector<std::vector<int> >& clauses, std::vector<char>* model);
// The same over clauses in one flat array: clause j is lits[start[j]] up to
// lits[start[j + 1] - 1]; `start` holds one entry more than there are
// clauses (or is empty for none).  `clean` promises that every literal is in
// range and that no clause holds a variable twice (the check and the merge
// of repeated literals are then skipped; an empty clause still decides).
bool solve(int nbVar, const std::vector<int>& lits, const std::vector<int>& start,
           std::vector<char>* model, bool clean = false);

// Counters of the last call, for tests and statistics.
struct Counters {
    long branches = 0;    // branching assignments
    long backtracks = 0;  // second values tried
    long lookaheads = 0;  // calls of the look-ahead propagation
};
const Counters& lastCounters();

}  // namespace satz

}  // namespace velmor::checker
