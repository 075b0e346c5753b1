#pragma once

#include "engine/audio/IAudioBackend.h"

#include <map>
#include <mutex>
#include <span>

namespace korveld::engine
{

/// Mixes voices into interleaved float stereo. Voice calls come from the main thread and `Mix`
/// from the audio thread; one mutex guards the voice table, held only briefly by `Mix`.
class SoftwareMixer : public IAudioBackend
{
public:
    /// `outputFrequency` in sample frames per second of the mixed stream.
    explicit SoftwareMixer(int outputFrequency = 48000);

    int OutputFrequency() const { return mOutputFrequency; }

    /// Fills `out` (interleaved stereo, `out.size() / 2` frames) with the sum of all voices,
    /// clamped to -1..1. Finished non-looping voices stop by themselves.
    void Mix(std::span<float> out);

    VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    void Seek(VoiceId voice, double seconds) override;
    void Update(float) override {}

    /// Number of voices still playing.
    size_t VoiceCount() const;

protected:
    void SetOutputFrequency(int frequency);

private:
    struct Voice
    {
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        /// Position in source frames, fractional.
        double frame = 0.0;
        bool finished = false;
    };

    mutable std::mutex mMutex;
    std::map<VoiceId, Voice> mVoices;
    VoiceId mNextId = 1;
    int mOutputFrequency;
};

} // namespace korveld::engine
