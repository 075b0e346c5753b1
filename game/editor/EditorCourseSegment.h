#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/async/IMillisecondClock.h"
#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/scene/Handle.h"
#include "game/course/TrackSegment.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
class MeshRenderer;
class PhysicMaterial;
} // namespace korveld::engine

namespace korveld
{

/// One piece of the course in the track editor's renderers: its flat outline in the ground plane, a mesh draped on
/// the terrain whose vertex colours show the editor's verdict and a validity flag. The piece spans the samples
/// StartSample() .. EndSample(). For each sample seven vertices lie across the mesh width; red is 1 where that side
/// lies on the slope segments and over no other piece, green is the discipline's marker, blue marks the three
/// samples after a split-time point, alpha is 0.5 and rises with the ice around the race line. A piece is invalid
/// where a test point at its mesh edge lies over another piece (samples shared with the neighbours are not tested)
/// or, for every piece but the course's first and last, off the slope segments.
class EditorCourseSegment : public TrackSegment
{
public:
    static constexpr int VERTICES_PER_SAMPLE = 7;

    /// Creates the "Segment" object under the renderer with the "TrackHigh" part (collider only with a physics
    /// material).
    EditorCourseSegment(TrackRenderer& renderer, int index, const std::shared_ptr<engine::Material>& material,
                        const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial);
    ~EditorCourseSegment() override;

    void Remove() override;
    bool IsValid() const override { return mIsValid; }

    /// The outline from the samples of the span: every second sample and both ends, left side then right side back.
    void UpdateTrackPoly();
    /// Whether the ground point lies inside the outline (crossing rule, bounding box first).
    bool PointInTrackPoly(const engine::Vector2& point) const;
    /// The mesh with its colours, and the validity.
    void UpdateHighMesh();

    const std::vector<engine::Vector2>& Polygon() const { return mPolygon; }
    const std::shared_ptr<engine::Mesh>& Mesh() const { return mTrackMeshHigh; }

    /// The three passes of a full refresh over the pieces of `renderer` (all EditorCourseSegments), in list order:
    /// indices, then every outline, then every piece's Refresh, so the overlap rule always tests the current
    /// outlines. Waits for the end of the frame after a piece once the budget of `clock` is spent; adds the waits to
    /// `waits`. Fails when the renderer goes away meanwhile.
    static engine::Task<engine::Result<void>> RefreshPasses(engine::Handle<TrackRenderer> renderer,
                                                            const engine::IMillisecondClock& clock, int& waits);
    /// Outlines and then refreshes the pieces of `renderer` that start or end at sample `sampleIndex`.
    static void RefreshAt(TrackRenderer& renderer, int sampleIndex);
    /// Whether `point` lies inside the outline of any piece of `segments` other than `self`.
    static bool Overlaps(const std::vector<std::unique_ptr<TrackSegment>>& segments, const EditorCourseSegment* self,
                         const engine::Vector2& point);

protected:
    /// The span's first and last sample.
    virtual int StartSample() const;
    virtual int EndSample() const;
    /// Half-width of the outline and full width of the mesh at span fraction `t`, metres.
    virtual float OutlineHalfWidth(float t) const = 0;
    virtual float MeshWidth(float t) const = 0;
    /// Green of the vertex at `s` (0..1 across the width) of sample `f` at `position`, marker weight included.
    virtual float Green(int f, float s, bool splitBand, const engine::Vector3& position) const = 0;

    engine::GameObject* Root() const { return mSegmentRoot.Get(); }
    /// Whether the span is the course's first (starts at sample 0) or last (ends at the last sample).
    bool IsFirst() const;
    bool IsLast() const;

private:
    std::shared_ptr<engine::Mesh> mTrackMeshHigh;
    engine::Handle<engine::GameObject> mSegmentRoot;
    engine::Handle<engine::MeshRenderer> mHighresMeshObject;
    bool mIsValid = false;
    std::vector<engine::Vector2> mPolygon;
    engine::Vector2 mBoundMin;
    engine::Vector2 mBoundMax;
};

} // namespace korveld
