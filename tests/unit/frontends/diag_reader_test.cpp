// The reader of hypotheses and observations files: what is stored, and
// that every problem is reported and counted (so that the run stops after
// reading instead of computing diagnoses from part of the input).
#include <string>

#include "diag_support.h"

namespace {

TEST(DiagReader, StoresEntriesInFileOrder) {
    ResetDiagnosis();
    DiagReadResult r =
        ReadDiagFile("a. not q(c,1).\n% a comment\nNoN r(\"x y\", 12_5).\tnon s.\n", true, "t.obs");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(Observations(), "a not q(c,1) not r(\"x y\",12_5) not s");
    // In a hypotheses file the negation is dropped.
    r = ReadDiagFile("not a. Hyp(Cap, 7).\r\n", false);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(Hypotheses(), "a:0 Hyp(Cap,7):0");
    EXPECT_EQ(TestProgram().maxIntegerSeen, 7);
    EXPECT_EQ(ATOM::Predicates.kinds[TestDiagnosis().hypotheses[1].atom.getIndex()],
              PREDICATE_NAMES::PRED_IDB);
}

TEST(DiagReader, EmptyAndCommentOnlyFilesAddNothing) {
    for (const char* text : {"", "% only a comment\n\n   \t\n"}) {
        ResetDiagnosis();
        DiagReadResult r = ReadDiagFile(text, false);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.errors, 0);
        EXPECT_EQ(r.messages, "");
        EXPECT_TRUE(TestDiagnosis().hypotheses.empty());
    }
}

// Each case is one file; every one must be counted and reported with the
// line it is on.
struct ErrorCase {
    const char* text;
    bool observations;
    int frontend, variant;
    const char* message;  // expected standard error
    const char* stored;   // hypotheses or observations left stored
};

const ErrorCase kErrorCases[] = {
    // Stray characters are errors, not skipped: "-p." must not become p.
    {"-p.\n", true, 3, 0, "t.hyp: line 1: syntax error (-).\n", "p"},
    {"p1(-1).\n", true, 3, 0, "t.hyp: line 1: syntax error (-).\n", "p1(1)"},
    {"p.\rq.\n", true, 3, 0, "t.hyp: line 1: syntax error (\\r).\n", "p q"},
    {"_p.\n", true, 3, 0, "t.hyp: line 1: syntax error (_).\n", "p"},
    {"p2(\"\").\n", true, 3, 0,
     "t.hyp: line 1: syntax error (\").\nt.hyp: line 1: syntax error (\").\nt.hyp: line 1: syntax error.\n",
     ""},
    // A syntax error ends the file and is counted; earlier entries stay.
    {"a.\nb c.\nd.\n", true, 3, 0, "t.hyp: line 2: syntax error.\n", "a"},
    {"a.\nb", true, 3, 0, "t.hyp: line 2: syntax error.\n", "a"},
    {"abcdefghijklmnopqrstu.\n", true, 3, 0, "t.hyp: line 1: syntax error.\n", ""},
    {"p3(1234567890).\n", true, 3, 0,
     "t.hyp: line 1: numeric constant 1234567890 is too long.\nt.hyp: line 1: syntax error.\n", ""},
    // Weights.
    {"a. [2]\n", true, 3, 3, "t.hyp: line 1: Weights are not allowed in observations.\n", ""},
    {"a. [2]\n", false, 3, 0,
     "t.hyp: line 1: -FD selected but weighted hypothesis encountered; only -FDmincost takes weights.\n",
     ""},
    {"a. [2]\n", false, 4, 1,
     "t.hyp: line 1: -FRmin selected but weighted hypothesis encountered; only -FDmincost takes weights.\n",
     ""},
    {"a. [2]\n", false, 0, 0,
     "t.hyp: line 1: weighted hypothesis encountered but no diagnosis front-end is selected; weights need "
     "-FDmincost.\n",
     ""},
    {"a.\n", false, 3, 3,
     "t.hyp: line 1: -FDmincost selected but unweighted hypothesis encountered.\n", ""},
    {"a. [2147484]\n", false, 3, 3,
     "t.hyp: line 1: weight 2147484 is too large; a hypothesis weight may be at most 2147483.\n",
     ""},
};

TEST(DiagReader, EveryErrorIsCounted) {
    for (const ErrorCase& c : kErrorCases) {
        ResetDiagnosis(c.frontend, c.variant);
        DiagReadResult r = ReadDiagFile(c.text, c.observations);
        EXPECT_GT(r.errors, 0) << c.text;
        EXPECT_EQ(r.messages, c.message) << c.text;
        EXPECT_EQ(c.observations ? Observations() : Hypotheses(), c.stored) << c.text;
    }
}

TEST(DiagReader, OverlongTextsAreCountedErrors) {
    const std::string quoted = "\"" + std::string(1000, 'x') + "\"";  // 1002 characters
    const std::string digits = std::string(600, '1') + "_" + std::string(401, '2');
    for (const std::string& name : {quoted, digits}) {
        ResetDiagnosis();
        DiagReadResult r = ReadDiagFile("p4(" + name + ").\n", false);
        EXPECT_EQ(r.errors, 1);
        EXPECT_NE(r.messages.find("identifier too long, truncated"), std::string::npos);
    }
    // 1001 characters are kept whole.
    ResetDiagnosis();
    DiagReadResult r = ReadDiagFile("p4(\"" + std::string(999, 'y') + "\").\n", false);
    EXPECT_EQ(r.errors, 0);
}

TEST(DiagReader, WeightsUnderMinimalCost) {
    ResetDiagnosis(3, 3);
    DiagReadResult r = ReadDiagFile("a. [3]\nb. [0]\nc.\n[4]\nd. [2147483]\n", false);
    EXPECT_EQ(r.errors, 0) << r.messages;
    EXPECT_EQ(Hypotheses(), "a:3 b:0 c:4 d:2147483");
}

TEST(DiagReader, LinesAreCountedAcrossQuotedTextsAndCrLf) {
    ResetDiagnosis();
    DiagReadResult r = ReadDiagFile("a.\r\n\"two\nlines\".\r\nb c.\n", false);
    EXPECT_EQ(r.messages, "t.hyp: line 4: syntax error.\n");
    EXPECT_EQ(Hypotheses(), "a:0 \"two\nlines\":0");
}

TEST(DiagReader, NextFileStartsClean) {
    // The first file ends at its syntax error; what the scanner had read
    // ahead of it must not leak into the next file.
    ResetDiagnosis();
    ReadDiagFile("a.\nb c.\nd.\n", false);
    DiagReadResult r = ReadDiagFile("e.\n", false, "u.hyp");
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(Hypotheses(), "a:0 e:0");
}

TEST(DiagReader, AtomsBecomeRuleDefined) {
    ResetDiagnosis();
    ReadTheory("f(1). f(2). g(1).");
    ASSERT_EQ(TestProgram().facts[ATOM::Predicates.find("f").first].size(), 2u);
    ReadDiagFile("f(3).\n", true, "t.obs");
    const unsigned f = ATOM::Predicates.find("f").first;
    EXPECT_EQ(ATOM::Predicates.kinds[f], PREDICATE_NAMES::PRED_IDB);
    EXPECT_TRUE(TestProgram().facts[f].empty());
    EXPECT_EQ(ProgramFrom(), "f(1).\nf(2).\n");
    EXPECT_EQ(ATOM::Predicates.kinds[ATOM::Predicates.find("g").first], PREDICATE_NAMES::PRED_EDB);
}

}  // namespace
