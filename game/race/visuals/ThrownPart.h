#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld
{

/// A piece of a crashed skier in flight (a thrown ski or pole, or the tumbling body): it falls under gravity,
/// spins, and slides to rest on the ground it finds with rays. It only reads the scene (ray queries), so the
/// race's physics never sees it.
class ThrownPart final : public engine::Component
{
public:
    ThrownPart() = default;
    KV_COMPONENT_CLONE(ThrownPart)
    std::string TypeName() const override { return "ThrownPart"; }

    /// Layers the part lands on.
    std::uint32_t GroundMask = ~0u;
    /// Height of the part's origin above the ground when it rests, metres.
    float RestHeight = 0.05f;
    /// Speed lost per second while sliding on the ground, share of the speed.
    float GroundFriction = 1.5f;

    /// Starts the flight with a velocity (m/s) and a spin (degrees per second about each axis).
    void Throw(const engine::Vector3& velocity, const engine::Vector3& spin);
    const engine::Vector3& Velocity() const { return mVelocity; }
    bool OnGround() const { return mOnGround; }
    /// One step of the flight (what Update does with the frame time).
    void Step(float deltaTime);

protected:
    void Update() override;

private:
    engine::Vector3 mVelocity;
    engine::Vector3 mSpin;
    bool mOnGround = false;
};

} // namespace korveld
