// The invariant check: a broken invariant ends a checked run as an internal
// error naming it; any other build does not even evaluate the condition.
#include <gtest/gtest.h>

#include "core/check.h"

using namespace velmor;

#ifdef VELMOR_CHECKS

TEST(InvariantCheck, ABrokenInvariantIsAnInternalErrorNamingIt) {
    EXPECT_EXIT(VELMOR_CHECK(1 + 1 == 3, "sums are right"), testing::ExitedWithCode(99),
                "An internal error occurred \\(invariant: sums are right, .*tests/unit/core/check_test.cpp:[0-9]+\\)");
}

TEST(InvariantCheck, AHeldInvariantEvaluatesItsConditionOnce) {
    int evaluated = 0;
    VELMOR_CHECK(++evaluated == 1, "counted once");
    EXPECT_EQ(evaluated, 1);
}

#else

TEST(InvariantCheck, AnUncheckedBuildDoesNotEvaluateTheCondition) {
    int evaluated = 0;
    VELMOR_CHECK(++evaluated == 2, "never evaluated");
    EXPECT_EQ(evaluated, 0);
}

#endif
