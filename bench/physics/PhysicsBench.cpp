// Ray queries per second against terrain and a 50,000-triangle mesh, and the cost of building such a mesh
// collider. Run from a RelWithDebInfo build.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/math/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"

namespace korveld::engine
{
namespace
{

/// 158 x 158 quads of 1 m: 49,928 triangles, gently rolling, like a course surface.
std::shared_ptr<Mesh> MakeSurface()
{
    const int n = 159;
    std::vector<Vector3> vertices;
    vertices.reserve(static_cast<std::size_t>(n * n));
    for (int z = 0; z < n; ++z)
    {
        for (int x = 0; x < n; ++x)
        {
            const float px = static_cast<float>(x);
            const float pz = static_cast<float>(z);
            vertices.emplace_back(px, 0.3f * std::sin(0.2f * px) + 0.2f * std::cos(0.15f * pz), pz);
        }
    }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>((n - 1) * (n - 1) * 6));
    for (int z = 0; z + 1 < n; ++z)
    {
        for (int x = 0; x + 1 < n; ++x)
        {
            const int q = z * n + x;
            triangles.insert(triangles.end(), {q, q + n, q + 1, q + 1, q + n, q + n + 1});
        }
    }
    auto mesh = std::make_shared<Mesh>("surface");
    mesh->SetVertices(std::move(vertices));
    (void)mesh->SetTriangles(std::move(triangles));
    return mesh;
}

struct BenchScene
{
    BenchScene()
    {
        PhysicsRegistry::ResetAll();
        scenes.MakeCurrent();
        scene = &scenes.CreateScene("bench");
        world = std::make_unique<BulletPhysicsWorld>();
        world->MakeCurrent();
    }
    ~BenchScene() { world.reset(); }

    SceneManager scenes;
    Scene* scene = nullptr;
    std::unique_ptr<BulletPhysicsWorld> world;
};

struct Ray
{
    Vector3 origin;
    Vector3 direction;
};

std::vector<Ray> MakeRays(float minX, float maxX, float minZ, float maxZ, float y)
{
    Random random(99);
    std::vector<Ray> rays(4096);
    for (Ray& r : rays)
    {
        // One draw per statement: argument order differs between compilers.
        const float x = random.Range(minX, maxX);
        const float z = random.Range(minZ, maxZ);
        const float dx = random.Range(-0.2f, 0.2f);
        const float dz = random.Range(-0.2f, 0.2f);
        r.origin = Vector3(x, y, z);
        r.direction = Vector3(dx, -1.0f, dz);
    }
    return rays;
}

/// The timed loop of the ray benchmarks: one ray of the (4096-entry) list per iteration.
void CastRays(benchmark::State& state, const std::vector<Ray>& rays, float maxDistance)
{
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const Ray& r = rays[i++ & 4095u];
        hits += Physics::Raycast(r.origin, r.direction, maxDistance).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

void BM_RaycastTerrain(benchmark::State& state)
{
    BenchScene s;
    auto data = HeightfieldBuilder::Mountain(513, Vector3(2000, 600, 2000), 50.0f, 500.0f, 20.0f, 1u);
    GameObject* tile = s.scene->CreateGameObject("terrain");
    tile->AddComponent<Terrain>()->SetTerrainData(data);
    tile->AddComponent<TerrainCollider>()->SetTerrainData(data);
    const std::vector<Ray> rays = MakeRays(10.0f, 1990.0f, 10.0f, 1990.0f, 700.0f);
    CastRays(state, rays, 1000.0f);
}
BENCHMARK(BM_RaycastTerrain);

void BM_RaycastMesh50k(benchmark::State& state)
{
    BenchScene s;
    GameObject* go = s.scene->CreateGameObject("surface");
    go->AddComponent<MeshCollider>()->SetSharedMesh(MakeSurface());
    // Leg-style rays: from 1.5 m above the surface, 25 m long.
    const std::vector<Ray> rays = MakeRays(5.0f, 153.0f, 5.0f, 153.0f, 2.0f);
    CastRays(state, rays, 25.0f);
}
BENCHMARK(BM_RaycastMesh50k);

/// The game's pattern: each ray a few centimetres from the previous one (legs of a skier moving down the course),
/// so the tree's nodes stay in cache.
void BM_RaycastMesh50kCoherent(benchmark::State& state)
{
    BenchScene s;
    GameObject* go = s.scene->CreateGameObject("surface");
    go->AddComponent<MeshCollider>()->SetSharedMesh(MakeSurface());
    std::vector<Ray> rays(4096);
    for (std::size_t k = 0; k < rays.size(); ++k)
    {
        const float t = static_cast<float>(k) * 0.035f;
        rays[k].origin = Vector3(79.0f + 60.0f * std::sin(t * 0.05f), 2.0f, 5.0f + t);
        rays[k].direction = Vector3(0.1f * std::sin(t), -1.0f, 0.05f);
    }
    CastRays(state, rays, 25.0f);
}
BENCHMARK(BM_RaycastMesh50kCoherent);

void BM_BuildMeshCollider50k(benchmark::State& state)
{
    BenchScene s;
    auto mesh = MakeSurface();
    GameObject* go = s.scene->CreateGameObject("surface");
    MeshCollider* collider = go->AddComponent<MeshCollider>();
    for (auto _ : state)
    {
        collider->SetSharedMesh(mesh); // assigning again rebuilds
        s.world->SyncTransforms();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildMeshCollider50k)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korveld::engine
