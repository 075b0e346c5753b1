#pragma once

#include "engine/physics/PhysicsWorld.h"

#include <vector>

namespace korveld::engine
{
class Scene;
class Terrain;
} // namespace korveld::engine

namespace korveld::content
{

/// A physics world for the content build, whose only surfaces are the terrains of one scene (that scene is never
/// loaded, so no real world sees its colliders). It answers rays straight down with the terrain surface height the
/// game's terrain collider gives, and the terrain collider as the hit collider. Current while it lives; the world
/// current before comes back afterwards.
class GroundRayWorld final : public engine::PhysicsWorld
{
public:
    explicit GroundRayWorld(const engine::Scene& scene);
    ~GroundRayWorld() override;

    void Simulate(float) override {}
    void SyncTransforms() override {}

protected:
    void CollectRayHits(const engine::Vector3& origin, const engine::Vector3& dir, float maxDistance,
                        const engine::QueryFilter& filter, bool nearestOnly,
                        std::vector<engine::RaycastHit>& out) override;

private:
    std::vector<engine::Terrain*> mTerrains;
    engine::PhysicsWorld* mPrevious;
};

} // namespace korveld::content
