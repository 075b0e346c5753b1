/*
 * Simulates playback without sound: Play enters a voice in a table, and Update moves its position
 * by the frame time and pitch until the clip ends or wraps. Play, Stop and Seek are also logged in
 * call order. A finished voice keeps its entry until Stop erases it, so it can still be queried or
 * restarted with Seek.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

VoiceId NullAudioBackend::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds)
{
    if (!clip || clip->FrameCount() == 0)
    {
        return 0;
    }
    const VoiceId id = mNextId++;
    // Logged while `clip` is still held, since it is moved into the voice below. The log keeps the
    // requested start: 5.0 on a 2 s clip is logged as 5.0 but starts at 2.0.
    mCalls.push_back({Call::Kind::Play, id, clip->Name(), params, startSeconds});
    const double start = std::clamp(startSeconds, 0.0, static_cast<double>(clip->Length()));
    mVoices[id] = Voice{std::move(clip), params, start, false};
    return id;
}

void NullAudioBackend::SetParams(VoiceId voice, const VoiceParams& params)
{
    if (auto it = mVoices.find(voice); it != mVoices.end())
    {
        it->second.params = params;
    }
}

void NullAudioBackend::Stop(VoiceId voice)
{
    // Stopping an unknown id leaves no log entry.
    if (mVoices.erase(voice) != 0)
    {
        mCalls.push_back({Call::Kind::Stop, voice, {}, {}, 0.0});
    }
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const
{
    auto it = mVoices.find(voice);
    return it != mVoices.end() && !it->second.finished;
}

double NullAudioBackend::Position(VoiceId voice) const
{
    auto it = mVoices.find(voice);
    return it == mVoices.end() ? 0.0 : it->second.seconds;
}

void NullAudioBackend::Seek(VoiceId voice, double seconds)
{
    if (auto it = mVoices.find(voice); it != mVoices.end())
    {
        it->second.seconds = std::clamp(seconds, 0.0, static_cast<double>(it->second.clip->Length()));
        it->second.finished = false;
        mCalls.push_back({Call::Kind::Seek, voice, {}, {}, seconds});
    }
}

void NullAudioBackend::Update(float unscaledDeltaTime)
{
    // Written as a negation so that a NaN frame time is rejected too.
    if (!(unscaledDeltaTime > 0.0f))
    {
        return;
    }
    for (auto& [id, voice] : mVoices)
    {
        if (voice.finished || voice.params.paused)
        {
            continue;
        }
        const double length = voice.clip->Length();
        // At pitch 2 a 0.1 s frame advances 0.2 s; the 0.01 floor keeps a zero or negative pitch
        // moving forward.
        voice.seconds += static_cast<double>(unscaledDeltaTime) * std::max(voice.params.pitch, 0.01f);
        if (voice.seconds >= length)
        {
            if (voice.params.loop)
            {
                // Keeps the overshoot: 2.3 s into a 2 s clip continues at 0.3 s.
                voice.seconds = std::fmod(voice.seconds, length);
            }
            else
            {
                voice.seconds = length;
                voice.finished = true;
            }
        }
    }
}

VoiceParams NullAudioBackend::ParamsOf(VoiceId voice) const
{
    auto it = mVoices.find(voice);
    return it == mVoices.end() ? VoiceParams{} : it->second.params;
}

size_t NullAudioBackend::PlayingCount() const
{
    return static_cast<size_t>(
        std::count_if(mVoices.begin(), mVoices.end(), [](const auto& v) { return !v.second.finished; }));
}

} // namespace korveld::engine
