#pragma once

#include "game/model/TrackDefinition.h"

namespace korveld
{

class TrackRenderer;

/// One course piece: the stretch between two consecutive control points (two consecutive support points in
/// slalom). A discipline renderer derives its own segment that builds the piece's meshes, borders and poles; the
/// base knows only its renderer, its start control point and how high the meshes float above the ground.
class TrackSegment
{
public:
    /// Height in metres the discipline meshes are raised above the projected ground.
    float TrackElevation = 0.2f;

    /// A piece of `trackRenderer`'s course starting at control point `controlPointIndex`.
    TrackSegment(TrackRenderer& trackRenderer, int controlPointIndex);
    virtual ~TrackSegment() = default;
    TrackSegment(const TrackSegment&) = delete;
    TrackSegment& operator=(const TrackSegment&) = delete;

    /// The start control point; null when the index lies outside the course.
    virtual TrackDefinition::ControlPoint* PointStart() const;
    /// The end control point (index + 1); null when it lies outside the course.
    virtual TrackDefinition::ControlPoint* PointEnd() const;
    /// Rebuilds the piece (meshes, colliders, borders, poles) from the current samples.
    virtual void Refresh() = 0;
    /// Destroys everything the piece created.
    virtual void Remove() = 0;
    /// Whether the piece satisfies the editor's rules.
    virtual bool IsValid() const = 0;

    /// Re-points the segment to another span.
    void SetControlPointIndex(int controlPointIndex) { mControlPointIndex = controlPointIndex; }
    int IndexStart() const { return mControlPointIndex; }
    int IndexEnd() const { return mControlPointIndex + 1; }
    /// Number of control points of the renderer's course (0 without a course).
    int CpCount() const;
    /// Course distance from the start point's sample to the end point's sample, metres; 0 when either is missing.
    float GetLength() const;

    TrackRenderer& GetTrackRenderer() const { return *mTrackRenderer; }

protected:
    TrackRenderer* mTrackRenderer;
    int mControlPointIndex;
};

} // namespace korveld
