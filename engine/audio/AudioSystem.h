#pragma once

#include "engine/audio/IAudioBackend.h"
#include "engine/scene/HookList.h"

#include <vector>

namespace korveld::engine
{

class AudioListener;
class AudioSource;
class FrameLoop;

/// The process-wide audio service: the backend, the live sources and listeners, the listener
/// volume and the global pause. The frame loop calls `Update` once per frame after the late
/// updates, which hands every voice its gain and pan for the frame.
class AudioSystem
{
public:
    /// Installs the output (not owned; must outlive its use). Null: sources play nothing.
    static void SetBackend(IAudioBackend* backend);
    static IAudioBackend* GetBackend();

    /// Forgets the backend and the global settings; sources and listeners stay registered
    /// (they belong to scenes). For test fixtures.
    static void Reset();

    /// Master gain of everything heard, 0..1 (the listener volume).
    static float ListenerVolume();
    static void SetListenerVolume(float volume);
    /// Pauses every voice while set.
    static bool Paused();
    static void SetPaused(bool paused);

    /// The first enabled listener on an active object, or null (then nothing is heard).
    static AudioListener* ActiveListener();

    /// Updates all voices for this frame; `unscaledDeltaTime` in seconds advances a backend
    /// without a device.
    static void Update(float unscaledDeltaTime);
    /// Adds `Update` with the loop's unscaled frame time to the loop's render hooks (after the
    /// cameras when called after the render system's install); answers the hook id.
    static HookId InstallInto(FrameLoop& loop);

    /// Registration by the components themselves (constructor and destructor).
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static void Register(AudioListener* listener);
    static void Unregister(AudioListener* listener);
    static const std::vector<AudioSource*>& Sources();
};

} // namespace korveld::engine
