#pragma once

#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <vector>

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

/// Weather particles (falling snow) that travel with the camera: every frame the particles of the particle system
/// on this object that left a box in front of the camera are moved by the box size to its opposite side, so a fixed
/// number of particles fills the view wherever the camera goes. The particle system simulates in world space.
class MovingParticleSystem : public engine::Component
{
public:
    KV_COMPONENT_CLONE(MovingParticleSystem)
    MovingParticleSystem() = default;

    /// The box filled with particles, metres.
    engine::Vector3 Size = engine::Vector3(100.0f, 50.0f, 100.0f);

    /// The camera to follow; none lets the particles move freely.
    void SetFocusTransform(engine::Transform* transform) { mFocusTransform = transform; }
    engine::Transform* GetFocusTransform() const { return mFocusTransform; }
    /// The box's centre for the focus as it stands: half the box's larger horizontal size in front of it.
    engine::Vector3 BoxCenter() const;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Start() override;
    void Update() override;

private:
    MovingParticleSystem(const MovingParticleSystem& other);

    void Wrap();

    engine::Transform* mFocusTransform = nullptr;
    engine::ParticleSystem* mParticlesystem = nullptr;
    std::vector<engine::Particle> mParticles;
};

} // namespace korveld
