#pragma once

#include "game/course/RaceSurfaceBuilder.h"

namespace korveld
{

class TrackRenderer;

/// The surface passes' view of a course renderer: its samples and its ground projection.
class TrackSurfaceCourse final : public ISurfaceCourse
{
public:
    explicit TrackSurfaceCourse(const TrackRenderer& renderer) : mRenderer(&renderer) {}

    int SurfaceSampleCount() const override;
    engine::Vector3 SurfaceSamplePosition(int i) const override;
    float SurfaceRaceLineDist(int i) const override;
    SurfaceGroundHit SurfaceProjectToGround(const engine::Vector3& position, float rayLength) const override;

private:
    const TrackRenderer* mRenderer;
};

} // namespace korveld
