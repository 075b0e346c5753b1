#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/editor/ISegmentRenderer.h"

#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
} // namespace korveld::engine

namespace korveld
{

class SegmentManager;
class SegmentPartRenderer;
class SlopeSegment;

/// The slope-segment overlay of the track editor: every segment of the area drawn over the terrain as a
/// translucent area with a border band, coloured by whether a course may be built there now. It sits beside the
/// area's segment manager; the editor builds it when it opens an area, recolours it after each buildable search,
/// moves the focus ring with the selection and removes it when it closes. Its Look (scene data) holds the colours,
/// border width and material.
class SegmentRenderer : public engine::Component, public LookSegmentRenderer
{
public:
    KV_COMPONENT_CLONE(SegmentRenderer)

    /// The area's segment manager (scene reference; not read by the overlay itself).
    korveld::SegmentManager* SegmentManager = nullptr;

    /// One part per segment of `segments` in order, each on a child object named after the segment's description.
    void Init(const std::vector<SlopeSegment*>& segments);
    /// Every part recolours itself (the argument is not used).
    void UpdateSegmentColors(const std::vector<SlopeSegment*>& segments);
    /// The focus ring of the material: "_FocusPosX" = x, "_FocusPosY" = z of the ground point, "_InnerRadius",
    /// "_OuterRadius".
    void SetFocus(const engine::Vector2& position, float innerRadius, float outerRadius);
    /// Removes every part and destroys its object.
    void Remove();

    const std::vector<engine::Handle<SegmentPartRenderer>>& Parts() const { return mSegmentPartRenderers; }

    // ---- Shared with the free-ride map preview ----

    /// Builds one part per segment under `parent` with `source`'s look, appending them to `parts`. Each part's
    /// object is made at the world origin, since the part meshes are in world coordinates. Segments with fewer
    /// than two points are skipped with the warning "segment <name> has no points".
    static void CreateParts(const std::vector<SlopeSegment*>& segments, engine::GameObject& parent,
                            const ISegmentRenderer& source, std::vector<engine::Handle<SegmentPartRenderer>>& parts);
    /// Removes every part (Remove, then its object destroyed) and empties the list.
    static void RemoveParts(std::vector<engine::Handle<SegmentPartRenderer>>& parts);
    /// Writes the focus floats into `material` (nothing without one).
    static void SetFocus(engine::Material* material, const engine::Vector2& position, float innerRadius,
                         float outerRadius);

private:
    std::vector<engine::Handle<SegmentPartRenderer>> mSegmentPartRenderers;
};

} // namespace korveld
