#pragma once

#include "engine/math/Bounds.h"

namespace korveld::engine
{

struct CameraView;

/// Something in the world that hides whole objects from a view (the ground of the terrain). The render system asks
/// it about the renderers in the view volume that throw no shadow (a hidden caster's shadow may still fall where
/// the view sees it). Main thread.
class IViewOccluder
{
public:
    virtual ~IViewOccluder() = default;
    /// Whether nothing of `box` can be seen from the view.
    virtual bool Hides(const CameraView& view, const Bounds& box) const = 0;
};

} // namespace korveld::engine
