/*
 * Checks that the audio backend keeps time for its voices when no sound device can be opened. The
 * fixture makes SDL's audio start fail, then the test opens, plays and updates the backend.
 */
#include "engine/sdl/SdlAudioBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korveld::engine;

namespace
{

/// SDL's audio system started with a driver that does not exist: no device can open.
class SdlAudioWithoutDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads the driver variable when its audio subsystem starts, so one already running is
        // shut down first.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "korveld-no-such-driver", 1);
    }
    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
    }
};

} // namespace

TEST_F(SdlAudioWithoutDevice, StaysSilentLogsOnceAndStillPlaysOutInTime)
{
    LogCapture log;
    SdlAudioBackend backend;
    EXPECT_FALSE(backend.Open());
    EXPECT_FALSE(backend.Open());
    EXPECT_FALSE(backend.HasDevice());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_TRUE(log.Contains("sound is off"));

    auto clip = AudioClip::Create("beep", std::vector<float>(24000, 0.1f), 1, 48000).Value(); // 0.5 s
    const VoiceId voice = backend.Play(clip, {}, 0.0);
    ASSERT_NE(voice, 0u);
    backend.Update(0.25f);
    EXPECT_TRUE(backend.IsPlaying(voice));
    EXPECT_NEAR(backend.Position(voice), 0.25, 1e-3);
    // 0.25 + 0.3 = 0.55 s is past the clip's 0.5 s, so the voice ends by elapsed time alone.
    backend.Update(0.3f);
    EXPECT_FALSE(backend.IsPlaying(voice));
}
