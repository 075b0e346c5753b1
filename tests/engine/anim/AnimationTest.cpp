/*
 * Drives an Animation component through a headless host and checks clip lookup, playback and the
 * refusal of unknown clips. The fixture gives a single object two clips, and time moves on when a
 * test steps the host, so results follow from the step lengths.
 */
#include "engine/anim/Animation.h"

#include "engine/core/Log.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

struct AnimationTest : ::testing::Test
{
    AnimationTest()
    {
        animation = host.GetScenes().CreateScene("crowd").CreateGameObject("fan")->AddComponent<Animation>();
        // The order of the two calls matters: "cheer" becomes index 0 and the clip that starts on
        // its own, "wave" index 1.
        animation->AddClip(std::make_shared<AnimationClip>(AnimationClip{"cheer", 1.0f, WrapMode::Once}));
        animation->AddClip(std::make_shared<AnimationClip>(AnimationClip{"wave", 0.5f, WrapMode::Loop}));
    }
    HeadlessHost host;
    Animation* animation = nullptr;
};

TEST_F(AnimationTest, ClipsAreFoundByIndexAndNameInAddOrder)
{
    ASSERT_EQ(animation->GetClipCount(), 2);
    EXPECT_EQ(animation->GetClip(1)->name, "wave");
    EXPECT_FLOAT_EQ(animation->GetClip("cheer")->length, 1.0f);
    EXPECT_EQ(animation->GetClip(2), nullptr);
    EXPECT_EQ(animation->GetClip("dance"), nullptr);
}

TEST_F(AnimationTest, OnceClipsStopAtTheirEndAndLoopingOnesKeepPlaying)
{
    // The first clip starts on its own when the component starts.
    host.Step(0.0);
    EXPECT_TRUE(animation->IsPlaying("cheer"));
    // Four steps of 0.2 s reach 0.8 s of the 1 s clip; the 0.25 s step below takes it past the
    // end.
    host.StepFrames(4, 0.2);
    EXPECT_TRUE(animation->IsPlaying());
    host.Step(0.25);
    EXPECT_FALSE(animation->IsPlaying());

    ASSERT_TRUE(animation->Play("wave"));
    // 2 s is four rounds of the 0.5 s clip, so its time has to wrap to stay below 0.5.
    host.StepFrames(10, 0.2);
    EXPECT_TRUE(animation->IsPlaying("wave"));
    EXPECT_LT(animation->GetTime(), 0.5f);
}

TEST_F(AnimationTest, PlayingAnUnknownClipIsRefused)
{
    LogCapture log;
    animation->SetPlayAutomatically(false);
    EXPECT_FALSE(animation->Play("dance"));
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "dance"));
    EXPECT_TRUE(animation->GetPlayHistory().empty());
}

} // namespace
} // namespace korveld::engine
