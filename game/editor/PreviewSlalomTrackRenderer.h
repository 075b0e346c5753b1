#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Handle.h"
#include "game/course/SlalomBaseRenderer.h"
#include "game/course/TrackSegment.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
} // namespace korveld::engine

namespace korveld
{

struct PreviewColors;

/// Map-preview renderer of slalom courses: a 3 m vertex-coloured ribbon through the slalom support points and the
/// red and blue gates at half size, raised 10 m so they show from above. The slalom model (gate data, support
/// points, spline, race line, poles) is the slalom base's; this renderer adds its ribbon pieces.
class PreviewSlalomTrackRenderer : public SlalomBaseRenderer
{
public:
    KV_COMPONENT_CLONE(PreviewSlalomTrackRenderer)

    /// Scale and height above the ground of the poles.
    static constexpr float FLAG_SCALE = 0.5f;
    static constexpr float FLAG_RAISE = 10.0f;

    /// One ribbon piece between support points i and i + 1, drawn over the samples of their control points.
    class Segment : public TrackSegment
    {
    public:
        /// Creates the "Segment" object under the renderer with its "TrackHigh" part.
        Segment(PreviewSlalomTrackRenderer& trackRenderer, int supportPointIndex);
        ~Segment() override;

        /// The control point of support point i (null outside the list).
        TrackDefinition::ControlPoint* PointStart() const override;
        /// The control point of support point i + 1: the same as PointStart inside a vertical gate.
        TrackDefinition::ControlPoint* PointEnd() const override;
        void Refresh() override;
        /// Destroys the mesh and its object.
        void Remove() override;
        bool IsValid() const override { return true; }

        const std::shared_ptr<engine::Mesh>& TrackMesh() const { return mTrackMeshHigh; }
        engine::GameObject* SegmentRoot() const { return mSegmentRoot.Get(); }

    private:
        PreviewSlalomTrackRenderer* mPreviewTrackRenderer;
        std::shared_ptr<engine::Mesh> mTrackMeshHigh;
        engine::Handle<engine::GameObject> mSegmentRoot;
        engine::Handle<engine::MeshRenderer> mHighresMeshObject;
    };

    /// Shared material of the ribbon; it shows vertex colours (template data).
    std::shared_ptr<engine::Material> Material;
    engine::Color ColorInner{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color ColorOuter{0.0f, 0.0f, 0.0f, 1.0f};
    engine::Color ColorSplittime{1.0f, 0.0f, 0.0f, 1.0f};
    /// Pole templates (template data).
    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;
    /// Start and finish templates the template carries; this renderer does not place them.
    const engine::GameObject* StartPrefab = nullptr;
    const engine::GameObject* FinishPrefab = nullptr;

    PreviewSlalomTrackRenderer() = default;
    ~PreviewSlalomTrackRenderer() override;

    /// Gate data, support points, pieces, poles, spline, race line, then every piece re-pointed and refreshed
    /// (time-sliced).
    engine::Task<engine::Result<void>> Refresh() override;
    /// The framing box of the default preview renderer.
    engine::Bounds GetBounds() const override;
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    /// Red → FlagPrefabRed, Blue → FlagPrefabBlue, None → null.
    const Flag* GetFlagPrefab(Flag::EFlagColor color) const override;

    Segment* GetSegment(int i) const;
    PreviewColors Colors() const;

protected:
    PreviewSlalomTrackRenderer(const PreviewSlalomTrackRenderer& other);
};

} // namespace korveld
