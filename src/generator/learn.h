// The learning search (-search=learn): the same ground program, searched by
// conflict-driven learning instead of the lookahead search.
//
// How it works: the residual rules and constraints become clauses over
// three kinds of variables: one per ground atom (its number is the atom's
// index), one per distinct rule body of two or more literals (the body
// holds exactly when all its literals do), and one per head atom of a
// disjunctive rule (the rule supports that atom: its body holds and its
// other head atoms are false).  Each rule gives "body implies a head
// atom", each constraint "not all of its body", and each atom "true only
// with a support": the program's completion, shifted for disjunctive
// heads.  Propagation is unit propagation over watched literals; every
// assigned variable keeps its level and its reason (the clause that forced
// it, none for a choice).  A conflict is analysed back to its first unique
// implication point, the learned nogood is minimised (literals implied by
// the others are dropped), the search jumps back to the level where it is
// unit, and asserts it.  Choices take the most active variable (activity
// grows for the variables of recent conflicts and decays) with its saved
// phase (false at first); restarts follow the Luby sequence.
//
// Aggregates: an aggregate atom is a variable with no support clause; its
// elements decide it.  A #max or #min atom is clauses (it holds exactly
// when no true element lies beyond the guards, through one variable that
// says so, and a true element or the elements grounding found true reach
// the other guard).  A #count or #sum is linear: its value is a constant
// plus the weights of its true element literals (an element of negative
// value counts through its complement), and its bounds follow the
// assignment as literals are assigned and undone.  A #times computes its
// bounds from its factors when it is checked.  The check of an aggregate
// (when a literal of its elements or atoms is propagated) makes an atom
// whose guards exclude every value left false, one whose guards hold them
// all true, and assigns the elements a true (for #count, #sum and a
// #times without a factor below zero also a false) atom cannot have
// otherwise: the bounds tests of the lookahead search, stronger where its
// guards are two.  Each such assignment keeps
// a reason: the aggregate atom and the element literals that set the
// bound it reads (for a #times every assigned element), in a transient
// clause that no literal watches and that the next compaction drops once
// nothing assigned names it.  As in the stability check, an aggregate atom
// is never in an unfounded set and never counts as a positive body atom of
// a loop; the grounder keeps aggregates out of the components they feed.
//
// Unfounded sets on partial assignments: the atoms of each non-trivial
// component of the positive dependency graph keep a source, a rule with
// the atom in the head whose body is not false, none of whose head atoms
// outside the component is true, and whose positive body atoms in the
// component have sources themselves (the sources form no cycle).  The
// literals that void a source (a false body, a true head atom) take it
// away, and with it the sources that need the atom; the atoms left without
// one look for another among their rules, and those that find none and are
// not false form the component's unfounded set U: each of its atoms is
// made false (or, if one is true, a conflict), with one reason for all,
// "not every external support of U is false": for each rule with a head
// atom in U and no positive body atom in U, its false body or a true head
// atom of it outside the component.  Atoms that lost their source and are
// undone by a back-jump look for one again at the next propagation.  For a
// head-cycle-free component this finds every unfounded set; a component
// with head cycles may be sourced by a rule whose other head atoms in the
// component are true, so the stability check of total assignments below
// stays the final word.
//
// A total assignment is a model of the completion.  Where the ground graph
// has a cycle it goes to the stability check the lookahead search uses.  A
// candidate the check rejects gives loop nogoods that exclude the
// unfounded set U found: for an atom p of U, "p true while no rule outside
// U supports U" (one nogood alone, without p, when an atom of U is true
// at level 0: it holds all the others).  For a head-cycle-free program
// U is what the shifted program leaves unfounded (the rules' support
// variables are the disjuncts); otherwise it is the check's own unfounded
// set, and each rule's disjunct is the false literal of the lowest level
// among its body's literals, its body and its head atoms outside U.  With
// head cycles the check also reads the assignment of a lower level (the
// atoms assigned above it undefined: a rule whose body is not false there
// constrains the unfounded sets, so a set found there is unfounded in
// every extension), and U is the set of the lowest level found unstable,
// whose nogoods name literals of that level and below only: instability
// only grows with the level, so the levels are searched from the one the
// last rejections suggest (from the candidate's own where most of the
// last candidates were stable).  Without a usable set the nogood of the
// candidate's choices excludes the candidate alone.
//
// Enumeration backtracks chronologically over the choices (no blocking
// nogoods, so memory does not grow with the models printed): after a
// model (or a candidate the check or a front-end rejects, or a branch
// found empty) the deepest choice whose complement is unexplored is
// replaced by that complement, as a flipped level, and no back-jump or
// restart goes below the deepest flipped level after that.  Every
// assignment below the flipped levels is a new branch, so no answer set is
// printed twice, and a learned nogood is a consequence of the program
// alone (a flipped literal counts as a choice in the analysis), so none is
// lost.  A learned nogood that names a flipped level (one of its literals
// was assigned there when it was learned) is dropped when nextBranch
// undoes that level: most of them are about the subtree below the flipped
// choice, and over many models they would fill the store with nogoods that
// no longer propagate, each visited by every literal that it watches.
// While weak constraints are optimised a model needs no flip: the bound,
// now its cost, excludes it.
//
// Weak constraints: a literal per weak constraint's body, and the cost of
// the true ones kept as literals are assigned and undone.  A cost that
// reaches the bound (passes it, when the models within a bound or the
// optimal ones are listed) is a conflict, analysed and not stored: not
// all of the true violations at the level that decides the comparison
// and above (less those at that level whose weight the excess spares,
// the latest first).  Once propagation is done, an open violation whose
// truth would pass the bound is made false; its reason, the same nogood
// over the violations true before it, is built only when the analysis
// asks for it.  The literals of weak constraints are the first choices,
// the dearest first, false.
//
// Invariants: the literals watched by a clause are its first two; an
// implied literal is the first of its reason (of a binary clause, once the
// analysis reads it: binary clauses have watch lists of their own, which
// hold the other literal and propagate without reading the clause; of a
// transient reason, the placeholder stands for each literal it implies;
// the others are false and assigned before them; a literal the bound made
// false has the reason kBoundReason until the analysis builds it); a
// linear aggregate's bounds are its constant plus the weights of its
// element literals that are true, that are not false, over every literal
// enqueued so far; a clause with a false
// watched literal has its other watched literal true at a level no higher
// than the false one's, or is the reason being asserted; the search level
// never drops below the deepest flipped level but by nextBranch; once
// propagation is done, every looped atom that is not false has a source
// that holds, and the sources form no cycle.  The learned
// nogoods (learned by conflicts and loop nogoods) live in one flat arena
// with the program's clauses; when they pass the store's bound (a count
// and a number of words, both linear in the program's clauses) the worse
// half by quality (literal block distance, then activity) is deleted, and
// the arena is compacted; the nogoods that enumeration dropped stay in it,
// watched, until the next compaction (one that has become a reason again
// is kept), which comes once they fill a quarter of it.  An aggregate
// evaluated by the database alone (#avg) is not built in: a run that holds
// one stops with a message naming it.
#pragma once

#include <cstdint>

namespace velmor::generator {

// Which search a run makes (-search=): the lookahead search of
// generate.cpp, or the learning search of learn.cpp.
enum SearchKind : int { kSearchLookahead = 0, kSearchLearn = 1 };

// The counters of the learning search, reported by -stats.
struct LearnStatistics {
    int64_t choices = 0, conflicts = 0, learned = 0, deleted = 0, restarts = 0, checks = 0,
            loopNogoods = 0, boundNogoods = 0, boundPropagated = 0, unfoundedFalse = 0;
};

}  // namespace velmor::generator
