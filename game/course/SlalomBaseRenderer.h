#pragma once

#include "game/course/Flag.h"
#include "game/course/FlagPair.h"
#include "game/course/SlalomGateLayout.h"
#include "game/course/TrackRenderer.h"

#include <functional>
#include <memory>
#include <vector>

namespace korveld
{

/// Abstract course renderer of slalom (race, editor and map preview). In slalom the control points are gate
/// centres and the line bends around one pole of each gate. From the control points it derives the gate data, the
/// support points the centre line runs through, the centre spline through them, the slalom race line and the pole
/// objects with one FlagPair per control point. The slalom skier reads the gate data and gameplay the gates, so
/// every number here is part of the racing behaviour and of recorded runs.
class SlalomBaseRenderer : public TrackRenderer
{
public:
    using FlagData = SlalomFlagData;
    using SupportPoint = SlalomSupportPoint;

    /// Width of the slalom course, metres; half of it is every sideways offset.
    static constexpr float TRACK_WIDTH = SlalomGateLayout::TRACK_WIDTH;

    ~SlalomBaseRenderer() override;

    /// A new empty gate list, then the base initialisation (projection and Refresh).
    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    /// Gate `idx` (one per control point); null (logged) outside the list.
    FlagPair* GetFlagPair(int idx) override;
    const std::vector<FlagPair>* GetFlagPairs() const override { return &mFlagPairs; }
    /// The centre spline through the support points (sample spacing GetSampleDistance()), binding every support
    /// point and its control point to a sample. Fewer than two support points: nothing changes.
    engine::Task<engine::Result<void>> RecalculateSpline() override;
    /// The slalom race line through deviation points beside the support points, smoothed over four taps.
    engine::Task<engine::Result<void>> RecalculateRaceLine() override;
    /// Point beside support point `spIdx` towards the inside of the bend (up to 1.35 m); `factor` is not used.
    /// The zero vector for an index outside the support points.
    engine::Vector3 GetCurveRacelineDeviationPoint(int spIdx, float factor) const override;
    void UpdateVisibility(const engine::Vector3& cameraPosition, const engine::Vector3& cameraDirection) override;
    /// Base release (segments), then every pole object is destroyed.
    void Release() override;

    /// The pole template of a colour, or null.
    virtual const Flag* GetFlagPrefab(Flag::EFlagColor color) const = 0;
    /// The deviation points of the last race-line pass, one per support point.
    const std::vector<engine::Vector3>& OptimizedCps() const { return mOptimizedCps; }

    /// Gate data, one record per control point.
    void UpdateFlagData();
    /// Support points from the gate data.
    void UpdateSupportPoints();
    /// Pole objects (made, replaced or destroyed by colour and visibility) placed at `scale`, `up` metres above the
    /// ground, and one FlagPair per control point.
    void UpdateFlagVisuals(float scale, float up);

    /// Where segment a1-a2 crosses segment b1-b2, or the zero vector.
    static engine::Vector2 Intersect(const engine::Vector2& a1, const engine::Vector2& a2, const engine::Vector2& b1,
                                     const engine::Vector2& b2)
    {
        return SlalomGateLayout::Intersect(a1, a2, b1, b2);
    }

    const std::vector<FlagData>& GetFlagData() const { return mFlagData; }
    const std::vector<SupportPoint>& SupportPoints() const { return mSupportPoints; }
    /// Support point `index`, or null outside the list.
    const SupportPoint* SupportPointAt(int index) const;
    /// The control point support point `index` belongs to, or null.
    TrackDefinition::ControlPoint* ControlPointOfSupport(int index) const;
    const std::vector<FlagPair>& FlagPairs() const { return mFlagPairs; }

protected:
    SlalomBaseRenderer() = default;
    SlalomBaseRenderer(const SlalomBaseRenderer& other) : TrackRenderer(other) {}

    /// One segment per span between the support points (rebuilt first, since segments refer to them by index):
    /// segments beyond the span count are removed from the end, missing ones made with `create` (index -1).
    void FitSegmentsToSupportPoints(const std::function<std::unique_ptr<TrackSegment>()>& create);
    /// The course model again: gate data, support points, segments fitted to them (unless `create` is empty), the
    /// poles at `poleScale`, then the spline and the race line. Fails when a pass fails or the renderer goes away.
    engine::Task<engine::Result<void>> RebuildCourseModel(std::function<std::unique_ptr<TrackSegment>()> create,
                                                          float poleScale);
    /// Two time-sliced passes over the segments in order: first every segment takes its index, then every segment
    /// is refreshed. Fails when the renderer goes away or the segment list changes meanwhile.
    engine::Task<engine::Result<void>> IndexAndRefreshSegments();

    /// Destroys every gate's pole objects.
    void ReleaseFlags();

    std::vector<FlagPair> mFlagPairs;
    std::vector<SupportPoint> mSupportPoints;
    std::vector<FlagData> mFlagData;
    std::vector<engine::Vector3> mOptimizedCps;
};

} // namespace korveld
