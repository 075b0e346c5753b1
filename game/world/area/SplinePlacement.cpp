/*
 * Lays copies of a template mesh end to end along a line over the ground and merges them into one
 * mesh per detail level. BuildMeshes makes a root for each template that is set, PutMesh fills it
 * with the result of BuildMesh, and ShowDetail later switches between the roots by distance. Both
 * levels follow the same Points, but each picks its number of copies from its own template's
 * length.
 */
#include "game/world/area/SplinePlacement.h"

#include "engine/core/Log.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/core/ConfigData.h"
#include "game/world/area/PlacementCommon.h"

#include <cmath>
#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

const Vector3 DOWN(0.0f, -1.0f, 0.0f);

float HighDistance(const ConfigData* c)
{
    return c != nullptr ? c->SlopeObjectHighVisibleDistance() : 100.0f;
}

} // namespace

void SplinePlacement::ShowDetail(float distance, const ConfigData* configData)
{
    // With both roots present exactly one is active, and a distance equal to the limit still shows
    // the high one. Without a low root the high one stays visible at any distance.
    if (LowRoot != nullptr)
    {
        const bool high = distance <= HighDistance(configData);
        if (HighRoot != nullptr)
        {
            HighRoot->SetActive(high);
        }
        LowRoot->SetActive(!high);
    }
    else if (HighRoot != nullptr)
    {
        HighRoot->SetActive(true);
    }
}

void SplinePlacement::BuildMeshes()
{
    if (MeshPrefab != nullptr)
    {
        PutMesh(*placement::EnsureRoot(*GetGameObject(), HighRoot, "High"), *MeshPrefab);
    }
    if (MeshPrefabLow != nullptr)
    {
        PutMesh(*placement::EnsureRoot(*GetGameObject(), LowRoot, "Low"), *MeshPrefabLow);
    }
}

std::shared_ptr<engine::Mesh> SplinePlacement::BuildMesh(const engine::GameObject& templateObject) const
{
    const auto* filter = templateObject.GetComponent<engine::MeshFilter>();
    const std::shared_ptr<engine::Mesh> source = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (source == nullptr || Points.size() < 2)
    {
        return nullptr;
    }
    const engine::Bounds box = source->GetBounds();
    const float templateLength = box.extents.x * 2.0f;
    // Written as a negated comparison so that a NaN length is rejected along with zero, before it
    // is used as a divisor.
    if (!(templateLength > 0.0f))
    {
        engine::Log::Error("spline placement " + GetName() + ": template mesh has no length along x");
        return nullptr;
    }
    // Rounding up squeezes copies rather than leaving a gap: a 25 m line with a 4 m template at
    // scale 1 needs 6.25, so 7 copies. Scale.x thus sets the count, while the span sets the final
    // length.
    const int copies = static_cast<int>(std::ceil(placement::LineLength(Points) / (templateLength * Scale.x)));
    std::vector<Vector3> p;
    if (copies < 1 || !placement::Resample(Points, copies + 1, p))
    {
        return nullptr;
    }
    for (Vector3& point : p)
    {
        engine::RaycastHit hit;
        // Only the height changes, so the horizontal spacing from the resampling survives; a miss
        // keeps the curve's own height.
        if (engine::Physics::Raycast(point + Vector3(0.0f, 1000.0f, 0.0f), DOWN, hit, 2000.0f))
        {
            point.y = hit.point.y;
        }
    }
    // The template's low end at its base, centred across. Length and origin are taken along the template's x axis
    // for both directions.
    const Vector3 origin = box.center - Vector3(box.extents.x, 0, 0) - Vector3(0, box.extents.y, 0);
    const std::vector<Vector3>& tv = source->GetVertices();
    const std::vector<Vector3>& tn = source->GetNormals();
    const std::vector<Vector2>& tuv = source->GetUV();
    const std::vector<int> tt = source->GetTriangles();
    const int count = static_cast<int>(tv.size());

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    for (int k = 0; k < copies; ++k)
    {
        const Vector3 a = p[static_cast<std::size_t>(k)];
        const Vector3 b = p[static_cast<std::size_t>(k) + 1];
        // The direction is flattened, so the slope does not enter the rotation; the height
        // difference is handled by the shear below.
        const Vector3 d = Vector3(b.x - a.x, 0.0f, b.z - a.z).Normalized();
        const engine::Quaternion rotation = engine::Quaternion::FromToRotation(Vector3::Right(), d);
        // Fits the copy to its horizontal span: 3.5 m over a 4 m template gives 0.875.
        const float stretch = Vector2(b.x - a.x, b.z - a.z).Magnitude() / templateLength;
        const float rise = b.y - a.y;
        for (int i = 0; i < count; ++i)
        {
            Vector3 v = tv[static_cast<std::size_t>(i)];
            // Missing normals become up and missing texture coordinates zero, so both arrays stay
            // as long as the vertex array.
            Vector3 n = i < static_cast<int>(tn.size()) ? tn[static_cast<std::size_t>(i)] : Vector3::Up();
            if (MeshDirection == EMeshDirection::ZAxis)
            {
                // A quarter turn about the up axis brings the template's z onto x: (0, 0, 2)
                // becomes (2, 0, 0). Normals need the same turn.
                v = Vector3(v.z, v.y, -v.x);
                n = Vector3(n.z, n.y, -n.x);
            }
            const Vector3 local = v - origin;
            float height = local.y * Scale.y;
            if (SlopeAdaption == ESlopeAdaption::Shear)
            {
                // The lift grows along the copy: with length 4 and rise 1, a vertex at 2 is raised
                // by 0.5 and the far end by 1, which meets the next copy's start. Without shear a
                // copy stays level at the height of its first point.
                height += rise * local.x / templateLength;
            }
            vertices.push_back(rotation * Vector3(stretch * local.x, height, local.z) + a);
            normals.push_back(rotation * n);
            uvs.push_back(i < static_cast<int>(tuv.size()) ? tuv[static_cast<std::size_t>(i)] : Vector2::Zero());
        }
        for (int index : tt)
        {
            // Copies share no vertices, so indices move on by a whole template each time: with 24
            // vertices, index 5 of copy 2 becomes 53.
            triangles.push_back(k * count + index);
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("spline placement");
    mesh->SetVertices(std::move(vertices));
    (void)mesh->SetNormals(std::move(normals));
    (void)mesh->SetUVs(0, std::move(uvs));
    (void)mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

void SplinePlacement::PutMesh(engine::GameObject& root, const engine::GameObject& templateObject)
{
    std::shared_ptr<engine::Mesh> mesh = BuildMesh(templateObject);
    // Without a new mesh the root keeps the mesh and material it already has.
    if (mesh == nullptr)
    {
        return;
    }
    auto* filter = root.GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = root.AddComponent<engine::MeshFilter>();
    }
    filter->SetSharedMesh(std::move(mesh));
    auto* renderer = root.GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr)
    {
        renderer = root.AddComponent<engine::MeshRenderer>();
    }
    if (const auto* templateRenderer = templateObject.GetComponent<engine::MeshRenderer>())
    {
        renderer->SetSharedMaterial(templateRenderer->GetSharedMaterial());
    }
}

void SplinePlacement::ReleaseMeshData()
{
    // PutMesh hands the mesh over to the root's filter and keeps no pointer, so the release goes
    // through the two roots.
    placement::ReleaseMesh(HighRoot);
    placement::ReleaseMesh(LowRoot);
}

} // namespace korveld
