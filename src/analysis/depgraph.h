// The dependency graph of a rule vector and its components.
//
// How it works
//   DEPGRAPH<ATOM> has one node per predicate (its index in ATOM::Predicates;
//   an aggregate literal stands for the predicate of its inner atom),
//   DEPGRAPH<GATOM> one node per ground atom (its index; a ground aggregate
//   atom is a node and so is every atom of its ground set).  An edge runs
//   from what a rule uses (a body node) to what it defines (a head node).
//   Positive body literals always give edges; negative literals and pairs of
//   head atoms give "special edges" (kind 0 negative dependency, kind 1
//   disjunction) that enter the adjacency only with DG_FULL_EDGES.
//
//   The constructor finds the strongly connected components with a
//   fixed-order search (depgraph_scc.h), numbers them so that a component
//   comes after every component its rules' bodies depend on, optionally
//   reorders them so that negative dependencies are respected as far as
//   possible (DG_SPECIAL_ORDERING), and sorts the rules into one TPROGRAM per
//   component: exit rules (no positive, non-aggregate body literal inside
//   the component) in rule order, then the recursive rules in rule order.  A
//   rule with head atoms in several components belongs to each of them.
//   Constraints passed to the constructor are attached to the latest
//   component their literals reach.
//
//   Everything is stored flat (successor rows, the node lists of all
//   components in one array), so building a graph over millions of ground
//   rules is linear and allocates little.  The per-component programs are
//   built on the first call of getSubprogram(); the stratification and
//   disjunction flags on the first property query; the whole-graph answers
//   on first use, then cached.
//
// Invariants
//   - The graph keeps pointers into the rule vector it was built from: the
//     vector must stay alive and unchanged while the graph exists.
//   - Nodes, edges, components, their numbering and the constraint lists
//     never change once the constructor returns.
//   - getComponentOf(i) is NO_COMPONENT for an index that is not a node.
#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

#include "analysis/depgraph_scc.h"
#include "core/atom.h"
#include "core/rule.h"

namespace velmor::analysis {

// Option bits of the constructor.
enum DEPGRAPH_FLAGS : unsigned {
    DG_PREDICATE_GRAPH = 1u,      // nodes compared by predicate; debug lists predicate names
    DG_FULL_EDGES = 16u,          // negative and disjunction edges form components too
    DG_CONSTRAINT_EDGES = 256u,   // the nodes of each constraint are tied into one component
    DG_NO_CONSTRAINTS = 4096u,    // constraints are not distributed over the components
    DG_SPECIAL_ORDERING = 65536u  // renumber so that negative dependencies come first
};

// The literal inside a standardised aggregate (the atom of the first literal
// of its conjunction), or the atom itself for an ordinary atom.
const ATOM& aggregateInnerAtom(const ATOM& atom);

// A read-only view of the nodes of one component, in increasing order.
class DEPGRAPH_NODES {
public:
    DEPGRAPH_NODES(const unsigned* b, const unsigned* e) : first(b), last(e) {}
    const unsigned* begin() const { return first; }
    const unsigned* end() const { return last; }
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
    unsigned operator[](size_t i) const { return first[i]; }

private:
    const unsigned* first;
    const unsigned* last;
};

template <class T, class CONSTRAINT_VECTOR = std::vector<TCONSTRAINT<TLITERAL<T>>>,
          class PROGRAM_T = TPROGRAM<TRULE<T, TLITERAL<T>>>>
class DEPGRAPH {
public:
    using RULE_T = TRULE<T, TLITERAL<T>>;
    using RULE_VECTOR = std::vector<RULE_T>;
    using CONSTRAINT_T = typename CONSTRAINT_VECTOR::value_type;

    struct EDGE {
        unsigned from;
        unsigned to;
        int kind;  // 0 negative dependency, 1 disjunction between head atoms
    };

    DEPGRAPH(const RULE_VECTOR& rules, const CONSTRAINT_VECTOR& constraints, unsigned flags);
    DEPGRAPH(const DEPGRAPH&) = delete;
    DEPGRAPH& operator=(const DEPGRAPH&) = delete;

    unsigned getNumberOfNodes() const { return unsigned(nodeTable.size()); }
    bool isNode(unsigned i) const { return i < nodeTable.size() && nodeTable[i] != nullptr; }
    unsigned getComponentOf(unsigned i) const { return componentOf[i]; }
    unsigned getNumberOfComponents() const { return componentCount; }
    DEPGRAPH_NODES getComponent(unsigned c) const {
        return DEPGRAPH_NODES(componentNodes.data() + componentStart[c],
                              componentNodes.data() + componentStart[c + 1]);
    }
    const PROGRAM_T& getSubprogram(unsigned c) const;
    const std::vector<CONSTRAINT_T>& getComponentConstraints(unsigned c) const {
        return componentConstraints[c];
    }

    bool isSelfRecursive(unsigned c) const { return selfRecursive[c] != 0; }
    bool isCyclic(unsigned c) const {
        return selfRecursive[c] || componentStart[c + 1] - componentStart[c] > 1;
    }
    bool isStratified(unsigned c) const;
    bool isDisjunctive(unsigned c) const;
    bool isHCF(unsigned c) const { return !(isCyclic(c) && isDisjunctive(c)); }
    bool isStronglyHCF(unsigned c) const { return isHCF(c) && !isSelfRecursive(c); }

    bool isCyclic() const;
    bool isHCF() const;
    bool isStronglyHCF() const;

    // The text dump: header, properties, nodes, adjacency matrix, and every
    // component with its rules and constraints.
    void debug(std::ostream& out) const;

private:
    void readAtomsFromRules(const RULE_VECTOR& rules);
    void buildGraph(const RULE_VECTOR& rules, std::vector<std::pair<unsigned, unsigned>>& edges);
    void insertConstraintsIntoGraph(const CONSTRAINT_VECTOR& constraints,
                                    std::vector<std::pair<unsigned, unsigned>>& edges);
    void computeComponentLists();
    void computeSelfRecursion(const RULE_VECTOR& rules);
    void computeAllComponentSubprograms() const;
    void computeAllComponentConstraints(const CONSTRAINT_VECTOR& constraints);
    void computeSpecialEdges() const;
    void record(unsigned node, const T* atom);
    void printNode(std::ostream& out, unsigned node) const;

    bool predicateGraph;
    bool fullEdges;
    const RULE_VECTOR* ruleVector;
    FLAT_ADJACENCY adjacency;
    std::vector<const T*> nodeTable;
    std::vector<EDGE> specialEdges;
    std::vector<char> ruleSelfRecursive;
    unsigned componentCount = 0;
    std::vector<unsigned> componentOf;
    std::vector<unsigned> componentStart;  // componentCount + 1 offsets into componentNodes
    std::vector<unsigned> componentNodes;
    std::vector<char> selfRecursive;
    std::vector<std::vector<CONSTRAINT_T>> componentConstraints;

    mutable bool subprogramsBuilt = false;
    mutable std::vector<PROGRAM_T> subprograms;
    mutable bool specialFlagsBuilt = false;
    mutable std::vector<char> notStratified;
    mutable std::vector<char> disjunctive;
    mutable int cyclicCache = -1;
    mutable int hcfCache = -1;
    mutable int stronglyHcfCache = -1;
};

using NONGROUND_DEPGRAPH = DEPGRAPH<ATOM>;
using GROUND_DEPGRAPH = DEPGRAPH<GATOM>;

extern template class DEPGRAPH<ATOM>;
extern template class DEPGRAPH<GATOM>;

}  // namespace velmor::analysis
