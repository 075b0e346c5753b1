#pragma once

#include "engine/audio/IAudioBackend.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace korveld::engine
{

class AudioClip;
class AudioMixerGroup;
class Transform;

/// Plays clips at its object's position. With spatial blend 0 the sound is flat (no distance, no
/// pan); with 1 it is fully positional: full volume within `MinDistance`, falling as
/// MinDistance / distance beyond, silent from `MaxDistance` on, panned by the direction from the
/// listener. Disabling the component stops its sound.
class AudioSource : public Component
{
public:
    AudioSource();
    /// A copy has the settings, not the playing voices.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    KV_COMPONENT_CLONE(AudioSource)
    std::string TypeName() const override { return "AudioSource"; }

    const std::shared_ptr<const AudioClip>& GetClip() const { return mClip; }
    /// Sets the clip; a playing voice of another clip stops.
    void SetClip(std::shared_ptr<const AudioClip> clip);

    /// 0..1.
    float GetVolume() const { return mVolume; }
    void SetVolume(float volume);
    /// Playback speed, > 0 (values at or below 0 are raised to 0.01).
    float GetPitch() const { return mPitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return mLoop; }
    void SetLoop(bool loop) { mLoop = loop; }
    bool GetMute() const { return mMute; }
    void SetMute(bool mute) { mMute = mute; }
    /// 0 flat .. 1 fully positional.
    float GetSpatialBlend() const { return mSpatialBlend; }
    void SetSpatialBlend(float blend);
    /// Metres.
    float GetMinDistance() const { return mMinDistance; }
    void SetMinDistance(float metres);
    /// Metres; never below MinDistance.
    float GetMaxDistance() const { return mMaxDistance; }
    void SetMaxDistance(float metres);
    /// Starts the clip when the component first runs (default true; needs a clip).
    bool GetPlayOnAwake() const { return mPlayOnAwake; }
    void SetPlayOnAwake(bool play) { mPlayOnAwake = play; }
    /// Mixer group the sound is routed to (not owned), or null for straight output.
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return mOutputGroup; }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group) { mOutputGroup = group; }

    /// Plays the clip from the start (restarting it when playing). Nothing without a clip or
    /// while the component does not run.
    void Play();
    /// Stops the clip and every one-shot sound of this source.
    void Stop();
    /// Holds the clip where it is; `Play` restarts, `UnPause` continues.
    void Pause();
    void UnPause();
    /// Plays `clip` once on top of whatever plays, at volume × `volumeScale`; overlapping allowed.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    /// Whether the clip is playing (false while paused and after a non-looping clip ended).
    bool IsPlaying() const;
    /// Seconds into the clip; 0 when nothing plays.
    float GetTime() const;
    void SetTime(float seconds);

    /// Parameters of this source's voices for the frame, from the listener pose. Used by
    /// `AudioSystem::Update`; `listener` may be null (then silent).
    VoiceParams ComputeParams(const Transform* listener, float listenerVolume, bool globalPause,
                              float volumeScale) const;
    /// Pushes this frame's parameters to the backend and drops finished one-shots.
    void UpdateVoices(const Transform* listener, float listenerVolume, bool globalPause);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct OneShot
    {
        VoiceId voice;
        float volumeScale;
    };

    std::shared_ptr<const AudioClip> mClip;
    float mVolume = 1.0f;
    float mPitch = 1.0f;
    bool mLoop = false;
    bool mMute = false;
    float mSpatialBlend = 0.0f;
    float mMinDistance = 1.0f;
    float mMaxDistance = 500.0f;
    bool mPlayOnAwake = true;
    AudioMixerGroup* mOutputGroup = nullptr;

    VoiceId mVoice = 0;
    bool mPaused = false;
    std::vector<OneShot> mOneShots;
};

} // namespace korveld::engine
