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

    /// Target speeds along the path: at the line, at RUN_OUT_SLOWDOWN_AT of the path (falling linearly between),
    /// and at its end, m/s.
    static constexpr float RUN_OUT_SPEED_AT_LINE = 20.0f;
    static constexpr float RUN_OUT_SPEED_LATE = 15.0f;
    static constexpr float RUN_OUT_SLOWDOWN_AT = 0.8f;
    /// Fraction of the path over which the skier's offset from it fades out.
    static constexpr float OFFSET_FADE_END = 0.5f;
    /// Per-tick smoothing of the direction and of the steering, and the steering per unit of path curvature.
    static constexpr float DIRECTION_SMOOTHING = 0.1f;
    static constexpr float STEERING_SMOOTHING = 0.1f;
    static constexpr float CURVATURE_STEERING = -10.0f;
    /// The pose: from the race pose to neutral by POSE_NEUTRAL_AT of the path, to standing by POSE_STANDING_AT,
    /// smoothed per tick by POSE_SMOOTHING.
    static constexpr float POSE_NEUTRAL_AT = 0.2f;
    static constexpr float POSE_STANDING_AT = 0.7f;
    static constexpr float POSE_SMOOTHING = 0.5f;
    /// Lowering per tick in the tuck, metres.
    static constexpr float TUCK_LOWERING = 0.005f;
    /// Path fractions at which the win or lose animation starts and the skier stops.
    static constexpr float ANIMATION_AT = 0.94f;
    static constexpr float STOP_AT = 0.99f;
    /// Tower-camera zoom while running out and once stopped.
    static constexpr float RUN_OUT_ZOOM = 10.0f;
    static constexpr float STOPPED_ZOOM = 1.0f;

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
