// Test fixture: small propositional programs written as text, turned into
// the ground rules, constraints and weak constraints the model generator
// works on, and a run that collects the answer sets in the order found.
//
// Syntax: statements end with "."; "a v b :- c, not d." is a rule,
// ":- a, not b." a constraint, ":~ a, not b. [w:l]" a weak constraint with
// integer weight w and level l.  Atoms are identifiers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "generator/generate.h"

using namespace velmor::generator;
using namespace velmor;

struct TextProgram {
    GroundProgram ground;
    GRULES& rules = ground.rules;
    GCONSTRAINTS& constraints = ground.constraints;
    GWEAKCONSTRAINTS& weakConstraints = ground.weakConstraints;
    unsigned levels = 0;
    std::vector<std::string> names;  // by ground-atom index

    // Parses the text; atoms are interned as ground atoms, and the ground
    // sizes are set to cover every atom interned so far.
    explicit TextProgram(const std::string& text);
    TextProgram(const TextProgram&) = delete;
    unsigned atom(const std::string& name);
    // The ground aggregate atom lower <= #kind{elements} <= upper (inclusive
    // guards) over (value, element atom) pairs given in set order, interned
    // as the grounder leaves it: every element undefined in the set, the
    // bounds initialised over them.  `tag` names its inner predicate and,
    // with the prefix "agg", the atom.
    unsigned aggregate(unsigned kind, int lower, int upper,
                       const std::vector<std::pair<int, unsigned> >& elements,
                       const std::string& tag);
    bool hasAggregates = false;
};

struct RunOptions {
    unsigned modelsWanted = 0;
    unsigned flags = 2;
    bool costBound = false;
    std::vector<unsigned> bound;  // per level, written weights
    bool trace = false;
    int levels = -1;  // cost levels given to the generator; -1: the program's
    bool detcons = false;
    // Comparison indexes of the heuristics (empty: the default sequence)
    // and the combination kind of every position.
    std::vector<unsigned> heuristicSequence;
    unsigned combination = 0;
    // The other search options; its sequences and the two weak-constraint
    // flags are those above.
    SearchOptions search;
};

struct RunResult {
    // Answer sets in the order the callback saw them, each the sorted names
    // of its true atoms.
    std::vector<std::set<std::string> > models;
    std::vector<std::string> costs;  // printed cost of each model, if any
    int modelsComputed = 0;
    bool wellFoundedInconsistent = false;
    std::string statistics;  // printStatistics after the run
};

RunResult runGenerator(TextProgram& p, const RunOptions& options = RunOptions());

std::string show(const std::vector<std::set<std::string> >& models);
