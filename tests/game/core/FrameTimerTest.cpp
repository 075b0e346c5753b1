#include "game/core/FrameTimer.h"
#include "game/core/QuickSort.h"

#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace korveld
{
namespace
{

/// Drives one frame of a timer with exact stopwatch readings (ms).
struct TimerDriver
{
    FrameTimer& timer;
    double now = 0.0;

    void Frame(double fixedMs, double updateMs, double renderMs, bool withFixedStep = true)
    {
        if (withFixedStep)
        {
            timer.OnFixedStep();
        }
        now += fixedMs;
        timer.OnUpdate();
        now += updateMs;
        timer.OnPreCull();
        now += renderMs;
        timer.OnPostRender();
    }
};

class FrameTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTimer = mHost.GetScenes().CreateScene("Camera").CreateGameObject("Camera")->AddComponent<FrameTimer>();
        mTimer->SetEnabled(false); // driven by hand
    }
    engine::HeadlessHost mHost;
    FrameTimer* mTimer = nullptr;
};

TEST_F(FrameTimerTest, RingsCapAndAverage)
{
    TimerDriver d{*mTimer};
    mTimer->SetClock([&d] { return d.now; });
    d.Frame(1.0, 2.0, 250.0); // a long frame: capped render and update, full refresh
    EXPECT_EQ(mTimer->SampleIndex(), 1);
    for (int i = 1; i < 10; ++i)
        d.Frame(0.0, 1.0, 2.0, false);
    EXPECT_EQ(mTimer->SampleIndex(), 10);
    // Before the ring wraps the sum is divided by index + 1.
    EXPECT_FLOAT_EQ(mTimer->GetAverageGpuFrameTime(), (100.0f + 9 * 2.0f) / 11.0f);
    EXPECT_FLOAT_EQ(mTimer->GetAverageFrameTime(), (100.0f + 9 * 3.0f) / 11.0f);
    for (int i = 10; i < 60; ++i)
        d.Frame(0.0, 1.0, 2.0, false);
    EXPECT_TRUE(mTimer->EnoughSamples());
    EXPECT_EQ(mTimer->SampleIndex(), 0);
    // Slot 0 (next to be overwritten) still holds the long frame.
    EXPECT_FLOAT_EQ(mTimer->LastGpuTime(), 100.0f);
    EXPECT_FLOAT_EQ(mTimer->LastUpdateTime(), 100.0f);
    EXPECT_FLOAT_EQ(mTimer->LastRefreshTime(), 253.0f);
    EXPECT_FLOAT_EQ(mTimer->GetAverageGpuFrameTime(), (100.0f + 59 * 2.0f) / 60.0f);
    d.Frame(0.0, 1.0, 2.0, false);
    EXPECT_FLOAT_EQ(mTimer->GetAverageGpuFrameTime(), 2.0f);
    // A frame without a fixed step records its update time as the fixed sample.
    EXPECT_FLOAT_EQ(mTimer->LastFixedUpdateTime(), 3.0f);
}

TEST_F(FrameTimerTest, MedianWaitsForAFullRing)
{
    TimerDriver d{*mTimer};
    mTimer->SetClock([&d] { return d.now; });
    std::optional<float> median;
    mHost.GetScheduler().Start([](FrameTimer* t, std::optional<float>* out) -> engine::Task<void>
                               { out->emplace(co_await t->GetMedianGpuFrameTime()); }(mTimer, &median));
    for (int i = 0; i < 59; ++i)
    {
        d.Frame(0.0, 0.0, static_cast<double>(i));
        mHost.Step(0.016);
    }
    EXPECT_FALSE(median.has_value());
    d.Frame(0.0, 0.0, 59.0);
    mHost.Step(0.016);
    ASSERT_TRUE(median.has_value());
    EXPECT_FLOAT_EQ(*median, 30.0f); // the upper of the two middle values
}

TEST(QuickSortTest, SortsAscendingWithDuplicates)
{
    std::vector<float> values{5, 1, 4, 1, 5, 9, 2, 6, 5, 3, -1, 0};
    std::vector<float> expected = values;
    std::sort(expected.begin(), expected.end());
    QuickSort::Sort(values);
    EXPECT_EQ(values, expected);
    std::vector<float> empty;
    QuickSort::Sort(empty);
}

} // namespace
} // namespace korveld
