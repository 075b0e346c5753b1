/*
 * Answers the surface passes from a course renderer, reading its current sample list at each call
 * and reducing its ground raycast to the fields the passes use. It keeps only a pointer, so the
 * renderer has to outlive it.
 */
#include "game/course/TrackSurfaceCourse.h"

#include "game/course/TrackRenderer.h"

namespace korveld
{

int TrackSurfaceCourse::SurfaceSampleCount() const
{
    return static_cast<int>(mRenderer->SamplePoints().size());
}

engine::Vector3 TrackSurfaceCourse::SurfaceSamplePosition(int i) const
{
    // No range check: i has to lie in 0 .. SurfaceSampleCount() - 1.
    return mRenderer->SamplePoints()[static_cast<std::size_t>(i)].Position;
}

float TrackSurfaceCourse::SurfaceRaceLineDist(int i) const
{
    return mRenderer->SamplePoints()[static_cast<std::size_t>(i)].RaceLineDist;
}

SurfaceGroundHit TrackSurfaceCourse::SurfaceProjectToGround(const engine::Vector3& position, float rayLength) const
{
    const engine::RaycastHit hit = mRenderer->ProjectToGround(position, rayLength);
    SurfaceGroundHit result;
    result.point = hit.point;
    result.normal = hit.normal;
    // A miss comes back as an empty hit (no collider id).
    result.hit = hit.colliderId != 0;
    // After a miss the lightmap coordinate keeps its default, while point and normal still carry
    // ProjectToGround's fallback.
    if (result.hit)
    {
        result.lightmapCoord = hit.lightmapCoord;
    }
    return result;
}

} // namespace korveld
