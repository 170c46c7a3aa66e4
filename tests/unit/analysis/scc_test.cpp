// Component search and renumbering on graphs given directly as edge lists.
#include "analysis/depgraph_scc.h"

#include <gtest/gtest.h>

using namespace velmor::analysis;
using namespace velmor;

namespace {

using Edges = std::vector<std::pair<unsigned, unsigned>>;

COMPONENT_FACTORY search(unsigned n, const Edges& edges,
                         const std::vector<char>* present = nullptr) {
    FLAT_ADJACENCY g;
    g.build(n, edges);
    COMPONENT_FACTORY f(n, present);
    DEPGRAPH_SCC<FLAT_ADJACENCY>().compute(g, f);
    return f;
}

TEST(FlatAdjacency, KeepsAppendOrderPerNode) {
    FLAT_ADJACENCY g;
    g.build(3, {{2, 0}, {0, 2}, {2, 1}, {0, 1}, {2, 2}});
    std::vector<unsigned> s0(g.succBegin(0), g.succEnd(0));
    std::vector<unsigned> s2(g.succBegin(2), g.succEnd(2));
    EXPECT_EQ(s0, (std::vector<unsigned>{2, 1}));
    EXPECT_EQ(g.degree(1), 0u);
    EXPECT_EQ(s2, (std::vector<unsigned>{0, 1, 2}));
}

TEST(ComponentSearch, CompletionOrderPutsTargetsFirst) {
    // 0 -> 1 -> 2 -> 1 : {1,2} completes before {0}.
    COMPONENT_FACTORY f = search(3, {{0, 1}, {1, 2}, {2, 1}});
    EXPECT_EQ(f.componentCount(), 2u);
    EXPECT_EQ(f.componentOf()[1], 0u);
    EXPECT_EQ(f.componentOf()[2], 0u);
    EXPECT_EQ(f.componentOf()[0], 1u);
}

TEST(ComponentSearch, AbsentNodesAreSkippedInTheNumbering) {
    std::vector<char> present{0, 1, 0, 1};
    COMPONENT_FACTORY f = search(4, {{3, 1}}, &present);
    EXPECT_EQ(f.componentCount(), 2u);
    EXPECT_EQ(f.componentOf()[0], NO_COMPONENT);
    EXPECT_EQ(f.componentOf()[2], NO_COMPONENT);
    EXPECT_EQ(f.componentOf()[1], 0u);
    EXPECT_EQ(f.componentOf()[3], 1u);
}

TEST(ComponentSearch, VeryLongChainDoesNotNeedTheCallStack) {
    const unsigned n = 2000000;
    Edges edges;
    for (unsigned v = 0; v + 1 < n; ++v)
        edges.push_back({v, v + 1});
    edges.push_back({n - 1, 0});  // one big cycle
    COMPONENT_FACTORY f = search(n, edges);
    EXPECT_EQ(f.componentCount(), 1u);
    edges.pop_back();
    COMPONENT_FACTORY chain = search(n, edges);
    EXPECT_EQ(chain.componentCount(), n);
    EXPECT_EQ(chain.componentOf()[n - 1], 0u);
    EXPECT_EQ(chain.componentOf()[0], n - 1);
}

TEST(ComponentRenumbering, DependenciesComeFirstAndGroupsStayTogether) {
    // Two unrelated chains 0 -> 1 and 2 -> 3, plus the isolated node 4.
    COMPONENT_FACTORY f = search(5, {{0, 1}, {2, 3}});
    f.preprocessComponents();
    const auto& c = f.componentOf();
    EXPECT_LT(c[0], c[1]);
    EXPECT_LT(c[2], c[3]);
    // Each weakly connected group occupies a block of consecutive numbers.
    EXPECT_EQ(std::max(c[0], c[1]) - std::min(c[0], c[1]), 1u);
    EXPECT_EQ(std::max(c[2], c[3]) - std::min(c[2], c[3]), 1u);
    // The group holding the first completed component comes last.
    EXPECT_EQ(c[1], 4u);
    EXPECT_EQ(c[4], 0u);
}

TEST(ComponentSpecialOrdering, NegativeDependencyMovesAComponentLater) {
    // Nodes: 0 = p, 1 = q, 2 = r.  p depends on q positively; r on p negatively.
    COMPONENT_FACTORY f = search(3, {{1, 0}});
    f.preprocessComponents();
    EXPECT_EQ(f.componentOf(), (std::vector<unsigned>{2, 1, 0}));  // r, q, p
    f.specialOrdering({{0, 2}});
    EXPECT_EQ(f.componentOf(), (std::vector<unsigned>{1, 0, 2}));  // q, p, r
}

TEST(ComponentSpecialOrdering, CycleThroughNegationKeepsTheOrder) {
    // p -> q positively, q -> p negatively: both orders cannot hold, the
    // components keep their standard relative order.
    COMPONENT_FACTORY f = search(2, {{0, 1}});
    f.preprocessComponents();
    const std::vector<unsigned> before = f.componentOf();
    f.specialOrdering({{1, 0}});
    EXPECT_EQ(f.componentOf(), before);
}

}  // namespace
