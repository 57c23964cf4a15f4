/*
 * Checks that invariantBroken ends the process after writing one line that names the rule, the
 * failed condition in parentheses and the place as file:line, and that CORE_INVARIANT evaluates
 * its condition exactly once in a debug build and never when NDEBUG is defined.
 */
#include "platform/core/invariant.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Invariant, ABrokenRuleStopsTheProcessNamingTheRuleAndItsPlace) {
    // The threadsafe style re-executes the test binary for the child that must die, instead of
    // only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(invariantBroken("rows lent are given back whole", "lent == 0", "queue.cpp", 182),
                 "^invariant broken: rows lent are given back whole \\(lent == 0\\) at queue.cpp:182\n");
}

#ifdef NDEBUG
TEST(Invariant, AReleaseBuildNeverEvaluatesTheCondition) {
    int evaluated = 0;
    CORE_INVARIANT(++evaluated == 7, "never evaluated");
    EXPECT_EQ(evaluated, 0);
}
#else
TEST(Invariant, ADebugBuildChecksTheConditionOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int evaluated = 0;
    CORE_INVARIANT(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, 1);
    const int lent = 3;
    EXPECT_DEATH(CORE_INVARIANT(lent == 0, "rows lent are given back"),
                 "invariant broken: rows lent are given back \\(lent == 0\\) at .*invariant_test.cpp:[0-9]+");
}
#endif

}  // namespace
}  // namespace core
