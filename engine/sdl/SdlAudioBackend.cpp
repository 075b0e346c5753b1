/*
 * Drives the software mixer from one of two clocks. Once Open has a device, SDL's audio thread
 * pulls samples through Callback and Update returns at once; without one, Update mixes the elapsed
 * time into a buffer that is never played.
 */
#include "engine/sdl/SdlAudioBackend.h"

#include "engine/core/Log.h"

#include <cmath>
#include <span>

namespace korveld::engine
{

SdlAudioBackend::SdlAudioBackend() = default;

// Closing the device ends the callbacks, which use this object, before its members go away.
SdlAudioBackend::~SdlAudioBackend()
{
    if (mDevice != 0)
    {
        SDL_CloseAudioDevice(mDevice);
    }
}

bool SdlAudioBackend::Open()
{
    if (mDevice != 0)
    {
        return true;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        if (!mFailureLogged)
        {
            Log::Info(std::string("audio: no audio system (") + SDL_GetError() + "); sound is off");
            mFailureLogged = true;
        }
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (mDevice == 0)
    {
        if (!mFailureLogged)
        {
            Log::Info(std::string("audio: no output device (") + SDL_GetError() + "); sound is off");
            mFailureLogged = true;
        }
        return false;
    }
    // Only the rate may differ from the request, and the mixer learns it while the device is still
    // paused.
    SetOutputFrequency(have.freq);
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

void SdlAudioBackend::Callback(void* self, Uint8* stream, int length)
{
    auto* backend = static_cast<SdlAudioBackend*>(self);
    backend->Mix(std::span<float>(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float)));
}

void SdlAudioBackend::Update(float unscaledDeltaTime)
{
    if (mDevice != 0 || !(unscaledDeltaTime > 0.0f))
    {
        return;
    }
    // The fraction of a frame is carried over: at 48000 Hz, 0.0167 s is 801.6 frames, so 801 are
    // mixed and 0.6 waits for the next call.
    mPendingFrames += static_cast<double>(unscaledDeltaTime) * OutputFrequency();
    const auto frames = static_cast<size_t>(std::floor(mPendingFrames));
    mPendingFrames -= static_cast<double>(frames);
    mScratch.resize(frames * 2);
    Mix(mScratch);
}

} // namespace korveld::engine
