#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "game/physics/ISkierParticles.h"

#include <string>
#include <vector>

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

class RaceSceneSetup;
class SkierPhysicsBase;
class TerrainManager;

/// Snow dust at the skis: its amount follows speed, drift and ground, its colour the light on the terrain, and it
/// never flies faster than the skier; a crashing skier throws a burst where it hits the snow. It only reads the
/// simulation.
class SkierParticles final : public engine::Component, public ISkierParticles
{
public:
    /// Dust particles per second at full emission.
    static constexpr float DUST_RATE = 200.0f;

    SkierParticles() = default;
    SkierParticles(const SkierParticles& other);
    KV_COMPONENT_CLONE(SkierParticles)
    std::string TypeName() const override { return "SkierParticles"; }
    void RemapReferences(const engine::CloneContext& context) override;

    engine::ParticleSystem* LeftSkiSmallParticles = nullptr;
    engine::ParticleSystem* RightSkiSmallParticles = nullptr;
    engine::ParticleSystem* LeftDustParticles = nullptr;
    engine::ParticleSystem* RightDustParticles = nullptr;
    float ParticlesMinSpeed = 1.0f;
    float ParticleMax = 100.0f;
    float LeftEmissionSmall = 0.0f;
    float RightEmissionSmall = 0.0f;
    float SpeedFactor = 0.0f;
    float SmoothedDriftFactor = 0.0f;
    bool OffTrackIsDeepSnow = false;

    // ISkierParticles
    void Burst(const engine::Vector3& point, const engine::Vector3& normal, float strength) override;

    /// The frame's emission (what Update does) and the placing after all updates (what LateUpdate does).
    void Step(float deltaTime);
    void Place();
    /// The terrain's light at a position in the weather's particle colour; white without terrain or lookup.
    engine::Color TerrainColor(const engine::Vector3& position) const;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override { Place(); }

private:
    void FindScene();

    SkierPhysicsBase* mSkierPhysics = nullptr;
    engine::Transform* mLeftParticlesTransform = nullptr;
    engine::Transform* mRightParticlesTransform = nullptr;
    std::vector<engine::Particle> mParticles;
    const TerrainManager* mTerrainManager = nullptr;
    const RaceSceneSetup* mRaceSceneSetup = nullptr;
    bool mStarted = false;
};

} // namespace korveld
