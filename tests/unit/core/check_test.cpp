// The invariant check: a broken invariant ends a checked run as an internal
// error naming it; any other build does not even evaluate the condition.
#include <gtest/gtest.h>

#include "core/check.h"
#include "core/interpret.h"

using namespace velmor;

#ifdef VELMOR_CHECKS

TEST(InvariantCheck, ABrokenInvariantIsAnInternalErrorNamingIt) {
    EXPECT_EXIT(
        VELMOR_CHECK(1 + 1 == 3, "sums are right"), testing::ExitedWithCode(99),
        "An internal error occurred \\(invariant: sums are right, .*tests/unit/core/check_test.cpp:[0-9]+\\)");
}

TEST(InvariantCheck, AHeldInvariantEvaluatesItsConditionOnce) {
    int evaluated = 0;
    VELMOR_CHECK(++evaluated == 1, "counted once");
    EXPECT_EQ(evaluated, 1);
}

// A stated invariant of the trails, broken on purpose: a cost entry
// without the marker its atom entry got.
TEST(InvariantCheck, AnUndoThatFindsOneTrailsMarkerAloneIsCaught) {
    GINTERPRET in(1);
    in.pushMarker();
    in.costTrail.pop_back();
    EXPECT_EXIT(in.undo(), testing::ExitedWithCode(99),
                "invariant: a marker goes on both trails at once");
}

#else

TEST(InvariantCheck, AnUncheckedBuildDoesNotEvaluateTheCondition) {
    int evaluated = 0;
    VELMOR_CHECK(++evaluated == 2, "never evaluated");
    EXPECT_EQ(evaluated, 0);
}

#endif
