#pragma once

#include <cstdint>
#include <memory>

namespace korveld::engine
{

class AudioClip;

/// Id of a playing voice; 0 is no voice.
using VoiceId = uint32_t;

/// How one voice is heard right now. Computed every frame from its source, group and listener.
struct VoiceParams
{
    /// Linear gain after volume, mixer group, listener volume and distance.
    float gain = 1.0f;
    /// Stereo position: -1 left, 0 centre, +1 right.
    float pan = 0.0f;
    /// Playback speed factor (> 0); 2 plays an octave higher in half the time.
    float pitch = 1.0f;
    bool loop = false;
    bool paused = false;
};

/// Sound output. Voices play clips; the audio system creates them and updates their parameters
/// once per frame. Implementations: a software mixer behind an SDL device, and a null backend
/// that records calls and advances time with the frame loop.
class IAudioBackend
{
public:
    virtual ~IAudioBackend() = default;

    /// Starts `clip` at `startSeconds` into it. Answers 0 when the voice cannot be created.
    virtual VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds) = 0;
    virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;
    /// Stops and forgets a voice; unknown ids are ignored.
    virtual void Stop(VoiceId voice) = 0;
    /// False once a voice was stopped or a non-looping voice reached the end of its clip.
    virtual bool IsPlaying(VoiceId voice) const = 0;
    /// Seconds into the clip (0 for unknown voices).
    virtual double Position(VoiceId voice) const = 0;
    virtual void Seek(VoiceId voice, double seconds) = 0;
    /// Called once per frame with the real (unscaled) frame time in seconds.
    virtual void Update(float unscaledDeltaTime) = 0;
};

} // namespace korveld::engine
