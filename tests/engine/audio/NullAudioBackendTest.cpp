/*
 * Checks that the backend without sound output keeps a log of the calls made to it and moves its
 * voices by the time passed to Update. Positions follow start offset, pitch, looping and pause,
 * which lets other tests rely on exact times.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

TEST(NullAudioBackend, RecordsCallsAndAdvancesWithFrameTime)
{
    NullAudioBackend backend;
    auto clip = AudioClip::Create("beep", std::vector<float>(1000, 0.0f), 1, 1000).Value(); // 1 s
    VoiceParams params;
    params.gain = 0.7f;
    const VoiceId voice = backend.Play(clip, params, 0.25);
    ASSERT_NE(voice, 0u);
    ASSERT_EQ(backend.Calls().size(), 1u);
    EXPECT_EQ(backend.Calls()[0].kind, NullAudioBackend::Call::Kind::Play);
    EXPECT_EQ(backend.Calls()[0].clip, "beep");
    EXPECT_FLOAT_EQ(backend.Calls()[0].params.gain, 0.7f);

    // The voice started 0.25 s in, so this reaches 0.75 s; the next 0.5 s runs past the 1 s clip.
    backend.Update(0.5f);
    EXPECT_DOUBLE_EQ(backend.Position(voice), 0.75);
    EXPECT_TRUE(backend.IsPlaying(voice));
    backend.Update(0.5f);
    EXPECT_FALSE(backend.IsPlaying(voice));
    EXPECT_EQ(backend.PlayingCount(), 0u);

    // A voice that ran out keeps its id until stopped, so seeking back makes it play again.
    backend.Seek(voice, 0.0);
    EXPECT_TRUE(backend.IsPlaying(voice));
    backend.Stop(voice);
    backend.Stop(voice); // a second stop is not recorded
    // Play, Seek and one Stop; updates are not logged.
    ASSERT_EQ(backend.Calls().size(), 3u);
    EXPECT_EQ(backend.Calls()[2].kind, NullAudioBackend::Call::Kind::Stop);
}

TEST(NullAudioBackend, LoopingPitchedAndPausedVoices)
{
    NullAudioBackend backend;
    auto clip = AudioClip::Create("amb", std::vector<float>(1000, 0.0f), 1, 1000).Value();
    VoiceParams loop;
    loop.loop = true;
    loop.pitch = 2.0f;
    const VoiceId voice = backend.Play(clip, loop, 0.0);
    // At pitch 2, 0.75 s covers 1.5 s of the clip, which wraps to 0.5 s.
    backend.Update(0.75f);
    EXPECT_DOUBLE_EQ(backend.Position(voice), 0.5);
    EXPECT_TRUE(backend.IsPlaying(voice));

    loop.paused = true;
    backend.SetParams(voice, loop);
    backend.Update(10.0f);
    EXPECT_DOUBLE_EQ(backend.Position(voice), 0.5);
    EXPECT_TRUE(backend.ParamsOf(voice).paused);
    // Without a clip no voice starts, and the id 0 says so.
    EXPECT_EQ(backend.Play(nullptr, {}, 0.0), 0u);
}
