#pragma once

#include "engine/math/Vector3.h"
#include "game/world/PolyBorderArea.h"

#include <cstdint>
#include <vector>

namespace korveld
{

/// A forest area: a bordered polygon whose trees are kept per part (the interior and one part per border strip).
/// The forest tools fill it; the tree renderers draw it.
class TreePolyArea : public PolyBorderArea
{
public:
    KV_COMPONENT_CLONE(TreePolyArea)

    /// One placed tree.
    struct TreeInstanceData
    {
        /// World position of the tree's base, metres.
        engine::Vector3 Position;
        /// Scale factor of the template.
        float Size = 1.0f;
        /// Degrees about the vertical.
        float Rotation = 0.0f;
        /// Indices into the tree repository: template within the layer, and layer.
        std::int32_t TemplateIdx = 0;
        std::int32_t LayerIdx = 0;
    };

    /// The trees of one part of the area.
    struct PolySegment
    {
        std::vector<TreeInstanceData> TreeInstances;
    };

    /// The interior part.
    PolySegment CenterSegment;
    /// One part per border strip, in edge order.
    std::vector<PolySegment> PolySegments;
};

} // namespace korveld
