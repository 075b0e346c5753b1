#include "engine/terrain/TerrainOcclusion.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "engine/physics/RayGeometry.h"
#include "engine/render/IDrawSource.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"

namespace korveld::engine
{
namespace
{

/// Share of the way from `eye` to `point` (seen from above) at which the line enters `box`'s ground plan; 1 when it
/// does not before the point.
float EntryIntoPlan(const Vector3& eye, const Vector3& point, const Bounds& box)
{
    float enter = 0.0f;
    float leave = 1.0f;
    const float from[2] = {eye.x, eye.z};
    const float delta[2] = {point.x - eye.x, point.z - eye.z};
    const float low[2] = {box.Min().x, box.Min().z};
    const float high[2] = {box.Max().x, box.Max().z};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (std::abs(delta[axis]) < 1e-6f)
        {
            if (from[axis] < low[axis] || from[axis] > high[axis])
            {
                return 1.0f;
            }
            continue;
        }
        float a = (low[axis] - from[axis]) / delta[axis];
        float b = (high[axis] - from[axis]) / delta[axis];
        if (a > b)
        {
            std::swap(a, b);
        }
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave ? enter : 1.0f;
}

/// The running terrain tiles as one test takes them: their corners and height fields, and the highest any of them
/// can reach.
struct Ground
{
    struct Tile
    {
        Vector3 corner;
        HeightfieldView field;
    };
    std::vector<Tile> tiles;
    float top = -std::numeric_limits<float>::infinity();

    void Take()
    {
        tiles.clear();
        top = -std::numeric_limits<float>::infinity();
        for (const auto& [id, terrain] : Terrain::GetActiveTerrains())
        {
            (void)id;
            const TerrainData* data = terrain->GetTerrainData().get();
            if (data != nullptr)
            {
                const Tile& tile = tiles.emplace_back(Tile{terrain->GetPosition(), data->View()});
                // Heights are shares of the tile's height.
                top = std::max(top, tile.corner.y + std::max(0.0f, tile.field.size.y));
            }
        }
    }

    /// Highest ground at (x, z); none where no tile reaches.
    std::optional<float> At(float x, float z) const
    {
        std::optional<float> ground;
        for (const Tile& tile : tiles)
        {
            const Vector3& size = tile.field.size;
            if (x < tile.corner.x || z < tile.corner.z || x > tile.corner.x + size.x || z > tile.corner.z + size.z)
            {
                continue;
            }
            const float height = tile.corner.y + HeightfieldSurfaceHeight(tile.field, x - tile.corner.x, z - tile.corner.z);
            ground = ground ? std::max(*ground, height) : height;
        }
        return ground;
    }
};

/// Whether the ground stands between `eye` and `point`: a step of the line of sight, before it reaches `box`'s
/// ground plan, lies below the ground.
bool SightBlocked(const Ground& ground, const Vector3& eye, const Vector3& point, const Bounds& box)
{
    const Vector3 delta = point - eye;
    const float across = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    const float reach = EntryIntoPlan(eye, point, box) * across - TerrainOcclusion::SIGHT_MARGIN;
    if (reach <= 0.0f)
    {
        return false;
    }
    const int steps =
        std::clamp(static_cast<int>(reach / TerrainOcclusion::SIGHT_STEP), 1, TerrainOcclusion::SIGHT_STEPS);
    // A line that ends above every tile's top when it falls, or has risen above it, meets no ground further on.
    if (delta.y <= 0.0f && eye.y + delta.y * (reach / across) > ground.top)
    {
        return false;
    }
    for (int i = 1; i <= steps; ++i)
    {
        const Vector3 at = eye + delta * (reach / across * static_cast<float>(i) / static_cast<float>(steps));
        if (delta.y >= 0.0f && at.y > ground.top)
        {
            return false;
        }
        const std::optional<float> height = ground.At(at.x, at.z);
        if (height && *height > at.y)
        {
            return true;
        }
    }
    return false;
}

} // namespace

const TerrainOcclusion& TerrainOcclusion::Get()
{
    static const TerrainOcclusion occlusion;
    return occlusion;
}

bool TerrainOcclusion::Hides(const CameraView& view, const Bounds& box) const
{
    return !view.orthographic && HiddenByGround(view.position, box);
}

bool TerrainOcclusion::HiddenByGround(const Vector3& eye, const Bounds& box)
{
    // The tiles are taken afresh by every test (main thread only), into storage kept from test to test.
    static Ground ground;
    ground.Take();
    // From inside a box's plan or from below the ground nothing is hidden this way.
    const std::optional<float> underEye = ground.At(eye.x, eye.z);
    if ((underEye && *underEye >= eye.y) || EntryIntoPlan(eye, box.center, box) <= 0.0f)
    {
        return false;
    }
    const Vector3 low = box.Min();
    const Vector3 high = box.Max();
    const float top = high.y + SIGHT_MARGIN;
    const Vector3 tops[5] = {{box.center.x, top, box.center.z}, {low.x, top, low.z}, {high.x, top, low.z},
                             {low.x, top, high.z}, {high.x, top, high.z}};
    return std::all_of(std::begin(tops), std::end(tops),
                       [&](const Vector3& point) { return SightBlocked(ground, eye, point, box); });
}

} // namespace korveld::engine
