/*
 * Runs one set of checks against both the start area and the finish area, which share use,
 * visibility and ambience behaviour through SlopeArea. Each test gets a fresh scene object at (10,
 * 3, 20) with a looping sound on a child object, and a factory from the test parameter adds the
 * concrete area to it. Being in use is the gate for everything else: visibility and level of
 * detail follow it unless they are forced or the area is marked to stay visible.
 */
#include "game/course/SlopeArea.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/course/FinishArea.h"
#include "game/course/StartArea.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;

/// Both areas share the slope-object behaviour; every test runs for each.
struct AreaKind
{
    std::string name;
    // Adds the concrete component to the object, wires the sound to that class's own ambience
    // field and returns it as the shared base, so the tests never need the derived type.
    std::function<SlopeArea*(engine::GameObject&, engine::AudioSource* ambience)> make;
};

// SetUp installs the audio backend first, before any source is created, and calls the factory
// last, once the sound is fully configured.
class SlopeAreaTest : public ::testing::TestWithParam<AreaKind>
{
protected:
    void SetUp() override
    {
        engine::AudioSystem::SetBackend(&backend);
        object = host.GetScenes().CreateScene("area").CreateGameObject("area");
        object->GetTransform()->SetPosition({10, 3, 20});
        // 4800 mono samples at 48000 per second make a tenth of a second of silence. Looping keeps
        // so short a clip playing, so that only distance decides whether it is heard.
        auto clip = engine::AudioClip::Create("ambience", std::vector<float>(4800, 0.0f), 1, 48000);
        ASSERT_TRUE(clip);
        ambience = object->CreateChild("ambience")->AddComponent<engine::AudioSource>();
        ambience->SetClip(clip.Value());
        ambience->SetLoop(true);
        ambience->SetMaxDistance(50.0f);
        area = GetParam().make(*object, ambience);
    }
    // The audio system is global and holds a pointer to this fixture's backend. TearDown runs
    // before the members are destroyed, so the pointer is dropped in time.
    void TearDown() override { engine::AudioSystem::Reset(); }

    // Declared before the host and therefore destroyed after it, so the backend outlives the
    // scenes and their audio sources.
    engine::NullAudioBackend backend;
    engine::HeadlessHost host;
    engine::GameObject* object = nullptr;
    engine::AudioSource* ambience = nullptr;
    SlopeArea* area = nullptr;
};

TEST_P(SlopeAreaTest, TakingOutOfUseHidesUnlessVisibleWhenInactive)
{
    for (bool keepVisible : {false, true})
    {
        // The first pass leaves the object inactive, so the second has to switch it on again to
        // start from the same state.
        object->SetActive(true);
        area->VisibleWhenInactive = keepVisible;
        area->SetInUse(true);
        area->SetVisible(true, false);
        ASSERT_TRUE(area->IsVisible());
        area->SetInUse(false);
        EXPECT_FALSE(area->IsInUse());
        EXPECT_EQ(object->IsActiveSelf(), keepVisible);
        EXPECT_EQ(area->IsVisible(), keepVisible);
        // The ground position is x and z of the transform; the height of 3 is dropped.
        EXPECT_EQ(area->Position2d(), Vector2(10, 20)) << "the ground centre is taken either way";
    }
    EXPECT_FALSE(area->IsIntersectable());
    // The tested point is the area's own centre, so distance cannot be the reason for the negative
    // answer.
    EXPECT_FALSE(area->IntersectsWithAnyPoint({{10, 20}}));
}

TEST_P(SlopeAreaTest, VisibilityNeedsUseOrForce)
{
    area->SetInUse(false);
    area->SetVisible(true, false);
    EXPECT_FALSE(area->IsVisible());
    EXPECT_FALSE(object->IsActiveSelf());
    // Force overrides the missing use and also reactivates the object that SetInUse(false) had
    // switched off.
    area->SetVisible(true, true);
    EXPECT_TRUE(area->IsVisible());
    EXPECT_TRUE(object->IsActiveSelf());
}

TEST_P(SlopeAreaTest, LevelOfDetailShowsTheAreaAndFollowsTheAmbienceReach)
{
    area->SetInUse(false);
    area->UpdateLod({10, 20}, nullptr, nullptr);
    EXPECT_FALSE(area->IsVisible()) << "nothing while out of use";

    area->SetInUse(true);
    // At 60 m the area is shown but silent: distance limits the sound here, not the visibility.
    area->UpdateLod({10, 20 + 60}, nullptr, nullptr);
    EXPECT_TRUE(area->IsVisible());
    EXPECT_FALSE(ambience->IsPlaying());

    area->UpdateLod({10 + 30, 20 + 39}, nullptr, nullptr); // 49.2 m away
    EXPECT_TRUE(ambience->IsPlaying());
    area->UpdateLod({10 + 30, 20 + 40}, nullptr, nullptr); // exactly 50 m: still within reach
    EXPECT_TRUE(ambience->IsPlaying());
    // The sound was playing after the previous call, so this checks that leaving the 50 m reach
    // stops it, not merely that it fails to start.
    area->UpdateLod({10, 20 + 50.5f}, nullptr, nullptr);
    EXPECT_FALSE(ambience->IsPlaying());
}

// The last argument names each instance after its kind. GoogleTest accepts only letters, digits
// and underscores there, so a new kind needs a unique name of that form.
INSTANTIATE_TEST_SUITE_P(
    Areas, SlopeAreaTest,
    ::testing::Values(AreaKind{"Start",
                               [](engine::GameObject& o, engine::AudioSource* ambience) -> SlopeArea*
                               {
                                   auto* a = o.AddComponent<StartArea>();
                                   a->SoundStartAmbience = ambience;
                                   return a;
                               }},
                      AreaKind{"Finish",
                               [](engine::GameObject& o, engine::AudioSource* ambience) -> SlopeArea*
                               {
                                   auto* a = o.AddComponent<FinishArea>();
                                   a->SoundFinishAmbience = ambience;
                                   return a;
                               }}),
    [](const ::testing::TestParamInfo<AreaKind>& paramInfo) { return paramInfo.param.name; });

} // namespace
} // namespace korveld
