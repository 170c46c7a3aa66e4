// Aggregate standardisation and list-term rewriting, read back through the
// program's text forms.
#include <string>

#include "reader_fixture.h"

using namespace velmor::language;
using namespace velmor;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

void ExpectPrograms(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        ReadResult r = Read(cases[i].input);
        EXPECT_EQ(r.program, cases[i].expected) << cases[i].input << "\n" << r.messages;
        EXPECT_EQ(r.errors, 0) << cases[i].input << "\n" << r.messages;
    }
}

// ---------------------------------------------------------------------------
// Aggregates.

TEST(Aggregates, GuardsBecomeInclusive) {
    const Case cases[] = {
        {"x :- 2 < #count{ X : p(X) }.", "x :- 3 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"x :- #count{ X : p(X) } < 5.", "x :- 0 <= #count{_0 : p(_0)} <= 4.\n"},
        {"x :- 1 <= #sum{ X : p(X) } < 3.", "x :- 1 <= #sum{_0 : p(_0)} <= 2.\n"},
        {"x :- #max{ X : p(X) } = 2.", "x :- 2 <= #max{_0 : p(_0)} <= 2.\n"},
        {"x :- 4 > #min{ X : p(X) }.", "x :- 0 <= #min{_0 : p(_0)} <= 3.\n"},
        {"x :- 4 >= #times{ X : p(X) }.", "x :- 0 <= #times{_0 : p(_0)} <= 4.\n"},
        {"x :- #count{ X : p(X) } >= 1.", "x :- 1 <= #count{_0 : p(_0)} <= 2147483647.\n"},
        {"x(M) :- q(M), M < #count{ X : p(X) }.",
         "x(_0) :- q(_0), _0 < #count{_1 : p(_1)} <= 2147483647.\n"},
        {"q(N) :- N = #count{ X : p(X) }.", "q(_0) :- _0 <= #count{_1 : p(_1)} <= _0.\n"},
        {"q(N) :- #count{ X : p(X) } = N.", "q(_0) :- _0 <= #count{_1 : p(_1)} <= _0.\n"},
        {"x :- not #count{ X : p(X) } > 1.", "x :- not 2 <= #count{_0 : p(_0)} <= 2147483647.\n"},
    };
    ExpectPrograms(cases, sizeof cases / sizeof cases[0]);
}

TEST(Aggregates, ConjunctionsBecomeOneAuxiliaryAtom) {
    ReadResult r = Read("q(N) :- N = #count{ X : p(X), r(X) }.");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().rules.size(), 2u);
    std::ostringstream aux, rule;
    aux << TestProgram().rules[0];
    rule << TestProgram().rules[1];
    // The auxiliary rule comes first; its name describes the conjunction.
    const ATOM& head = TestProgram().rules[0].head->front();
    std::string name = head.getPredName();
    unsigned p = ATOM::Predicates.find("p").first;
    unsigned rr = ATOM::Predicates.find("r").first;
    EXPECT_EQ(name, "aux#_0~" + std::to_string(p) + "_0~" + std::to_string(rr) + "_0|1");
    EXPECT_EQ(ATOM::Predicates.kinds[head.getIndex()], PREDICATE_NAMES::PRED_IDB);
    EXPECT_EQ(aux.str(), name + "(_1) :- p(_1), r(_1).");
    EXPECT_EQ(rule.str(), "q(_0) :- _0 <= #count{_1 : " + name + "(_1)} <= _0.");
}

TEST(Aggregates, GlobalVariablesJoinTheAuxiliaryAtom) {
    // Y also occurs in s(Y): s(Y) joins the auxiliary body and Y its atom.
    ReadResult r = Read("q :- #count{ X : p(X, Y) } > 1, s(Y).");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().rules.size(), 2u);
    unsigned p = ATOM::Predicates.find("p").first;
    unsigned s = ATOM::Predicates.find("s").first;
    std::string name = "aux#_0~" + std::to_string(p) + "_0_1~" + std::to_string(s) + "_1|2";
    std::ostringstream aux, rule;
    aux << TestProgram().rules[0];
    rule << TestProgram().rules[1];
    EXPECT_EQ(aux.str(), name + "(_0,_1) :- p(_0,_1), s(_1).");
    EXPECT_EQ(rule.str(), "q :- 2 <= #count{_0 : " + name + "(_0,_1)} <= 2147483647, s(_1).");
}

// The program with every auxiliary name replaced by "aux" and a number in
// the order of first appearance.
std::string WithAuxiliariesNumbered(std::string text) {
    std::vector<std::string> names;
    for (size_t at = text.find("aux#"); at != std::string::npos; at = text.find("aux#", at)) {
        size_t end = text.find('(', at);
        const std::string name = text.substr(at, end - at);
        size_t k = 0;
        while (k < names.size() && names[k] != name)
            ++k;
        if (k == names.size())
            names.push_back(name);
        const std::string shown = "aux" + std::to_string(k + 1);
        text.replace(at, end - at, shown);
        at += shown.size();
    }
    return text;
}

TEST(Aggregates, TheAuxiliaryBodyTakesWhatTheSetNeeds) {
    const Case cases[] = {
        // no literal of the body beside the set: not the undecided not p(M)
        {"h(N) :- N = #count{X : e(X)}, d(M), not p(M).",
         "h(_0) :- _0 <= #count{_1 : e(_1)} <= _0, d(_2), not p(_2).\n"},
        // an assigned variable is global to another set, which binds it
        {"r(N,M) :- N = #count{X : f(X)}, M = #count{Y : g(Y,N)}.",
         "r(_0,_1) :- _0 <= #count{_2 : f(_2)} <= _0, _1 <= #count{_3 : g(_3,_0)} <= _1.\n"},
        {"r(N) :- N = #count{X : f(X)}, #count{Y : g(Y,N,Z)} > 1.",
         "aux1(_2,_0) :- g(_2,_0,_3).\n"
         "r(_0) :- _0 <= #count{_1 : f(_1)} <= _0, 2 <= #count{_2 : aux1(_2,_0)} <= 2147483647.\n"},
        // a set that only compares with it takes the assignment in
        {"t(N,M) :- N = #count{X : f(X)}, M = #sum{Y : g(Y,Z), Y < N}.",
         "aux1(_3,_0) :- _0 <= #count{_2 : f(_2)} <= _0, g(_3,_4), <(_3,_0).\n"
         "t(_0,_1) :- _0 <= #count{_2 : f(_2)} <= _0, _1 <= #sum{_3 : aux1(_3,_0)} <= _1.\n"},
        // and that assignment with the literals its own set needs (every
        // occurrence of an auxiliary body files its rule)
        {"k(K) :- K = #sum{Z : f(Z), Z < M}, M = #count{Y : g(Y), Y < N}, N = #count{X : e(X,W)}, d(W).",
         "aux1(_5,_6) :- e(_5,_6), d(_6).\n"
         "aux2(_3,_4) :- g(_3), <(_3,_4), _4 <= #count{_5 : aux1(_5,_6)} <= _4, d(_6).\n"
         "aux1(_5,_6) :- e(_5,_6), d(_6).\n"
         "aux3(_1,_2) :- f(_1), <(_1,_2), _2 <= #count{_3 : aux2(_3,_4)} <= _2, _4 <= #count{_5 : aux1(_5,_6)} <= _4, "
         "d(_6).\n"
         "aux1(_5,_6) :- e(_5,_6), d(_6).\n"
         "aux2(_3,_4) :- g(_3), <(_3,_4), _4 <= #count{_5 : aux1(_5,_6)} <= _4, d(_6).\n"
         "aux1(_5,_6) :- e(_5,_6), d(_6).\n"
         "k(_0) :- _0 <= #sum{_1 : aux3(_1,_2)} <= _0, _2 <= #count{_3 : aux2(_3,_4)} <= _2, "
         "_4 <= #count{_5 : aux1(_5,_6)} <= _4, d(_6).\n"},
        // a comparison over the set's variables comes along, after them
        {"h(N) :- q(M), M > 1, N = #count{X : e(X,M,Z)}, not p(M).",
         "aux1(_2,_1) :- q(_1), e(_2,_1,_3), >(_1,1).\n"
         "h(_0) :- q(_1), >(_1,1), _0 <= #count{_2 : aux1(_2,_1)} <= _0, not p(_1).\n"},
    };
    for (const Case& c : cases) {
        ReadResult r = Read(c.input);
        EXPECT_EQ(WithAuxiliariesNumbered(r.program), c.expected) << c.input << "\n" << r.messages;
        EXPECT_EQ(r.errors, 0) << c.input << "\n" << r.messages;
    }
    // Each set reads the other's assigned variable: neither can be first.
    ReadResult r = Read("h(N,M) :- N = #count{X : f(X), X < M}, M = #count{Y : f(Y), Y < N}.");
    EXPECT_NE(r.messages.find("Aggregate conjunction is not safe"), std::string::npos)
        << r.messages;
}

TEST(Aggregates, EqualAggregatesShareTheirAuxiliaryPredicate) {
    ReadResult r = Read("a :- #count{ X : p(X), r(X) } > 1.\nb :- #count{ Y : p(Y), r(Y) } > 2.");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().rules.size(), 4u);
    EXPECT_EQ(TestProgram().rules[0].head->front().getIndex(),
              TestProgram().rules[2].head->front().getIndex());
}

TEST(Aggregates, InnerNegationBoundByTheAggregateAndTheBody) {
    ReadResult r = Read("p :- q(Z), #count{ Y : r(Y, Z), not s(Y, Z) } > 1.");
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(TestProgram().rules.size(), 2u);
}

TEST(Aggregates, AuxiliaryRuleKeepsTheStatementNumbering) {
    // W is numbered after the aggregate: the auxiliary filing must not
    // restart the numbering of the constraint it sits in.
    ReadResult r = Read(":- q(Z), #count{ Y : r(Y, Z), s(Y) } > 1, t(Z, W).");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().constraints.size(), 1u);
    std::ostringstream out;
    out << TestProgram().constraints[0];
    EXPECT_NE(out.str().find("t(_0,_2)"), std::string::npos) << out.str();
    EXPECT_FALSE(TestProgram().constraintsGround);
}

TEST(Aggregates, QueriesAreStandardisedToo) {
    ReadResult r = Read("#count{ X : p(X), r(X) } > 1 ?");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().rules.size(), 1u);  // the auxiliary rule
    ASSERT_NE(TestProgram().query, nullptr);
    const ATOM& a = TestProgram().query->front().atom;
    ASSERT_TRUE(a.isAggregate());
    EXPECT_EQ(a.getAggregate().func->conjunction.size(), 1u);
}

// ---------------------------------------------------------------------------
// Lists.

TEST(Lists, ListTermsBecomeBuiltinAtoms) {
    const Case cases[] = {
        {"p([a,b]).", "p(_0) :- #packDummy(a,b,_0).\n"},
        {"p([]).", "p([]).\n"},
        {"p(X) :- q(X), X == [a,b].", "p(_0) :- q(_0), ==(_0,_0), #packDummy(a,b,_0).\n"},
        {"q(L) :- p(L), L == [H|T].",
         "q(_0) :- p(_0), ==(_0,_0), #head(_0,_1), #tail(_0,_2), #unpack(_0,true).\n"},
        {"q(H) :- p([H|T]).", "q(_0) :- p(_2), #head(_2,_0), #tail(_2,_1), #unpack(_2,true).\n"},
        {"p([X|T]) :- q(X), r(T).",
         "p(_2) :- q(_0), r(_1), #pack(_0,_1,_2), #packHTok(_1,true).\n"},
        {"h([a, X, b]) :- v(X).", "h(_1) :- v(_0), #cat([a,,_0,_2), #cat(_2,,b],_1).\n"},
        {"h([X, Y]) :- v(X), v(Y).",
         "h(_2) :- v(_0), v(_1), #cat([,_0,_3), #cat(_3,,,_4), #cat(_4,_1,_5), #cat(_5,],_2).\n"},
        {"w(X) :- p([X]).", "w(_0) :- p(_1), #packDummy(_0,_1).\n"},
        {"m(X) :- p([a, X, 5]).",
         "m(_0) :- p(_1), #memberNth(_1,1,a), #memberNth(_1,2,_0), #memberNth(_1,3,5).\n"},
        // nested: the inner list is taken apart in turn
        {"n(Y) :- p([[Y]|T]).",
         "n(_0) :- p(_3), #head(_3,_1), #tail(_3,_2), #unpack(_3,true), #packDummy(_0,_1).\n"},
    };
    ExpectPrograms(cases, sizeof cases / sizeof cases[0]);
}

TEST(Lists, EachStatementGetsOnlyItsOwnRewriting) {
    // Two rules building lists in their heads: each has its own #packHTok,
    // and the second rule is rewritten exactly like the first.
    ReadResult r =
        Read("p([X|T]) :- q(X), r(T).\ns([Y|U]) :- q(Y), r(U).\nq(L) :- p(L), L == [H|T].");
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(r.program,
              "p(_2) :- q(_0), r(_1), #pack(_0,_1,_2), #packHTok(_1,true).\n"
              "s(_2) :- q(_0), r(_1), #pack(_0,_1,_2), #packHTok(_1,true).\n"
              "q(_0) :- p(_0), ==(_0,_0), #head(_0,_1), #tail(_0,_2), #unpack(_0,true).\n");
}

TEST(Lists, ConstraintsAndQueriesWithLists) {
    ReadResult r = Read(":- p([a|T]), q(T).");
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(r.program, ":- p(_1), q(_0), #head(_1,a), #tail(_1,_0), #unpack(_1,true).\n");

    r = Read("p([a|T]) ?");
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(
        r.program,
        "aux___query(_0) :- p(_1), #head(_1,a), #tail(_1,_0), #unpack(_1,true).\naux___query(_0) ?\n");
}

TEST(Lists, CatVariablesAreUniqueAcrossStatements) {
    // [X, Y] in a head takes three generated variables; their counter runs
    // on over statements, so the generated names never repeat.
    unsigned before = countVar;
    Read("h([X, Y]) :- v(X), v(Y).");
    EXPECT_EQ(countVar, before + 3);
    Read("h([X, Y]) :- v(X), v(Y).");
    EXPECT_EQ(countVar, before + 6);
}

}  // namespace
