/*
 * Turns a component's settings into backend voices: one main voice for the clip and a list of
 * one-shots, with id 0 meaning no voice. Play and PlayOneShot start voices with parameters from
 * ComputeParams, and UpdateVoices computes them again each time AudioSystem updates, so setters
 * only store values and are heard at the next update. Pausing works the same way, through a flag.
 * Stop drops all voices and also runs on disable and destruction.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

AudioSource::AudioSource()
{
    AudioSystem::Register(this);
}

// The voice id, pause flag and one-shots keep their defaults: two sources holding the same voice
// id would stop and adjust each other's sound.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), mClip(other.mClip), mVolume(other.mVolume), mPitch(other.mPitch), mLoop(other.mLoop),
      mMute(other.mMute), mSpatialBlend(other.mSpatialBlend), mMinDistance(other.mMinDistance),
      mMaxDistance(other.mMaxDistance), mPlayOnAwake(other.mPlayOnAwake), mOutputGroup(other.mOutputGroup)
{
    AudioSystem::Register(this);
}

// The voices are stopped while their ids are still known, then the source leaves the list so that
// AudioSystem does not update a dead object.
AudioSource::~AudioSource()
{
    Stop();
    AudioSystem::Unregister(this);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip)
{
    // Setting the same clip again leaves its voice running. One-shots go on in either case.
    if (clip != mClip && mVoice != 0)
    {
        if (IAudioBackend* backend = AudioSystem::GetBackend())
        {
            backend->Stop(mVoice);
        }
        mVoice = 0;
        mPaused = false;
    }
    mClip = std::move(clip);
}

void AudioSource::SetVolume(float volume)
{
    mVolume = std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch)
{
    mPitch = std::max(Finite(pitch, 1.0f), 0.01f);
}

void AudioSource::SetSpatialBlend(float blend)
{
    mSpatialBlend = std::clamp(Finite(blend, 0.0f), 0.0f, 1.0f);
}

void AudioSource::SetMinDistance(float metres)
{
    mMinDistance = std::max(Finite(metres, 1.0f), 0.0f);
    // Raising the minimum pushes the maximum up with it: with a maximum of 500, setting the
    // minimum to 600 makes both 600.
    mMaxDistance = std::max(mMaxDistance, mMinDistance);
}

void AudioSource::SetMaxDistance(float metres)
{
    mMaxDistance = std::max(Finite(metres, mMaxDistance), mMinDistance);
}

void AudioSource::Play()
{
    IAudioBackend* backend = AudioSystem::GetBackend();
    if (!backend || !mClip || !IsActiveAndEnabled())
    {
        return;
    }
    if (mVoice != 0)
    {
        backend->Stop(mVoice);
    }
    // Cleared before ComputeParams runs, since that reads the flag and would start the new voice
    // paused.
    mPaused = false;
    // Without an active listener the voice still starts, at gain 0, and becomes audible once an
    // update finds a listener.
    const auto* listener = AudioSystem::ActiveListener();
    mVoice = backend->Play(mClip,
                           ComputeParams(listener ? listener->GetTransform() : nullptr, AudioSystem::ListenerVolume(),
                                         AudioSystem::Paused(), 1.0f),
                           0.0);
}

void AudioSource::Stop()
{
    IAudioBackend* backend = AudioSystem::GetBackend();
    if (backend)
    {
        if (mVoice != 0)
        {
            backend->Stop(mVoice);
        }
        for (const OneShot& shot : mOneShots)
        {
            backend->Stop(shot.voice);
        }
    }
    // Done even without a backend, so that no stale voice id survives.
    mVoice = 0;
    mPaused = false;
    mOneShots.clear();
}

void AudioSource::Pause()
{
    // Without a voice the flag stays clear; Play resets it in any case.
    if (mVoice != 0)
    {
        mPaused = true;
    }
}

void AudioSource::UnPause()
{
    mPaused = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale)
{
    IAudioBackend* backend = AudioSystem::GetBackend();
    if (!backend || !clip || !IsActiveAndEnabled())
    {
        return;
    }
    const float scale = std::max(Finite(volumeScale, 1.0f), 0.0f);
    const auto* listener = AudioSystem::ActiveListener();
    VoiceParams params = ComputeParams(listener ? listener->GetTransform() : nullptr, AudioSystem::ListenerVolume(),
                                       AudioSystem::Paused(), scale);
    params.loop = false;
    // Replaces the value from ComputeParams, which includes this source's own pause flag: Pause
    // holds the main clip only, while the global pause holds one-shots too.
    params.paused = AudioSystem::Paused();
    // A voice id of 0 means nothing started, so there is nothing to track.
    if (VoiceId voice = backend->Play(std::move(clip), params, 0.0))
    {
        mOneShots.push_back({voice, scale});
    }
}

bool AudioSource::IsPlaying() const
{
    const IAudioBackend* backend = AudioSystem::GetBackend();
    // mVoice keeps its id after a clip runs out, so the backend has to be asked as well.
    return backend && mVoice != 0 && !mPaused && backend->IsPlaying(mVoice);
}

float AudioSource::GetTime() const
{
    const IAudioBackend* backend = AudioSystem::GetBackend();
    return backend && mVoice != 0 ? static_cast<float>(backend->Position(mVoice)) : 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    if (IAudioBackend* backend = AudioSystem::GetBackend(); backend && mVoice != 0)
    {
        backend->Seek(mVoice, std::max(Finite(seconds, 0.0f), 0.0f));
    }
}

VoiceParams AudioSource::ComputeParams(const Transform* listener, float listenerVolume, bool globalPause,
                                       float volumeScale) const
{
    VoiceParams params;
    params.pitch = mPitch;
    params.loop = mLoop;
    params.paused = globalPause || mPaused;
    // A muted or unheard source gets gain 0 but keeps its pause state, so the voice is silenced
    // rather than held.
    if (!listener || mMute)
    {
        params.gain = 0.0f;
        return params;
    }
    float gain = mVolume * volumeScale * listenerVolume;
    if (mOutputGroup)
    {
        gain *= mOutputGroup->EffectiveGain();
    }
    if (mSpatialBlend > 0.0f)
    {
        // Position relative to the listener, in the listener's frame: x is to its right.
        const Vector3 local = listener->InverseTransformPoint(GetTransform()->GetPosition());
        const float distance = std::sqrt(local.SqrMagnitude());
        float attenuation = 1.0f;
        // Tested before the minimum, so a source at exactly the maximum distance is silent even
        // when both distances are equal.
        if (distance >= mMaxDistance)
        {
            attenuation = 0.0f;
        }
        else if (distance > mMinDistance)
        {
            attenuation = mMinDistance / distance;
        }
        // Blends flat and positional gain. With minimum 1, distance 4 and blend 0.5 the
        // attenuation is 0.25 and the factor 0.5 + 0.5 * 0.25 = 0.625.
        gain *= 1.0f - mSpatialBlend + mSpatialBlend * attenuation;
        // Pan is the sideways share of the direction: x = 3 at distance 5 with full blend gives
        // 0.6. Almost on top of the listener there is no usable direction, so the pan is centred
        // instead of dividing by nearly 0.
        params.pan = distance > 1e-5f ? mSpatialBlend * std::clamp(local.x / distance, -1.0f, 1.0f) : 0.0f;
    }
    params.gain = gain;
    return params;
}

void AudioSource::UpdateVoices(const Transform* listener, float listenerVolume, bool globalPause)
{
    IAudioBackend* backend = AudioSystem::GetBackend();
    if (!backend)
    {
        return;
    }
    if (mVoice != 0)
    {
        backend->SetParams(mVoice, ComputeParams(listener, listenerVolume, globalPause, 1.0f));
    }
    // Runs backwards so that erasing an entry moves only those already handled.
    for (size_t i = mOneShots.size(); i-- > 0;)
    {
        if (!backend->IsPlaying(mOneShots[i].voice))
        {
            backend->Stop(mOneShots[i].voice);
            mOneShots.erase(mOneShots.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        VoiceParams params = ComputeParams(listener, listenerVolume, globalPause, mOneShots[i].volumeScale);
        params.loop = false;
        params.paused = globalPause;
        backend->SetParams(mOneShots[i].voice, params);
    }
}

void AudioSource::OnEnable()
{
    if (mPlayOnAwake && mClip)
    {
        Play();
    }
}

// Playback does not resume on enabling; with play-on-awake set, OnEnable starts the clip from the
// beginning.
void AudioSource::OnDisable()
{
    Stop();
}

} // namespace korveld::engine
