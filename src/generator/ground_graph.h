// The ground dependency graph as the model generator sees it, and the
// stability check of candidates.
//
// How it works: the generator asks the ground graph only a handful of
// questions (components of atoms, cyclic and head-cycle-free components,
// the atoms of a component), so they are gathered here as free functions
// over an opaque graph pointer; the graph itself is the analysis
// subsystem's DEPGRAPH over ground atoms.  stabilityCheck hands a candidate
// to the model checker.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "checker/check.h"
#include "checker/flat_rules.h"
#include "core/interpret.h"
#include "core/rule.h"

namespace velmor::generator {

using checker::GDEPGRAPH;

// The owner of a graph; the graph's type is complete only in ground_graph.cpp.
struct GroundGraphDeleter {
    void operator()(GDEPGRAPH* graph) const;
};
using GroundGraphPtr = std::unique_ptr<GDEPGRAPH, GroundGraphDeleter>;

// Builds the graph over the rules alone (no constraints, flag word 0).
GroundGraphPtr makeGroundGraph(GRULES& rules);
bool graphIsCyclic(GDEPGRAPH* graph);
bool graphIsHCF(GDEPGRAPH* graph);
// UINT_MAX for an atom that is no node of the graph.
unsigned graphComponentOf(GDEPGRAPH* graph, unsigned atom);
unsigned graphComponentCount(GDEPGRAPH* graph);
bool graphComponentIsCyclic(GDEPGRAPH* graph, unsigned c);
bool graphComponentIsHCF(GDEPGRAPH* graph, unsigned c);
// The atoms of component c, increasing.
void graphComponentNodes(GDEPGRAPH* graph, unsigned c, const unsigned*& begin,
                         const unsigned*& end);

// The stability test of a candidate under the checker's settings: true
// when the examined atoms hold no unfounded set.  `flat` is the rules'
// flat form (built once per generator), or null; `scratch` the buffers
// the generator's checks reuse.
bool stabilityCheck(const velmor::checker::CheckerSettings& settings, const GINTERPRET& I,
                    const GRULES& rules, const velmor::checker::FlatRules* flat, bool hcf,
                    GDEPGRAPH* graph, const GATOMSET& examined, GATOMSET* unfoundedOut,
                    bool* foundOut, velmor::checker::CheckScratch& scratch);

}  // namespace velmor::generator
