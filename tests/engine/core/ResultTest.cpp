/*
 * Checks a result that holds either a value or an error message, and its form without a value.
 * Callers test it first, because reading the value of a failure ends the process where assertions
 * are on.
 */
#include "engine/core/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korveld::engine
{
namespace
{

TEST(ResultTest, OkHoldsTheValueAndNoError)
{
    Result<std::string> r = Result<std::string>::Ok("course");
    EXPECT_TRUE(r.IsOk());
    EXPECT_TRUE(static_cast<bool>(r));
    EXPECT_EQ(r.Value(), "course");
    EXPECT_TRUE(r.Error().empty());
    EXPECT_EQ(r.ValueOr("fallback"), "course");
}

TEST(ResultTest, FailHoldsTheMessageAndNoValue)
{
    Result<int> r = Result<int>::Fail("truncated header");
    EXPECT_FALSE(r.IsOk());
    EXPECT_FALSE(static_cast<bool>(r));
    EXPECT_EQ(r.Error(), "truncated header");
    EXPECT_EQ(r.ValueOr(-1), -1);
}

#if defined(KORVELD_ASSERTS) && KORVELD_ASSERTS
TEST(ResultDeathTest, ReadingTheValueOfAFailureStopsWithTheFailuresMessage)
{
    const Result<int> r = Result<int>::Fail("truncated header");
    // The stored message must appear in the output, so that the crash tells why the operation
    // failed.
    EXPECT_DEATH((void)r.Value(), "Value\\(\\) of a failed Result: truncated header");
    Result<std::string> moved = Result<std::string>::Fail("no course");
    EXPECT_DEATH((void)std::move(moved).Value(), "no course");
}
#endif

TEST(ResultTest, MoveOnlyValuesCanBeTakenOut)
{
    auto r = Result<std::unique_ptr<int>>::Ok(std::make_unique<int>(42));
    // A unique_ptr cannot be copied, so this line compiles only if Value on an rvalue hands the
    // value out by move.
    std::unique_ptr<int> taken = std::move(r).Value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 42);
}

TEST(ResultTest, VoidResultReportsSuccessOrMessage)
{
    Result<void> ok = Result<void>::Ok();
    Result<void> failed = Result<void>::Fail("disk full");
    EXPECT_TRUE(ok.IsOk());
    EXPECT_TRUE(ok.Error().empty());
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.Error(), "disk full");
}

} // namespace
} // namespace korveld::engine
