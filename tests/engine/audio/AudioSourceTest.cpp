/*
 * Drives an AudioSource inside a live scene and checks both what the source reports and what
 * reaches a recording backend. Most tests move time by calling AudioSystem::Update by hand, and
 * the last one lets a frame loop with a manual clock do it. Play and PlayOneShot start backend
 * voices, and each later update brings a voice's gain and pause state in line with the source, its
 * mixer group and the listener. AudioSystem and parts of AudioListener are static, so the fixture
 * resets the system around each test.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Clock.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

namespace
{

/// A scene with a listener at the origin looking along +z and one source object.
class AudioSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The audio system is static, so it is reset before the backend is set; otherwise a test
        // could start with state left by the previous one.
        AudioSystem::Reset();
        AudioSystem::SetBackend(&mBackend);
        mScenes.MakeCurrent();
        mListener = mScenes.CreateGameObject("Camera")->AddComponent<AudioListener>();
        mSourceObject = mScenes.CreateGameObject("Source");
        mSource = mSourceObject->AddComponent<AudioSource>();
    }
    void TearDown() override
    {
        // The scene objects go first, then the system is reset, both while mBackend is still
        // alive: the system was handed a plain pointer to it.
        mScenes.UnloadAllButPersistent();
        AudioSystem::Reset();
    }

    // Makes a silent mono clip at 1000 samples per second, so one sample is one millisecond: 0.5 s
    // gives 500 samples.
    static std::shared_ptr<const AudioClip> Clip(const char* name, float seconds)
    {
        return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.0f), 1, 1000).Value();
    }

    // Declared before mScenes so that it is destroyed after it and outlives the sources in those
    // scenes.
    NullAudioBackend mBackend;
    SceneManager mScenes;
    // These three point into objects created by mScenes and do not own them; they must not be used
    // once TearDown has unloaded the scenes.
    AudioListener* mListener = nullptr;
    GameObject* mSourceObject = nullptr;
    AudioSource* mSource = nullptr;
};

} // namespace

TEST_F(AudioSourceTest, PlaysUntilTheClipEndsAndLoopsWhenAsked)
{
    mSource->SetClip(Clip("beep", 0.5f));
    mSource->Play();
    EXPECT_TRUE(mSource->IsPlaying());
    AudioSystem::Update(0.3f);
    EXPECT_NEAR(mSource->GetTime(), 0.3f, 1e-6f);
    // The total is now 0.6 s, past the end of the 0.5 s clip.
    AudioSystem::Update(0.3f);
    EXPECT_FALSE(mSource->IsPlaying());

    mSource->SetLoop(true);
    mSource->Play();
    // Play starts again from zero, so two updates reach 0.6 s, and the loop wraps that to 0.6 -
    // 0.5 = 0.1 s.
    AudioSystem::Update(0.3f);
    AudioSystem::Update(0.3f);
    EXPECT_TRUE(mSource->IsPlaying());
    EXPECT_NEAR(mSource->GetTime(), 0.1f, 1e-6f);

    mSource->Pause();
    EXPECT_FALSE(mSource->IsPlaying());
    // Time passes while paused, but the position must stay at 0.1 s so that UnPause can carry on
    // from there.
    AudioSystem::Update(0.2f);
    EXPECT_NEAR(mSource->GetTime(), 0.1f, 1e-6f);
    mSource->UnPause();
    EXPECT_TRUE(mSource->IsPlaying());

    mSource->Stop();
    EXPECT_FALSE(mSource->IsPlaying());
    // Unlike Pause, Stop also rewinds to the start.
    EXPECT_EQ(mSource->GetTime(), 0.0f);
}

TEST_F(AudioSourceTest, DistanceAndDirectionShapeASpatialSource)
{
    mSource->SetSpatialBlend(1.0f);
    mSource->SetMinDistance(2.0f);
    mSource->SetMaxDistance(100.0f);
    struct PlaceCase
    {
        // The listener sits at the origin, so a position is also the offset from it: {4, 0, 0} is
        // 4 away, giving 2 / 4 = 0.5.
        Vector3 position;
        float gain, pan;
    };
    const PlaceCase cases[] = {
        {{0, 0, 1}, 1.0f, 0.0f},   // inside the minimum distance
        {{0, 0, 8}, 0.25f, 0.0f},  // min / distance
        {{4, 0, 0}, 0.5f, 1.0f},   // to the listener's right
        {{-4, 0, 0}, 0.5f, -1.0f}, // to its left
        {{0, 0, 150}, 0.0f, 0.0f}, // beyond the maximum distance
    };
    for (const PlaceCase& c : cases)
    {
        mSourceObject->GetTransform()->SetPosition(c.position);
        // Calling ComputeParams directly needs no clip, voice or update, so placement alone
        // decides the result.
        const VoiceParams p = mSource->ComputeParams(mListener->GetTransform(), 1.0f, false, 1.0f);
        EXPECT_NEAR(p.gain, c.gain, 1e-5f) << c.position.x << "," << c.position.z;
        EXPECT_NEAR(p.pan, c.pan, 1e-5f) << c.position.x << "," << c.position.z;
    }

    // Half spatial: half the sound ignores distance.
    mSource->SetSpatialBlend(0.5f);
    mSourceObject->GetTransform()->SetPosition({0, 0, 8});
    // The flat half gives 0.5 * 1 and the spatial half 0.5 * 2 / 8 = 0.125, together 0.625.
    EXPECT_NEAR(mSource->ComputeParams(mListener->GetTransform(), 1.0f, false, 1.0f).gain, 0.625f, 1e-5f);

    // Turning the listener round swaps the sides.
    mSourceObject->GetTransform()->SetPosition({4, 0, 0});
    mSource->SetSpatialBlend(1.0f);
    // After a half turn about y the listener's right is world -x, so the source at +4 is now on
    // its left.
    mListener->GetTransform()->SetRotation(Quaternion::Euler(0, 180, 0));
    EXPECT_NEAR(mSource->ComputeParams(mListener->GetTransform(), 1.0f, false, 1.0f).pan, -1.0f, 1e-5f);
}

TEST_F(AudioSourceTest, GainCombinesVolumeGroupAndListener)
{
    AudioMixer mixer("Menu");
    AudioMixerGroup& music = mixer.AddGroup("Music");
    ASSERT_TRUE(mixer.ExposeVolume("volumeMusic", music));
    mSource->SetOutputAudioMixerGroup(&music);
    mSource->SetVolume(0.8f);
    mSource->SetClip(Clip("song", 10.0f));
    mSource->Play();

    // The group volume is in decibels: 10^(-6.0206 / 20) is about 0.5, and times the source volume
    // 0.8 that makes 0.4.
    ASSERT_TRUE(mixer.SetFloat("volumeMusic", -6.0206f));
    AudioSystem::Update(0.01f);
    // The id is kept for the whole test, as the later changes must reach this same voice rather
    // than start a new one.
    const VoiceId voice = mBackend.Calls().back().voice;
    EXPECT_NEAR(mBackend.ParamsOf(voice).gain, 0.4f, 1e-4f);

    AudioListener::SetVolume(0.0f); // mute
    AudioSystem::Update(0.01f);
    EXPECT_EQ(mBackend.ParamsOf(voice).gain, 0.0f);
    // Back to full volume, so that the next zero gain can come from the disabled listener alone.
    AudioListener::SetVolume(1.0f);

    mListener->SetEnabled(false); // no listener: nothing is heard
    AudioSystem::Update(0.01f);
    EXPECT_EQ(mBackend.ParamsOf(voice).gain, 0.0f);
    mListener->SetEnabled(true);

    AudioListener::SetPause(true);
    AudioSystem::Update(0.01f);
    EXPECT_TRUE(mBackend.ParamsOf(voice).paused);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndStopWithTheSource)
{
    const auto click = Clip("click", 0.1f);
    mSource->PlayOneShot(click);
    mSource->PlayOneShot(click, 0.5f);
    EXPECT_EQ(mBackend.PlayingCount(), 2u);
    // Index 1 is the second one-shot; its own scale of 0.5 applies to that voice.
    EXPECT_FLOAT_EQ(mBackend.Calls()[1].params.gain, 0.5f);
    EXPECT_FALSE(mSource->IsPlaying()); // one-shots are not the source's clip

    AudioSystem::Update(0.2f); // both ended and are released
    // A zero-length update gives the system another pass without moving time.
    AudioSystem::Update(0.0f);
    EXPECT_EQ(mBackend.PlayingCount(), 0u);

    mSource->SetClip(Clip("loop", 5.0f));
    mSource->Play();
    mSource->PlayOneShot(click);
    // No time has passed since the 0.1 s click began, so it can only have ended because Stop also
    // ends one-shots.
    mSource->Stop();
    EXPECT_EQ(mBackend.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, DisabledSourcesAreSilentAndCopiesDoNotShareVoices)
{
    mSource->SetClip(Clip("amb", 5.0f));
    mSource->Play();
    mSourceObject->SetActive(false);
    EXPECT_FALSE(mSource->IsPlaying());
    mSource->Play(); // refused while not running
    EXPECT_EQ(mBackend.PlayingCount(), 0u);

    mSourceObject->SetActive(true); // play-on-awake with a clip starts it again
    EXPECT_TRUE(mSource->IsPlaying());

    // Turned off before copying, so that the copy does not start by itself and hide whether
    // playing state was copied.
    mSource->SetPlayOnAwake(false);
    GameObject* copy = mScenes.Instantiate(*mSourceObject);
    ASSERT_NE(copy, nullptr);
    AudioSource* copied = copy->GetComponent<AudioSource>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->IsPlaying());
    EXPECT_EQ(copied->GetClip(), mSource->GetClip());
    // Stopping the copy must leave the original's voice alone.
    copied->Stop();
    EXPECT_TRUE(mSource->IsPlaying());
}

TEST_F(AudioSourceTest, TheFrameLoopAdvancesSoundWithRealTime)
{
    ManualClock clock;
    FrameLoop loop(clock);
    AudioSystem::InstallInto(loop);
    GameObject* object = loop.GetScenes().CreateGameObject("Beeper");
    object->AddComponent<AudioListener>();
    AudioSource* source = object->AddComponent<AudioSource>();
    source->SetClip(Clip("beep", 1.0f));
    source->Play();
    loop.GetTime().SetTimeScale(0.0f); // a paused game still hears its sounds play out
    // Three frames of 0.25 s make 0.75 s, still inside the 1 s clip, so the position can be read
    // while it plays.
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(0.25);
        loop.RunFrame();
    }
    EXPECT_NEAR(source->GetTime(), 0.75f, 1e-3f);
    // The loop has its own scene manager, which ends with this test, so the fixture's is made
    // current again before TearDown.
    mScenes.MakeCurrent();
}
