/*
 * Holds the audio state shared by the whole program and drives it once per call of Update. Sources
 * and listeners enter their lists when constructed and leave when destroyed; the lists and the
 * backend pointer own nothing. Update picks the active listener, lets each source push its
 * parameters, then advances the backend.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/FrameLoop.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

struct AudioState
{
    IAudioBackend* backend = nullptr;
    float listenerVolume = 1.0f;
    bool paused = false;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
};

// Created on first use, so a component built during static initialisation already finds it.
AudioState& State()
{
    static AudioState state;
    return state;
}

// Keeps the order of the remaining items, on which the choice of listener depends.
template <class T> void Remove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

void AudioSystem::SetBackend(IAudioBackend* backend)
{
    State().backend = backend;
}

IAudioBackend* AudioSystem::GetBackend()
{
    return State().backend;
}

// The component lists stay, because living sources and listeners are still registered and remove
// themselves later.
void AudioSystem::Reset()
{
    AudioState& s = State();
    s.backend = nullptr;
    s.listenerVolume = 1.0f;
    s.paused = false;
}

float AudioSystem::ListenerVolume()
{
    return State().listenerVolume;
}

void AudioSystem::SetListenerVolume(float volume)
{
    // A value that is not finite becomes silence; clamp alone would pass NaN on into every gain.
    State().listenerVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool AudioSystem::Paused()
{
    return State().paused;
}

void AudioSystem::SetPaused(bool paused)
{
    State().paused = paused;
}

// The earliest registered listener that is active wins, and the search is repeated on each call,
// so enabling or disabling one takes effect at once.
AudioListener* AudioSystem::ActiveListener()
{
    for (AudioListener* listener : State().listeners)
    {
        if (listener->IsActiveAndEnabled())
        {
            return listener;
        }
    }
    return nullptr;
}

void AudioSystem::Update(float unscaledDeltaTime)
{
    AudioState& s = State();
    if (!s.backend)
    {
        return;
    }
    // Parameters first: a pause or a volume change made during this frame applies to the time
    // that passes with it.
    const AudioListener* listener = ActiveListener();
    const Transform* ears = listener ? listener->GetTransform() : nullptr;
    for (AudioSource* source : s.sources)
    {
        source->UpdateVoices(ears, s.listenerVolume, s.paused);
    }
    s.backend->Update(unscaledDeltaTime);
}

HookId AudioSystem::InstallInto(FrameLoop& loop)
{
    // The hook holds a reference to the loop, so the loop must outlive it.
    return loop.RenderHooks().Add([&loop] { Update(loop.GetTime().UnscaledDeltaTime()); });
}

void AudioSystem::Register(AudioSource* source)
{
    State().sources.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source)
{
    Remove(State().sources, source);
}

void AudioSystem::Register(AudioListener* listener)
{
    State().listeners.push_back(listener);
}

void AudioSystem::Unregister(AudioListener* listener)
{
    Remove(State().listeners, listener);
}

const std::vector<AudioSource*>& AudioSystem::Sources()
{
    return State().sources;
}

} // namespace korveld::engine
