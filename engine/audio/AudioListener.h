#pragma once

#include "engine/scene/Component.h"

namespace korveld::engine
{

/// The ears of the scene, on the camera object: the position and orientation from which
/// spatial sources are heard. Only the first enabled listener on an active object is used.
class AudioListener : public Component
{
public:
    AudioListener();
    AudioListener(const AudioListener& other);
    ~AudioListener() override;

    KV_COMPONENT_CLONE(AudioListener)
    std::string TypeName() const override { return "AudioListener"; }

    /// Master volume of all sound, 0..1 (class-wide).
    static float Volume();
    static void SetVolume(float volume);
    /// Pauses all sound while set (class-wide).
    static bool Pause();
    static void SetPause(bool paused);
};

} // namespace korveld::engine
