// The diagnosis output: the hypotheses whose _sol atom is true, from the
// atoms decided by grounding and from the search's interpretation.
#include <string>

#include "diag_support.h"
#include "frontends/diagnosis/diag_rewrite.h"

using namespace velmor;

namespace {

using velmor::diagnosis::HypothesisNumber;
using velmor::diagnosis::ReservedAtom;

std::string Print(const INTERPRET* facts, const GINTERPRET* model) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DiagCallback(TestDiagnosis(), nullptr, facts, model));
    return testing::internal::GetCapturedStdout();
}

TEST(DiagOutput, PrintsTheChosenHypotheses) {
    ResetDiagnosis();
    ReadDiagFile("a. b(c). d.\n", false);
    EXPECT_EQ(Print(nullptr, nullptr), "Diagnosis:\n\n");

    INTERPRET facts;
    facts.addPositive(ReservedAtom(SOL, {HypothesisNumber(2)}));
    facts.addPositive(ReservedAtom(NOT_SOL, {HypothesisNumber(1)}));
    // The search's model: _sol(3) true, _sol(1) false.
    const GATOM one(ReservedAtom(SOL, {HypothesisNumber(1)}));
    const GATOM three(ReservedAtom(SOL, {HypothesisNumber(3)}));
    const unsigned saved = GINTERPRET::SIZE;
    GINTERPRET::SIZE = GATOM::count();
    GINTERPRET model(0, FALSE);
    model.values[three.index] = TRUE_FROM_UNDEFINED;

    EXPECT_EQ(Print(&facts, &model), "Diagnosis: b(c) d\n\n");
    TestDiagnosis().settings.silent = true;
    EXPECT_EQ(Print(&facts, nullptr), "Diagnosis: b(c)\n");
    GINTERPRET::SIZE = saved;
    (void)one;
}

}  // namespace
