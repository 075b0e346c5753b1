/*
 * Checks easing curves, functions that take a start, an end and a progress value and return the
 * point in between. One test fetches each curve by its number and checks both ends, and another
 * pins the lookup itself. The rest call the functions directly to compare sample values, progress
 * outside 0 to 1, overshoot and continuity.
 */
#include "game/model/util/TweenMethods.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using Type = TweenMethods::TweenType;

TEST(TweenMethodsTest, EveryCurveRunsFromStartToEnd)
{
    const float start = 2.0f;
    const float end = 6.0f;
    const float c = end - start;
    for (int i = 1; i <= 32; ++i)
    {
        // The curves are numbered 1 to 32 without gaps, so a missing lookup entry fails here with
        // its number.
        const auto type = static_cast<Type>(i);
        const TweenMethods::TweenFunction f = TweenMethods::GetTweenFunction(type);
        ASSERT_NE(f, nullptr) << i;
        float atStart = start;
        float atEnd = end;
        // The exponential curves do not quite reach their ends. With 2^(10 * (v - 1)), v = 0 still
        // gives 1/1024; here c = 4, so the miss is about 0.0039, far above the tolerance of 1e-5.
        // The in-out curve halves it to c / 2048 at both ends.
        switch (type)
        {
        case Type::easeInExpo:
            atStart = start + c / 1024.0f;
            break;
        case Type::easeOutExpo:
            atEnd = end - c / 1024.0f;
            break;
        case Type::easeInOutExpo:
            atStart = start + c / 2048.0f;
            atEnd = end - c / 2048.0f;
            break;
        default:
            break;
        }
        EXPECT_NEAR(f(start, end, 0.0f), atStart, 1e-5f) << i;
        EXPECT_NEAR(f(start, end, 1.0f), atEnd, 1e-5f) << i;
    }
}

TEST(TweenMethodsTest, LooksUpCurvesByType)
{
    EXPECT_EQ(TweenMethods::GetTweenFunction(Type::none), nullptr);
    // Numbers outside the enumeration must give null, on either side of the range.
    EXPECT_EQ(TweenMethods::GetTweenFunction(static_cast<Type>(33)), nullptr);
    EXPECT_EQ(TweenMethods::GetTweenFunction(static_cast<Type>(-1)), nullptr);
    EXPECT_EQ(TweenMethods::GetTweenFunction(Type::easeInQuad), &TweenMethods::EaseInQuad);
    EXPECT_EQ(TweenMethods::GetTweenFunction(Type::linear), &TweenMethods::Linear);
    EXPECT_EQ(TweenMethods::GetTweenFunction(Type::spring), &TweenMethods::Spring);
    EXPECT_EQ(TweenMethods::GetTweenFunction(Type::easeInOutElastic), &TweenMethods::EaseInOutElastic);
}

TEST(TweenMethodsTest, KnownValuesInsideAndOutsideTheRange)
{
    struct Case
    {
        TweenMethods::TweenFunction f;
        float value;
        float expected; // with start 1, end 3 (c = 2)
    };
    // Linear and Spring clamp the progress, but EaseInQuad goes on past the end: 1.5 squared is
    // 2.25, so the result is 1 + 2.25 * 2 = 5.5. EaseInOutCubic at 0.25 gives 4 * 0.25^3 = 0.0625
    // of the way. The in-bounce mirrors the out-bounce, hence 0.234375 = 1 - 0.765625.
    const Case cases[] = {
        {TweenMethods::Linear, 1.5f, 3.0f}, // clamped
        {TweenMethods::Linear, -1.0f, 1.0f},
        {TweenMethods::Spring, 2.0f, 3.0f}, // clamped
        {TweenMethods::EaseInQuad, 1.5f, 1.0f + 2.25f * 2.0f},
        {TweenMethods::EaseOutBack, 0.5f, 1.0f + 1.0876975f * 2.0f},
        {TweenMethods::EaseInOutQuad, 0.5f, 2.0f},
        {TweenMethods::EaseInOutCubic, 0.25f, 1.0f + 0.0625f * 2.0f},
        {TweenMethods::EaseOutSine, 0.5f, 1.0f + 0.70710677f * 2.0f},
        {TweenMethods::EaseOutBounce, 0.5f, 1.0f + 0.765625f * 2.0f},
        {TweenMethods::EaseInBounce, 0.5f, 1.0f + 0.234375f * 2.0f},
        {TweenMethods::EaseInOutBounce, 0.5f, 2.0f},
        {TweenMethods::EaseOutCirc, 0.5f, 1.0f + 0.8660254f * 2.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.f(1.0f, 3.0f, c.value), c.expected, 2e-6f) << c.value;
    }
}

TEST(TweenMethodsTest, BackAndElasticCurvesOvershootAndReturn)
{
    EXPECT_GT(TweenMethods::EaseOutBack(0.0f, 1.0f, 0.9f), 1.0f);
    // Being lower at 0.9 than at 0.6 shows that the curve is already falling back to the end
    // value.
    EXPECT_LT(TweenMethods::EaseOutBack(0.0f, 1.0f, 0.9f), TweenMethods::EaseOutBack(0.0f, 1.0f, 0.6f));
    EXPECT_LT(TweenMethods::EaseInBack(0.0f, 1.0f, 0.3f), 0.0f);
    EXPECT_GT(TweenMethods::EaseOutElastic(0.0f, 1.0f, 0.1f), 1.0f);
    // The bounce stays inside the range and meets itself at the breakpoints.
    float previous = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float v = static_cast<float>(i) / 1000.0f;
        const float b = TweenMethods::EaseOutBounce(0.0f, 1.0f, v);
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 1.0f + 1e-6f);
        // Progress moves by 0.001 per step, so a change of 0.03 or more would mean a jump where
        // two pieces of the curve meet.
        EXPECT_LT(std::fabs(b - previous), 0.03f) << v;
        previous = b;
    }
}

} // namespace
} // namespace korveld
