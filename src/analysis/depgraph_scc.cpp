/*
 * Packs edge lists into flat successor rows and turns the completion order of the component search
 * into the final component numbers. Both renumbering steps build a small graph whose nodes are the
 * components, run the same search over it with a second factory, and place components by a
 * counting sort on the result. Weak edges are stored as node pairs and translated through the
 * current numbering, so the special ordering can follow the preprocessing.
 */
#include "analysis/depgraph_scc.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace velmor::analysis {

void FLAT_ADJACENCY::build(unsigned nodes,
                           const std::vector<std::pair<unsigned, unsigned>>& edges) {
    offsets.assign(size_t(nodes) + 1, 0);
    for (const auto& e : edges)
        ++offsets[e.first + 1];
    for (unsigned v = 0; v < nodes; ++v)
        offsets[v + 1] += offsets[v];
    // Row starts are copied because filling advances them. Edges (0,2), (2,1), (0,1) over three
    // nodes give offsets 0,2,2,3 and targets 2,1,1.
    targets.assign(edges.size(), 0);
    std::vector<unsigned> fill(offsets.begin(), offsets.end() - 1);
    for (const auto& e : edges)
        targets[fill[e.first]++] = e.second;
}

COMPONENT_FACTORY::COMPONENT_FACTORY(unsigned nodeCount, const std::vector<char>* presentFlags)
    : component(nodeCount, NO_COMPONENT), nodes(nodeCount), present(presentFlags) {}

void COMPONENT_FACTORY::assign(unsigned v, unsigned k) {
    if (!isPresent(v)) {
        component[v] = NO_COMPONENT;
        ++absent;
        return;
    }
    // The search counts absent singletons in k, so they are subtracted to keep numbers dense:
    // after one absent node, k = 2 yields component 0.
    const unsigned c = k - 1 - absent;
    component[v] = c;
    if (c + 1 > count)
        count = c + 1;
}

// Expects raw completion numbers, since the final reversal is what puts bodies before heads.
void COMPONENT_FACTORY::preprocessComponents() {
    if (skipRenumbering)
        return;
    const unsigned n = count;
    if (n == 0)
        return;

    // Undirected graph over the components, from the weak edges.
    std::vector<std::pair<unsigned, unsigned>> edges;
    edges.reserve(2 * weakEdges.size());
    for (const WEAK_EDGE& e : weakEdges) {
        const unsigned a = component[e.from], b = component[e.to];
        // With both directions present, a strongly connected component of this graph is exactly a
        // weakly connected group.
        edges.push_back({a, b});
        edges.push_back({b, a});
    }
    FLAT_ADJACENCY undirected;
    undirected.build(n, edges);
    std::vector<std::pair<unsigned, unsigned>>().swap(edges);
    COMPONENT_FACTORY groups(n, nullptr);
    DEPGRAPH_SCC<FLAT_ADJACENCY>().compute(undirected, groups);

    // Groups in increasing number, each with its components increasing: the
    // place of a component in that list is found by a counting sort.
    const std::vector<unsigned>& groupOf = groups.componentOf();
    std::vector<unsigned> start(size_t(groups.componentCount()) + 1, 0);
    for (unsigned c = 0; c < n; ++c)
        ++start[groupOf[c] + 1];
    for (unsigned g = 0; g < groups.componentCount(); ++g)
        start[g + 1] += start[g];
    // With groups {0,2} and {1}, the places are 0, 2, 1 for components 0, 1, 2, and the new
    // numbers are 2, 0, 1.
    std::vector<unsigned> newNumber(n);
    for (unsigned c = 0; c < n; ++c)
        newNumber[c] = n - 1 - start[groupOf[c]]++;

    for (unsigned v = 0; v < nodes; ++v)
        if (component[v] != NO_COMPONENT)
            component[v] = newNumber[component[v]];
}

void COMPONENT_FACTORY::specialOrdering(
    const std::vector<std::pair<unsigned, unsigned>>& negative) {
    const unsigned n = count;
    // The negative dependencies between components, each pair once in
    // either direction, then every weak edge.
    std::vector<std::pair<unsigned, unsigned>> edges;
    std::unordered_set<uint64_t> present;
    auto key = [](unsigned a, unsigned b) { return (uint64_t(a) << 32) | b; };
    for (const auto& e : negative) {
        const unsigned a = component[e.first], b = component[e.second];
        if (a == b || a == NO_COMPONENT || b == NO_COMPONENT)
            continue;
        // Of two opposite dependencies the first listed wins, so such a pair alone does not merge
        // its components into one block.
        if (present.count(key(a, b)) || present.count(key(b, a)))
            continue;
        present.insert(key(a, b));
        edges.push_back({a, b});
    }
    if (edges.empty())
        return;
    for (const WEAK_EDGE& e : weakEdges)
        edges.push_back({component[e.from], component[e.to]});
    FLAT_ADJACENCY succ;
    succ.build(n, edges);
    std::vector<std::pair<unsigned, unsigned>>().swap(edges);

    COMPONENT_FACTORY blocks(n, nullptr);
    DEPGRAPH_SCC<FLAT_ADJACENCY>().compute(succ, blocks);

    // Blocks in increasing number; inside a block, components in decreasing
    // number take the places 0, 1, 2, ...
    const std::vector<unsigned>& blockOf = blocks.componentOf();
    std::vector<unsigned> start(size_t(blocks.componentCount()) + 1, 0);
    for (unsigned c = 0; c < n; ++c)
        ++start[blockOf[c] + 1];
    for (unsigned b = 0; b < blocks.componentCount(); ++b)
        start[b + 1] += start[b];
    // Descending placement and the reversal cancel out inside a block. Across blocks, a lone
    // negative edge from 2 to 0 among three components renumbers 2 to 0 and 0 to 2.
    std::vector<unsigned> newNumber(n);
    for (unsigned c = n; c-- > 0;)
        newNumber[c] = n - 1 - start[blockOf[c]]++;

    for (unsigned v = 0; v < nodes; ++v)
        if (component[v] != NO_COMPONENT)
            component[v] = newNumber[component[v]];
}

}  // namespace velmor::analysis
