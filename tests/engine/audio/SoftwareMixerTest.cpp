/*
 * Checks the samples the software mixer writes, using clips of a few frames whose output can be
 * worked out by hand. Play adds a voice, and each Mix fills an interleaved stereo buffer from the
 * active voices and moves them on by the frames written. The cases cover panning, clip end,
 * looping, resampling, clamping and pause.
 */
#include "engine/audio/SoftwareMixer.h"

#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korveld::engine;

namespace
{

std::shared_ptr<const AudioClip> Clip(std::vector<float> samples, int channels, int rate)
{
    auto clip = AudioClip::Create("c", std::move(samples), channels, rate);
    EXPECT_TRUE(clip) << clip.Error();
    return clip.Value();
}

} // namespace

TEST(SoftwareMixer, MonoVoiceIsPannedAndScaled)
{
    SoftwareMixer mixer(8000);
    struct PanCase
    {
        float pan, left, right;
    };
    // Pan only lowers the side it moves away from: at 0.5 the left is 0.5 * (1 - 0.5) = 0.25 while
    // the right keeps the full gain of 0.5.
    const PanCase cases[] = {{0.0f, 0.5f, 0.5f}, {-1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.5f}};
    for (const PanCase& c : cases)
    {
        SCOPED_TRACE(c.pan);
        VoiceParams params;
        params.gain = 0.5f;
        params.pan = c.pan;
        const VoiceId voice = mixer.Play(Clip({1.0f, 1.0f, 1.0f, 1.0f}, 1, 8000), params, 0.0);
        std::vector<float> out(4);
        mixer.Mix(out);
        EXPECT_FLOAT_EQ(out[0], c.left);
        EXPECT_FLOAT_EQ(out[1], c.right);
        // Without this the voice would remain in the mixer when the next case plays its own.
        mixer.Stop(voice);
    }
}

TEST(SoftwareMixer, VoicesEndLoopAndResample)
{
    SoftwareMixer mixer(8000);
    const auto ramp = Clip({0.0f, 0.1f, 0.2f, 0.3f}, 1, 8000);
    const VoiceId once = mixer.Play(ramp, {}, 0.0);
    // Six stereo frames for a four-frame clip; index 2 * n is the left sample of frame n.
    std::vector<float> out(2 * 6);
    mixer.Mix(out);
    EXPECT_FLOAT_EQ(out[2 * 3], 0.3f);
    EXPECT_FLOAT_EQ(out[2 * 4], 0.0f); // ended: silence after the clip
    EXPECT_FALSE(mixer.IsPlaying(once));
    mixer.Stop(once);

    VoiceParams looping;
    looping.loop = true;
    const VoiceId loop = mixer.Play(ramp, looping, 0.0);
    mixer.Mix(out);
    EXPECT_FLOAT_EQ(out[2 * 5], 0.1f); // frame 5 wraps to frame 1
    EXPECT_TRUE(mixer.IsPlaying(loop));
    mixer.Stop(loop);

    // Half the source rate at pitch 1 interpolates between source frames.
    const auto slow = Clip({0.0f, 0.4f}, 1, 4000);
    const VoiceId half = mixer.Play(slow, {}, 0.0);
    std::vector<float> two(4);
    mixer.Mix(two);
    // Each output frame advances half a source frame, so frame 1 lies midway between 0.0 and 0.4.
    EXPECT_FLOAT_EQ(two[2], 0.2f);
    // Two output frames consumed one source frame, and the position is in seconds of the clip.
    EXPECT_NEAR(mixer.Position(half), 1.0 / 4000.0, 1e-9);
}

TEST(SoftwareMixer, SumIsClampedAndStereoKeepsChannels)
{
    SoftwareMixer mixer(8000);
    const auto loud = Clip({0.8f, -0.8f}, 2, 8000);
    mixer.Play(loud, {}, 0.0);
    mixer.Play(loud, {}, 0.0);
    std::vector<float> out(2);
    mixer.Mix(out);
    // The two voices add up to 1.6 and -1.6, which are cut to the range -1 to 1.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    EXPECT_EQ(mixer.Play(nullptr, {}, 0.0), 0u);
}

TEST(SoftwareMixer, PausedVoiceHoldsItsPlace)
{
    SoftwareMixer mixer(8000);
    VoiceParams paused;
    paused.paused = true;
    const VoiceId voice = mixer.Play(Clip({0.5f, 0.5f}, 1, 8000), paused, 0.0);
    std::vector<float> out(4);
    mixer.Mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_DOUBLE_EQ(mixer.Position(voice), 0.0);
    // A paused voice still counts as playing here, whereas AudioSource::IsPlaying is false during
    // a pause.
    EXPECT_TRUE(mixer.IsPlaying(voice));
}
