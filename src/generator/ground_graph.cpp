/*
 * Forwards the generator's questions about the ground graph to the analysis and checker code, so
 * that callers need only an opaque graph pointer. It keeps no search state of its own: every
 * answer comes from the graph or the candidate passed in.
 */
#include "generator/ground_graph.h"

#include "analysis/depgraph.h"
#include "checker/check.h"

namespace velmor::generator {

using analysis::DEPGRAPH_NODES;

// The delete sits here because the destructor can only run where the graph's type is complete.
void GroundGraphDeleter::operator()(GDEPGRAPH* graph) const { delete graph; }

GroundGraphPtr makeGroundGraph(GRULES& rules) {
    // Static, so the empty list outlives every graph built with a reference to it.
    static const std::vector<GCONSTRAINT> noConstraints;
    return GroundGraphPtr(new GDEPGRAPH(rules, noConstraints, 0));
}

bool graphIsCyclic(GDEPGRAPH* graph) { return graph->isCyclic(); }

bool graphIsHCF(GDEPGRAPH* graph) { return graph->isHCF(); }

unsigned graphComponentOf(GDEPGRAPH* graph, unsigned atom) {
    // Asked first, so that an atom outside the graph gets UINT_MAX, which must not be used as a
    // component number.
    if (!graph->isNode(atom))
        return UINT_MAX;
    return graph->getComponentOf(atom);
}

unsigned graphComponentCount(GDEPGRAPH* graph) { return graph->getNumberOfComponents(); }

bool graphComponentIsCyclic(GDEPGRAPH* graph, unsigned c) { return graph->isCyclic(c); }

bool graphComponentIsHCF(GDEPGRAPH* graph, unsigned c) { return graph->isHCF(c); }

void graphComponentNodes(GDEPGRAPH* graph, unsigned c, const unsigned*& begin,
                         const unsigned*& end) {
    DEPGRAPH_NODES nodes = graph->getComponent(c);
    begin = nodes.begin();
    end = nodes.end();
}

bool stabilityCheck(const velmor::checker::CheckerSettings& settings, const GINTERPRET& I,
                    const GRULES& rules, const velmor::checker::FlatRules* flat, bool hcf,
                    GDEPGRAPH* graph, const GATOMSET& examined, GATOMSET* unfoundedOut,
                    bool* foundOut, velmor::checker::CheckScratch& scratch) {
    return velmor::checker::IsStable(settings, I, rules, flat, hcf, graph, examined, unfoundedOut,
                                     foundOut, &scratch);
}

}  // namespace velmor::generator
