#pragma once

#include "engine/scene/Component.h"

#include <string>

namespace korveld::engine
{
class AudioListener;
class AudioSource;
class Transform;
} // namespace korveld::engine

namespace korveld
{

class SkierPhysicsBase;

/// The skier's sounds: glide, carving and wind loops whose volumes follow speed and drift (started only for the
/// focused skier), a landing sound louder after longer jumps, and a crash sound; it also carries the focused
/// skier's listener. It only reads the simulation.
class SkierSounds final : public engine::Component
{
public:
    SkierSounds() = default;
    SkierSounds(const SkierSounds& other);
    KV_COMPONENT_CLONE(SkierSounds)
    std::string TypeName() const override { return "SkierSounds"; }
    void RemapReferences(const engine::CloneContext& context) override;

    engine::AudioSource* ForwardNormal = nullptr;
    engine::AudioSource* Curve = nullptr;
    engine::AudioSource* Jump = nullptr;
    engine::AudioSource* Wind = nullptr;
    engine::AudioSource* Crash = nullptr;
    engine::AudioSource* Flaghit = nullptr;
    engine::AudioListener* Listener = nullptr;
    float GroundFadeinStart = 1.0f;
    float GroundFadeinFull = 3.0f;
    float WindFadeinStart = 10.0f;
    float WindFadeinFull = 15.0f;
    float MinimalJumpVolume = 0.3f;
    float JumpDistForMaxvVolume = 10.0f;
    float VolumeInterpolationSpeed = 0.5f;

    /// One frame of deltaTime seconds (what Update does).
    void Step(float deltaTime);

    bool SoundsStarted() const { return mSoundsStarted; }
    float GroundVolume() const { return mGroundVolume; }
    float CurveVolume() const { return mCurveVolume; }
    float WindVolume() const { return mWindVolume; }

protected:
    void Start() override;
    void Update() override;

private:
    void PlayLoops(bool play);

    SkierPhysicsBase* mSkierPhysics = nullptr;
    bool mSoundsStarted = false;
    float mJumpDistance = 0.0f;
    bool mWasCrashing = false;
    engine::Transform* mSoundRoot = nullptr;
    float mGroundVolume = 0.0f;
    float mCurveVolume = 0.0f;
    float mWindVolume = 0.0f;
};

} // namespace korveld
