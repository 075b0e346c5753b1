/*
 * Keeps each listener listed with AudioSystem from construction to destruction and forwards volume
 * and pause to the state held there.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace korveld::engine
{

AudioListener::AudioListener()
{
    AudioSystem::Register(this);
}

// The copy is a separate object, so it needs its own entry in the list.
AudioListener::AudioListener(const AudioListener& other) : Component(other)
{
    AudioSystem::Register(this);
}

AudioListener::~AudioListener()
{
    AudioSystem::Unregister(this);
}

float AudioListener::Volume()
{
    return AudioSystem::ListenerVolume();
}

void AudioListener::SetVolume(float volume)
{
    AudioSystem::SetListenerVolume(volume);
}

bool AudioListener::Pause()
{
    return AudioSystem::Paused();
}

void AudioListener::SetPause(bool paused)
{
    AudioSystem::SetPaused(paused);
}

} // namespace korveld::engine
