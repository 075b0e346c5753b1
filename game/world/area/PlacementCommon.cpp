/*
 * Turns a line of terrain points into the figures and child objects that a generated mesh needs.
 * The geometry helpers work purely on the points passed in, while the two object helpers give a
 * mesh a child to live on and strip it off again. No state is kept between calls, so the order is
 * up to the caller: Resample gives its points one common height, and Reproject has to follow if
 * they are to lie on the ground.
 */
#include "game/world/area/PlacementCommon.h"

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/model/util/CubicSpline.h"

#include <cstddef>

namespace korveld::placement
{

using engine::Vector2;
using engine::Vector3;

std::vector<Vector2> Points2d(const std::vector<Vector3>& points)
{
    std::vector<Vector2> out;
    out.reserve(points.size());
    for (const Vector3& p : points)
    {
        out.emplace_back(p.x, p.z);
    }
    return out;
}

void Reproject(std::vector<Vector3>& points)
{
    const Vector3 down(0.0f, -1.0f, 0.0f);
    for (Vector3& p : points)
    {
        engine::RaycastHit hit;
        // The start is relative to the point's own height, so a point authored under the surface
        // still finds the ground above it.
        if (engine::Physics::Raycast(p + Vector3(0.0f, 1000.0f, 0.0f), down, hit))
        {
            p = hit.point;
        }
    }
}

float LowVisibleDistance(const ConfigData* configData)
{
    return configData != nullptr ? configData->SlopeObjectLowVisibleDistance() : 300.0f;
}

void BoundingCircle(const std::vector<Vector3>& points, Vector2& center2d, float& radius)
{
    // Only the two ends count, and the radius includes their height difference: ends (0, 0, 0) and
    // (6, 8, 0) give centre (3, 4, 0), radius 5 and a 2D centre of (3, 0).
    const Vector3 centre = (points.front() + points.back()) / 2.0f;
    radius = Vector3::Distance(centre, points.front());
    center2d = Vector2(centre.x, centre.z);
}

float LineLength(const std::vector<Vector3>& points)
{
    float length = 0.0f;
    // Starting at 1 gives length 0 for an empty list or a single point.
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        length += Vector3::Distance(points[i - 1], points[i]);
    }
    return length;
}

engine::GameObject* EnsureRoot(engine::GameObject& owner, engine::GameObject*& root, const char* name)
{
    if (root == nullptr)
    {
        // `root` refers to the caller's own pointer, so the new child is remembered there and
        // later calls return it unmoved.
        root = owner.CreateChild(name);
        root->GetTransform()->SetPositionAndRotation(Vector3::Zero(), engine::Quaternion::Identity());
    }
    return root;
}

void ReleaseMesh(engine::GameObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    if (auto* renderer = object->GetComponent<engine::MeshRenderer>())
    {
        engine::DestroyImmediate(renderer);
    }
    if (auto* filter = object->GetComponent<engine::MeshFilter>())
    {
        engine::DestroyImmediate(filter);
    }
}

bool Resample(const std::vector<Vector3>& points, int count, std::vector<Vector3>& out)
{
    std::vector<float> x;
    std::vector<float> z;
    for (const Vector3& p : points)
    {
        x.push_back(p.x);
        z.push_back(p.z);
    }
    std::vector<float> xs;
    std::vector<float> zs;
    const engine::Result<void> fitted = CubicSpline::FitParametric(x, z, count, xs, zs);
    if (!fitted)
    {
        engine::Log::Error("placement line could not be resampled: " + fitted.Error());
        return false;
    }
    // Reached only after a successful fit, so a failed one leaves the caller's `out` untouched.
    out.clear();
    for (std::size_t i = 0; i < xs.size() && i < zs.size(); ++i)
    {
        out.emplace_back(xs[i], points.front().y, zs[i]);
    }
    return out.size() == static_cast<std::size_t>(count);
}

} // namespace korveld::placement
