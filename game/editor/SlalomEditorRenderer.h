#pragma once

#include "game/course/SlalomBaseRenderer.h"
#include "game/editor/EditorCourseSegment.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
} // namespace korveld::engine

namespace korveld
{

/// The track editor's slalom course renderer: on the slalom course model (gate data, support points, the line
/// through them and the gate poles), one editor piece per span between consecutive support points, each 3 m wide
/// with a 2 m outline; green marks the inside of the bends near the gates. Valid when every piece is.
class SlalomEditorRenderer final : public SlalomBaseRenderer
{
public:
    KV_COMPONENT_CLONE(SlalomEditorRenderer)

    /// Half-width of every outline, metres (the mesh and its test points span TRACK_WIDTH).
    static constexpr float OUTLINE_HALF_WIDTH = 1.0f;
    /// The poles stand three times the template's size.
    static constexpr float POLE_SCALE = 3.0f;

    /// One piece between support points i and i + 1.
    class Segment : public EditorCourseSegment
    {
    public:
        Segment(SlalomEditorRenderer& renderer, int supportPointIndex);

        /// The control points of the two support points.
        TrackDefinition::ControlPoint* PointStart() const override;
        TrackDefinition::ControlPoint* PointEnd() const override;
        void Refresh() override { UpdateHighMesh(); }

    protected:
        int StartSample() const override;
        int EndSample() const override;
        float OutlineHalfWidth(float /*t*/) const override { return OUTLINE_HALF_WIDTH; }
        float MeshWidth(float /*t*/) const override { return TRACK_WIDTH; }
        float Green(int f, float s, bool splitBand, const engine::Vector3& position) const override;

    private:
        SlalomEditorRenderer* mRenderer;
    };

    /// The editor material of every piece (template data).
    std::shared_ptr<engine::Material> Material;
    /// Pole templates of the colours red and blue, and of every other colour (template data).
    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;
    const Flag* FlagPrefabGrey = nullptr;

    SlalomEditorRenderer() = default;

    /// Gate data, support points, pieces, poles (three times the template's size), line, race line, then three
    /// time-sliced passes (indices, outlines, meshes).
    engine::Task<engine::Result<void>> Refresh() override;
    /// The point projected again, the course model and its line rebuilt, then the pieces meeting the point's sample.
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    void UpdateVisibility(const engine::Vector3& /*cameraPosition*/, const engine::Vector3& /*cameraDirection*/) override
    {
    }
    bool IsValid() const override;
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    const Flag* GetFlagPrefab(Flag::EFlagColor color) const override;

    /// Signed turn of the line at sample `sampleIdx` (positive to the right), radians; 0 for samples 0 and 1.
    float SignedBendAngle(int sampleIdx) const;
    Segment* GetSegment(int i) const;

protected:
    SlalomEditorRenderer(const SlalomEditorRenderer& other) = default;
};

} // namespace korveld
