/*
 * Checks the resolution scale and the controller that adjusts it to the measured frame time. The
 * controller test replaces the timer's clock with a variable and calls the timer and Control by
 * hand, so that the results do not depend on the speed of the machine.
 */
#include "game/core/DynaRes.h"
#include "game/core/DynaResConfig.h"
#include "game/core/FrameTimer.h"

#include "engine/null/HeadlessHost.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(DynaResConfigTest, ScaleIsClampedAndSizesFollow)
{
    engine::Screen::Get().Reset();
    DynaResConfig config(1.0f);
    EXPECT_EQ(config.Descriptor().width, engine::Screen::Get().GetWidth());
    config.Scale(0.0f);
    EXPECT_FLOAT_EQ(config.GetScale(), 0.01f);
    config.Scale(10.0f);
    EXPECT_FLOAT_EQ(config.GetScale(), 8.0f);
    config.Scale(0.5f);
    config.ForceResolution(1000, 2000);
    EXPECT_EQ(config.Descriptor().width, 1000);
    // The forced size is multiplied by the current scale: 1000 × 0.5 = 500 wide pixels become the
    // height here, as 2000 × 0.5 = 1000 is the width.
    EXPECT_EQ(config.Descriptor().height, 500);
    EXPECT_EQ(config.Descriptor().depthBufferBits, 24);
    ASSERT_NE(config.Texture(), nullptr);
}

TEST(DynaResTest, StepsTowardsTheTargetFrameTime)
{
    engine::HeadlessHost host;
    engine::GameObject* camera = host.GetScenes().CreateScene("S").CreateGameObject("Camera");
    camera->AddComponent<engine::Camera>();
    auto* timer = camera->AddComponent<FrameTimer>();
    // Disabled so that only the explicit calls below take samples.
    timer->SetEnabled(false);
    double now = 0.0;
    timer->SetClock([&now] { return now; });
    auto frameOf = [&](double ms)
    {
        // Fills the whole sample window, so no frame time from an earlier phase is left in it.
        for (int i = 0; i < FrameTimer::SAMPLE_COUNT; ++i)
        {
            timer->OnUpdate();
            now += ms;
            timer->OnPreCull();
            timer->OnPostRender();
        }
    };
    auto* dyna = camera->AddComponent<DynaRes>();
    dyna->SetEnabled(false);
    dyna->Timer = timer;
    dyna->ChangesPerSecond = 1.0f;
    // The target is 1000 / 60 = 16.67 ms; 20 % either way gives the limits 20 ms and 13.33 ms.
    dyna->SetTargetFps(60.0f);

    float t = 0.0f;
    frameOf(25.0); // slower than 20 ms: down to 0.5 and no further
    // Each call is 1.5 s after the last, more than the one second between changes, so each may
    // take a step.
    for (int i = 0; i < 8; ++i)
        dyna->Control(t += 1.5f);
    EXPECT_FLOAT_EQ(dyna->Config()->GetScale(), 0.5f);
    frameOf(15.0); // within 20 %: unchanged
    dyna->Control(t += 1.5f);
    EXPECT_FLOAT_EQ(dyna->Config()->GetScale(), 0.5f);
    frameOf(10.0); // faster than 13.33 ms: five steps reach exactly 1.0
    for (int i = 0; i < 5; ++i)
        dyna->Control(t += 1.5f);
    EXPECT_EQ(dyna->Config()->GetScale(), 1.0f);
    dyna->SetTargetFps(200.0f);
    // 1000 / 200 = 5 ms, which makes the 10 ms frames still in the window too slow; only the short
    // interval below keeps the scale at 1.0.
    EXPECT_FLOAT_EQ(dyna->TargetFrameTime(), 5.0f);
    // Checks closer together than ChangesPerSecond do nothing.
    dyna->Control(t += 0.5f);
    EXPECT_EQ(dyna->Config()->GetScale(), 1.0f);
}

} // namespace
} // namespace korveld
