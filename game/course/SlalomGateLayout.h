#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korveld
{

class TrackDefinition;

/// Gate data of one slalom control point: the two pole positions, which poles show, the turning pole and the
/// side on which the skier passes.
struct SlalomFlagData
{
    /// The right pole (right as seen along the course), world metres.
    engine::Vector3 Pos1;
    /// The left pole.
    engine::Vector3 Pos2;
    bool Visible1 = false;
    bool Visible2 = false;
    /// Turning pole: 0 = Pos1, 1 = Pos2, -1 = none.
    std::int32_t TurningFlag = 0;
    /// +1 or -1: the side on which the skier passes; 0 in the start and finish records, which no pass writes.
    std::int32_t PassingSideSign = 0;
    /// Metres from Pos1 to the previous record's turning position; written for vertical gates only.
    float PrevFlagTurnPostDist = 0.0f;

    /// Pos2 when TurningFlag is 1, Pos1 when it is 0, the midpoint of the two otherwise.
    engine::Vector3 TurnPos() const;
};

/// A point the slalom centre line runs through.
struct SlalomSupportPoint
{
    SlalomSupportPoint(const engine::Vector3& position, std::int32_t controlPointIndex)
        : Position(position), ControlPointIndex(controlPointIndex)
    {
    }

    engine::Vector3 Position;
    /// The control point it belongs to.
    std::int32_t ControlPointIndex = 0;
    /// The sample point the spline pass binds it to.
    std::int32_t SampleIndex = 0;
};

/// The slalom course model: gate data and support points from a course's control points, and the small fixed
/// formulas of the slalom race line. Pure functions of their inputs; they feed the skier's line and recorded runs.
class SlalomGateLayout
{
public:
    /// Width of the slalom course in metres; half of it is every sideways offset.
    static constexpr float TRACK_WIDTH = 3.0f;
    /// A vertical gate keeps the previous passing side when its first pole is at least this far from the previous
    /// turning position, metres.
    static constexpr float VERTICAL_KEEP_SIDE_DISTANCE = 4.0f;

    /// Rewrites `flagData` for the course: resized to one fresh record per control point when its length differs,
    /// otherwise the records are reused and fields no step writes keep their values. Nothing else is written for
    /// fewer than two control points.
    static void UpdateFlagData(const TrackDefinition& track, std::vector<SlalomFlagData>& flagData);
    /// Rebuilds the support points from the gate data (one per control point, two for a vertical gate after the
    /// start). `flagData` must hold one record per control point.
    static void UpdateSupportPoints(const TrackDefinition& track, std::span<const SlalomFlagData> flagData,
                                    std::vector<SlalomSupportPoint>& supportPoints);
    /// The slalom race-line smoothing, in place over the samples' offsets (see the implementation).
    static void SmoothRaceLine(std::span<float> raceLineDist);
    /// Where segment a1-a2 crosses segment b1-b2 (ends included); the zero vector when they do not cross or are
    /// parallel.
    static engine::Vector2 Intersect(const engine::Vector2& a1, const engine::Vector2& a2, const engine::Vector2& b1,
                                     const engine::Vector2& b2);
};

} // namespace korveld
