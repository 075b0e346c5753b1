#include "engine/null/HeadlessHost.h"

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

class Counter : public Component
{
public:
    KV_COMPONENT_CLONE(Counter)
    int fixed = 0;
    int updates = 0;
    float lastDelta = -1.0f;

protected:
    void FixedUpdate() override { ++fixed; }
    void Update() override
    {
        ++updates;
        lastDelta = Time::Current().DeltaTime();
    }
};

TEST(HeadlessHostTest, StepsRunFramesWithExactTimes)
{
    HeadlessHost host;
    Counter* counter = host.GetScenes().CreateScene("test").CreateGameObject("o")->AddComponent<Counter>();
    host.StepFrames(3, 0.02);
    host.Step(0.04);
    EXPECT_EQ(host.GetTime().FrameCount(), 4);
    EXPECT_EQ(host.RenderedFrames(), 4);
    EXPECT_EQ(counter->updates, 4);
    EXPECT_EQ(counter->fixed, 5);
    EXPECT_FLOAT_EQ(counter->lastDelta, 0.04f);
    EXPECT_NEAR(host.GetTime().GetTime(), 0.1f, 1e-6f);
    EXPECT_DOUBLE_EQ(host.GetClock().NowSeconds(), 0.02 * 3 + 0.04);

    host.Step(-1.0); // no time passes
    EXPECT_FLOAT_EQ(counter->lastDelta, 0.0f);
    EXPECT_EQ(host.RenderedFrames(), 5);
}

TEST(HeadlessHostTest, TheMillisecondClockFollowsTheManualClock)
{
    HeadlessHost host;
    const IMillisecondClock& ms = host.GetLoop().GetMillisecondClock();
    EXPECT_EQ(ms.NowMilliseconds(), 0);
    host.Step(0.0255);
    EXPECT_EQ(ms.NowMilliseconds(), 25);
    host.GetClock().Advance(1.0);
    EXPECT_EQ(ms.NowMilliseconds(), 1025);
}

TEST(HeadlessHostTest, FocusedTimeStopsWhileTheHostHasNoFocus)
{
    HeadlessHost host;
    host.StepFrames(10, 0.1);
    host.GetLoop().SetFocus(false);
    host.StepFrames(10, 0.1);
    host.GetLoop().SetFocus(true);
    host.StepFrames(5, 0.1);
    EXPECT_NEAR(host.GetTime().FocusedTimeAsDouble(), 1.5, 1e-9);
    EXPECT_NEAR(host.GetTime().UnscaledTime(), 2.5f, 1e-5f);
}

} // namespace
} // namespace korveld::engine
