#pragma once

#include "engine/scene/CloneContext.h"
#include "game/course/Flag.h"
#include "game/course/SpeedTrackRenderer.h"

namespace korveld
{

/// Course renderer of downhill races: the speed-course machine with one pole template for every gate, no special
/// segments (the ice strip keeps its width up to start and finish), marks across the whole width and border rays
/// of 50 m. Its segment pass logs nothing.
class DownhillTrackRenderer : public SpeedTrackRenderer
{
public:
    KV_COMPONENT_CLONE(DownhillTrackRenderer)

    using Segment = SpeedTrackRenderer::Segment;

    /// Length of the border strips' ground rays, metres.
    static constexpr float BORDER_RAY_LENGTH = 50.0f;

    /// The pole template of every gate (template data).
    const Flag* FlagPrefab = nullptr;

    DownhillTrackRenderer() = default;

    /// A copy's pole template is the copy of the template's pole (its own child), not the original's.
    void RemapReferences(const engine::CloneContext& context) override
    {
        SpeedTrackRenderer::RemapReferences(context);
        context.Remap(FlagPrefab);
    }

protected:
    DownhillTrackRenderer(const DownhillTrackRenderer& other) = default;

    const Flag* GatePrefab(int /*gateOrdinal*/) const override { return FlagPrefab; }
    bool HasSpecialSegments() const override { return false; }
    ESurfaceMarkSide MarkSide() const override { return ESurfaceMarkSide::Full; }
    float BorderRayLength() const override { return BORDER_RAY_LENGTH; }
    bool LogsRefreshTime() const override { return false; }
    void MissWarnings(SurfaceSpan& span) const override;
};

} // namespace korveld
