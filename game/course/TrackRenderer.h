#pragma once

#include "engine/async/IMillisecondClock.h"
#include "engine/async/Task.h"
#include "engine/core/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"
#include "game/course/TrackSegment.h"
#include "game/model/TrackDefinition.h"
#include "game/course/IRaceCourse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace korveld::engine
{
class Terrain;
}

namespace korveld
{

class FlagPair;
class ISegmentManager;
class ITerrainManager;
class WeatherSetting;

/// Abstract base of every course renderer (race, editor and preview). It lays a course definition onto the
/// terrain: projects the control points, fits a parametric cubic spline through them on the ground plane, samples
/// it every GetSampleDistance() metres, projects each sample, measures the course distance, binds every control
/// point to its nearest sample, gives every sample a width, and computes the race line. The discipline renderers
/// build their segments, gates and meshes on these samples; physics, gameplay and the cameras query them.
///
/// The passes are asynchronous: they wait for the end of the frame once more than MAX_TIME_PER_FRAME milliseconds
/// of work were done in the current frame (clock: SetBudgetClock, the steady clock by default). Where they yield
/// never changes what they compute. Callers await every pass before reading the samples or starting another one.
/// A pass answers a failure (and keeps the samples as far as they were built) when the spline cannot be fitted.
class TrackRenderer : public engine::Component, public IRaceCourse
{
public:
    /// Work budget of every pass per frame, milliseconds.
    static constexpr int MAX_TIME_PER_FRAME = 50;

    /// One sample of the course centre line (all zero when created).
    class SamplePoint
    {
    public:
        /// On the ground, world metres.
        engine::Vector3 Position;
        /// Course length from sample 0, summed over the 3D chords, metres.
        float Distance = 0.0f;
        /// Horizontal unit vector to the right of the course direction (written by the race-line pass).
        engine::Vector3 Normal;
        /// Course width, metres.
        float Width = 0.0f;
        /// Signed offset of the race line along Normal, metres (written by the race-line pass).
        float RaceLineDist = 0.0f;

        engine::Vector2 Position2d() const { return {Position.x, Position.z}; }
        engine::Vector3 RaceLinePos() const { return Position + Normal * RaceLineDist; }
    };

    /// Layer mask every ground projection casts against (set in the template).
    std::uint32_t TerrainLayer = ~0u;
    /// Layer number the discipline renderers give their course mesh objects (set in the template).
    int TrackLayer = 0;

    ~TrackRenderer() override;

    // ---- Passes (asynchronous) ----

    /// Stores the course (shared with its owner: control points are written back), weather, terrain manager
    /// (may be null: no clamping) and segment manager (may be null), projects every control point, then Refresh.
    virtual engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                          const WeatherSetting* weatherSettings,
                                                          ITerrainManager* terrainManager,
                                                          ISegmentManager* segmentManager);
    /// Rebuilds the course from the control points (base: the spline pass).
    virtual engine::Task<engine::Result<void>> Refresh();
    /// Re-projects one moved control point (rays of 100 m), then rebuilds the spline.
    virtual engine::Task<engine::Result<void>> RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint);
    /// Samples, distances, control-point binding and widths. Fewer than two control points: nothing changes.
    virtual engine::Task<engine::Result<void>> RecalculateSpline();
    /// RaceLineDist and Normal of every sample. Fewer than two control points: nothing changes.
    virtual engine::Task<engine::Result<void>> RecalculateRaceLine();
    /// Projects every control point onto the terrain (rays of 1000 m).
    engine::Task<engine::Result<void>> ReProjectControlPoints();
    /// The race-line smoothing step, in place in course order: each RaceLineDist becomes the sum over samples
    /// j - 2, j - 1, j and j + 1 (indices clamped, the first two already smoothed) divided by 5.
    static void SmoothRaceLineOffsets(std::vector<SamplePoint>& samples);

    // ---- Virtual queries ----

    /// Spacing of the samples, metres.
    virtual float GetSampleDistance() const { return 2.0f; }
    /// Gate `idx`; the base has none.
    virtual FlagPair* GetFlagPair(int idx);
    /// The gates in course order; the base has none (null).
    const std::vector<FlagPair>* GetFlagPairs() const override;
    /// Start pose of the skier: control point 1 and the centre-line direction there, flattened. Courses with
    /// fewer than two control points or samples start at control point 0 (or the origin) facing +z.
    void GetStartPosition(engine::Vector3& position, engine::Vector3& direction) const override;
    /// The centre line at gate `flagIdx`'s control point: the spline position and tangent at that sample's
    /// distance along the course.
    engine::Result<CoursePose> GetGatePose(std::int32_t flagIdx) override;
    /// The course layer or a layer of the terrain mask.
    bool IsGroundLayer(int layer) const override;
    /// Box of all sample positions; an empty box at the origin without samples.
    virtual engine::Bounds GetBounds() const;
    /// Level of detail and visibility of the course pieces for the camera (called after the frame's updates).
    virtual void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection) = 0;
    /// Point beside control point `cpIdx` towards the inside of the curve: the curve angle times `factor`,
    /// clamped to +-0.7, of the half width. The zero vector for an index outside the course.
    virtual engine::Vector3 GetCurveRacelineDeviationPoint(int cpIdx, float factor) const;
    /// Removes the course pieces (each segment's Remove, then the list is emptied); also runs on destruction.
    void Release() override;
    /// Destroys the renderer's object at the end of the frame.
    void DestroyRenderer() override;
    /// Whether the course is valid (track editor).
    virtual bool IsValid() const = 0;
    /// Ground points where the course crosses itself (track editor).
    virtual std::vector<engine::Vector2> SelfIntersections() const = 0;

    // ---- Course queries ----

    /// The ground under or above `position`: x and z clamped to the terrain's extent when a terrain manager is
    /// set, then a ray of length `distance` cast straight down from half of it above. Without a hit: the clamped
    /// position with an upward normal.
    engine::RaycastHit ProjectToGround(const engine::Vector3& position, float distance) const;
    /// Unit direction of the centre line at sample `idx` (over samples idx - 2 .. idx + 2); zero with fewer than
    /// two samples.
    engine::Vector3 GetSamplePointTangent(int idx) const;
    /// Signed turn of the centre line around sample `sampleIdx`, radians; 0 for samples 0 and 1.
    float GetSignedCurveAngle(int sampleIdx) const;
    /// Whether the straight line start-end stays strictly inside the course over samples startIdx .. endIdx - 1,
    /// with the width interpolated from startWidth to endWidth. True when endIdx <= startIdx.
    bool IsLineInsideTrack(const engine::Vector3& start, const engine::Vector3& end, int startIdx, int endIdx,
                           float startWidth, float endWidth) const;
    /// Distance of the last sample, metres; 0 without samples.
    float Length() const;
    /// The sample nearest to `position` on the ground plane, searched around the nearest control point; -1 without
    /// control points or samples.
    int GetClosestSampleOnTrackSpline(const engine::Vector3& position) const;
    /// Where `position` lies along the course as a fraction of Length (below 0 or above 1 beyond the ends),
    /// walking from the caller's running sample index `startIndex` (negative: a fresh search), which is updated.
    /// Exactly 0 at the first sample and 1 at the last one; 0 without a course.
    float GetSplinePosFromWorldPos(const engine::Vector3& position, std::int32_t& startIndex) const override;
    /// Point on the centre line at course distance `distance` (clamped to 0..Length); the zero vector without a
    /// course.
    engine::Vector3 GetTrackSplinePos(float distance) const;
    /// Point and unit direction of the centre line at course distance `distance`; sample 0 (or the origin) and
    /// +z when nothing matches.
    void GetTrackSplinePosTan(float distance, engine::Vector3& position, engine::Vector3& tangent) const;
    /// Race-line point nearest to `position`; the zero vector without samples.
    engine::Vector3 GetClosestPointOnRaceLine(const engine::Vector3& position) const;
    /// Index of the first control point whose sample index is at least `sampleIndex`; the last control point when
    /// there is none, -1 without control points.
    int GetNextCpFromSampleIndex(int sampleIndex) const;

    // ---- Properties ----

    const std::vector<SamplePoint>& SamplePoints() const { return mSamplePoints; }
    std::vector<SamplePoint>& SamplePoints() { return mSamplePoints; }
    const TrackDefinition* GetTrackDefinition() const override { return mTrackDefinition; }
    TrackDefinition* GetTrackDefinition() { return mTrackDefinition; }
    const std::vector<std::unique_ptr<TrackSegment>>& TrackSegments() const { return mTrackSegments; }
    ISegmentManager* SegmentManager() const { return mSegmentManager; }
    ITerrainManager* TerrainManager() const { return mTerrainManager; }
    /// Weather of the stored setting; Sun without one.
    WeatherType GetWeather() const override;
    const WeatherSetting* WeatherSettings() const { return mWeatherSettings; }
    /// The terrain of the stored terrain manager, or null.
    engine::Terrain* GetTerrain() const;

    /// Clock of the frame budget (null: the steady clock). Must outlive every running pass.
    void SetBudgetClock(const engine::IMillisecondClock* clock) { mBudgetClock = clock; }
    /// End-of-frame waits taken by the passes so far.
    int BudgetWaits() const { return mBudgetWaits; }

protected:
    TrackRenderer() = default;
    TrackRenderer(const TrackRenderer& other);

    void OnDestroy() override;

    /// Keeps one segment per span: drops (Remove) segments beyond the span count from the end, re-points the
    /// others to their span or makes new ones with `create(span)`, and refreshes each in course order.
    void UpdateSegments(const std::function<std::unique_ptr<TrackSegment>(int)>& create);

    /// Appends the sample over ground-plane point (x, z), projected with a ray of 20000 m; its distance continues
    /// from the last sample unless it is the `first`.
    void AppendSample(float x, float z, bool first);
    /// The first sample of each of `points` (at least one) on a centre line through them, every span getting
    /// max(2, trunc(length × perMetre)) samples; the last entry is the last sample.
    static std::vector<int> SpanFirstSamples(const std::vector<engine::Vector3>& points, float perMetre);
    /// The parametric spline through the ground-plane (x, z) of `points`, sampled `n` times into xs and zs; a
    /// failure is logged as "<what> could not be fitted: <reason>".
    static engine::Result<void> FitGroundLine(const std::vector<engine::Vector3>& points, int n, std::vector<float>& xs,
                                              std::vector<float>& zs, std::string_view what);
    /// Refreshes the segments that start or end at the control point's sample (nothing for null).
    void RefreshSegmentsAt(const TrackDefinition::ControlPoint* controlPoint);

    const engine::IMillisecondClock& BudgetClock() const;
    void CountBudgetWaits(int waits) { mBudgetWaits += waits; }

    std::vector<SamplePoint> mSamplePoints;
    TrackDefinition* mTrackDefinition = nullptr;
    std::vector<std::unique_ptr<TrackSegment>> mTrackSegments;
    ISegmentManager* mSegmentManager = nullptr;
    const WeatherSetting* mWeatherSettings = nullptr;
    ITerrainManager* mTerrainManager = nullptr;

private:
    struct WalkResult
    {
        int index = 0;
        int lo = 0;
        int hi = 0;
    };
    /// Walks from sample `start` to the nearest sample along the course (logs long walks).
    WalkResult WalkToNearest(const engine::Vector3& position, int start) const;
    float SqrDistanceTo(const engine::Vector3& position, int sampleIndex) const;
    int ControlPointCount() const;
    TrackDefinition::ControlPoint& Cp(int index) const;
    /// Finds the sample a (cp[k - 1] < a <= cp[k], by sample index) whose distance first reaches `distance`;
    /// false when nothing matches.
    bool FindSpanSample(float distance, int& sample) const;

    const engine::IMillisecondClock* mBudgetClock = nullptr;
    int mBudgetWaits = 0;
};

} // namespace korveld
