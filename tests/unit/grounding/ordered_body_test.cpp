// Join order and ranges chosen for one body.
#include <gtest/gtest.h>

#include <sstream>

#include "ground_fixture.h"
#include "grounding/ordered_body.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

// The join order of the first rule's body, with the atom counts given per
// predicate name.
std::string Order(const std::string& program, std::vector<std::pair<const char*, unsigned>> counts,
                  int reorder) {
    ReadProgram(program);
    TestGrounderSettings.reorder = reorder;
    const unsigned n = ATOM::Predicates.size();
    std::vector<unsigned> sizes(n, 0);
    for (auto& c : counts)
        sizes[ATOM::Predicates.find(c.first).first] = c.second;
    std::unique_ptr<bool[]> solved(new bool[n]());
    for (unsigned p = 0; p < n; ++p)
        solved[p] = true;
    DBDICTIONARY dictionary(TestProgram().facts, TestGround().decided);
    const RULE& r = TestProgram().rules.back();
    OrderedBody body(*r.body, sizes.data(), nullptr, solved.get(), dictionary, true, 1,
                     TestGrounderSettings, TestProgram().maxInteger);
    std::ostringstream out;
    if (body.failed())
        out << "fails";
    else
        for (unsigned p = 0; p < body.getSize(); ++p)
            out << (p ? " " : "") << body.getLiteral(p);
    return out.str();
}

TEST(OrderedBody, SimpleOrderingBySize) {
    EXPECT_EQ(Order("h2(X,Y) :- q2(X,Y), p1(X).", {{"p1", 3}, {"q2", 10}}, 1), "p1(_0) q2(_0,_1)");
    // equal sizes keep the written order
    EXPECT_EQ(Order("h2(X,Y) :- q2(X,Y), p2(X,Y).", {{"p2", 5}, {"q2", 5}}, 1),
              "q2(_0,_1) p2(_0,_1)");
    // -OGo0 keeps the written order
    EXPECT_EQ(Order("h2(X,Y) :- q2(X,Y), p1(X).", {{"p1", 3}, {"q2", 10}}, 0), "q2(_0,_1) p1(_0)");
}

TEST(OrderedBody, ComparisonsFollowTheLiteralsBindingThem) {
    EXPECT_EQ(Order("h2(X,Y) :- p1(X), X < Y, q1(Y).", {{"p1", 1}, {"q1", 1}}, 1),
              "p1(_0) q1(_1) <(_0,_1)");
    EXPECT_EQ(Order("h2(X,Y) :- p1(X), X < Y, q1(Y).", {{"p1", 1}, {"q1", 1}}, 2),
              "q1(_1) p1(_0) <(_0,_1)");
}

TEST(OrderedBody, TestsWaitForTheArithmeticThatComputesTheirVariable) {
    // V5 = V4 * V4 computes V5 (and enumerates V4): a negation or an
    // aggregate over it binds nothing, so the built-in stays before it
    // under every order.
    const struct {
        const char *rule, *builtin, *test;
    } cases[] = {
        {"#maxint=3. h1(V4) :- r2(V1,V2), z1(V1), V5 = V4 * V4, not e2(V5,a).", "*(", "not e2("},
        {"#maxint=3. h1(V1) :- z1(V1), V5 = V4 * V4, #sum{A : e2(A,V5)} < 1.", "*(", "#sum"},
    };
    const std::vector<std::pair<const char*, unsigned>> sizes{{"r2", 2}, {"z1", 1}, {"e2", 1}};
    for (const auto& c : cases)
        for (int reorder : {0, 1, 2}) {
            const std::string order = Order(c.rule, sizes, reorder);
            ASSERT_NE(order.find(c.test), std::string::npos) << order;
            EXPECT_LT(order.find(c.builtin), order.find(c.test))
                << "-OGo" << reorder << ": " << order;
        }
}

TEST(OrderedBody, BuiltinsWaitingForOneNegationStopMoving) {
    // Both products have unbound inputs and both wait for the negation, and
    // neither computes a variable of the other: the fix-up used to move each
    // behind the other for ever. Such a body arises in the definition of an
    // aggregate's context, which holds built-ins without every literal that
    // binds them.
    for (int reorder : {0, 1}) {
        const std::string order =
            Order("#maxint=3. h1(V2) :- z1(V2), V6 = V4 * V5, V8 = V7 * V7, not e3(V8,V6,V2).",
                  {{"z1", 1}, {"e3", 1}}, reorder);
        ASSERT_NE(order.find("not e3("), std::string::npos) << order;
        EXPECT_LT(order.rfind("*("), order.find("not e3(")) << "-OGo" << reorder << ": " << order;
    }
}

TEST(OrderedBody, NoLiteralReadsAVariableBeforeItsBinder) {
    // An assignment binds its variable; a negated literal, a comparison and
    // an aggregate that read it (in a guard or in the set) come after it,
    // and an aggregate guarded by what a built-in computes after that, under
    // every order and however the literals are written.
    const struct {
        const char *rule, *binder, *reader;
    } cases[] = {
        {"r0 :- N = #count{X : fa(X)}, not qa(N).", "fa(", "not qa("},
        {"r0 :- not qa(N), N = #count{X : fa(X)}.", "fa(", "not qa("},
        {"r1(N) :- N = #sum{X : fa(X)}, not qa(N), N > 0.", "fa(", ">("},
        {"t0 :- #count{X : ga(X)} <= N, N = #count{X : fa(X)}.", "fa(", "ga("},
        {"t0 :- N = #count{X : fa(X)}, #count{X : ga(X)} <= N.", "fa(", "ga("},
        {"r2(N,M) :- M = #count{Y : gb(Y,N)}, N = #count{X : fa(X)}.", "fa(", "gb("},
        {"#maxint=9. r1(X) :- da(X), #count{Y : fa(Y)} > M, M = X + 1.", "+(", "fa("},
    };
    const std::vector<std::pair<const char*, unsigned>> sizes{
        {"fa", 2}, {"ga", 1}, {"gb", 4}, {"qa", 1}, {"da", 2}};
    for (const auto& c : cases)
        for (int reorder : {0, 1, 2}) {
            const std::string order = Order(c.rule, sizes, reorder);
            ASSERT_NE(order.find(c.reader), std::string::npos) << order;
            EXPECT_LT(order.find(c.binder), order.find(c.reader))
                << "-OGo" << reorder << ": " << order;
        }
}

TEST(OrderedBody, AdvancedOrderingPrefersBoundLiterals) {
    // a fully bound positive literal, then a fully bound negative one, then
    // the literals that still bind variables; on a tie in weight and size
    // the later literal wins
    EXPECT_EQ(Order("h1(X) :- r1(X), q1(X), not s1(a), t1(b).",
                    {{"r1", 4}, {"q1", 4}, {"s1", 4}, {"t1", 4}}, 2),
              "t1(b) not s1(a) q1(_0) r1(_0)");
    // an isolated literal (its variables occur nowhere else in the body) is
    // parked behind the literals that are ordered
    EXPECT_EQ(Order("h1(X) :- r1(X), not s1(a), t1(b).", {{"r1", 4}, {"s1", 4}, {"t1", 4}}, 2),
              "t1(b) r1(_0) not s1(a)");
}

TEST(OrderedBody, EmptyDatabasePredicateFails) {
    for (int reorder : {0, 1, 2})
        EXPECT_EQ(Order("ee(1). h1(X) :- p1(X), ee(X).", {{"p1", 4}, {"ee", 0}}, reorder), "fails")
            << reorder;
}

TEST(OrderedBody, NoNaNWithRangeZero) {
    // #maxint 0 makes built-in domains 0: the weights must stay comparable
    ReadProgram(
        "#maxint=0. za(0). zb(0,0). zh(X,Y) :- za(X), zb(X,Y), +(X,Y,Z), *(X,Y,W), #int(Z).");
    ASSERT_TRUE(GroundTestProgram(true));
    EXPECT_EQ(Atoms(TestGround().decided.positive), "zh(0,0)");
}

}  // namespace

// Distinct values of a selectivity column, dense (marked) and sparse (sorted).
TEST(OrderedBody, DistinctValuesOfAColumn) {
    const struct {
        std::vector<unsigned> column;
        size_t distinct;
    } cases[] = {
        {{}, 0},
        {{7}, 1},
        {{3, 1, 3, 2, 1, 3}, 3},
        {{0, 0, 0}, 1},
        {{5, 4000000000u, 5, 17, 4000000000u}, 3},  // sparse: sorted
        {{100000, 1, 100000}, 2},                   // sparse for its length
    };
    for (const auto& c : cases) {
        std::vector<unsigned> column = c.column;
        EXPECT_EQ(DBDICTIONARY::countDistinct(column), c.distinct)
            << ::testing::PrintToString(c.column);
    }
}
