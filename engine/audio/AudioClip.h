#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korveld::engine
{

/// A sound held in memory as interleaved 32-bit float samples in -1..1.
class AudioClip
{
public:
    /// Largest clip accepted from a file: 64 Mi samples (about 12 minutes of 48 kHz stereo).
    static constexpr size_t MAX_SAMPLES = size_t{64} << 20;
    static constexpr int MAX_CHANNELS = 8;
    static constexpr int MIN_FREQUENCY = 1000;
    static constexpr int MAX_FREQUENCY = 384000;

    /// A clip from interleaved samples; fails on bad channel counts or frequencies, or when the
    /// sample count is not a multiple of the channel count.
    static Result<std::shared_ptr<AudioClip>> Create(std::string name, std::vector<float> samples, int channels,
                                                     int frequency);

    /// Parses a RIFF/WAVE file: PCM 8, 16, 24 or 32 bit, IEEE float 32 or 64 bit, plain or
    /// extensible format. Corrupt or truncated data fails with a message; nothing is read past
    /// the end of `bytes` and sizes from the file never drive an allocation beyond the data present.
    static Result<std::shared_ptr<AudioClip>> FromWav(std::string name, std::span<const uint8_t> bytes);

    /// Reads a WAV file from disk (see `FromWav`).
    static Result<std::shared_ptr<AudioClip>> LoadWavFile(const std::string& path);

    const std::string& Name() const { return mName; }
    int Channels() const { return mChannels; }
    /// Sample frames per second.
    int Frequency() const { return mFrequency; }
    /// Number of sample frames (samples per channel).
    size_t FrameCount() const { return mChannels > 0 ? mSamples.size() / static_cast<size_t>(mChannels) : 0; }
    /// Duration in seconds.
    float Length() const { return mFrequency > 0 ? static_cast<float>(FrameCount()) / mFrequency : 0.0f; }
    /// Interleaved samples.
    std::span<const float> Samples() const { return mSamples; }

private:
    AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);

    std::string mName;
    std::vector<float> mSamples;
    int mChannels = 0;
    int mFrequency = 0;
};

} // namespace korveld::engine
