#pragma once

#include "engine/math/Vector3.h"

#include <cstdint>

namespace korveld
{

class FinishSpline;
class ISkierRaceContext;
class SkierPhysicsBase;

/// The finish run-out of one finished racer, held by its physics until the next reset. Each tick it moves a
/// target point along the finish area's run-out path at a falling target speed (20 m/s at the line, 15 m/s at 80 %
/// of the path, 0 at its end), eases the skier from where it crossed the line onto the path over the first half,
/// steers with the path's curvature, brings the skier from its race pose into a standing pose, and near the end
/// triggers the win or lose animation and sets the race camera's finish zoom.
///
/// A path with fewer than two samples (or none) is not used: the target stays at the skier, which then stops.
class FinishController
{
public:
    /// Stored numbers.
    enum class EState : std::int32_t
    {
        Start = 0,
        Running = 1,
        FinishAnim = 2,
        Stopped = 3,
    };

    /// Neither is owned; both must outlive the controller (the race driver and its finish area do).
    FinishController(ISkierRaceContext* gamePlay, const FinishSpline* finishSpline);

    /// Called by the physics tick while finished. `forward`, `steering`, `position` (entering as the model
    /// position) and `direction` (the physics' own direction) are overwritten; `desiredSpeed` receives the target
    /// speed in m/s (not read by the physics).
    void HandleSteering(SkierPhysicsBase& physics, float& forward, float& steering, float& desiredSpeed,
                        engine::Vector3& position, engine::Vector3& direction);

    EState State() const { return mState; }
    /// Distance of the target point along the path, in path samples (about metres).
    float DistAlongSpline() const { return mDistAlongSpline; }

private:
    ISkierRaceContext* mGamePlay = nullptr;
    const FinishSpline* mFinishSpline = nullptr;
    float mLastSteering = 0.0f;
    float mLastForward = 0.0f;
    float mInitialForwardT = 0.0f;
    float mDistAlongSpline = 0.0f;
    engine::Vector3 mOffsetFromSpline;
    engine::Vector3 mLastDirection;
    engine::Vector3 mLastPosition;
    EState mState = EState::Start;
    bool mWarnedUnusable = false;
};

} // namespace korveld
