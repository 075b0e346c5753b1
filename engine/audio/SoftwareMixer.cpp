/*
 * Sums the playing voices into interleaved stereo, resampling each clip from its own rate to the
 * output rate. The main thread edits the voice table through Play, SetParams, Seek and Stop, and
 * Mix advances each voice's fractional frame position as it reads samples; the mutex keeps the two
 * apart. A non-looping voice that runs out is marked finished but stays in the table, holding its
 * clip, until Stop erases it.
 */
#include "engine/audio/SoftwareMixer.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

SoftwareMixer::SoftwareMixer(int outputFrequency) : mOutputFrequency(outputFrequency > 0 ? outputFrequency : 48000) {}

void SoftwareMixer::SetOutputFrequency(int frequency)
{
    std::lock_guard lock(mMutex);
    if (frequency > 0)
    {
        mOutputFrequency = frequency;
    }
}

VoiceId SoftwareMixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds)
{
    if (!clip || clip->FrameCount() == 0)
    {
        return 0;
    }
    std::lock_guard lock(mMutex);
    const VoiceId id = mNextId++;
    // Id 0 means no voice, so the counter skips it when it wraps.
    if (mNextId == 0)
    {
        mNextId = 1;
    }
    Voice voice;
    // Seconds become source frames here: 0.5 s of a 44100 Hz clip is frame 22050. It has to
    // precede the move of `clip` below.
    voice.frame = std::clamp(startSeconds, 0.0, static_cast<double>(clip->Length())) * clip->Frequency();
    voice.clip = std::move(clip);
    voice.params = params;
    mVoices[id] = std::move(voice);
    return id;
}

void SoftwareMixer::SetParams(VoiceId voice, const VoiceParams& params)
{
    std::lock_guard lock(mMutex);
    if (auto it = mVoices.find(voice); it != mVoices.end())
    {
        it->second.params = params;
    }
}

void SoftwareMixer::Stop(VoiceId voice)
{
    std::lock_guard lock(mMutex);
    mVoices.erase(voice);
}

bool SoftwareMixer::IsPlaying(VoiceId voice) const
{
    std::lock_guard lock(mMutex);
    auto it = mVoices.find(voice);
    return it != mVoices.end() && !it->second.finished;
}

double SoftwareMixer::Position(VoiceId voice) const
{
    std::lock_guard lock(mMutex);
    auto it = mVoices.find(voice);
    return it == mVoices.end() ? 0.0 : it->second.frame / it->second.clip->Frequency();
}

void SoftwareMixer::Seek(VoiceId voice, double seconds)
{
    std::lock_guard lock(mMutex);
    if (auto it = mVoices.find(voice); it != mVoices.end())
    {
        const AudioClip& clip = *it->second.clip;
        it->second.frame = std::clamp(seconds, 0.0, static_cast<double>(clip.Length())) * clip.Frequency();
        it->second.finished = false;
    }
}

size_t SoftwareMixer::VoiceCount() const
{
    std::lock_guard lock(mMutex);
    return static_cast<size_t>(
        std::count_if(mVoices.begin(), mVoices.end(), [](const auto& v) { return !v.second.finished; }));
}

void SoftwareMixer::Mix(std::span<float> out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t outFrames = out.size() / 2;
    // Held until the function returns, so a Stop on another thread cannot free a clip while its
    // samples are read.
    std::lock_guard lock(mMutex);
    for (auto& [id, voice] : mVoices)
    {
        if (voice.finished || voice.params.paused)
        {
            continue;
        }
        const AudioClip& clip = *voice.clip;
        const std::span<const float> samples = clip.Samples();
        const size_t channels = static_cast<size_t>(clip.Channels());
        const size_t frames = clip.FrameCount();
        // Source frames per output frame: a 44100 Hz clip on a 48000 Hz output at pitch 1 steps
        // 0.91875. The 0.01 floor on pitch keeps the position moving forward.
        const double step =
            static_cast<double>(clip.Frequency()) / mOutputFrequency * std::max(voice.params.pitch, 0.01f);
        const float pan = std::clamp(voice.params.pan, -1.0f, 1.0f);
        // Panning only lowers the far side: gain 0.8 with pan 0.5 gives 0.4 on the left and 0.8 on
        // the right.
        const float leftGain = voice.params.gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
        const float rightGain = voice.params.gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
        for (size_t i = 0; i < outFrames; ++i)
        {
            // Checked before each read, so `f0` stays inside the clip even after a seek to its
            // very end or a step longer than the clip.
            if (voice.frame >= static_cast<double>(frames))
            {
                if (!voice.params.loop)
                {
                    voice.finished = true;
                    break;
                }
                voice.frame = std::fmod(voice.frame, static_cast<double>(frames));
            }
            // Linear interpolation between neighbouring frames; the last frame wraps when looping.
            const size_t f0 = static_cast<size_t>(voice.frame);
            const size_t f1 = f0 + 1 < frames ? f0 + 1 : (voice.params.loop ? 0 : f0);
            const float t = static_cast<float>(voice.frame - static_cast<double>(f0));
            float left;
            float right;
            if (channels == 1)
            {
                left = right = samples[f0] + (samples[f1] - samples[f0]) * t;
            }
            else
            {
                // Channels beyond the first two are not heard.
                const float l0 = samples[f0 * channels];
                const float r0 = samples[f0 * channels + 1];
                left = l0 + (samples[f1 * channels] - l0) * t;
                right = r0 + (samples[f1 * channels + 1] - r0) * t;
            }
            out[2 * i] += left * leftGain;
            out[2 * i + 1] += right * rightGain;
            voice.frame += step;
        }
    }
    // Clamped once after all voices are summed; clamping per voice would distort sums that end up
    // in range.
    for (float& sample : out)
    {
        sample = std::clamp(sample, -1.0f, 1.0f);
    }
}

} // namespace korveld::engine
