#pragma once

#include "engine/scene/Component.h"
#include "game/model/IService.h"

#include <memory>

namespace korveld::engine
{
class AudioMixer;
}

namespace korveld
{

/// Turns the two volume settings into levels of the audio mixer ("volumeEffects", "volumeMusic", decibels) and
/// mutes all sound through the listener volume. A component of the menu scene.
class AudioService : public engine::Component, public IService
{
public:
    KV_COMPONENT_CLONE(AudioService)
    std::string TypeName() const override { return "AudioService"; }

    /// The instance found earlier while it lives, else the component of the loaded scenes, else null.
    static AudioService* Get();
    static void ResetInstance();

    /// True when the listener volume is 0; setting true / false sets it to 0 / 1.
    bool Mute() const;
    void SetMute(bool mute);
    void SetEffectsVolume(float volume);
    void SetMusicVolume(float volume);

    /// Level in dB for a volume: 11.51 · ln(v), v clamped to 0.001..1.
    static float VolumeToDb(float volume);

    /// The scene's mixer (shared with the audio system).
    std::shared_ptr<engine::AudioMixer> AudioMixer;
};

} // namespace korveld
