// Strongly connected components with a fixed visiting order.
//
// How it works
//   DEPGRAPH_SCC runs Tarjan's search over a graph given as successor ranges.
//   Roots are tried in increasing node order and successors in list order, so
//   the numbering of the components is a pure function of the graph.  The
//   descent uses an explicit stack of frames (node, next successor), so ground
//   graphs with very long dependency chains cannot exhaust the call stack.
//
//   COMPONENT_FACTORY collects the result: the component of every node, the
//   count of components, and the "weak edges" that the search meets between
//   two different components (an edge into the root of a just completed
//   component, marked as tree edge, and cross edges into earlier completed
//   components).  Nodes that are not present (indexes below the largest node
//   that no rule mentions) form singleton components that are counted by the
//   search but skipped in the numbering; they get component NO_COMPONENT.
//
// Invariants
//   - A component completes only after every component reachable from it, so
//     raw component numbers put heads (edge targets) before bodies.
//   - Present components are numbered 0 .. count-1 in completion order.
//   - The weak edges connect every two components joined by an edge, directly
//     or through other weak edges.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace velmor::analysis {

static constexpr unsigned NO_COMPONENT = ~0u;

// Successor lists in one flat array (compressed rows).  Built from edges given
// in append order; each node's successors keep that order.
class FLAT_ADJACENCY {
public:
    FLAT_ADJACENCY() : offsets(1, 0) {}

    // Builds the rows of `nodes` nodes from (from, to) pairs; a stable
    // counting sort keeps the order in which edges of one node were appended.
    void build(unsigned nodes, const std::vector<std::pair<unsigned, unsigned>>& edges);

    unsigned size() const { return unsigned(offsets.size() - 1); }
    const unsigned* succBegin(unsigned v) const { return targets.data() + offsets[v]; }
    const unsigned* succEnd(unsigned v) const { return targets.data() + offsets[v + 1]; }
    unsigned degree(unsigned v) const { return offsets[v + 1] - offsets[v]; }

private:
    std::vector<unsigned> offsets;  // size nodes + 1
    std::vector<unsigned> targets;
};

class COMPONENT_FACTORY {
public:
    struct WEAK_EDGE {
        unsigned from;
        unsigned to;
        bool tree;  // edge into the root of a just completed component
    };

    // `present` may be null: then every node is present.
    COMPONENT_FACTORY(unsigned nodeCount, const std::vector<char>* present);

    bool isPresent(unsigned v) const { return !present || (*present)[v]; }

    // Called by the search when it pops node v off its stack as part of the
    // k-th completed component (k counted from 1, absent ones included).
    void assign(unsigned v, unsigned k);
    void weakEdge(unsigned from, unsigned to, bool tree) { weakEdges.push_back({from, to, tree}); }

    unsigned componentCount() const { return count; }
    unsigned nodeCount() const { return nodes; }
    const std::vector<unsigned>& componentOf() const { return component; }
    std::vector<unsigned>& componentOf() { return component; }

    // Renumbers the components so that each weakly connected group of
    // components occupies a contiguous block, blocks in decreasing group
    // number, and inside a block components in decreasing completion order:
    // every component then comes after the components it depends on.
    void preprocessComponents();

    // Reorders the components so that negative dependencies between them are
    // respected as far as possible: `negative` lists (from node, to node) of
    // every negative dependency, in order.  Components on a common cycle of
    // positive and negative dependencies keep their relative order.
    void specialOrdering(const std::vector<std::pair<unsigned, unsigned>>& negative);

private:
    std::vector<unsigned> component;
    std::vector<WEAK_EDGE> weakEdges;
    unsigned count = 0;
    unsigned nodes;
    bool skipRenumbering = false;
    const std::vector<char>* present;
    unsigned absent = 0;
};

// Tarjan's search over any graph offering size(), succBegin(v), succEnd(v).
template <class GRAPH>
class DEPGRAPH_SCC {
public:
    void compute(const GRAPH& graph, COMPONENT_FACTORY& collector);

private:
    struct FRAME {
        unsigned node;
        const unsigned* next;
    };
    void dfs(const GRAPH& graph, unsigned root);

    unsigned nodeCount = 0;
    unsigned completed = 0;
    COMPONENT_FACTORY* factory = nullptr;
    std::vector<unsigned> stack;
    std::vector<FRAME> frames;
    unsigned visitCounter = 0;
    std::vector<unsigned> discovery;  // 0 = not visited
    std::vector<unsigned> low;
    std::vector<char> onStack;
};

template <class GRAPH>
void DEPGRAPH_SCC<GRAPH>::compute(const GRAPH& graph, COMPONENT_FACTORY& collector) {
    nodeCount = graph.size();
    factory = &collector;
    completed = 0;
    visitCounter = 0;
    discovery.assign(nodeCount, 0);
    low.assign(nodeCount, 0);
    onStack.assign(nodeCount, 0);
    stack.clear();
    frames.clear();
    for (unsigned v = 0; v < nodeCount; ++v)
        if (discovery[v] == 0)
            dfs(graph, v);
    std::vector<unsigned>().swap(discovery);
    std::vector<unsigned>().swap(low);
    std::vector<char>().swap(onStack);
    std::vector<unsigned>().swap(stack);
    std::vector<FRAME>().swap(frames);
}

template <class GRAPH>
void DEPGRAPH_SCC<GRAPH>::dfs(const GRAPH& graph, unsigned root) {
    auto enter = [&](unsigned v) {
        ++visitCounter;
        discovery[v] = low[v] = visitCounter;
        stack.push_back(v);
        onStack[v] = 1;
        frames.push_back({v, graph.succBegin(v)});
    };
    enter(root);
    while (!frames.empty()) {
        FRAME& f = frames.back();
        const unsigned v = f.node;
        if (f.next != graph.succEnd(v)) {
            const unsigned w = *f.next++;
            if (discovery[w] == 0) {
                enter(w);  // invalidates f
                continue;
            }
            if (discovery[w] < discovery[v] && discovery[w] < low[v]) {
                if (onStack[w])
                    low[v] = discovery[w];
                else
                    factory->weakEdge(v, w, false);
            }
            continue;
        }
        // All successors of v are done.
        const bool root = (low[v] == discovery[v]);
        if (root) {
            ++completed;
            unsigned x;
            do {
                x = stack.back();
                stack.pop_back();
                onStack[x] = 0;
                factory->assign(x, completed);
            } while (x != v);
        }
        frames.pop_back();
        if (!frames.empty()) {
            const unsigned u = frames.back().node;
            if (root)
                factory->weakEdge(u, v, true);
            if (low[v] < low[u])
                low[u] = low[v];
        }
    }
}

}  // namespace velmor::analysis
