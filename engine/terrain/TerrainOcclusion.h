#pragma once

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/render/IViewOccluder.h"

namespace korveld::engine
{

/// The ground of the running terrain tiles as an occluder: a box is hidden from an eye when every line of sight to
/// the top of the box (its corners and centre, lifted a little) passes below the ground before it reaches the box's
/// ground plan. Nothing is hidden from an eye under the ground or inside the box's plan, or in orthographic views.
/// The running terrains install it in the render system.
class TerrainOcclusion final : public IViewOccluder
{
public:
    /// A line of sight is walked in steps of this many metres across the ground, at most this many.
    static constexpr float SIGHT_STEP = 8.0f;
    static constexpr int SIGHT_STEPS = 64;
    /// The tops a box is seen by are lifted by this much, and a line stops this far before the box, so that
    /// something at a ridge's crest is never taken for hidden.
    static constexpr float SIGHT_MARGIN = 2.0f;

    static const TerrainOcclusion& Get();

    bool Hides(const CameraView& view, const Bounds& box) const override;
    /// Whether the running terrain hides `box` from `eye` (a perspective view). Main thread.
    static bool HiddenByGround(const Vector3& eye, const Bounds& box);
};

} // namespace korveld::engine
