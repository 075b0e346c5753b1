/*
 * Finds the scene's audio component and applies the volume settings to its mixer, while muting
 * acts on the listener volume and leaves the mixer levels alone.
 */
#include "game/core/AudioService.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

namespace
{
engine::Handle<AudioService> gInstance;
}

AudioService* AudioService::Get()
{
    if (AudioService* cached = gInstance.Get())
    {
        return cached;
    }
    AudioService* found = engine::FindFirst<AudioService>();
    if (found != nullptr)
    {
        gInstance = engine::Handle<AudioService>(found);
    }
    return found;
}

void AudioService::ResetInstance()
{
    gInstance.Reset();
}

bool AudioService::Mute() const
{
    return engine::AudioListener::Volume() == 0.0f;
}

void AudioService::SetMute(bool mute)
{
    engine::AudioListener::SetVolume(mute ? 0.0f : 1.0f);
}

float AudioService::VolumeToDb(float volume)
{
    // The lower bound keeps the logarithm finite. Volume 1 gives 0 dB, 0.5 about -8 dB, and 0 is
    // raised to 0.001 and gives about -79.5 dB.
    const float v = std::clamp(volume, 0.001f, 1.0f);
    return 11.51f * std::log(v);
}

void AudioService::SetEffectsVolume(float volume)
{
    // Without a mixer the setting is dropped, not kept for later.
    if (AudioMixer)
    {
        AudioMixer->SetFloat("volumeEffects", VolumeToDb(volume));
    }
}

void AudioService::SetMusicVolume(float volume)
{
    if (AudioMixer)
    {
        AudioMixer->SetFloat("volumeMusic", VolumeToDb(volume));
    }
}

} // namespace korveld
