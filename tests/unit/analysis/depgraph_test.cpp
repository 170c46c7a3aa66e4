// The dependency graph: components, their order, per-component programs and
// constraints, properties and the text dump.
#include "analysis/depgraph.h"

#include <sstream>

#include "program_fixture.h"

using namespace velmor::analysis;
using namespace velmor;

namespace {

using GRAPH = DEPGRAPH<ATOM>;
// Builds graphs over small programs and checks which atoms share a component, how components are
// numbered, and which rules and constraints each one receives. Several tests build two graphs from
// the same rules with a different third argument, so that the difference in the answers shows what
// that argument changes. Components are mostly looked up through a predicate's name, because their
// numbers depend on the ordering under test. Rules and whole graphs are compared as text through
// programOf and dump. The last test makes its rules by hand from ground atoms instead of reading
// them.
const std::vector<TCONSTRAINT<TLITERAL<ATOM>>> NoConstraints;

unsigned predicate(const char* name) {
    auto found = ATOM::Predicates.find(name);
    // EXPECT is used because the ASSERT macros need a function returning void; after a miss the
    // test goes on with whatever index find gave.
    EXPECT_TRUE(found.second) << name;
    return found.first;
}

unsigned componentOf(const GRAPH& g, const char* name) { return g.getComponentOf(predicate(name)); }

// The separator is the index of the first recursive rule. With three rules and a separator of 1,
// the first line is tagged "exit" and the other two "rec".
std::string programOf(const GRAPH& g, unsigned c) {
    std::ostringstream out;
    const auto& p = g.getSubprogram(c);
    for (size_t i = 0; i < p.rules.size(); ++i)
        out << (i < p.separator ? "exit " : "rec ") << *p.rules[i] << "\n";
    return out.str();
}

std::string dump(const GRAPH& g) {
    std::ostringstream out;
    g.debug(out);
    return out.str();
}

TEST(Depgraph, EmptyProgram) {
    ReadProgram(":- a.");
    // The predicate a now occurs in a constraint only. Nodes come from rules, so the graph has to
    // stay empty although the name is interned.
    TestProgram().rules.clear();
    TestProgram()
        .constraints.emplace_back();  // a constraint without literals is not even looked at
    GRAPH g(TestProgram().rules, TestProgram().constraints, 17);
    EXPECT_EQ(g.getNumberOfNodes(), 0u);
    EXPECT_EQ(g.getNumberOfComponents(), 0u);
    EXPECT_FALSE(g.isCyclic());
    EXPECT_TRUE(g.isHCF());
    EXPECT_TRUE(g.isStronglyHCF());
    GRAPH plain(TestProgram().rules, NoConstraints, 1);
    EXPECT_EQ(dump(plain),
              "DEPGRAPH: (0 atoms, 0 components)\n"
              "DEPGRAPH::isCyclic() : false\n"
              "DEPGRAPH::isHCF() : true\n"
              "DEPGRAPH::isStronglyHCF() : true\n"
              "\n\n\n");
}

TEST(Depgraph, NegativeSelfLoopIsCyclicNotStratifiedExitRule) {
    ReadProgram("p :- not p.");
    // Both settings must agree: p depends on itself, but only through negation, so its rule is
    // cyclic and unstratified and still listed as an exit rule.
    for (unsigned bits : {65537u, 17u}) {
        GRAPH g(TestProgram().rules, NoConstraints, bits);
        ASSERT_EQ(g.getNumberOfComponents(), 1u) << bits;
        EXPECT_TRUE(g.isSelfRecursive(0));
        EXPECT_TRUE(g.isCyclic(0));
        EXPECT_FALSE(g.isStratified(0));
        EXPECT_FALSE(g.isDisjunctive(0));
        EXPECT_EQ(programOf(g, 0), "exit p :- not p.\n");
    }
    GRAPH full(TestProgram().rules, NoConstraints, 17);
    // The dump counts components from 1 while the getters count from 0. Only a part of the text is
    // compared, since the rows before it depend on how many names are already interned.
    EXPECT_NE(dump(full).find(
                  "COMPONENT 1:  not stratified  not disjunctive\n   { p }\n   p :- not p.\n"),
              std::string::npos)
        << dump(full);
}

TEST(Depgraph, HeadCycleThroughDisjunction) {
    ReadProgram("a v b :- c. a :- b. b :- a. c :- d. d.");
    GRAPH g(TestProgram().rules, NoConstraints, 65537);
    const unsigned ab = componentOf(g, "a");
    EXPECT_EQ(ab, componentOf(g, "b"));
    // A component is numbered after those it depends on: d comes first, then c, then the cycle of
    // a and b.
    EXPECT_LT(componentOf(g, "c"), ab);
    EXPECT_LT(componentOf(g, "d"), componentOf(g, "c"));
    EXPECT_TRUE(g.isCyclic(ab));
    EXPECT_TRUE(g.isDisjunctive(ab));
    // The positive cycle runs through two atoms of one head, which is what breaks head-cycle
    // freeness. One such component is enough to make the whole graph fail, while c's own component
    // still passes.
    EXPECT_FALSE(g.isHCF(ab));
    EXPECT_FALSE(g.isHCF());
    EXPECT_TRUE(g.isHCF(componentOf(g, "c")));
    EXPECT_EQ(programOf(g, ab), "exit a v b :- c.\nrec a :- b.\nrec b :- a.\n");
}

TEST(Depgraph, DisjunctiveFactsAndFullEdges) {
    ReadProgram("pd(1) v pd(2).");
    // Nodes are predicates, not atoms, so both disjuncts fall on the single node pd: the component
    // is disjunctive but has no cycle.
    GRAPH g(TestProgram().rules, NoConstraints, 65537);
    ASSERT_EQ(g.getNumberOfComponents(), 1u);
    EXPECT_TRUE(g.isDisjunctive(0));
    EXPECT_FALSE(g.isCyclic(0));
    EXPECT_TRUE(g.isHCF(0));

    ReadProgram("a v b.");
    GRAPH split(TestProgram().rules, NoConstraints, 65537);
    // Nothing links a and b here, so each has its own component and the one rule is listed in
    // both.
    ASSERT_EQ(split.getNumberOfComponents(), 2u);
    EXPECT_EQ(programOf(split, 0), "exit a v b.\n");
    EXPECT_EQ(programOf(split, 1), "exit a v b.\n");
    EXPECT_TRUE(split.isHCF());
    // With this setting the atoms of a head also depend on each other, which joins a and b in a
    // cycle through their shared head.
    GRAPH joined(TestProgram().rules, NoConstraints, 17);
    ASSERT_EQ(joined.getNumberOfComponents(), 1u);
    EXPECT_TRUE(joined.isDisjunctive(0));
    EXPECT_TRUE(joined.isCyclic(0));
    EXPECT_FALSE(joined.isHCF(0));
}

TEST(Depgraph, SpecialOrderingRespectsNegativeDependencies) {
    // Fresh names so that they are interned in this order: p, q, r.
    ReadProgram("pso :- qso. rso :- not pso. qso :- fso. fso.");
    TestProgram().rules.erase(TestProgram().rules.begin() + 2,
                              TestProgram().rules.end());  // keep p :- q. and r :- not p.
    // Only the positive dependency orders this graph: qso must precede pso, while rso may come
    // first although it needs pso negated.
    GRAPH standard(TestProgram().rules, NoConstraints, 1);
    EXPECT_EQ(componentOf(standard, "rso"), 0u);
    EXPECT_EQ(componentOf(standard, "qso"), 1u);
    EXPECT_EQ(componentOf(standard, "pso"), 2u);
    // Here the negative dependency counts for the order too, so rso moves from 0 to 2, behind pso.
    // It still has a component of its own.
    GRAPH special(TestProgram().rules, NoConstraints, 65537);
    EXPECT_EQ(componentOf(special, "qso"), 0u);
    EXPECT_EQ(componentOf(special, "pso"), 1u);
    EXPECT_EQ(componentOf(special, "rso"), 2u);
}

TEST(Depgraph, ConstraintsGoToTheLatestComponentOrToNone) {
    ReadProgram(
        "a :- b. b :- c. c. r :- not a."
        ":- c, a."         // components of c and a: attached to a's
        ":- zq, not a."    // zq in no rule: dropped
        ":- not zr."       // no node at all: belongs to no component
        ":- not zr, c.");  // a negative non-node is passed over
    GRAPH g(TestProgram().rules, TestProgram().constraints, 17);
    const unsigned a = componentOf(g, "a"), c = componentOf(g, "c");
    // The check for the latest component means something only if c really lies below a, so the
    // test stops here otherwise.
    ASSERT_LT(c, a);
    // Four constraints are read and two must be left. Summing over all components also catches one
    // filed twice or under an unexpected component.
    unsigned total = 0;
    for (unsigned k = 0; k < g.getNumberOfComponents(); ++k)
        total += unsigned(g.getComponentConstraints(k).size());
    EXPECT_EQ(total, 2u);
    ASSERT_EQ(g.getComponentConstraints(a).size(), 1u);
    std::ostringstream ca;
    ca << g.getComponentConstraints(a)[0];
    EXPECT_EQ(ca.str(), ":- c, a.");
    ASSERT_EQ(g.getComponentConstraints(c).size(), 1u);
    std::ostringstream cc;
    cc << g.getComponentConstraints(c)[0];
    // The positive literal is printed first although the program text has it second.
    EXPECT_EQ(cc.str(), ":- c, not zr.");
}

TEST(Depgraph, AggregateLiteralStandsForItsInnerPredicate) {
    ReadProgram(
        "aq(1). aq(2). ap(X) :- aq(X), not ar(X). ar(X) :- aq(X), not ap(X)."
        "as :- #count{X : ap(X)} > 1.");
    GRAPH g(TestProgram().rules, NoConstraints, 65537);
    EXPECT_NE(componentOf(g, "ap"), componentOf(g, "ar"));  // joined only by full edges
    // The literal in the body of as has no predicate of its own; the order follows from ap inside
    // the #count.
    EXPECT_LT(componentOf(g, "ap"), componentOf(g, "as"));
    GRAPH full(TestProgram().rules, NoConstraints, 17);
    EXPECT_EQ(componentOf(full, "ap"), componentOf(full, "ar"));
    // ap and ar need each other negated, so once they share a component it contains negation and
    // cannot be stratified.
    EXPECT_FALSE(full.isStratified(componentOf(full, "ap")));
}

TEST(Depgraph, TextDumpOfASmallProgram) {
    ReadProgram("tda v tdb :- tdc. tda :- tdb. tdb :- tda.");
    GRAPH g(TestProgram().rules, NoConstraints, 65537);
    // The nodes below the first program predicate are not nodes: rows and
    // columns of zeros.
    const unsigned first = predicate("tda");
    EXPECT_FALSE(g.isNode(first - 1));
    EXPECT_EQ(g.getComponentOf(first - 1), NO_COMPONENT);
    std::string zeros;
    for (unsigned i = 0; i < first + 3; ++i)
        zeros += "0 ";
    std::ostringstream expected;
    expected << "DEPGRAPH: (" << first + 3 << " atoms, 2 components)\n"
             << "DEPGRAPH::isCyclic() : true\n"
             << "DEPGRAPH::isHCF() : false\n"
             << "DEPGRAPH::isStronglyHCF() : false\n"
             << "\n"
             << "tda tdb tdc \n";
    for (unsigned i = 0; i < first; ++i)
        expected << zeros << "\n";
    // Fills the columns left of tda with "0 " for each lower index: for first = 2 this gives "0 0
    // ", and the three columns of the program follow.
    std::string pre(2 * first, ' ');
    for (unsigned i = 0; i < first; ++i)
        pre[2 * i] = '0';
    // A row stands for the body predicate and a column for the head, so tdb :- tda. puts its 1 in
    // row tda, column tdb.
    expected << pre << "0 1 0 \n"  // tda -> tdb
             << pre << "1 0 0 \n"  // tdb -> tda
             << pre << "1 1 0 \n"  // tdc -> tda, tdb
             << "\n"
             << "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
             << "   { tdc }\n"
             << "COMPONENT 2:  not hcf  not strongly hcf  cyclic\n"
             << "   { tda , tdb }\n"
             << "   tda v tdb :- tdc.\n"
             << "   tda :- tdb.\n"
             << "   tdb :- tda.\n";
    EXPECT_EQ(dump(g), expected.str());
}

TEST(GroundDepgraph, ComponentsOfGroundAtoms) {
    ResetProgram();
    auto atom = [](const char* name) {
        std::vector<TERM> none;
        return GATOM(ATOM(name, &none, PREDICATE_NAMES::PRED_IDB));
    };
    const GATOM ga = atom("gda"), gb = atom("gdb"), gc = atom("gdc");
    // An empty body is passed as a null pointer, not as an empty conjunction.
    auto rule = [](std::vector<GATOM> head, std::vector<TLITERAL<GATOM>> body) {
        TDISJUNCTION<GATOM> h(head.begin(), head.end());
        TCONJUNCTION<TLITERAL<GATOM>> b;
        for (auto& l : body)
            b.add(l);
        return TRULE<GATOM, TLITERAL<GATOM>>(&h, body.empty() ? nullptr : &b);
    };
    std::vector<TRULE<GATOM, TLITERAL<GATOM>>> rules;
    rules.push_back(rule({ga, gb}, {TLITERAL<GATOM>(gc)}));
    rules.push_back(rule({ga}, {TLITERAL<GATOM>(gb)}));
    rules.push_back(rule({gb}, {TLITERAL<GATOM>(ga)}));
    // The flag true makes the literal negative: gdc :- not gda.
    rules.push_back(rule({gc}, {TLITERAL<GATOM>(true, ga)}));
    DEPGRAPH<GATOM> g(rules, std::vector<TCONSTRAINT<TLITERAL<GATOM>>>(), 0);
    // The count is the highest index plus one, so lower indexes that occur in no rule are
    // included; gdc was made last and has the highest of the three.
    EXPECT_EQ(g.getNumberOfNodes(), gc.index + 1);
    EXPECT_EQ(g.getComponentOf(ga.index), g.getComponentOf(gb.index));
    EXPECT_NE(g.getComponentOf(ga.index), g.getComponentOf(gc.index));
    EXPECT_LT(g.getComponentOf(gc.index), g.getComponentOf(ga.index));
    EXPECT_FALSE(g.isHCF());
    EXPECT_TRUE(g.isCyclic());
    const unsigned c = g.getComponentOf(ga.index);
    EXPECT_EQ(g.getComponent(c).size(), 2u);
    EXPECT_EQ(g.getSubprogram(c).rules.size(), 3u);
    // Only the disjunctive rule takes its body from outside the component, so it is the single
    // exit rule before the two recursive ones.
    EXPECT_EQ(g.getSubprogram(c).separator, 1u);
    // With full edges the negative dependency closes a cycle over all three.
    DEPGRAPH<GATOM> full(rules, std::vector<TCONSTRAINT<TLITERAL<GATOM>>>(), 16);
    EXPECT_EQ(full.getNumberOfComponents(), 1u);
    EXPECT_FALSE(full.isStratified(0));
}

}  // namespace
