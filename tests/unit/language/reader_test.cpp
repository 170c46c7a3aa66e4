// Reading programs: what gets filed, and the messages of bad input.
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <fstream>
#include <string>
#include <vector>

#include "reader_fixture.h"
#include "../../support/run_stop.h"

using namespace velmor::language;
using namespace velmor;

namespace {

// One program text and what PrintProgram must give for it: facts, rules, constraints, weak
// constraints and then the query, whatever their order in the input.
struct Case {
    const char* input;
    const char* expected;
};

// ---------------------------------------------------------------------------
// Statements read back through the program's text forms.

TEST(Reader, StatementsAreFiledInTheirLists) {
    // Variables print as numbers in order of first appearance in the statement, and each "_" takes
    // a new one: q(X, _, X, _) gives q(_0,_1,_0,_2). A capitalised word in the place of a
    // predicate is a name and stays, as in "V.". A repeated body literal is filed once, and
    // positive literals go before negated ones.
    const Case cases[] = {
        {"a v b.", "a v b.\n"},
        {"a | b.", "a v b.\n"},
        {"a ; b.", "a v b.\n"},
        {"v(1).", "v(1).\n"},
        {"p :- .", "p.\n"},
        {"p(1..3).", "p(_0) :- #int(_0), >=(_0,1), <=(_0,3).\n"},
        {"q(X) :- p(X), p(X).", "q(_0) :- p(_0).\n"},
        {"p(X) :- q(X), not r(X), s(X).", "p(_0) :- q(_0), s(_0), not r(_0).\n"},
        {":- a, not b.", ":- a, not b.\n"},
        {":~ a. [2.5:3]", ":~ a. [2:3]\n"},
        {":~ a(X,W). [W:1]", ":~ a(_0,_1). [_1:1]\n"},
        {"a, not b?", "a, not b ?\n"},
        {"-p. q :- ~r, not -s.", "-p.\nq :- -r, not -s.\n"},
        {"p(X) :- q(X), X < 3, X != 2, 1 <= X.", "p(_0) :- q(_0), <(_0,3), !=(_0,2), <=(1,_0).\n"},
        {"p(X) :- q(X), <(X, 3).", "p(_0) :- q(_0), <(_0,3).\n"},
        {"nota. vx. V.", "nota.\nvx.\nV.\n"},
        {"\"a b\"(x).", "\"a b\"(x).\n"},
        {"p(1). % a comment\nq(2).", "p(1).\nq(2).\n"},
        {"p(X) :- q(X, _, X, _).", "p(_0) :- q(_0,_1,_0,_2).\n"},
        {"p(a) <- q.", "p(a) :- q.\n"},
        {"x(X) :- #counts(X).", "x(_0) :- #counts(_0).\n"},
        {"x(X) :- #lib.fn(X, 1).", "x(_0) :- #lib.fn(_0,1).\n"},
        {"p(123456789).", "p(123456789).\n"},
        {"p(1)", ""},  // an unfinished statement is not filed
    };
    for (const Case& c : cases) {
        ReadResult r = Read(c.input);
        // The error count is not compared here: p(1..3) without #maxint files its rule and still
        // counts one error, as the message table below shows.
        EXPECT_EQ(r.program, c.expected) << c.input << "\n" << r.messages;
    }
}

// An infix sum or product is filed as a built-in with its result last: Z = X + Y becomes +(X,Y,Z),
// and #maxint = Y + X under a bound of 7 becomes +(Y,X,7). The bound comes first in each text,
// because one that follows a range does not lift the error.
TEST(Reader, ArithmeticNeedsAnIntegerBound) {
    const Case cases[] = {
        {"#maxint = 10. p(Z) :- q(X), q(Y), Z = X + Y.", "p(_0) :- q(_1), q(_2), +(_1,_2,_0).\n"},
        {"#maxint = 10. p(Z) :- q(X), q(Y), Z = X * Y.", "p(_0) :- q(_1), q(_2), *(_1,_2,_0).\n"},
        {"#maxint = 10. p(Z) :- +(X, Y, Z), #int(X), #int(Y).",
         "p(_0) :- +(_1,_2,_0), #int(_1), #int(_2).\n"},
        {"#maxint = 10. p(X, Y) :- #succ(X, Y).", "p(_0,_1) :- #succ(_0,_1).\n"},
        {"#maxint = 7. p(X) :- q(Y), #maxint = Y + X.", "p(_0) :- q(_1), +(_1,_0,7).\n"},
        {"#maxint = 7. p(#maxint).", "p(7).\n"},
    };
    for (const Case& c : cases) {
        ReadResult r = Read(c.input);
        EXPECT_EQ(r.program, c.expected) << c.input << "\n" << r.messages;
        EXPECT_EQ(r.errors, 0) << c.input;
    }
}

// ---------------------------------------------------------------------------
// Messages: exact text on standard error and the number of errors counted.

struct ErrorCase {
    const char* input;
    // Compared as a whole, so the order of the messages, their line numbers and the last line end
    // all count; empty where nothing may be printed.
    const char* messages;
    // This is not the number of messages. The unfinished "q(." prints one line and counts 2, while
    // a second #maxint or a truncated weight prints a message and counts 0.
    int errors;
};

TEST(Reader, MalformedInputIsReportedAndCounted) {
    // Some cases sit right at a limit: level 1000 passes and 1001 fails, and weight 2147484 is
    // refused because 2147484000 exceeds 2147483647. Order matters for #maxint: with the bound of
    // 5 first, p(7) is the error, and with p(7) first, the directive is. An unsafe aggregate
    // conjunction also makes its rule unsafe, hence two messages and a count of 2.
    const ErrorCase cases[] = {
        // scanner
        {"_x.",
         "t.dl: line 1: identifier starts with an underscore.\nt.dl: line 1: syntax error.\n", 4},
        {"p(1234567890).",
         "t.dl: line 1: numeric constant 1234567890 is too long.\nt.dl: line 1: syntax error.\n",
         5},
        {"X$y.", "t.dl: line 1: identifier starts with '$'.\nt.dl: line 1: syntax error.\n", 4},
        {"\np(a). @", "t.dl: line 2: syntax error (@).\nt.dl: line 2: syntax error.\n", 3},
        {"p(a).\r", "t.dl: line 1: syntax error (\\r).\nt.dl: line 1: syntax error.\n", 3},
        {"\"\".",
         "t.dl: line 1: syntax error (\").\nt.dl: line 1: syntax error.\nt.dl: line 1: syntax error (\").\n",
         6},
        // safety
        {"q(X) :- not p(X).", "t.dl: line 1: Rule is not safe.\n", 1},
        {"p :- not q(X).", "t.dl: line 1: Rule is not safe.\n", 1},
        {"p(X) :- q(Y), X < Y.", "t.dl: line 1: Rule is not safe.\n", 1},
        {"p(X) :- X == Y.", "t.dl: line 1: Rule is not safe.\n", 1},
        {"p(X).", "t.dl: line 1: Rule is not safe.\n", 1},
        {":- p(X), not q(Y).", "t.dl: line 1: Constraint is not safe.\n", 1},
        {":~ p(X). [W:1]", "t.dl: line 1: Weak constraint is not safe.\n", 1},
        {"p(X) :- #count{ Y : q(Y) } < X.", "t.dl: line 1: Rule is not safe.\n", 1},
        // weak constraints
        {":~ p(X). [a:1]", "t.dl: line 1: A weight should be a number or a variable.\n", 1},
        {":~ p(X). [1:a]", "t.dl: line 1: A level should be a number or a variable.\n", 1},
        {":~ p(X). [1:0]", "t.dl: line 1: Level must be a positive integer.\n", 1},
        {":~ p(X). [1:1001]", "t.dl: line 1: Level must be at most 1000.\n", 1},
        {":~ p(X). [1:100000000]", "t.dl: line 1: Level must be at most 1000.\n", 1},
        {":~ p(X). [1:1000]", "", 0},
        {":~ p. [2:]\n:~ q. [:3]",
         "t.dl: line 2: Weak constraint has different weight-format than others.\n", 1},
        {":~ p. [1.2345:1]", "t.dl: line 1: Number has more precision than supported. Truncated.\n",
         0},
        {":~ p. [2147484:1]",
         "t.dl: line 1: Weight is too large: the weight times 1000 must fit in 32 bits (at most 2147483.647).\n",
         1},
        // #maxint and numbers
        {"#maxint = 5.\np(7).", "t.dl: line 2: number outside of given integer range.\n", 1},
        {"p(7).\n#maxint = 5.",
         "t.dl: line 2: #maxint must not be less than the maximum integer occurring in the input.\n",
         1},
        {"#maxint = 5.\n#maxint = 4.",
         "t.dl: line 2: Cannot redefine #maxint. Ignoring this definition.\n", 0},
        {"#maxint = a.", "t.dl: line 1: syntax error in #maxint statement.\n", 1},
        // one message for #maxint without a bound, no cascade over later numbers
        {"p(#maxint).\nq(5). r(9).",
         "t.dl: line 1: #maxint used but no upper integer bound (option -N) given.\n", 1},
        {"p(X) :- q(Y), X = Y + 1.",
         "t.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"p(X) :- #int(X).",
         "t.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"p(1..3).", "t.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"p(1..3).\n#maxint = 5.",
         "t.dl: line 1: arithmetics is only supported if #maxint has been set.\n", 1},
        {"p(-3).", "t.dl: line 1: Cannot use true negation for terms.\n", 1},
        // aggregates
        {"x :- #count{ X : p(X) } < 0.", "t.dl: line 1: Upper guard should be greater than 0.\n",
         1},
        {"x :- #count{ X : p(X) } < a.",
         "t.dl: line 1: A guard should be a number or a variable.\n", 1},
        {"q :- #count{ X : p(X) } > 1, s(X).",
         "t.dl: line 1: Variables to be aggregated over must be free.\n", 1},
        {"x :- #count{ X, Y : p(X) } > 1.",
         "t.dl: line 1: Variables to be aggregated over must be free.\n", 1},
        {"x(X) :- X = #sum{ X : p(X) }.",
         "t.dl: line 1: Variables to be aggregated over must be free.\n", 1},
        {"x :- #count{ X : p(X), not q(Y) } > 1.",
         "t.dl: line 1: Aggregate conjunction is not safe.\nt.dl: line 1: Rule is not safe.\n", 2},
        {"q(X) :- p(X), not r(W), #count{ Z : s(Z) } > 1.",
         "t.dl: line 1: Body with an aggregate is not safe: the variables of not r(_1) are bound by no positive "
         "literal.\nt.dl: line 1: Rule is not safe.\n",
         2},
        // objects and directives
        {"o : nobody { p. }", "t.dl: line 1: Undefined object identifier.\n", 1},
        {"#import(db, u, \"p\", \"s\", pred).",
         "t.dl: line 1: user string must be enclosed by double quotes.\n", 1},
        {"#import(db, \"u\", p, \"s\", pred).",
         "t.dl: line 1: password string must be enclosed by double quotes.\n", 1},
        {"#import(db, \"u\", \"p\", s, pred).",
         "t.dl: line 1: select string must be enclosed by double quotes.\n", 1},
        {"#import(db, \"u\", \"p\", \"s\", pred, typ : A).",
         "t.dl: line 1: type definition must be start with keyword 'type'.\n", 1},
        {"#export(db, \"u\", \"p\", pred, tab, cond).",
         "t.dl: line 1: delete condition must be enclosed oby double quotes.\n", 1},
        // a statement over the substitution's size
        {"p :- q(A0,A1,A2,A3,A4,A5,A6,A7,A8,A9,B0,B1,B2,B3,B4,B5,B6,B7,B8,B9,C0,C1,C2,C3,C4,C5,C6,C7,C8,C9,"
         "D0,D1,D2,D3,D4,D5,D6,D7,D8,D9,E0,E1,E2,E3,E4,E5,E6,E7,E8,E9,F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,G0).",
         "t.dl: line 1: Rule uses 61 variables, more than the 60 supported in one statement.\n", 1},
        // line ends inside quoted strings are counted
        {"p(\"a\nb\").\nq(.", "t.dl: line 3: syntax error.\n", 2},
    };
    for (const ErrorCase& c : cases) {
        // Read forgets the predicate names of the case before, so p can have no argument in one
        // case and one in the next without an arity clash.
        ReadResult r = Read(c.input);
        EXPECT_EQ(r.messages, c.messages) << c.input;
        EXPECT_EQ(r.errors, c.errors) << c.input;
    }
}

// The counterpart of the case with 61 variables: V0 to V59 just fit. They stand in a positive
// literal, so safety cannot add an error of its own.
TEST(Reader, SixtyVariablesStillFit) {
    std::string rule = "p :- q(";
    for (int i = 0; i < 60; ++i)
        rule += (i ? ",V" : "V") + std::to_string(i);
    rule += ").";
    ReadResult r = Read(rule);
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(TestProgram().rules.size(), 1u);
}

TEST(Reader, LongIdentifiersAreCut) {
    // The limit is 1001 characters: one more is cut and counts as an error, but the fact is still
    // filed under the shortened name.
    ReadResult r = Read(std::string(1002, 'a') + ".");
    EXPECT_EQ(r.messages, "t.dl: line 1: identifier too long, truncated to 1001 characters.\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.program, std::string(1001, 'a') + ".\n");
    r = Read(std::string(1001, 'b') + ".");
    EXPECT_EQ(r.errors, 0);
}

TEST(Reader, DollarNamesOnlyInGeneratedText) {
    ReadResult r = Read("a$b.");
    EXPECT_EQ(r.messages,
              "t.dl: line 1: identifier starts with '$'.\nt.dl: line 1: syntax error.\n");
    // Read resets and parses in one call and leaves no point between the two at which to clear the
    // file name, so this case takes the steps itself.
    ResetReaderProgram();
    TestStatus().file = nullptr;  // generated text
    EXPECT_TRUE(ReadText("$ab. X$y :- $ab."));
    EXPECT_EQ(PrintProgram(), "$ab.\nX$y :- $ab.\n");
}

TEST(Reader, SecondQueryReplacesTheFirst) {
    // Each query numbers its variables afresh: Y is _0 in the second although X was _0 in the
    // first. The message about the replacement names neither file nor line.
    ReadResult r = Read("a(X)?\nb(Y), c?");
    EXPECT_EQ(r.messages, "Query b(_0), c replaces a(_0).\n");
    EXPECT_EQ(r.program, "b(_0), c ?\n");
}

TEST(Reader, GeneratedTextReportsAsInternalInvocation) {
    ResetReaderProgram();
    TestStatus().file = nullptr;  // generated text
    testing::internal::CaptureStderr();
    bool ok = ReadText("p :- .\n$a(X) :- q(X).\nq(");
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // The message carries no line although the error is on the third one. The two statements
    // before it stay filed even though the call returns false.
    EXPECT_EQ(messages, "Internal parser invocation: syntax error.\n");
    EXPECT_EQ(PrintProgram(), "p.\n$a(_0) :- q(_0).\n");

    // The program is not reset, so r(1) joins the statements above. The call also leaves the
    // stream without text, so that old statements are not there to be parsed again.
    std::ostringstream stream;
    stream << "r(1).";
    EXPECT_TRUE(parseStringStream(stream, TestProgram()));
    EXPECT_TRUE(stream.str().empty());
}

TEST(Reader, VerboseMessagesNameTheProgram) {
    ResetReaderProgram();
    ReaderSettings verbose;
    verbose.verbose = true;
    verbose.programName = "velmor";
    SetReaderSettings(verbose);
    testing::internal::CaptureStderr();
    ReadText("q(X) :- not p(X).");
    std::string messages = testing::internal::GetCapturedStderr();
    SetReaderSettings(ReaderSettings());
    EXPECT_EQ(messages, "velmor (t.dl: line 1): Rule is not safe.\n");

    ResetReaderProgram();
    // Empty is not the same as null: an empty name drops the file from the prefix but keeps the
    // line, while null marks generated text, whose messages have no line.
    TestStatus().file = "";
    testing::internal::CaptureStderr();
    ReadText("q(X) :- not p(X).");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 1: Rule is not safe.\n");
}

TEST(Reader, ErrorRecoveryDropsTheStatementStateBeforeGoingOn) {
    // The broken statement numbered X and Y; the next one starts afresh.
    ReadResult r = Read("p(X, Y :- q(Z).\nr(Z) :- s(Z).");
    // Reading resumes inside the broken statement, and its tail ":- q(Z)." is filed as a
    // constraint. Z is _0 there; had X and Y kept their numbers, it would be _2. The constraint
    // stands last because constraints print after rules.
    EXPECT_EQ(r.program, "r(_0) :- s(_0).\n:- q(_0).\n");
    EXPECT_GT(r.errors, 0);
    // An error inside an object closes it: later facts go to the program.
    r = Read("o { p(. }\nz.");
    // Place 0 is the default object, which takes what is written outside braces; a value left at 1
    // would send z into o.
    EXPECT_EQ(velmor::language::Reader().currentObject, 0u);
    EXPECT_NE(r.program.find("z."), std::string::npos);
}

TEST(Reader, StackOverflowIsCountedAsAnError) {
    // 12000 nested lists outgrow the parser's stack. The overflow must come back as one message
    // and one error, with no syntax error after it.
    std::string deep = "p(" + std::string(12000, '[') + "a" + std::string(12000, ']') + ").";
    ReadResult r = Read(deep);
    EXPECT_EQ(r.messages, "t.dl: line 1: parser stack overflow.\n");
    EXPECT_EQ(r.errors, 1);
}

// ---------------------------------------------------------------------------
// Predicate kinds and where facts live.

TEST(Reader, FactsMoveToRulesWhenTheirPredicateHeadsARule) {
    // When p(3) :- q makes p a predicate with rules, the earlier facts move to the rules at that
    // point: after q :- p(X), which is already there, and ahead of p(3) :- q.
    ReadResult r = Read("p(1). p(2). q :- p(X). p(3) :- q.");
    EXPECT_EQ(r.program, "q :- p(_0).\np(1).\np(2).\np(3) :- q.\n");
    unsigned p = ATOM::Predicates.find("p").first;
    EXPECT_EQ(ATOM::Predicates.kinds[p], PREDICATE_NAMES::PRED_IDB);
    // The facts are moved, not copied, so none may be left in the fact set.
    EXPECT_TRUE(TestProgram().facts.getSet(p).empty());

    r = Read("p(3) :- q. p(1).");
    EXPECT_EQ(r.program, "p(3) :- q.\np(1).\n");
    EXPECT_TRUE(TestProgram().facts.getSet(p).empty());

    r = Read("e(1). e(2).");
    unsigned e = ATOM::Predicates.find("e").first;
    EXPECT_EQ(ATOM::Predicates.kinds[e], PREDICATE_NAMES::PRED_EDB);
    EXPECT_EQ(TestProgram().facts.getSet(e).size(), 2u);
    EXPECT_TRUE(TestProgram().rules.empty());
}

TEST(Reader, RangeOverAPredicateWithFactsPromotesIt) {
    // The range is filed as a rule with #int and two comparisons, so n heads a rule from then on,
    // although its first statement was a plain fact.
    ReadResult r = Read("#maxint = 9. n(7). n(1..2).");
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(r.program, "n(7).\nn(_0) :- #int(_0), >=(_0,1), <=(_0,2).\n");
}

TEST(Reader, GroundFlagsFollowTheVariables) {
    Read("a :- b. :- c. :~ d.");
    EXPECT_TRUE(TestProgram().rulesGround);
    EXPECT_TRUE(TestProgram().constraintsGround);
    EXPECT_TRUE(TestProgram().weakConstraintsGround);
    Read("a :- b(X). :- c(X). :~ d(X).");
    EXPECT_FALSE(TestProgram().rulesGround);
    EXPECT_FALSE(TestProgram().constraintsGround);
    EXPECT_FALSE(TestProgram().weakConstraintsGround);
}

TEST(Reader, StrongNegationIsRecorded) {
    // The set holds predicate indexes, not atoms. Both spellings are recorded under the name with
    // "-", also for -r, which occurs in a body alone.
    Read("-p(a). q :- ~r.");
    EXPECT_EQ(TestProgram().negativeAtoms.size(), 2u);
    EXPECT_TRUE(TestProgram().negativeAtoms.count(ATOM::Predicates.find("-p").first));
    EXPECT_TRUE(TestProgram().negativeAtoms.count(ATOM::Predicates.find("-r").first));
}

// ---------------------------------------------------------------------------
// Equality binding.

TEST(Reader, EqualitiesWithConstantsAreBoundBeforeSafety) {
    // The constant replaces the variable throughout, the equality included, which is why ==(a,a)
    // stays in the body. This alone makes p(X) :- X == 3 safe, while p(X) :- X == Y has no
    // constant to offer and is unsafe in the message table. Of two equated variables, one takes
    // the other's place.
    const Case cases[] = {
        {"p(X) :- q(X), X == a, not r(X).", "p(a) :- q(a), ==(a,a), not r(a).\n"},
        {"p(X) :- X == 3.", "p(3) :- ==(3,3).\n"},
        {"p(X, Y) :- q(X), r(Y), Y == X.", "p(_0,_0) :- q(_0), r(_0), ==(_0,_0).\n"},
    };
    for (const Case& c : cases) {
        ReadResult r = Read(c.input);
        EXPECT_EQ(r.program, c.expected) << c.input << "\n" << r.messages;
        EXPECT_EQ(r.errors, 0) << c.input;
    }
}

// ---------------------------------------------------------------------------
// Objects, strict rules and directives.

TEST(Reader, ObjectsKeepTheirFactsAndRules) {
    ReadResult r = Read("o1 { p(a). q(X) :- p(X). }\no2 : o1 { -p(a). s :- q(a)! }\nt.");
    EXPECT_EQ(r.errors, 0) << r.messages;
    // The default object takes place 0, so o1 is 1 and o2 is 2; the parents list holds these
    // places.
    ASSERT_EQ(TestProgram().objects.size(), 3u);
    EXPECT_EQ(TestProgram().objects[1].rules->size(), 1u);
    EXPECT_EQ(TestProgram().objects[1].facts->count(), 1u);
    ASSERT_NE(TestProgram().objects[2].parents, nullptr);
    EXPECT_EQ(*TestProgram().objects[2].parents, std::vector<unsigned>{1});
    EXPECT_EQ(TestProgram().objects[2].facts->count(), 1u);
    // p(a) of the parent may be overridden by -p(a) of the child.
    EXPECT_EQ(TestProgram().objects[1].defeasible->size(), 1u);
    // the strict rule went to the default object
    EXPECT_TRUE(TestProgram().strictRulesExist);
    // The text shows the default object alone, so p(a) and -p(a) are absent. The fact t comes
    // before s, which was read earlier, because facts print first.
    EXPECT_EQ(r.program, "t.\ns :- q(a).\n");
    EXPECT_EQ(velmor::language::Reader().currentObject, 0u);
}

TEST(Reader, DefeasibleAtomsThroughDiamondInheritance) {
    // Every object inherits from the two before it; the walk over the
    // ancestors must neither repeat itself exponentially nor miss the root.
    std::string text = "o0 { p(a). q. }\no1 : o0 { }\n";
    // From o2 on each object has two parents, so the number of paths up to o0 grows like the
    // Fibonacci numbers, to more than 10^12 from o59. A walk along each path would not end in
    // useful time.
    for (int i = 2; i < 60; ++i)
        text += "o" + std::to_string(i) + " : o" + std::to_string(i - 1) + ", o" +
                std::to_string(i - 2) + " { }\n";
    text += "last : o59, o58 { -p(a). -q. }\n";
    ReadResult r = Read(text);
    EXPECT_EQ(r.errors, 0) << r.messages;
    // o0 to o59 and "last" make 61, and the default object is one more. o0 is at place 1 and
    // "last" at 61.
    ASSERT_EQ(TestProgram().objects.size(), 62u);
    EXPECT_EQ(TestProgram().objects[1].defeasible->size(), 2u);  // p(a) and q of o0
    for (size_t i = 2; i < TestProgram().objects.size(); ++i)
        EXPECT_TRUE(TestProgram().objects[i].defeasible->empty()) << i;
}

TEST(Reader, FactOfARuleDefinedPredicateStaysInItsObject) {
    // p(3) follows a rule for p: it is a rule without body of object a, not
    // of the default object, and -p(3) of the child may override it.
    ReadResult r = Read("a { p(X) :- d(X). p(3). }\nb : a { -p(3). }\nd(1).");
    EXPECT_EQ(r.errors, 0) << r.messages;
    ASSERT_EQ(TestProgram().objects.size(), 3u);
    EXPECT_EQ(r.program, "d(1).\n");
    ASSERT_EQ(TestProgram().objects[1].rules->size(), 2u);
    // A fact kept among the rules has a null body, not an empty one, so code that walks the rules
    // has to test for it.
    EXPECT_EQ(TestProgram().objects[1].rules->back().body, nullptr);
    // The one mark is on p(3): the head p(X) of the other rule is not marked by -p(3).
    ASSERT_EQ(TestProgram().objects[1].defeasible->size(), 1u);
    std::ostringstream marked;
    marked << *TestProgram().objects[1].defeasible->begin();
    EXPECT_EQ(marked.str(), "p(3)");
}

TEST(Reader, OverridingMarksEveryParent) {
    // c marks p(X) in a first; e then overrides p(X) of both its parents,
    // and b, behind the already marked a, must be marked as well.  So must
    // the root reached only through the second parent of f.
    ReadResult r = Read(
        "a { p(X) :- d(X). }\nb { p(X) :- d(X). }\nc : a { -p(X) :- f(X). }\n"
        "e : a, b { -p(X) :- d(X). }\n"
        "r { q. }\ns : r { }\nt { q. }\nu : t { -q. }\nf : t, s { -q. }\n");
    EXPECT_EQ(r.errors, 0) << r.messages;
    // Places follow the text: a 1, b 2, c 3, e 4, r 5, s 6, t 7, u 8 and f 9, with the default
    // object at 0.
    ASSERT_EQ(TestProgram().objects.size(), 10u);
    // Pairs of an object's place and its number of marks. a has a single mark although both c and
    // e override its p(X), so a second override adds nothing. c, e, u and f have no children and
    // stay at 0.
    const std::vector<std::pair<unsigned, size_t>> marked = {{1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 1},
                                                             {6, 0}, {7, 1}, {8, 0}, {9, 0}};
    for (const auto& m : marked)
        EXPECT_EQ(TestProgram().objects[m.first].defeasible->size(), m.second) << m.first;
}

TEST(Reader, DirectivesAreRecorded) {
    ReadResult r = Read(
        "#import(db, \"u\", \"pw\", \"select a from t\", pred, type : U_INT, CONST).\n"
        "  #import(db2, \"u\", \"pw\", \"s\", p2).\n"
        "#export(db, \"u\", \"pw\", pred, tab, \"x > 1\").\n"
        "#import(db, \"v\", \"pw\", \"s\", p3).");  // no final line end
    EXPECT_EQ(r.errors, 0) << r.messages;
    // the records of the program just read (Read starts a fresh one)
    const std::vector<ODBC_IMPORT>& imports = TestProgram().ODBC_Imports;
    const std::vector<ODBC_EXPORT>& exports = TestProgram().ODBC_Exports;
    // The records for db and db2 are filed in that order, then the second one for db goes in front
    // of the first, which gives p3, pred, p2. The list therefore does not follow the order of the
    // text.
    ASSERT_EQ(imports.size(), 3u);
    // records of one data source stay together, the latest first
    EXPECT_EQ(imports[0].predicate, "p3");
    EXPECT_EQ(imports[1].user, "u");
    EXPECT_EQ(imports[1].query, "select a from t");
    EXPECT_EQ(imports[1].typeList, "U_INT, CONST");
    EXPECT_EQ(imports[2].dataSource, "db2");
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].table, "tab");
    EXPECT_EQ(exports[0].predicate, "pred");
    EXPECT_EQ(exports[0].deleteCondition, "x > 1");
}

TEST(Reader, DirectiveKeywordsOnlyAtTheBeginningOfALine) {
    // The same directive is recorded when nothing but blanks precedes it on its line; here "a."
    // does. The case asks for some error and leaves the wording open.
    ReadResult r = Read("a. #import(db, \"u\", \"p\", \"s\", q).");
    EXPECT_GT(r.errors, 0);  // here #import is an ordinary "#" name
}

// ---------------------------------------------------------------------------
// Ends of the process.

TEST(ReaderDeath, ConstantAfterTheBarEndsTheRun) {
    EXPECT_EXIT(ExitOnStop([&] { Read("p([a|b]).", false); }), testing::ExitedWithCode(1),
                "Syntax for lists requires a variable or a list after the vertical bar");
}

TEST(ReaderDeath, ArityClashEndsTheRun) {
    // Read clears the predicate names, so the clash needs both arities within one text.
    EXPECT_EXIT(ExitOnStop([&] { Read("clash(a). clash(a,b).", false); }),
                testing::ExitedWithCode(1),
                "clash, first used with arity 1, now seen with arity 2.");
}

// ---------------------------------------------------------------------------
// Inputs the fuzzer found: each must be read without a crash.

TEST(ReaderDeath, FuzzRegressionsReadCleanly) {
    // The index holds one file name per line. The macro has to be a string literal, because the
    // rest of the path is joined to it by literal concatenation.
    std::ifstream list(VELMOR_FUZZ_REGRESSIONS "/index.txt");
    std::string name;
    int files = 0;
    while (std::getline(list, name)) {
        if (name.empty())
            continue;
        std::ifstream in(std::string(VELMOR_FUZZ_REGRESSIONS "/") + name, std::ios::binary);
        // Without the extra parentheses around the first iterator this line would declare a
        // function instead of a string.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading ends normally, or through a user error (exit code 1),
        // never through a crash or an internal error.
        EXPECT_EXIT(
            ExitOnStop([&] {
                Read(text, false);
                // EXPECT_EXIT fails when its statement returns, so a normal end of Read has to be
                // turned into an exit; code 0 passes the check below.
                std::exit(0);
            }),
            [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 1; }, "")
            << name;
        ++files;
    }
    // If the index cannot be opened, the loop body never runs and the test would pass without
    // reading an input; this check makes it fail.
    EXPECT_GT(files, 0);
}

}  // namespace
