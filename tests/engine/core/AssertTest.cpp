/*
 * Where KORVELD_ASSERTS is on, the tested macro runs its condition once and a failure ends the
 * process with a message; elsewhere the condition must not run at all, so callers must not put
 * needed work in it.
 */
#include "engine/core/Assert.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(AssertTest, AContractThatHoldsPassesWithoutASideEffect)
{
    int evaluated = 0;
    KV_ASSERT((++evaluated, true), "never fails");
#if defined(KORVELD_ASSERTS) && KORVELD_ASSERTS
    EXPECT_EQ(evaluated, 1) << "checked in debug and sanitizer builds";
#else
    EXPECT_EQ(evaluated, 0) << "compiled out elsewhere";
#endif
}

#if defined(KORVELD_ASSERTS) && KORVELD_ASSERTS
TEST(AssertDeathTest, AFailedContractNamesTheExpressionAndThePlace)
{
    const int count = 3;
    EXPECT_DEATH(KV_ASSERT(count < 2, "count out of range"),
                 "assertion failed: count < 2 \\(.*AssertTest.cpp:[0-9]+\\): count out of range");
}
#endif

} // namespace
} // namespace korveld::engine
