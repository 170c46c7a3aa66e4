// Objects and inheritance rewritten into plain rules.
#include "analysis/inheritance.h"

#include <algorithm>

#include "program_fixture.h"

using namespace velmor::analysis;
using namespace velmor;

namespace {

// The facts, sorted by their text (predicate indexes depend on the tests
// run before).
std::string Facts() {
    std::vector<std::string> lines;
    for (const ATOMSET& set : TestProgram().facts)
        for (const ATOM& a : set) {
            // One string per atom lets the sort order whole facts, not the sets that hold them.
            std::ostringstream out;
            out << a << ".\n";
            lines.push_back(out.str());
        }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& l : lines)
        all += l;
    return all;
}

// Replaces the test program with `text` and rewrites it in place, so Rules(), ConstraintLines()
// and Facts() show the result only when called afterwards.
void RewriteObjects(const std::string& text) {
    ReadProgram(text);
    Program& program = ReadParts();
    InheritanceRewriting(program, RewritingSettings{});
}

TEST(Inheritance, OverriddenParentRule) {
    RewriteObjects("ia { ip(X) :- iq(X). } ib : ia { -ip(X) :- iq(X). } iq(1).");
    // The object becomes the first argument. With iq(1), -ip(ib,1) and __prec(ib,ia) give
    // ^ip(ia,1), then __ovr0(ia,1), which blocks ip(ia,1).
    EXPECT_EQ(Rules(),
              "^ip(ia,_0) :- -ip(_1,_0), __prec(_1,ia).\n"
              "__ovr0(ia,_0) :- ^ip(ia,_0).\n"
              "ip(ia,_0) :- iq(_0), not __ovr0(ia,_0).\n"
              "-ip(ib,_0) :- iq(_0).\n");
    EXPECT_EQ(Facts(), "__prec(ib,ia).\niq(1).\n");
}

TEST(Inheritance, WithoutComplementsOnlyPrecedenceIsAdded) {
    RewriteObjects("ja { jp(X) :- jq(X). jq(2). } jb : ja { jr(X) :- jp(X). } jc : jb { } jq(1).");
    // No -jp or -jr is derived anywhere, so nothing can be overridden and the atoms get no object
    // argument.
    EXPECT_EQ(Rules(), "jp(_0) :- jq(_0).\njr(_0) :- jp(_0).\n");
    // Every ancestor of jc, each once.
    EXPECT_EQ(Facts(), "__prec(jb,ja).\n__prec(jc,ja).\n__prec(jc,jb).\njq(1).\njq(2).\n");
}

TEST(Inheritance, ConstraintsWeakConstraintsAndQueryGetTheObjectTreatment) {
    RewriteObjects(
        "ka { kp(1). } kb : ka { -kp(2). }"
        ":- kp(X), not -kp(X)."
        ":~ kp(X). [1:1]"
        "kp(1)?");
    // A positive literal may match in any object, hence the new variable _1. The negated one must
    // hold for no object, so it uses @-kp, which drops the object argument.
    EXPECT_EQ(ConstraintLines(), ":- kp(_1,_0), not @-kp(_0).\n");
    EXPECT_EQ(Lines(TestProgram().weakConstraints), ":~ kp(_1,_0). [1:1]\n");
    std::ostringstream query;
    print_list(query, *TestProgram().query, ", ");
    EXPECT_EQ(query.str(), "kp(_0,1)");
    const std::string rules = Rules();
    EXPECT_NE(rules.find("@-kp(_0) :- -kp(_1,_0).\n"), std::string::npos) << rules;
    EXPECT_EQ(Facts(), "-kp(kb,2).\n__prec(kb,ka).\nkp(ka,1).\n");
}

TEST(Inheritance, OverridableFactBecomesABlockedRule) {
    testing::internal::CaptureStderr();
    RewriteObjects("la { lp(1). lp(3). } lb : la { -lp(1). }");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ATOM::Predicates.kinds[ATOM::Predicates.find("lp").first], PREDICATE_NAMES::PRED_IDB);
    // Only lp(1) meets a complement in lb, so only it gets a blocking literal. lp(3) still moves
    // from the facts to the rules, as lp now counts as rule-defined.
    EXPECT_EQ(Rules(),
              "^lp(la,_0) :- -lp(_1,_0), __prec(_1,la).\n"
              "__ovr0(la,1) :- ^lp(la,1).\n"
              "lp(la,1) :- not __ovr0(la,1).\n"
              "lp(la,3).\n");
    EXPECT_EQ(Facts(), "-lp(lb,1).\n__prec(lb,la).\n");
}

TEST(Inheritance, OverrideNumbersRunAcrossObjects) {
    RewriteObjects(
        "ma { mp(X) :- mq(X). } mb : ma { -mp(X) :- mq(X). mp(X) :- mr(X). } mc : mb { -mp(X) :- mr(X). }"
        "mq(1). mr(2).");
    const std::string rules = Rules();
    // The -mp rule of mb can override the mp rule in ma, and that of mc the one in mb. The counter
    // does not restart at mb, so its rule gets __ovr1.
    EXPECT_NE(rules.find("mp(ma,_0) :- mq(_0), not __ovr0(ma,_0).\n"), std::string::npos) << rules;
    EXPECT_NE(rules.find("mp(mb,_0) :- mr(_0), not __ovr1(mb,_0).\n"), std::string::npos) << rules;
}

}  // namespace
