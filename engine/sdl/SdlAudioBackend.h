#pragma once

#include "engine/audio/SoftwareMixer.h"

#include <SDL.h>

#include <vector>

namespace korveld::engine
{

/// Sound through an SDL audio device: the software mixer runs in SDL's audio callback.
/// Without a device (none present, or SDL cannot open one) the backend stays silent: that is
/// logged once (information, not an error), voices still play out in time with the frame loop, and nothing fails.
class SdlAudioBackend : public SoftwareMixer
{
public:
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    /// Opens the default output device (48 kHz float stereo requested). Answers whether a device
    /// is open; a failure is logged once per backend.
    bool Open();
    bool HasDevice() const { return mDevice != 0; }

    /// Without a device, mixes `unscaledDeltaTime` worth of sound into a scratch buffer so voices
    /// advance and end as they would be heard.
    void Update(float unscaledDeltaTime) override;

private:
    static void Callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID mDevice = 0;
    bool mFailureLogged = false;
    std::vector<float> mScratch;
    double mPendingFrames = 0.0;
};

} // namespace korveld::engine
