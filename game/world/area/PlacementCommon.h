#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <vector>

namespace korveld::engine
{
class GameObject;
}

namespace korveld
{
class ConfigData;
}

namespace korveld::placement
{

/// (x, z) of every point.
std::vector<engine::Vector2> Points2d(const std::vector<engine::Vector3>& points);
/// Every point onto the ground below it (ray from 1,000 m above, default layers); a point without ground stays.
void Reproject(std::vector<engine::Vector3>& points);
/// Low visible distance of generated slope objects, metres; the Medium value (300) stands in when no settings are
/// loaded.
float LowVisibleDistance(const ConfigData* configData);
/// The circle through both ends of the line, centred between them: (x, z) of the centre and the radius, metres.
/// `points` holds at least one point.
void BoundingCircle(const std::vector<engine::Vector3>& points, engine::Vector2& center2d, float& radius);

/// Sum of the 3D distances between consecutive points, metres.
float LineLength(const std::vector<engine::Vector3>& points);
/// The root child `name` of `owner`, created at the world origin without rotation when `root` is null, so meshes
/// built in world coordinates are drawn where they were computed.
engine::GameObject* EnsureRoot(engine::GameObject& owner, engine::GameObject*& root, const char* name);
/// Destroys the mesh renderer, then the mesh holder, of `object` (nothing when it has none).
void ReleaseMesh(engine::GameObject* object);
/// Resamples the (x, z) of `points` into `count` points on a parametric cubic spline (ends on the line's ends);
/// heights start at the first point's. False (logged) when the fit fails.
bool Resample(const std::vector<engine::Vector3>& points, int count, std::vector<engine::Vector3>& out);

} // namespace korveld::placement
