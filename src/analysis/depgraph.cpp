/*
 * Turns rules into a graph with edges from body to head and splits it into components, over
 * predicates or ground atoms as NODE_TRAITS directs. The constructor records nodes, collects
 * edges, computes components and then derives the per-component lists and flags. Negative literals
 * and pairs of head atoms are also kept as special edges, for the stratification and disjunction
 * tests. Subprograms and those tests are computed on first request and cached. nodeTable and
 * ruleVector hold pointers into the caller's rules, so the rules must stay alive and in place
 * while the graph is used.
 */
#include "analysis/depgraph.h"

#include <ostream>

#include "core/aggregate.h"
#include "core/options.h"
#include "core/print.h"

namespace velmor::analysis {

// An aggregate stands for the atom inside it, so a dependency on the aggregate becomes one on the
// aggregated predicate.
const ATOM& aggregateInnerAtom(const ATOM& atom) {
    if (!atom.isAggregate())
        return atom;
    return atom.getAggregate().getAggregateFunction().getAtom();
}

namespace {

// What differs between the predicate graph and the ground-atom graph.
template <class T>
struct NODE_TRAITS;

template <>
struct NODE_TRAITS<ATOM> {
    static constexpr bool ground = false;
    static const ATOM& nodeAtom(const ATOM& a) { return aggregateInnerAtom(a); }
    static unsigned node(const ATOM& a) { return aggregateInnerAtom(a).pred; }
    static bool isAggregate(const ATOM& a) { return a.isAggregate(); }
    static bool aggregatesPossible() { return true; }
    // Without byPredicate the whole atom is compared, so p(X) :- p(Y) counts as self-recursive in
    // predicate graphs but not otherwise.
    static bool sameForRecursion(const ATOM& body, const ATOM& head, bool byPredicate) {
        if (byPredicate)
            return node(body) == node(head);
        return body == head;
    }
    template <class F>
    static void forEachSetAtom(const ATOM&, F&&) {}
    static void print(std::ostream& out, const ATOM& a) { out << a; }
};

// Nodes are ground atoms here, numbered by their index, so two atoms of one predicate are separate
// nodes, unlike in the version for ATOM.
template <>
struct NODE_TRAITS<GATOM> {
    static constexpr bool ground = true;
    static const GATOM& nodeAtom(const GATOM& a) { return a; }
    static unsigned node(const GATOM& a) { return a.index; }
    static bool isAggregate(const GATOM& a) { return a.isAggregate(); }
    // Ground aggregate atoms are interned with their functions as they are
    // emitted: with no interned function there is none, and the lookup of
    // every atom's entry (a cache miss per literal) can be skipped.
    static bool aggregatesPossible() {
        return AGGREGATEATOM::aggregateFunctionsCount != 0 ||
               !AGGREGATEATOM::i2hAggregateFunctionTable.empty();
    }
    static bool sameForRecursion(const GATOM& body, const GATOM& head, bool byPredicate) {
        if (byPredicate)
            return body.getTheRealOne().pred == head.getTheRealOne().pred;
        return body.index == head.index;
    }
    // Calls f(atom) for every ground atom of the ground set of an aggregate.
    template <class F>
    static void forEachSetAtom(const GATOM& a, F&& f) {
        const AGGREGATEFUNCTION& fn = a.getTheRealOne().getAggregate().getAggregateFunction();
        if (!fn.hasGroundSet())
            return;
        for (const AGGREGATEELEMENT& e : fn.getGroundSet())
            f(e.second);
    }
    static void print(std::ostream& out, const GATOM& a) { out << a; }
};

}  // namespace

// The first atom seen for a node represents it from then on. Growing the table leaves null entries
// for numbers without an atom, and the constructor marks those as absent.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::record(unsigned node, const T* atom) {
    if (node >= nodeTable.size())
        nodeTable.resize(size_t(node) + 1, nullptr);
    if (nodeTable[node] == nullptr)
        nodeTable[node] = atom;
}

// The steps depend on each other: constraint edges need the recorded nodes, the component lists
// need componentOf, and the self-recursion flags need both componentOf and what buildGraph noted
// per rule.
template <class T, class C, class P>
DEPGRAPH<T, C, P>::DEPGRAPH(const RULE_VECTOR& rules, const C& constraints, unsigned flags)
    : predicateGraph((flags & DG_PREDICATE_GRAPH) != 0),
      fullEdges((flags & DG_FULL_EDGES) != 0),
      ruleVector(&rules) {
    readAtomsFromRules(rules);

    std::vector<std::pair<unsigned, unsigned>> edges;
    buildGraph(rules, edges);
    if (flags & DG_CONSTRAINT_EDGES)
        insertConstraintsIntoGraph(constraints, edges);
    const unsigned n = getNumberOfNodes();
    adjacency.build(n, edges);
    // Swapping with an empty vector frees the edge list before the component search; clear() would
    // keep its capacity.
    std::vector<std::pair<unsigned, unsigned>>().swap(edges);

    std::vector<char> present(n);
    for (unsigned v = 0; v < n; ++v)
        present[v] = nodeTable[v] != nullptr;
    COMPONENT_FACTORY factory(n, &present);
    DEPGRAPH_SCC<FLAT_ADJACENCY>().compute(adjacency, factory);
    factory.preprocessComponents();
    // Kind 0 marks an edge from a negative literal and kind 1 a pair of head atoms; the ordering
    // receives the former.
    if (flags & DG_SPECIAL_ORDERING) {
        std::vector<std::pair<unsigned, unsigned>> negative;
        for (const EDGE& e : specialEdges)
            if (e.kind == 0)
                negative.push_back({e.from, e.to});
        factory.specialOrdering(negative);
    }
    componentCount = factory.componentCount();
    componentOf.swap(factory.componentOf());

    computeComponentLists();
    computeSelfRecursion(rules);
    if (!(flags & DG_NO_CONSTRAINTS))
        computeAllComponentConstraints(constraints);
}

template <class T, class C, class P>
void DEPGRAPH<T, C, P>::readAtomsFromRules(const RULE_VECTOR& rules) {
    using TR = NODE_TRAITS<T>;
    for (const RULE_T& r : rules) {
        if (r.head)
            for (const T& h : *r.head)
                record(TR::node(h), &TR::nodeAtom(h));
        if (r.body)
            for (const TLITERAL<T>& l : *r.body)
                record(TR::node(l.atom), &TR::nodeAtom(l.atom));
    }
}

// For a v b :- c, not d the ordinary edges are c to a and c to b. The special edges are a to b and
// back with kind 1, and d to a and d to b with kind 0. With DG_FULL_EDGES the special pairs become
// ordinary edges as well.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::buildGraph(const RULE_VECTOR& rules,
                                   std::vector<std::pair<unsigned, unsigned>>& edges) {
    using TR = NODE_TRAITS<T>;
    ruleSelfRecursive.assign(rules.size(), 0);
    const bool aggregates = TR::aggregatesPossible();
    for (size_t r = 0; r < rules.size(); ++r) {
        const RULE_T& rule = rules[r];
        if (!rule.head)
            continue;
        const TDISJUNCTION<T>& head = *rule.head;
        for (size_t i = 0; i < head.size(); ++i) {
            const unsigned ni = TR::node(head[i]);
            for (size_t j = i + 1; j < head.size(); ++j) {
                const unsigned nj = TR::node(head[j]);
                specialEdges.push_back({ni, nj, 1});
                specialEdges.push_back({nj, ni, 1});
                if (fullEdges) {
                    edges.push_back({nj, ni});
                    edges.push_back({ni, nj});
                }
            }
        }
        if (!rule.body)
            continue;
        for (const TLITERAL<T>& l : *rule.body) {
            const unsigned nl = TR::node(l.atom);
            const bool aggregate = aggregates && TR::isAggregate(l.atom);
            for (const T& h : head) {
                const unsigned nh = TR::node(h);
                if (TR::sameForRecursion(l.atom, h, predicateGraph))
                    ruleSelfRecursive[r] = 1;
                // A non-ground aggregate adds an ordinary edge even when negated, so its inner
                // predicate is tied to the head with or without full edges.
                if (!l.negative || fullEdges || (!TR::ground && aggregate))
                    edges.push_back({nl, nh});
                if (l.negative)
                    specialEdges.push_back({nl, nh, 0});
                // The atoms of a ground aggregate's set may occur in no rule on their own, so they
                // are recorded as nodes along with their edges.
                if (TR::ground && aggregate)
                    TR::forEachSetAtom(l.atom, [&](const T& a) {
                        record(TR::node(a), &a);
                        edges.push_back({TR::node(a), nh});
                    });
            }
        }
    }
}

template <class T, class C, class P>
void DEPGRAPH<T, C, P>::insertConstraintsIntoGraph(
    const C& constraints, std::vector<std::pair<unsigned, unsigned>>& edges) {
    using TR = NODE_TRAITS<T>;
    // Literals of one constraint are linked both ways to the first that is a node, which forces
    // them into one component. For :- a, b, c the edges are a-b and a-c in both directions; b and
    // c then reach each other through a. Literals over non-nodes are skipped.
    for (const CONSTRAINT_T& c : constraints) {
        bool anchored = false;
        unsigned anchor = 0;
        for (const auto& l : c) {
            const unsigned x = TR::node(l.atom);
            if (!isNode(x))
                continue;
            if (!anchored) {
                anchor = x;
                anchored = true;
                continue;
            }
            edges.push_back({anchor, x});
            edges.push_back({x, anchor});
        }
    }
}

// Counting sort: counts go one slot up, so the prefix sums turn them into start offsets. With
// componentOf = 1, 0, 1 the starts are 0, 1, 3 and the nodes 1, 0, 2. Component c then spans
// componentStart[c] up to, but not including, componentStart[c + 1].
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::computeComponentLists() {
    const unsigned n = getNumberOfNodes();
    componentStart.assign(size_t(componentCount) + 1, 0);
    for (unsigned v = 0; v < n; ++v)
        if (componentOf[v] != NO_COMPONENT)
            ++componentStart[componentOf[v] + 1];
    for (unsigned c = 0; c < componentCount; ++c)
        componentStart[c + 1] += componentStart[c];
    componentNodes.assign(componentStart[componentCount], 0);
    // A copy of the starts advances during filling, leaving componentStart intact; walking v
    // upwards keeps each component's nodes in ascending order.
    std::vector<unsigned> fill(componentStart.begin(), componentStart.end() - 1);
    for (unsigned v = 0; v < n; ++v)
        if (componentOf[v] != NO_COMPONENT)
            componentNodes[fill[componentOf[v]]++] = v;
}

// Marks the component of each head atom of a self-recursive rule, even of heads that do not occur
// in the body themselves.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::computeSelfRecursion(const RULE_VECTOR& rules) {
    using TR = NODE_TRAITS<T>;
    selfRecursive.assign(componentCount, 0);
    for (size_t r = 0; r < rules.size(); ++r)
        if (ruleSelfRecursive[r] && rules[r].head)
            for (const T& h : *rules[r].head)
                selfRecursive[componentOf[TR::node(h)]] = 1;
}

// A rule whose head atoms lie in several components is placed once in each of them. The programs
// store pointers to the caller's rules, not copies.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::computeAllComponentSubprograms() const {
    using TR = NODE_TRAITS<T>;
    // One placement per (rule, head component): the component and whether
    // the rule is recursive in it.  The programs are then filled in rule
    // order, exit rules before the recursive ones, without ever inserting
    // into the middle of a vector.
    struct PLACEMENT {
        unsigned component;
        bool recursive;
        RULE_T* rule;
    };
    std::vector<PLACEMENT> placements;
    // Filters out repeated components within one rule. The entries set for a rule are cleared
    // again one by one, which avoids a full reset per rule.
    std::vector<char> mark(componentCount, 0);
    std::vector<unsigned> collected;
    const RULE_VECTOR& rules = *ruleVector;
    const bool aggregates = TR::aggregatesPossible();
    placements.reserve(rules.size());
    for (size_t r = 0; r < rules.size(); ++r) {
        const RULE_T& rule = rules[r];
        if (!rule.head)
            continue;
        collected.clear();
        for (const T& h : *rule.head) {
            const unsigned c = componentOf[TR::node(h)];
            if (!mark[c]) {
                mark[c] = 1;
                collected.push_back(c);
            }
        }
        for (unsigned c : collected) {
            mark[c] = 0;
            // Only positive, non-aggregate literals in the same component make the rule recursive
            // there; a negative one leaves it an exit rule.
            bool recursive = false;
            if (rule.body)
                for (auto l = rule.body->pos_begin(); l != rule.body->pos_end() && !recursive; ++l)
                    if (componentOf[TR::node(l->atom)] == c &&
                        !(aggregates && TR::isAggregate(l->atom)))
                        recursive = true;
            placements.push_back({c, recursive, const_cast<RULE_T*>(&rule)});
        }
    }
    std::vector<size_t> exits(componentCount, 0), total(componentCount, 0);
    for (const PLACEMENT& p : placements) {
        ++total[p.component];
        if (!p.recursive)
            ++exits[p.component];
    }
    subprograms.assign(componentCount, P());
    // Recursive rules start filling where the exit rules end: with 2 exit rules out of 5, exit
    // slots are 0 and 1 and recursive slots 2 to 4.
    std::vector<size_t> exitFill(componentCount, 0), recursiveFill(exits);
    for (unsigned c = 0; c < componentCount; ++c) {
        subprograms[c].rules.resize(total[c]);
        subprograms[c].separator = exits[c];
    }
    for (const PLACEMENT& p : placements) {
        size_t& at = p.recursive ? recursiveFill[p.component] : exitFill[p.component];
        subprograms[p.component].rules[at++] = p.rule;
    }
    subprogramsBuilt = true;
}

// The first call builds the programs of all components from the rule vector given to the
// constructor, which must not have changed by then.
template <class T, class C, class P>
const P& DEPGRAPH<T, C, P>::getSubprogram(unsigned c) const {
    if (!subprogramsBuilt)
        computeAllComponentSubprograms();
    return subprograms[c];
}

// Copies each constraint into the highest-numbered component among its nodes: nodes in components
// 2 and 5 put it under 5. A negative literal over a non-node is ignored.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::computeAllComponentConstraints(const C& constraints) {
    using TR = NODE_TRAITS<T>;
    componentConstraints.assign(componentCount, std::vector<CONSTRAINT_T>());
    if (componentCount == 0)
        return;
    for (const CONSTRAINT_T& con : constraints) {
        unsigned best = 0;
        bool attached = false;
        for (const auto& l : con) {
            const unsigned x = TR::node(l.atom);
            if (isNode(x)) {
                attached = true;
                if (componentOf[x] > best)
                    best = componentOf[x];
            } else if (!l.negative) {
                attached = false;
                break;
            }
        }
        // A constraint that reaches no component (no node among its
        // literals, or a positive literal over a non-node) belongs to none.
        if (attached)
            componentConstraints[best].push_back(con);
    }
}

// A special edge counts when both ends share a component, so p :- not p makes its component not
// stratified. Without DG_FULL_EDGES, p :- not q and q :- not p alone leave p and q in separate
// components and set no flag.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::computeSpecialEdges() const {
    notStratified.assign(componentCount, 0);
    disjunctive.assign(componentCount, 0);
    for (const EDGE& e : specialEdges) {
        const unsigned a = componentOf[e.from];
        if (a != componentOf[e.to])
            continue;
        if (e.kind == 0)
            notStratified[a] = 1;
        else
            disjunctive[a] = 1;
    }
    specialFlagsBuilt = true;
}

template <class T, class C, class P>
bool DEPGRAPH<T, C, P>::isStratified(unsigned c) const {
    if (!specialFlagsBuilt)
        computeSpecialEdges();
    return !notStratified[c];
}

template <class T, class C, class P>
bool DEPGRAPH<T, C, P>::isDisjunctive(unsigned c) const {
    if (!specialFlagsBuilt)
        computeSpecialEdges();
    return disjunctive[c] != 0;
}

// The cache is negative until the first call, then 0 or 1. The loop stops at the first cyclic
// component, and a graph without components is not cyclic.
template <class T, class C, class P>
bool DEPGRAPH<T, C, P>::isCyclic() const {
    if (cyclicCache < 0) {
        cyclicCache = 0;
        for (unsigned c = 0; c < componentCount; ++c)
            if (isCyclic(c)) {
                cyclicCache = 1;
                break;
            }
    }
    return cyclicCache == 1;
}

template <class T, class C, class P>
bool DEPGRAPH<T, C, P>::isHCF() const {
    if (hcfCache < 0) {
        hcfCache = 1;
        for (unsigned c = 0; c < componentCount; ++c)
            if (!isHCF(c)) {
                hcfCache = 0;
                break;
            }
    }
    return hcfCache == 1;
}

template <class T, class C, class P>
bool DEPGRAPH<T, C, P>::isStronglyHCF() const {
    if (stronglyHcfCache < 0) {
        stronglyHcfCache = 1;
        for (unsigned c = 0; c < componentCount; ++c)
            if (!isStronglyHCF(c)) {
                stronglyHcfCache = 0;
                break;
            }
    }
    return stronglyHcfCache == 1;
}

// Needs a node number that has an atom in nodeTable; gaps in the numbering have none.
template <class T, class C, class P>
void DEPGRAPH<T, C, P>::printNode(std::ostream& out, unsigned node) const {
    NODE_TRAITS<T>::print(out, *nodeTable[node]);
}

template <class T, class C, class P>
void DEPGRAPH<T, C, P>::debug(std::ostream& out) const {
    const unsigned n = getNumberOfNodes();
    out << "DEPGRAPH: (" << n << " atoms, " << componentCount << " components)\n";
    if (!fullEdges) {
        out << "DEPGRAPH::isCyclic() : " << (isCyclic() ? "true" : "false") << "\n";
        out << "DEPGRAPH::isHCF() : " << (isHCF() ? "true" : "false") << "\n";
        out << "DEPGRAPH::isStronglyHCF() : " << (isStronglyHCF() ? "true" : "false") << "\n";
    }
    out << "\n";

    for (unsigned v = 0; v < n; ++v)
        if (nodeTable[v]) {
            printNode(out, v);
            out << " ";
        }
    out << "\n";

    // One row buffer serves all nodes: it counts the edges from i, is printed, and is cleared
    // through the same successor list, so each row starts at zero.
    std::vector<unsigned> row(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        for (const unsigned* s = adjacency.succBegin(i); s != adjacency.succEnd(i); ++s)
            ++row[*s];
        for (unsigned j = 0; j < n; ++j)
            out << row[j] << " ";
        out << "\n";
        for (const unsigned* s = adjacency.succBegin(i); s != adjacency.succEnd(i); ++s)
            row[*s] = 0;
    }
    out << "\n";

    for (unsigned c = 0; c < componentCount; ++c) {
        out << "COMPONENT " << c + 1 << ":";
        // Stratification and disjunction are shown for full-edge graphs, where negative literals
        // and head pairs also shape the components.
        if (fullEdges) {
            out << (isStratified(c) ? "  stratified" : "  not stratified");
            out << (isDisjunctive(c) ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isHCF(c) ? "  hcf" : "  not hcf");
            out << (isStronglyHCF(c) ? "  strongly hcf" : "  not strongly hcf");
            out << (isCyclic(c) ? "  cyclic" : "  acyclic");
        }
        out << "\n   { ";
        bool first = true;
        for (unsigned v : getComponent(c)) {
            if (!first)
                out << " , ";
            first = false;
            if (predicateGraph)
                out << ATOM::Predicates.getName(v);
            else
                printNode(out, v);
        }
        out << " }\n";
        for (const RULE_T* r : getSubprogram(c).rules) {
            out << "   ";
            if (r->head)
                print_list(out, *r->head, " v ");
            if (r->body && !r->body->empty()) {
                out << " :- ";
                print_list(out, *r->body, ", ");
            }
            out << ".\n";
        }
        // With DG_NO_CONSTRAINTS the constructor leaves componentConstraints unfilled, hence the
        // size test.
        if (c < componentConstraints.size())
            for (const CONSTRAINT_T& con : componentConstraints[c]) {
                out << "   :- ";
                print_list(out, con.begin(), con.end(), ", ");
                out << ".\n";
            }
    }
}

// The member definitions live in this source file, so other files can link against these two
// instantiations; a further node type needs its own NODE_TRAITS and a line here.
template class DEPGRAPH<ATOM>;
template class DEPGRAPH<GATOM>;

}  // namespace velmor::analysis
