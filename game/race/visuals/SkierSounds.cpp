/*
 * Turns the skier's speed, drift and jump distance into sound once per frame. Step reads the
 * physics, plays landing and crash sounds on the frame where the state changes, then starts or
 * stops the loops and eases their volumes towards targets. The previous jump distance and crash
 * flag carry over between frames to detect those changes. Start finds the physics and resets this
 * state, and Step repeats the search if none was found.
 */
#include "game/race/visuals/SkierSounds.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/SkierPhysicsBase.h"

namespace korveld
{

using engine::Mathf::Clamp01;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;

// Only the sources and tuning values are copied; playback state and the physics pointer begin at
// their defaults.
SkierSounds::SkierSounds(const SkierSounds& other)
    : engine::Component(other), ForwardNormal(other.ForwardNormal), Curve(other.Curve), Jump(other.Jump),
      Wind(other.Wind), Crash(other.Crash), Flaghit(other.Flaghit), Listener(other.Listener),
      GroundFadeinStart(other.GroundFadeinStart), GroundFadeinFull(other.GroundFadeinFull),
      WindFadeinStart(other.WindFadeinStart), WindFadeinFull(other.WindFadeinFull),
      MinimalJumpVolume(other.MinimalJumpVolume), JumpDistForMaxvVolume(other.JumpDistForMaxvVolume),
      VolumeInterpolationSpeed(other.VolumeInterpolationSpeed)
{
}

void SkierSounds::RemapReferences(const engine::CloneContext& context)
{
    for (engine::AudioSource** source : {&ForwardNormal, &Curve, &Jump, &Wind, &Crash, &Flaghit})
    {
        context.Remap(*source);
    }
    context.Remap(Listener);
}

void SkierSounds::Start()
{
    mSkierPhysics = GetComponent<SkierPhysicsBase>();
    mJumpDistance = 0.0f;
    mGroundVolume = 0.0f;
    mCurveVolume = 0.0f;
    mWindVolume = 0.0f;
    mWasCrashing = false;
    if (Listener != nullptr)
    {
        // Switched once: a later change of focus does not move the listener.
        Listener->SetEnabled(mSkierPhysics != nullptr && mSkierPhysics->IsFocused());
        mSoundRoot = Listener->GetTransform();
    }
}

void SkierSounds::Update()
{
    Step(engine::Time::Current().DeltaTime());
}

void SkierSounds::PlayLoops(bool play)
{
    for (engine::AudioSource* loop : {ForwardNormal, Curve, Wind})
    {
        if (loop != nullptr)
        {
            play ? loop->Play() : loop->Stop();
        }
    }
}

void SkierSounds::Step(float deltaTime)
{
    if (mSkierPhysics == nullptr)
    {
        // Covers physics added after Start; until it is found, no sound is driven.
        mSkierPhysics = GetComponent<SkierPhysicsBase>();
        if (mSkierPhysics == nullptr)
        {
            return;
        }
    }
    if (mSoundRoot != nullptr)
    {
        // Keeps the listener at the skier's position.
        mSoundRoot->SetPosition(mSkierPhysics->GetPosition());
    }
    float speed = mSkierPhysics->GetSpeedMps();
    const float drift = mSkierPhysics->GetDriftFactor();
    const float jump = mSkierPhysics->GetJumpDistance();
    const bool airborne = jump > 0.0f;
    // Squaring ignores the drift's side, and the 0.1 removes slight drift: 0.3 gives 0, 0.5 gives
    // 0.15 and 1 gives 0.9.
    const float curve = Clamp01(drift * drift - 0.1f);
    // Landing: in the frame of touchdown, louder for longer jumps.
    if (!airborne && mJumpDistance > 0.0f && Jump != nullptr)
    {
        Jump->Play();
        // With the default settings a 5 m jump gives 0.3 + 0.7 * 0.5 = 0.65.
        Jump->SetVolume(Lerp(MinimalJumpVolume, 1.0f, InverseLerp(0.0f, JumpDistForMaxvVolume, mJumpDistance)));
    }
    // Must follow the landing test, which needs the previous frame's distance.
    mJumpDistance = jump;
    // With the defaults, a speed of 2 gives a glide of 0.5, and 12.5 gives a wind of 0.5.
    const float glide = InverseLerp(GroundFadeinStart, GroundFadeinFull, speed);
    const float wind = InverseLerp(WindFadeinStart, WindFadeinFull, speed);
    ISkierBalancer* balancer = mSkierPhysics->GetSkierBalancer();
    // A ground property of 0.5 gives normal pitch; without a balancer the pitch is 0.5.
    const float pitch = Lerp(0.5f, 1.5f, balancer != nullptr ? balancer->GetGroundProperty() : 0.0f);
    const bool crashing = mSkierPhysics->IsCrashing();
    if (crashing)
    {
        if (!mWasCrashing && Crash != nullptr)
        {
            Crash->Play();
        }
        // Zero speed makes the branch below stop the loops, however fast the body still moves.
        speed = 0.0f;
    }
    mWasCrashing = crashing;
    const bool focused = mSkierPhysics->IsFocused();
    // Focus is needed to start but not to stop, so loops already running end only when speed drops
    // below 1.
    if (speed >= 1.0f && !mSoundsStarted && focused)
    {
        // Ghosts never start the loops.
        PlayLoops(true);
        mSoundsStarted = true;
    }
    else if (speed < 1.0f && mSoundsStarted)
    {
        PlayLoops(false);
        mSoundsStarted = false;
        mGroundVolume = 0.0f;
        mCurveVolume = 0.0f;
        mWindVolume = 0.0f;
    }
    // At the default 0.5 and a 0.02 s frame, t is 0.01: each volume covers one percent of its
    // remaining gap.
    const float t = VolumeInterpolationSpeed * deltaTime;
    mGroundVolume = Lerp(mGroundVolume, airborne ? 0.0f : glide, t);
    // Multiplying by glide keeps carving quiet at low speed. In the air the ground sounds fade out
    // while wind carries on.
    mCurveVolume = Lerp(mCurveVolume, airborne ? 0.0f : curve * glide, t);
    mWindVolume = Lerp(mWindVolume, wind, t);
    if (mSoundsStarted)
    {
        if (ForwardNormal != nullptr)
        {
            ForwardNormal->SetVolume(mGroundVolume);
            ForwardNormal->SetPitch(pitch);
        }
        if (Curve != nullptr)
        {
            Curve->SetVolume(mCurveVolume);
        }
        if (Wind != nullptr && focused)
        {
            Wind->SetVolume(mWindVolume);
        }
    }
}

} // namespace korveld
