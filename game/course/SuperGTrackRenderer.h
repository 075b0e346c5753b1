#pragma once

#include "engine/scene/CloneContext.h"
#include "game/course/Flag.h"
#include "game/course/SpeedTrackRenderer.h"

namespace korveld
{

/// Course renderer of super-G races: the speed-course machine with red and blue gates alternating in course order,
/// special segments at both ends of the course (the whole width counts as ice strip there), marks on the race
/// line's side and border rays of 20 m. It logs the duration of its segment pass.
class SuperGTrackRenderer : public SpeedTrackRenderer
{
public:
    KV_COMPONENT_CLONE(SuperGTrackRenderer)

    using Segment = SpeedTrackRenderer::Segment;

    /// Length of the border strips' ground rays, metres.
    static constexpr float BORDER_RAY_LENGTH = 20.0f;

    /// Pole templates (template data): gates alternate red, blue, red, ... in course order.
    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;

    SuperGTrackRenderer() = default;

    /// A copy's pole templates are the copies of the template's poles (its own children), not the original's.
    void RemapReferences(const engine::CloneContext& context) override
    {
        SpeedTrackRenderer::RemapReferences(context);
        context.Remap(FlagPrefabRed);
        context.Remap(FlagPrefabBlue);
    }

protected:
    SuperGTrackRenderer(const SuperGTrackRenderer& other) = default;

    const Flag* GatePrefab(int gateOrdinal) const override;
    bool HasSpecialSegments() const override { return true; }
    ESurfaceMarkSide MarkSide() const override { return ESurfaceMarkSide::RaceLine; }
    float BorderRayLength() const override { return BORDER_RAY_LENGTH; }
    bool LogsRefreshTime() const override { return true; }
    void MissWarnings(SurfaceSpan& span) const override;
};

} // namespace korveld
