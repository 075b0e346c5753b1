/*
 * Checks the render-scale component against frame times the test dictates. A hand-advanced clock
 * feeds a frame timer, Control reads that timer and picks the scale, and the scale decides whether
 * the camera draws to the screen or into a smaller texture. Frames have to be fed before Control
 * is called, because it judges what the timer has already sampled. The last test goes through the
 * render system instead and reads the null backend's records to see where the camera drew and what
 * was copied.
 */
#include "game/core/DynamicScale.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "game/core/FrameTimer.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

/// A camera with a frame timer on a manual clock and a render-scale component driven by hand.
class DynamicScaleTest : public ::testing::Test
{
protected:
    // The timer is disabled so that the explicit calls in FramesOf are what adds samples, and its
    // clock returns mNow, which makes the measured times exact.
    DynamicScaleTest()
    {
        engine::Screen::Get().Reset();
        engine::GameObject* object = mHost.GetScenes().CreateScene("S").CreateGameObject("Camera");
        mCamera = object->AddComponent<engine::Camera>();
        mTimer = object->AddComponent<FrameTimer>();
        mTimer->SetEnabled(false);
        mTimer->SetClock([this] { return mNow; });
        mScale = object->AddComponent<DynamicScale>();
        mScale->Timer = mTimer;
    }

    /// A full sample window of frames that each take `ms`.
    void FramesOf(double ms)
    {
        // Filling the whole ring pushes out the older samples, so the averages Control sees depend
        // on this `ms` alone.
        for (int i = 0; i < FrameTimer::SAMPLE_COUNT; ++i)
        {
            mTimer->OnUpdate();
            // The clock moves only between OnUpdate and OnPreCull, so the full time lands in the
            // update part and the render part is zero.
            mNow += ms;
            mTimer->OnPreCull();
            mTimer->OnPostRender();
        }
    }
    /// The size of the off-screen target as a share of the screen (0 when the camera draws to the screen).
    float TargetShare() const
    {
        const auto& target = mScale->RenderTarget();
        return target ? static_cast<float>(target->GetDescriptor().width) /
                            static_cast<float>(engine::Screen::Get().GetWidth())
                      : 0.0f;
    }

    // Owns the scene and its objects; the three pointers below only borrow from it.
    engine::HeadlessHost mHost;
    engine::Camera* mCamera = nullptr;
    FrameTimer* mTimer = nullptr;
    DynamicScale* mScale = nullptr;
    double mNow = 0.0;
};

TEST_F(DynamicScaleTest, StepsEveryFrameWithinItsRangeAndDrawsOffScreenOnlyBelowOne)
{
    // 60 fps allows 16.667 ms per frame; the limits in the table are a tenth to either side,
    // 16.667 x 1.1 = 18.33 and 16.667 x 0.9 = 15.
    mScale->SetTargetFps(60.0f);
    struct Step
    {
        double frameMs;
        int controls;
        float scale;
    };
    // Above 18.33 ms down a tenth per frame to 0.5 and no further; 15..18.33 ms unchanged; below 15 ms up to 1.
    const Step steps[] = {{25.0, 1, 0.9f}, {25.0, 3, 0.6f}, {25.0, 3, 0.5f}, {17.0, 4, 0.5f},
                          {18.0, 1, 0.5f}, {14.0, 2, 0.7f}, {10.0, 9, 1.0f}, {16.0, 2, 1.0f}};
    // Each row starts from the scale the row before left. In row three 0.6 reaches 0.5 on the
    // first call and the other two must not go lower; at 10 ms 0.7 needs three of the nine calls
    // to reach 1.
    for (const Step& step : steps)
    {
        FramesOf(step.frameMs);
        for (int i = 0; i < step.controls; ++i)
            mScale->Control();
        // Compared exactly, so rounding errors that pile up over repeated steps of a tenth would
        // fail here.
        EXPECT_EQ(mScale->Scale, step.scale) << step.frameMs << " ms x " << step.controls;
        if (step.scale < 1.0f)
        {
            ASSERT_NE(mScale->RenderTarget(), nullptr) << step.frameMs;
            // A texture is a whole number of pixels wide, so its share of the screen can only come
            // close to the scale.
            EXPECT_NEAR(TargetShare(), step.scale, 0.002f);
            EXPECT_EQ(mScale->RenderTarget()->GetDepth(), 24);
        }
        else
        {
            EXPECT_EQ(mScale->RenderTarget(), nullptr) << "at full scale the camera draws to the screen";
        }
    }
    EXPECT_NEAR(mScale->TotalFrameTime(), 16.0, 0.2);

    // While scaled, the camera draws into the target between culling and the image pass.
    FramesOf(30.0);
    engine::LogCapture log;
    mScale->Control();
    EXPECT_TRUE(log.Contains("Setting scale to 0.9, gpu_frametime: "));
    EXPECT_TRUE(log.Contains(", target_frametime: 16.6667"));
    mScale->OnPreCull(*mCamera);
    EXPECT_EQ(mCamera->GetTargetTexture(), mScale->RenderTarget());
    mScale->OnPostRender(*mCamera);
    EXPECT_EQ(mCamera->GetTargetTexture(), nullptr);
}

TEST_F(DynamicScaleTest, AFixedScaleIsAppliedOnceAndAMissingTargetSettlesAtTheMinimum)
{
    // With FixedScale set the frame times have no say: neither the 40 ms nor the 5 ms frames below
    // move 0.7.
    mScale->FixedScale = true;
    mScale->Scale = 0.7f;
    FramesOf(40.0);
    mScale->Control();
    ASSERT_NE(mScale->RenderTarget(), nullptr);
    const auto applied = mScale->RenderTarget();
    EXPECT_NEAR(TargetShare(), 0.7f, 0.002f);
    FramesOf(5.0);
    for (int i = 0; i < 5; ++i)
        mScale->Control();
    EXPECT_EQ(mScale->Scale, 0.7f);
    EXPECT_EQ(mScale->RenderTarget(), applied) << "an unchanged scale keeps its texture";

    // No target frame time: every frame is too slow.
    mScale->FixedScale = false;
    mScale->Scale = 1.0f;
    // Five steps lead from 1.0 to 0.5 and the other three test the floor. The window still holds 5
    // ms frames, so even those count as too slow here.
    for (int i = 0; i < 8; ++i)
        mScale->Control();
    EXPECT_EQ(mScale->Scale, 0.5f);
}

TEST_F(DynamicScaleTest, OnlyAScaledScreenRenderIsRedirectedAndCopiedToTheScreen)
{
    engine::RenderSystem& system = engine::RenderSystem::Get();
    engine::NullRenderBackend& backend = *system.GetNullBackend();
    mScale->FixedScale = true;
    auto own = std::make_shared<engine::RenderTexture>(engine::RenderTextureDescriptor(64, 64));
    // The third case is scaled too, but a texture the camera already has takes precedence and is
    // neither replaced nor copied to the screen.
    const struct
    {
        float scale;
        bool ownTarget;
        bool redirected;
    } cases[] = {{1.0f, false, false}, {0.5f, false, true}, {0.5f, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " own target " << c.ownTarget);
        mScale->Scale = c.scale;
        mScale->Control();
        mCamera->SetTargetTexture(c.ownTarget ? own : nullptr);
        backend.ClearRecords();
        system.RenderFrame();
        ASSERT_EQ(backend.GetCameraRenders().size(), 1u);
        const std::uint64_t drawn = backend.GetCameraRenders()[0].targetId;
        const auto& blits = backend.GetBlits();
        if (c.redirected)
        {
            ASSERT_NE(mScale->RenderTarget(), nullptr);
            EXPECT_EQ(drawn, mScale->RenderTarget()->GetInstanceId());
            ASSERT_EQ(blits.size(), 1u);
            EXPECT_EQ(blits[0].sourceId, drawn);
            // A target id of 0 stands for the screen.
            EXPECT_EQ(blits[0].destinationId, 0u);
        }
        else
        {
            EXPECT_EQ(drawn, c.ownTarget ? own->GetInstanceId() : 0u);
            EXPECT_TRUE(blits.empty()) << "an unscaled render needs no copy";
        }
        // The redirection lasts for the render only; afterwards the camera has the target it was
        // given before the frame.
        EXPECT_EQ(mCamera->GetTargetTexture(), c.ownTarget ? own : nullptr);
    }
}

} // namespace
} // namespace korveld
