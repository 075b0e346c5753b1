/*
 * Answers straight-down rays by sampling terrain heights instead of simulating. The constructor
 * lists the scene's terrains once and becomes the current world, queries walk that list, and the
 * destructor hands back. The terrains must outlive it.
 */
#include "apps/contentbuilder/GroundRayWorld.h"

#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"

#include <cmath>

namespace korveld::content
{

using engine::Vector3;

// The previous world is read before MakeCurrent replaces it. Nested worlds must be destroyed in
// reverse order of creation.
GroundRayWorld::GroundRayWorld(const engine::Scene& scene) : mPrevious(engine::PhysicsWorld::Current())
{
    scene.FindAll(mTerrains, true);
    MakeCurrent();
}

GroundRayWorld::~GroundRayWorld()
{
    if (mPrevious != nullptr)
    {
        mPrevious->MakeCurrent();
    }
}

// Appends at most one hit per terrain, unsorted, whatever nearestOnly says.
void GroundRayWorld::CollectRayHits(const Vector3& origin, const Vector3& dir, float maxDistance,
                                    const engine::QueryFilter& filter, bool /*nearestOnly*/,
                                    std::vector<engine::RaycastHit>& out)
{
    // Only rays straight down: what the placement passes cast.
    if (!(dir.y < 0.0f) || std::fabs(dir.x) > 1e-6f || std::fabs(dir.z) > 1e-6f)
    {
        return;
    }
    for (engine::Terrain* terrain : mTerrains)
    {
        const auto& data = terrain->GetTerrainData();
        auto* collider = terrain->GetGameObject()->GetComponent<engine::TerrainCollider>();
        if (data == nullptr || collider == nullptr ||
            (filter.layerMask & (1u << terrain->GetGameObject()->GetLayer())) == 0)
        {
            continue;
        }
        // Edges count as inside: a terrain at x 100, 50 wide, answers from 100 to 150.
        const Vector3 local = origin - terrain->GetPosition();
        const Vector3& size = data->GetSize();
        if (local.x < 0.0f || local.z < 0.0f || local.x > size.x || local.z > size.z)
        {
            continue;
        }
        engine::RaycastHit hit;
        hit.point = Vector3(origin.x, terrain->SampleHeight(origin), origin.z);
        hit.distance = origin.y - hit.point.y;
        // An origin below the surface gives a negative distance, hence no hit.
        if (hit.distance < 0.0f || hit.distance > maxDistance)
        {
            continue;
        }
        // Straight up whatever the slope: hits tell height, not steepness.
        hit.normal = Vector3::Up();
        hit.collider = collider;
        hit.colliderId = collider->GetInstanceId();
        hit.colliderKind = engine::ColliderKind::Terrain;
        hit.layer = terrain->GetGameObject()->GetLayer();
        out.push_back(hit);
    }
}

} // namespace korveld::content
