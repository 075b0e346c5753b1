#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/Handle.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/editor/EditorCourseSegment.h"

#include <memory>
#include <optional>
#include <vector>

namespace korveld::engine
{
class Material;
class PhysicMaterial;
} // namespace korveld::engine

namespace korveld
{

class Flag;

/// The track editor's course renderers of the speed disciplines (downhill and super-G): one editor segment per
/// span between consecutive control points, each with its flat outline, a mesh draped on the terrain whose vertex
/// colours show validity (red: this side lies on the ski area and over no other segment), the discipline marker
/// (green), split times (blue) and ice (alpha), the poles of the gate at its end control point and a validity flag.
/// The course is valid when every segment is: a segment is invalid where a test point 5% outside its edge lies over
/// another segment, or, for every segment but the first and the last, off the slope segments.
class SpeedEditorRenderer : public TrackRenderer
{
public:
    /// Added to a control point's width when the gate poles are placed, metres.
    static constexpr float GATE_WIDTH = 1.0f;
    /// The mesh and its test points lie this much wider than the outline.
    static constexpr float MESH_SCALE = 1.05f;

    /// One course piece between control points i and i + 1, with the gate at its end control point.
    class Segment : public EditorCourseSegment
    {
    public:
        Segment(SpeedEditorRenderer& renderer, int controlPointIndex);
        ~Segment() override;

        /// The mesh with its validity, then the gate.
        void Refresh() override;
        void Remove() override;
        void UpdateFlags();

        Flag* FlagLeft() const { return mFlagLeft.Get(); }
        Flag* FlagRight() const { return mFlagRight.Get(); }
        const std::optional<FlagPair>& GetFlagPair() const { return mFlagPair; }
        /// Colour type of the poles (super-G: 1 red, 2 blue; downhill 1 whenever there is a gate), 0 for none.
        int FlagType() const { return mFlagType; }

    protected:
        float OutlineHalfWidth(float t) const override;
        float MeshWidth(float t) const override { return 2.0f * MESH_SCALE * OutlineHalfWidth(t); }
        float Green(int f, float s, bool splitBand, const engine::Vector3& position) const override;

    private:
        void DestroyFlags();
        void PlaceFlags();

        SpeedEditorRenderer* mRenderer;
        engine::Handle<Flag> mFlagLeft;
        engine::Handle<Flag> mFlagRight;
        std::optional<FlagPair> mFlagPair;
        int mFlagType = 0;
    };

    /// The editor material of every segment mesh (template data).
    std::shared_ptr<engine::Material> Material;
    /// Physics material of the meshes' colliders; none: no colliders (template data).
    std::shared_ptr<engine::PhysicMaterial> PhysicsMaterial;

    ~SpeedEditorRenderer() override;

    /// Spline, segment count, race line, then three passes (indices, outlines, meshes and gates), time-sliced.
    engine::Task<engine::Result<void>> Refresh() override;
    /// The base single-point refresh and race line, then the segments meeting the point's sample.
    engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint) override;
    /// The editor course has no level of detail.
    void UpdateVisibility(const engine::Vector3& /*cameraPosition*/, const engine::Vector3& /*cameraDirection*/) override
    {
    }
    /// Every segment valid (true without segments).
    bool IsValid() const override;
    /// Always empty: a course running over itself is caught by the overlap rule of its segments.
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    /// The editor keeps the gates in its segments.
    FlagPair* GetFlagPair(int /*idx*/) override { return nullptr; }

    /// Segment i (a Segment of this renderer), or null.
    Segment* GetSegment(int i) const;

protected:
    SpeedEditorRenderer() = default;
    SpeedEditorRenderer(const SpeedEditorRenderer& other) = default;

    /// Pole template and colour type (0: no poles) of a segment with a gate at its end, given the number of gates
    /// placed before it in the running refresh.
    virtual std::pair<const Flag*, int> GateLook(int gatesPlaced) const = 0;
    /// Whether poles are made again when the colour type stays the same (downhill keeps its poles).
    virtual bool AlternatesColours() const = 0;
    /// The green value of vertex `s` (0..1 across the width) at sample `f`, before the marker weight.
    virtual float Green(int f, float s, bool splitBand) const = 0;

private:
    /// Gates placed so far in the running refresh.
    int mFlagCount = 0;
};

/// The downhill editor renderer: every gate from one pole template; the marker is half as strong on straight
/// stretches and after split times.
class DownhillEditorRenderer final : public SpeedEditorRenderer
{
public:
    KV_COMPONENT_CLONE(DownhillEditorRenderer)

    const Flag* FlagPrefab = nullptr;

    DownhillEditorRenderer() = default;

protected:
    DownhillEditorRenderer(const DownhillEditorRenderer& other) = default;
    std::pair<const Flag*, int> GateLook(int /*gatesPlaced*/) const override { return {FlagPrefab, 1}; }
    bool AlternatesColours() const override { return false; }
    float Green(int f, float s, bool splitBand) const override;
};

/// The super-G editor renderer: gates alternate red and blue in course order; the marker lies along the edge to
/// which the race line deviates.
class SuperGEditorRenderer final : public SpeedEditorRenderer
{
public:
    KV_COMPONENT_CLONE(SuperGEditorRenderer)

    static constexpr int FLAG_RED = 1;
    static constexpr int FLAG_BLUE = 2;

    const Flag* FlagPrefabRed = nullptr;
    const Flag* FlagPrefabBlue = nullptr;

    SuperGEditorRenderer() = default;

protected:
    SuperGEditorRenderer(const SuperGEditorRenderer& other) = default;
    std::pair<const Flag*, int> GateLook(int gatesPlaced) const override;
    bool AlternatesColours() const override { return true; }
    float Green(int f, float s, bool splitBand) const override;
};

} // namespace korveld
