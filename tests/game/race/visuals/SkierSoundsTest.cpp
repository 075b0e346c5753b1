// The skier's sounds against speed, drift, jumps and crashes: loops only for the focused skier, volumes smoothed
// towards their targets, the landing louder after longer jumps, the crash played once.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/SceneManager.h"
#include "game/race/visuals/SkierSounds.h"
#include "tests/support/race/ScriptedSkier.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

// Runs the skier's sound component against scripted physics values, with a null audio backend
// recording the calls instead of playing them. A test writes the physics fields, calls Step with a
// frame time of its own choosing, then reads the component's volumes or counts the recorded plays.
// Physics and sounds meet only by sitting on the same game object, since no pointer passes between
// them. Change of state comes from consecutive steps, so a landing needs one step in the air and
// another on the ground.
class SoundPhysics : public test::ScriptedSkierPhysics
{
public:
    float Speed = 0.0f;
    float Drift = 0.0f;
    float Jump = 0.0f;
    bool Crashing = false;
    bool Focused = true;

    float GetSpeedMps() const override { return Speed; }
    float GetDriftFactor() const override { return Drift; }
    float GetJumpDistance() const override { return Jump; }
    bool IsCrashing() const override { return Crashing; }
    bool IsFocused() const override { return Focused; }
    ISkierBalancer* GetSkierBalancer() const override { return nullptr; }
};

class SkierSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The audio system is static and outlives a single test, so it is reset before this
        // fixture's backend is installed.
        engine::AudioSystem::Reset();
        engine::AudioSystem::SetBackend(&backend);
        engine::GameObject* skier = host.GetScenes().CreateGameObject("skier");
        physics = skier->AddComponent<SoundPhysics>();
        sounds = skier->AddComponent<SkierSounds>();
        auto source = [&](const char* name)
        {
            auto* s = skier->CreateChild(name)->AddComponent<engine::AudioSource>();
            // The clip carries the same name as its child object, and that name is what Plays()
            // matches. 4410 mono samples at 44100 Hz last 0.1 s.
            s->SetClip(engine::AudioClip::Create(name, std::vector<float>(4410, 0.1f), 1, 44100).Value());
            return s;
        };
        sounds->ForwardNormal = source("glide");
        sounds->Curve = source("carve");
        sounds->Wind = source("wind");
        sounds->Jump = source("landing");
        sounds->Crash = source("crash");
    }
    // The backend is a fixture member and is destroyed after TearDown, so the static audio system
    // is reset while the backend still exists.
    void TearDown() override { engine::AudioSystem::Reset(); }

    // Counts from the start of the test, so a check on a later event compares against a count
    // taken just before it.
    int Plays(const std::string& clip) const
    {
        int count = 0;
        for (const auto& call : backend.Calls())
        {
            count += call.kind == engine::NullAudioBackend::Call::Kind::Play && call.clip == clip ? 1 : 0;
        }
        return count;
    }

    // Declared before the host and therefore destroyed after it, so the backend outlasts the
    // scene's audio sources.
    engine::NullAudioBackend backend;
    engine::HeadlessHost host;
    SoundPhysics* physics = nullptr;
    SkierSounds* sounds = nullptr;
};

TEST_F(SkierSoundsTest, LoopsStartAtWalkingPaceAndVolumesCloseTheGapSmoothly)
{
    sounds->Step(0.1f);
    EXPECT_FALSE(sounds->SoundsStarted());
    physics->Speed = 2.0f;
    sounds->Step(0.1f);
    EXPECT_TRUE(sounds->SoundsStarted());
    EXPECT_EQ(Plays("glide"), 1);
    // The glide target is InverseLerp(1, 3, 2) = 0.5; each frame closes the gap by 0.5 x frame time.
    EXPECT_FLOAT_EQ(sounds->GroundVolume(), 0.5f * 0.05f);
    sounds->Step(0.1f);
    EXPECT_FLOAT_EQ(sounds->GroundVolume(), 0.025f + (0.5f - 0.025f) * 0.05f);
    EXPECT_FLOAT_EQ(sounds->ForwardNormal->GetVolume(), sounds->GroundVolume());
    EXPECT_FLOAT_EQ(sounds->ForwardNormal->GetPitch(), 0.5f) << "no balancer: ground property 0";

    // Airborne: glide and carving fade, the wind keeps following the speed.
    physics->Speed = 20.0f;
    physics->Drift = 0.8f;
    physics->Jump = 3.0f;
    const float glide = sounds->GroundVolume();
    sounds->Step(0.5f);
    EXPECT_LT(sounds->GroundVolume(), glide);
    EXPECT_FLOAT_EQ(sounds->CurveVolume(), 0.0f);
    // At 0.5 x 0.5 s the step closes a quarter of the gap: from 0 towards a target of 1 that gives
    // 0.25.
    EXPECT_FLOAT_EQ(sounds->WindVolume(), 0.25f);

    // Slowing below 1 m/s stops the loops and zeroes the volumes.
    physics->Jump = 0.0f;
    physics->Speed = 0.5f;
    sounds->Step(0.1f);
    EXPECT_FALSE(sounds->SoundsStarted());
    // Smoothing alone could not pass this: the volume was 0.04875 before the jump, about 0.037
    // after it, and a 0.1 s step takes off only 5 percent more.
    EXPECT_LT(sounds->GroundVolume(), 0.01f);
}

TEST_F(SkierSoundsTest, TheLandingIsLouderAfterLongerJumps)
{
    struct Case
    {
        float jump;
        float volume;
    };
    // The expected volumes fit 0.3 + 0.07 x jump, capped at 1: a jump of 5 gives 0.65, 0.5 gives
    // 0.335, and 12 would give 1.14 and is capped.
    for (const Case& c : {Case{5.0f, 0.65f}, Case{12.0f, 1.0f}, Case{0.5f, 0.335f}})
    {
        physics->Jump = c.jump;
        // This step lets the component see the jump. In the touchdown step the distance already
        // reads 0, so the volume has to come from what was seen here.
        sounds->Step(0.02f);
        const int before = Plays("landing");
        physics->Jump = 0.0f;
        sounds->Step(0.02f);
        EXPECT_EQ(Plays("landing"), before + 1) << c.jump;
        EXPECT_FLOAT_EQ(sounds->Jump->GetVolume(), c.volume) << c.jump;
        sounds->Step(0.02f);
        EXPECT_EQ(Plays("landing"), before + 1) << "once, in the frame of touchdown";
    }
}

TEST_F(SkierSoundsTest, ACrashPlaysOnceAndGhostsNeverStartTheLoops)
{
    physics->Speed = 25.0f;
    sounds->Step(0.02f);
    // Without running loops, the later check that the crash stopped them would pass without
    // proving anything.
    ASSERT_TRUE(sounds->SoundsStarted());
    physics->Crashing = true;
    for (int i = 0; i < 5; ++i)
    {
        sounds->Step(0.02f);
    }
    EXPECT_EQ(Plays("crash"), 1);
    EXPECT_FALSE(sounds->SoundsStarted());
    physics->Crashing = false;
    sounds->Step(0.02f);
    EXPECT_TRUE(sounds->SoundsStarted()) << "back above 1 m/s";

    // A ghost: its loops never start, its landing still plays.
    SoundPhysics* ghost = host.GetScenes().CreateGameObject("ghost")->AddComponent<SoundPhysics>();
    auto* ghostSounds = ghost->GetGameObject()->AddComponent<SkierSounds>();
    // Both components share one landing source, so Plays("landing") covers both. Only the ghost's
    // component is stepped from here on, which makes the extra play its own.
    ghostSounds->Jump = sounds->Jump;
    ghost->Focused = false;
    ghost->Speed = 25.0f;
    ghost->Jump = 4.0f;
    ghostSounds->Step(0.02f);
    ghost->Jump = 0.0f;
    const int landings = Plays("landing");
    ghostSounds->Step(0.02f);
    EXPECT_FALSE(ghostSounds->SoundsStarted());
    EXPECT_EQ(Plays("landing"), landings + 1);
}

} // namespace
} // namespace korveld
