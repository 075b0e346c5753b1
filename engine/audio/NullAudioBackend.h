#pragma once

#include "engine/audio/IAudioBackend.h"

#include <map>
#include <string>
#include <vector>

namespace korveld::engine
{

/// Audio backend without a device: records every call and advances voices with the frame time,
/// so a clip that lasts 1.5 s stops playing after 1.5 s of frames. Used by the headless host and tests.
class NullAudioBackend : public IAudioBackend
{
public:
    /// One recorded call.
    struct Call
    {
        enum class Kind
        {
            Play,
            Stop,
            Seek
        } kind;
        VoiceId voice;
        /// Clip name for `Play`.
        std::string clip;
        /// Parameters at `Play`.
        VoiceParams params;
        /// Start or seek position in seconds.
        double seconds;
    };

    VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    bool IsPlaying(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    void Seek(VoiceId voice, double seconds) override;
    void Update(float unscaledDeltaTime) override;

    /// Play, stop and seek calls in order (parameter updates are not recorded: they come every frame).
    const std::vector<Call>& Calls() const { return mCalls; }
    void ClearCalls() { mCalls.clear(); }
    /// The latest parameters of a live voice; defaults for an unknown one.
    VoiceParams ParamsOf(VoiceId voice) const;
    /// Voices not stopped and not finished.
    size_t PlayingCount() const;

private:
    struct Voice
    {
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        double seconds = 0.0;
        bool finished = false;
    };

    std::vector<Call> mCalls;
    std::map<VoiceId, Voice> mVoices;
    VoiceId mNextId = 1;
};

} // namespace korveld::engine
