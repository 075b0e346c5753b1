#include "game/world/area/PlacementCommon.h"

#include "engine/core/Log.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/model/util/CubicSpline.h"

#include <cstddef>

namespace korveld::placement
{

using engine::Vector3;

float LineLength(const std::vector<Vector3>& points)
{
    float length = 0.0f;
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
    out.clear();
    for (std::size_t i = 0; i < xs.size() && i < zs.size(); ++i)
    {
        out.emplace_back(xs[i], points.front().y, zs[i]);
    }
    return out.size() == static_cast<std::size_t>(count);
}

} // namespace korveld::placement
