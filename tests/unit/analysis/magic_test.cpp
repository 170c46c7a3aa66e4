// Adornments and the magic-set rewriting on read programs.
#include "analysis/adornment.h"
#include "analysis/magic.h"

#include "program_fixture.h"

using namespace velmor::analysis;
using namespace velmor;

namespace {

// Reads the program and its query and, for a non-ground query, adds the
// "#query" rule over the query's variables as the query treatment does.
void ReadQueryProgram(const std::string& text) {
    ReadProgram(text);
    ASSERT_NE(TestProgram().query, nullptr);
    int largest = -1;
    for (const auto& l : *TestProgram().query)
        if (const std::vector<TERM>* args = l.atom.getParams())
            for (const TERM& t : *args)
                if (t.isVariable() && int(t.index) > largest)
                    largest = int(t.index);
    TestProgram().queryGround = largest < 0;
    if (TestProgram().queryGround)
        return;
    std::vector<TERM> vars;
    for (int v = 0; v <= largest; ++v)
        vars.push_back(TERM::variable(unsigned(v)));
    TDISJUNCTION<ATOM> head;
    head.push_back(ATOM("#query", &vars, PREDICATE_NAMES::PRED_IDB));
    TestProgram().rules.emplace_back(&head, TestProgram().query);
}

std::string Rewrite(const std::string& text,
                    const RewritingSettings& settings = RewritingSettings{}) {
    ReadQueryProgram(text);
    Program& program = ReadParts();
    EXPECT_EQ(MagicRewriting(program, settings), RewritingStatus::kDone);
    return Rules();
}

TEST(Adornment, NamesAndMagicAtoms) {
    EXPECT_TRUE(isAdorned("path#bf"));
    EXPECT_TRUE(isAdorned("-q#fbb"));
    EXPECT_TRUE(isAdorned("#query#ff"));
    EXPECT_FALSE(isAdorned("#query"));
    EXPECT_FALSE(isAdorned("#int"));
    EXPECT_FALSE(isAdorned("path"));
    EXPECT_EQ(getUnadornedName("#query#ff"), "#query");
    EXPECT_EQ(getUnadornedName("-q#fbb"), "-q");
    EXPECT_EQ(getUnadornedName("path"), "path");

    ReadProgram("am(a,b). am(X,Y) :- am(Y,X).");
    std::vector<TERM> args{TERM("a"), TERM::variable(0)};
    const ATOM a("am", &args, PREDICATE_NAMES::PRED_IDB);
    BOUND_VARIABLES none;
    const TLITERAL<ATOM> adorned = adornLiteral(TLITERAL<ATOM>(a), none);
    std::ostringstream out;
    out << adorned.atom << " " << magic(adorned.atom);
    EXPECT_EQ(out.str(), "am#bf(a,_0) magic_am#bf(a)");
    EXPECT_TRUE(ATOM::Predicates.getItem(magic(adorned.atom).pred).magic);
    std::ostringstream all;
    all << magic(buildAdornedAtom(a, "ff"));
    EXPECT_EQ(all.str(), "magic_am#ff");
}

TEST(Adornment, SidewaysInformationPassingOrder) {
    struct {
        const char* program;
        const char* adornment;  // of the head
        const char* adorned;    // the adorned rule and the literals it reports
    } cases[] = {
        // The bound database literal comes first and binds Z.
        {"mse(1,2). msp(X,Y) :- mse(X,Z), msp(Z,Y).", "bf",
         "msp#bf(_0,_1) :- mse(_0,_2), msp#bf(_2,_1). msp#bf@3"},
        // A rule-defined literal that receives a binding comes before an
        // unbound database literal.
        {"mse(1,2). msq(3,4). msq(X,Y) :- msq(Y,X). msr(X) :- mse(Z,W), msq(Z,X).", "b",
         "msr#b(_0) :- msq#fb(_1,_0), mse(_1,_2). msq#fb@3"},
        // A negative literal waits until its variables are bound; the
        // unbound database literal placed first binds nothing.
        {"mse(1,2). msq(3,4). msq(X,Y) :- msq(Y,X). msn(X) :- not msq(X,Y), mse(X,Y).", "f",
         "msn#f(_0) :- mse(_0,_1), not msq#ff(_0,_1). msq#ff@3"},
        // Comparisons need all variables bound; arithmetic one argument.
        {"#maxint=10. mse(1,2). msa(X) :- X < Y, Y = X + 1, mse(X,Z).", "b",
         "msa#b(_0) :- +(_0,1,_1), <(_0,_1), mse(_0,_2)."},
    };
    for (const auto& c : cases) {
        ReadProgram(c.program);
        const TRULE<ATOM, TLITERAL<ATOM>>& rule = TestProgram().rules.back();
        const ATOM name = buildAdornedAtom((*rule.head)[0], c.adornment);
        ADORNED_CALLS calls;
        const auto adorned =
            adornRule(rule, ATOM::Predicates.getItem(name.pred), AG_RULE, &rule, calls);
        std::ostringstream out;
        out << adorned;
        // Every rule-defined literal placed is reported, in placement order, with
        // its place in the rule (head atoms first).
        for (const ADORNED_CALL& call : calls)
            out << " " << ATOM::Predicates.getName(call.pred) << "@" << call.position;
        EXPECT_EQ(out.str(), c.adorned) << c.program;
    }
}

TEST(MagicRewriting, ReachabilityQuery) {
    EXPECT_EQ(Rewrite("edge(a,b). edge(b,c). other(X) :- edge(X,Y)."
                      "path(X,Y) :- edge(X,Y). path(X,Y) :- edge(X,Z), path(Z,Y). path(a,Y)?"),
              "magic_path#bf(_2) :- magic_path#bf(_0), edge(_0,_2).\n"
              "magic_path#bf(a).\n"
              "path(_0,_1) :- magic_path#bf(_0), edge(_0,_1).\n"
              "path(_0,_1) :- magic_path#bf(_0), edge(_0,_2), path(_2,_1).\n"
              "#query(_0) :- path(a,_0).\n");
}

TEST(MagicRewriting, DisjunctiveRuleGroundQuery) {
    EXPECT_EQ(Rewrite("dc(1). dc(2). da(X) v db(X) :- dc(X). da(1)?"),
              "magic_db#b(_0) :- magic_da#b(_0), dc(_0).\n"
              "magic_da#b(1).\n"
              "da(_0) v db(_0) :- magic_db#b(_0), magic_da#b(_0), dc(_0).\n");
}

TEST(MagicRewriting, FactsOfRuleDefinedPredicatesAndPropositionalQueries) {
    EXPECT_EQ(Rewrite("mfp(a). mfp(X) :- mfq(X). mfq(b). mfq(X) :- mfp(X). mfp(a)?"),
              "magic_mfq#b(_0) :- magic_mfp#b(_0).\n"
              "magic_mfp#b(_0) :- magic_mfq#b(_0).\n"
              "magic_mfp#b(a).\n"
              "mfp(a) :- magic_mfp#b(a).\n"
              "mfp(_0) :- magic_mfp#b(_0), mfq(_0).\n"
              "mfq(b) :- magic_mfq#b(b).\n"
              "mfq(_0) :- magic_mfq#b(_0), mfp(_0).\n");
    EXPECT_EQ(Rewrite("mpe(1). mpg :- mpe(X). mpg?"), "magic_mpg.\nmpg :- magic_mpg, mpe(_0).\n");
}

TEST(MagicRewriting, QueryLiteralsPassBindingsToEachOther) {
    EXPECT_EQ(Rewrite("mqe(a,b). mqp(X,Y) :- mqe(X,Y). mqq(X,Y) :- mqe(X,Y). mqp(a,X), mqq(X,b)?"),
              "magic_mqp#bf(a).\n"
              "magic_mqp#bf(a).\n"
              "magic_mqq#bb(_0,b) :- mqp(a,_0).\n"
              "mqq(_0,_1) :- magic_mqq#bb(_0,_1), mqe(_0,_1).\n"
              "mqp(_0,_1) :- magic_mqp#bf(_0), mqe(_0,_1).\n"
              "#query(_0) :- mqp(a,_0), mqq(_0,b).\n");
}

TEST(MagicRewriting, OptimizedVariantDropsSubsumedRules) {
    // The duplicate seed of the plain variant goes; a rule subsumed by
    // another modified rule goes too.
    RewritingSettings optimized;
    optimized.optimizedMagicSets = true;
    const std::string rules = Rewrite(
        "oqe(a,b). oqp(X,Y) :- oqe(X,Y). oqp(X,Y) :- oqe(X,Y), oqe(Y,Z)."
        "oqq(X,Y) :- oqe(X,Y). oqp(a,X), oqq(X,b)?",
        optimized);
    EXPECT_EQ(rules,
              "magic_oqp#bf(a).\n"
              "magic_oqq#bb(_0,b) :- oqp(a,_0).\n"
              "oqq(_0,_1) :- magic_oqq#bb(_0,_1), oqe(_0,_1).\n"
              "oqp(_0,_1) :- magic_oqp#bf(_0), oqe(_0,_1).\n"
              "#query(_0) :- oqp(a,_0), oqq(_0,b).\n");
}

TEST(MagicRewriting, ConstraintsKeepTheRulesTheyNeed) {
    // mci is not reached from the query, yet the constraint over it must keep
    // its meaning: its rules survive, restricted to what the constraint needs.
    const std::string rules = Rewrite(
        "mce(1). mce(2). mcp(X) :- mce(X). mci(X) :- mce(X), X > 1."
        ":- mci(X), mcp(X). mcp(1)?");
    EXPECT_NE(rules.find("mci(_0) :- magic_mci#f, mce(_0), >(_0,1).\n"), std::string::npos)
        << rules;
    EXPECT_NE(rules.find("magic_mci#f.\n"), std::string::npos) << rules;
    EXPECT_NE(rules.find("magic_mcp#f.\n"), std::string::npos) << rules;
    // A constraint made of query atoms needs nothing more.
    const std::string own =
        Rewrite("mde(1). mdp(X) :- mde(X). mdq(X) :- mde(X). :- not mdp(1). mdp(1)?");
    EXPECT_EQ(own, "magic_mdp#b(1).\nmdp(_0) :- magic_mdp#b(_0), mde(_0).\n");
}

}  // namespace

// The cycles through negation the driver does not rewrite: odd ones only,
// through one predicate or several, also across a disjunctive head.
TEST(MagicSets, OddCyclesThroughNegation) {
    const struct {
        const char* program;
        bool odd;
    } cases[] = {
        {"p(X) :- e(X). q(X) :- p(X), not r(X). r(X) :- e(X).", false},
        {"u :- not v. v :- not u.", false},
        {"u :- not v. v :- not w. w :- not u.", true},
        {"u :- not u.", true},
        {"o(X) :- d(X), not o(X), f(X).", true},
        {"u :- not v. v :- w. w :- not x. x :- u.", false},
        {"u :- not v. v :- w. w :- x. x :- u.", true},
        {"a(X) v b(X) :- d(X). a(X) :- d(X), not b(X). b(X) :- a(X).", true},
        {"a(X) v b(X) :- d(X). c(X) :- a(X), not b(X).", false},
    };
    for (const auto& c : cases) {
        ReadProgram(c.program);
        EXPECT_EQ(HasOddCycleThroughNegation(ReadParts().rules), c.odd) << c.program;
    }
}
