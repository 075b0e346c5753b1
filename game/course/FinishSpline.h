#pragma once

#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"

#include <vector>

namespace korveld
{

/// The run-out behind a finish line: a smooth path through authored points, sampled about once per metre and laid
/// onto the ground, along which a finished skier is steered to a stop.
///
/// With fewer than two authored points no path is built and IsValid() answers false: the queries then answer the
/// first authored point (or the object's position) with the object's forward direction and curvature 0, and
/// callers should not steer along it.
class FinishSpline : public engine::Component
{
public:
    KV_COMPONENT_CLONE(FinishSpline)

    /// Authored points in run-out order, world metres.
    std::vector<engine::Vector3> Points;

    /// Builds the path (RecalcSpline).
    void Init();
    /// Samples: 1 plus, per pair of consecutive points, the larger of 2 and their distance in whole metres, fitted
    /// through the points' x and z and projected onto the first surface within 5 m of a height guess taken from
    /// the authored points. Nothing is built (the samples are cleared) with fewer than two points or when the
    /// points cannot be fitted (logged).
    void RecalcSpline();
    /// Whether a path was built (at least two samples).
    bool IsValid() const { return mSamplePoints.size() >= 2; }
    /// Usable length in metres: the sample count minus one; 0 without a path.
    float GetLength() const;
    /// Point at `length` metres along the path (clamped to its ends).
    engine::Vector3 GetPosition(float length) const;
    /// Point, unit direction and signed curvature at `length` metres along the path; the curvature is negative
    /// where the path turns towards the right of its direction of travel, 0 at the last sample.
    void GetSplineData(float length, engine::Vector3& position, engine::Vector3& direction, float& curvature) const;
    /// A ray of length `distance` straight down from half of it above `position` (all layers, no clamping);
    /// without a hit: the position itself with an upward normal.
    static engine::RaycastHit ProjectToGround(const engine::Vector3& position, float distance);

    const std::vector<engine::Vector3>& SamplePoints() const { return mSamplePoints; }

    /// Authoring: appends `point` to Points, then moves every authored point onto the first surface hit by a ray
    /// cast straight down from 1000 m above it (points without a surface below stay).
    void AddPoint(const engine::Vector3& point);
    /// Authoring: moves every authored point onto the ground as AddPoint does.
    void SnapPointsToGround();

private:
    struct Step
    {
        int a = 0;
        int b = 0;
        float f = 0.0f;
    };
    Step StepAt(float length) const;
    engine::Vector3 FallbackPosition() const;

    std::vector<engine::Vector3> mSamplePoints;
};

} // namespace korveld
