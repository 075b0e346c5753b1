// Determinism contract of the physics queries and the simulation: the same scene and the same inputs give
// bit-identical answers in every run and in debug and release builds (golden hashes under golden/).

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/math/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/terrain/HeightfieldBuilder.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainCollider.h"
#include "engine/terrain/TerrainData.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace korveld::engine::test
{
namespace
{

class Fnv
{
public:
    void Add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
        {
            mHash ^= (v >> (8 * i)) & 0xffu;
            mHash *= 1099511628211ull;
        }
    }
    void Add(float f) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f))); }
    void Add(const Vector3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const std::string& s)
    {
        for (char c : s)
        {
            Add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
        }
    }
    std::string Hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mHash));
        return text;
    }

private:
    std::uint64_t mHash = 1469598103934665603ull;
};

std::string Golden(const std::string& name)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/tests/engine/physics/golden/" + name);
    std::string value;
    in >> value;
    return value;
}

/// A course-like scene: a mountain tile, a bumpy coloured mesh strip lying on it, and a few obstacles.
class DeterminismTest : public PhysicsTestScene
{
protected:
    void BuildScene()
    {
        auto data = HeightfieldBuilder::Mountain(65, Vector3(640, 300, 640), 20.0f, 220.0f, 12.0f, 7u);
        GameObject* tile = Make("terrain", Vector3(-320, 0, -320), 8);
        Terrain* terrain = tile->AddComponent<Terrain>();
        terrain->SetTerrainData(data);
        terrain->SetLightmapScaleOffset(Vector4(0.5f, 0.5f, 0.25f, 0.25f));
        tile->AddComponent<TerrainCollider>()->SetTerrainData(data);

        // 40 x 25 quads, 2,000 triangles, 1 m above the terrain's base slope.
        const int nx = 41;
        const int nz = 26;
        std::vector<Vector3> vertices;
        std::vector<Color> colors;
        std::vector<Vector2> uv0, uv1;
        for (int z = 0; z < nz; ++z)
        {
            for (int x = 0; x < nx; ++x)
            {
                const float px = -100.0f + 5.0f * static_cast<float>(x);
                const float pz = -60.0f + 5.0f * static_cast<float>(z);
                const float py = 240.0f + 0.5f * std::sin(0.3f * px) * std::cos(0.2f * pz);
                vertices.emplace_back(px, py, pz);
                colors.emplace_back(1.0f, 0.5f, 0.0f, static_cast<float>((x * 7 + z * 3) % 11) / 10.0f);
                uv0.emplace_back(static_cast<float>(x) / 40.0f, static_cast<float>(z) / 25.0f);
                uv1.emplace_back(0.3f + static_cast<float>(x) / 400.0f, 0.4f + static_cast<float>(z) / 250.0f);
            }
        }
        std::vector<int> triangles;
        for (int z = 0; z + 1 < nz; ++z)
        {
            for (int x = 0; x + 1 < nx; ++x)
            {
                const int q = z * nx + x;
                triangles.insert(triangles.end(), {q, q + nx, q + 1, q + 1, q + nx, q + nx + 1});
            }
        }
        auto mesh = std::make_shared<Mesh>("strip");
        mesh->SetVertices(vertices);
        ASSERT_TRUE(mesh->SetTriangles(triangles).IsOk());
        ASSERT_TRUE(mesh->SetColors(colors).IsOk());
        ASSERT_TRUE(mesh->SetUVs(0, uv0).IsOk());
        ASSERT_TRUE(mesh->SetUVs(1, uv1).IsOk());
        MakeMeshObject("strip", Vector3::Zero(), mesh, 9);

        MakeBox("hut", Vector3(30, 245, 10), Vector3(6, 4, 8))
            ->GetTransform()
            ->SetRotation(Quaternion::Euler(0, 30, 0));
        SphereCollider* rock = Make("rock", Vector3(-40, 243, -20))->AddComponent<SphereCollider>();
        rock->SetRadius(3.0f);
        CapsuleCollider* pole = Make("pole", Vector3(0, 244, 40))->AddComponent<CapsuleCollider>();
        pole->SetRadius(0.3f);
        pole->SetHeight(6.0f);
        Physics::SyncTransforms();
    }

    static void AddHit(Fnv& h, const RaycastHit& hit)
    {
        h.Add(hit.point);
        h.Add(hit.normal);
        h.Add(hit.distance);
        h.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(hit.triangleIndex)));
        h.Add(hit.barycentricCoordinate);
        h.Add(hit.textureCoord.x);
        h.Add(hit.textureCoord.y);
        h.Add(hit.lightmapCoord.x);
        h.Add(hit.lightmapCoord.y);
        h.Add(hit.GetGameObject()->GetName());
    }

    std::string RayHash()
    {
        Random random(20240601);
        Fnv h;
        for (int i = 0; i < 1000; ++i)
        {
            // One draw per statement: the order of arguments in a call differs between compilers.
            const float ox = random.Range(-120.0f, 120.0f);
            const float oy = random.Range(250.0f, 320.0f);
            const float oz = random.Range(-80.0f, 80.0f);
            const float dx = random.Range(-0.6f, 0.6f);
            const float dz = random.Range(-0.6f, 0.6f);
            const Vector3 origin(ox, oy, oz);
            const Vector3 dir(dx, -1.0f, dz);
            for (const RaycastHit& hit : Physics::RaycastAll(origin, dir, 400.0f))
            {
                AddHit(h, hit);
            }
        }
        return h.Hex();
    }

    std::string SimulationHash()
    {
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 12; ++i)
        {
            BoxCollider* box =
                MakeBox("crate " + std::to_string(i),
                        Vector3(-20.0f + 3.1f * static_cast<float>(i), 250.0f + 0.7f * static_cast<float>(i), 5.0f),
                        Vector3(1.0f, 0.8f, 1.2f));
            box->GetTransform()->SetRotation(Quaternion::Euler(10.0f * static_cast<float>(i), 7.0f, 3.0f));
            bodies.push_back(box->GetGameObject()->AddComponent<Rigidbody>());
        }
        Fnv h;
        for (int step = 0; step < 300; ++step)
        {
            mWorld->Step(0.02f);
            for (Rigidbody* b : bodies)
            {
                h.Add(b->GetTransform()->GetPosition());
                const Quaternion q = b->GetTransform()->GetRotation();
                h.Add(Vector3(q.x, q.y, q.z));
                h.Add(q.w);
                h.Add(b->GetVelocity());
            }
        }
        return h.Hex();
    }
};

TEST_F(DeterminismTest, ThousandRaysHashTheSameInEveryRunAndBuild)
{
    BuildScene();
    const std::string first = RayHash();
    EXPECT_EQ(RayHash(), first);
    EXPECT_EQ(first, Golden("raycast_hash.txt")) << "ray hash " << first;
}

TEST_F(DeterminismTest, SimulationHashesTheSameInEveryRunAndBuild)
{
    BuildScene();
    const std::string hash = SimulationHash();
    EXPECT_EQ(hash, Golden("simulation_hash.txt")) << "simulation hash " << hash;
}

// A second, fresh world over a freshly built scene steps exactly like the first.
TEST_F(DeterminismTest, FreshWorldRepeatsTheSimulation)
{
    BuildScene();
    const std::string first = SimulationHash();
    // Rebuild everything from scratch in the same process.
    mWorld.reset();
    mScenes.UnloadScene(*mScene);
    mScene = &mScenes.CreateScene("again");
    mWorld = std::make_unique<BulletPhysicsWorld>();
    mWorld->MakeCurrent();
    BuildScene();
    EXPECT_EQ(SimulationHash(), first);
}

} // namespace
} // namespace korveld::engine::test
