/*
 * Builds one strip mesh for a snow bank by sweeping a six-point cross-section along a line
 * resampled from Points. Rows are first dropped onto the ground, then each is given a direction,
 * an outer foot, a taper and a random height, and its vertices are joined to the next row by
 * triangles. The result goes to HighRoot and is also held in mMesh, so a release has to clear
 * both.
 */
#include "game/world/area/SnowEdgePlacement.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/terrain/Terrain.h"
#include "game/core/ConfigData.h"
#include "game/world/area/PlacementCommon.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// The cross-section (across, up) and the weight that bends each row's normal toward the ground's.
constexpr float PROFILE_ACROSS[SnowEdgePlacement::PROFILE_SIZE] = {-1.0f, -0.1f, 0.0f, 0.0f, 0.1f, 0.3f};
// The three profile arrays are read with the same index. Entries 2 and 3 share across = 0, so the
// drop from 0.8 to 0.1 forms a steep face on the line.
constexpr float PROFILE_UP[SnowEdgePlacement::PROFILE_SIZE] = {-0.2f, 1.0f, 0.8f, 0.1f, 0.0f, -0.1f};
constexpr float PROFILE_WEIGHT[SnowEdgePlacement::PROFILE_SIZE] = {1.0f, 1.0f, 0.1f, 0.3f, 1.0f, 1.0f};

const Vector3 DOWN(0.0f, -1.0f, 0.0f);

} // namespace

void SnowEdgePlacement::BuildMeshes()
{
    engine::GameObject& root = *placement::EnsureRoot(*GetGameObject(), HighRoot, "High");
    const float length = placement::LineLength(Points);
    // Rounding up keeps the target spacing at or below Scale.x: 10 m at a scale of 3 gives 4 spans
    // and 5 rows.
    const int spans = static_cast<int>(std::ceil(length / Scale.x));
    std::vector<Vector3> p;
    if (spans < 1 || !placement::Resample(Points, spans + 1, p))
    {
        return;
    }
    const TerrainManager* terrainManager = engine::FindFirst<TerrainManager>();
    if (terrainManager == nullptr)
    {
        engine::Log::Error("could not find terrain manager in scene");
    }

    const std::size_t rows = p.size();
    std::vector<Vector3> groundNormal(rows, Vector3::Zero());
    std::vector<Vector2> lightmap(rows, Vector2::Zero());
    for (std::size_t i = 0; i < rows; ++i)
    {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(p[i] + Vector3(0.0f, 1000.0f, 0.0f), DOWN, hit, 2000.0f))
        {
            p[i].y = hit.point.y;
            groundNormal[i] = hit.normal;
            lightmap[i] = terrainManager != nullptr ? terrainManager->WorldToLightmapUv(p[i]) : hit.lightmapCoord;
        }
    }

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv0;
    std::vector<Vector2> uv1;
    std::vector<Vector2> uv2;
    vertices.reserve(rows * PROFILE_SIZE);
    const float firstToLast = 5.0f;
    for (std::size_t i = 0; i < rows; ++i)
    {
        // Row 0 has no predecessor and looks ahead to p[1], so the loop above must have set all
        // ground heights first.
        const Vector3 f = (i == 0 ? p[1] - p[0] : p[i] - p[i - 1]).Normalized();
        const Vector3 side = Vector3::Cross(groundNormal[i], f);
        const Vector3 outer = p[i] - side * Scale.x;
        Vector3 across = side;
        Vector3 outerNormal = groundNormal[i];
        Vector2 outerLightmap = lightmap[i];
        engine::RaycastHit hit;
        // A hit under the outer foot tilts the cross-section to follow the ground from there up to
        // the line; a miss keeps the sideways direction and the row's own normal and lightmap
        // position.
        if (engine::Physics::Raycast(outer + Vector3(0.0f, 10.0f, 0.0f), DOWN, hit, 20.0f))
        {
            across = (p[i] - Vector3(outer.x, hit.point.y, outer.z)).Normalized();
            outerNormal = hit.normal;
            outerLightmap = hit.lightmapCoord;
        }
        // The bank rises over the first and last 5 m of the line.
        const float taper = std::min(
            {Vector3::Distance(p[0], p[i]) / firstToLast, Vector3::Distance(p[i], p[rows - 1]) / firstToLast, 1.0f});
        // Drawn once per row, so all six points of a row scale together and the cross-section
        // keeps its shape.
        const float h = mRandom.Range(0.5f, 1.3f);
        for (int j = 0; j < PROFILE_SIZE; ++j)
        {
            const float a = PROFILE_ACROSS[j];
            const float u = PROFILE_UP[j];
            const Vector3 position = p[i] + across * (a * Scale.x) + Vector3::Up() * (u * taper * Scale.y * h);
            // Across -1 gives the foot's normal and 0 the line's. The inner points at 0.1 and 0.3
            // lie beyond the line, which needs the unclamped form.
            const Vector3 nj = Vector3::LerpUnclamped(groundNormal[i], outerNormal, -a);
            // At full taper, a weight of 0.1 leaves the normal mostly along the across vector,
            // which suits the steep face. At taper 0 the factor is 1, so the flat ends take the
            // ground's normal.
            const Vector3 normal =
                Vector3::Lerp(across, nj, engine::Mathf::Lerp(1.0f, PROFILE_WEIGHT[j], taper)).Normalized();
            vertices.push_back(position);
            normals.push_back(normal);
            // The height term separates points that share x and z: on the steep face it shifts
            // them by 0.35 m, or 0.07 in texture units, at full taper.
            uv0.emplace_back((position.x + taper * u * 0.5f) * 0.2f, (position.z + taper * u * 0.5f) * 0.2f);
            uv1.push_back(Vector2::LerpUnclamped(lightmap[i], outerLightmap, -a));
            uv2.emplace_back(static_cast<float>(i), position.y);
        }
    }
    std::vector<int> triangles;
    triangles.reserve((rows - 1) * 30);
    for (std::size_t n = 0; n + 1 < rows; ++n)
    {
        for (int j = 0; j < PROFILE_SIZE - 1; ++j)
        {
            // Vertices lie row by row: n = 1, j = 2 gives a = 8 and b = 14, hence triangles 8, 14,
            // 9 and 9, 14, 15.
            const int a = static_cast<int>(n) * PROFILE_SIZE + j;
            const int b = static_cast<int>(n + 1) * PROFILE_SIZE + j;
            triangles.insert(triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }

    mMesh = std::make_shared<engine::Mesh>();
    mMesh->SetName("snow edge");
    mMesh->SetVertices(std::move(vertices));
    (void)mMesh->SetNormals(std::move(normals));
    (void)mMesh->SetUVs(0, std::move(uv0));
    (void)mMesh->SetUVs(1, std::move(uv1));
    (void)mMesh->SetUVs(2, std::move(uv2));
    (void)mMesh->SetTriangles(std::move(triangles));
    mMesh->RecalculateBounds();

    auto* filter = root.GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = root.AddComponent<engine::MeshFilter>();
    }
    filter->SetSharedMesh(mMesh);
    auto* renderer = root.GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr)
    {
        renderer = root.AddComponent<engine::MeshRenderer>();
    }
    renderer->SetSharedMaterial(Material);
    if (terrainManager != nullptr && terrainManager->Terrain != nullptr)
    {
        renderer->SetLightmapIndex(terrainManager->Terrain->GetLightmapIndex());
        renderer->SetLightmapScaleOffset(terrainManager->Terrain->GetLightmapScaleOffset());
    }
}

void SnowEdgePlacement::ReleaseMeshData()
{
    placement::ReleaseMesh(HighRoot);
    mMesh.reset();
}

void SnowEdgePlacement::RemapReferences(const engine::CloneContext& context)
{
    LinePlacement::RemapReferences(context);
    // This drops one reference only; other holders keep the mesh, and GeneratedMesh is null until
    // the next build.
    mMesh.reset();
}

} // namespace korveld
