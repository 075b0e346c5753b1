/*
 * Guides a finished skier along the run-out path, one call per tick. The distance along the path
 * drives everything: it sets the target speed, which advances the distance, and its fraction of
 * the path length selects offset, pose and state changes. The first tick captures the skier's
 * position, direction and pose, and later ticks blend from these values. States only move forward,
 * from Start through Running and FinishAnim to Stopped.
 */
#include "game/physics/FinishController.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/course/FinishSpline.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierWorld.h"

namespace korveld
{

using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;

FinishController::FinishController(ISkierRaceContext* gamePlay, const FinishSpline* finishSpline)
    : mGamePlay(gamePlay), mFinishSpline(finishSpline)
{
}

void FinishController::HandleSteering(SkierPhysicsBase& physics, float& forward, float& steering, float& desiredSpeed,
                                      Vector3& position, Vector3& direction)
{
    if (mFinishSpline == nullptr || !mFinishSpline->IsValid())
    {
        // Without a usable path the progress is undefined: leave the target at the skier so it comes to rest.
        if (!mWarnedUnusable)
        {
            engine::Log::Warning("finish run-out has no path, the skier stops at the line");
            mWarnedUnusable = true;
        }
        return;
    }
    const float dt = (mGamePlay != nullptr ? mGamePlay->World() : SkierWorld::Unbound()).FixedStep;
    const float length = mFinishSpline->GetLength();
    // Taken before the distance advances, so speed, offset fade, pose and state changes in this
    // tick all use the fraction at its start.
    const float t = mDistAlongSpline / length;

    // 1.25 and 5 map 0..0.8 and 0.8..1 of the path onto 0..1.
    desiredSpeed = t < RUN_OUT_SLOWDOWN_AT ? Lerp(RUN_OUT_SPEED_AT_LINE, RUN_OUT_SPEED_LATE, t * 1.25f)
                                           : Lerp(RUN_OUT_SPEED_LATE, 0.0f, (t - RUN_OUT_SLOWDOWN_AT) * 5.0f);

    // Must be read before the distance advances; the height step below is the difference between
    // the two points.
    const Vector3 before = mFinishSpline->GetPosition(mDistAlongSpline);
    mDistAlongSpline = engine::Mathf::Min(mDistAlongSpline + desiredSpeed * dt, length);
    Vector3 splinePoint;
    Vector3 splineDirection;
    float curvature = 0.0f;
    mFinishSpline->GetSplineData(mDistAlongSpline, splinePoint, splineDirection, curvature);

    const Vector3 physicsPosition = physics.GetPosition();
    switch (mState)
    {
    case EState::Start:
        // Horizontal only, because the height is carried over from the skier and not from the
        // path.
        mOffsetFromSpline = Vector3(physicsPosition.x - splinePoint.x, 0.0f, physicsPosition.z - splinePoint.z);
        mLastDirection = physics.ForwardVector();
        mLastPosition = physicsPosition;
        mLastSteering = physics.GetCurrentBalance();
        mLastForward = physics.GetCurrentForward();
        // Maps the pose from -1..1 to 0..1, the scale the pose blend below works in.
        mInitialForwardT = (physics.GetCurrentForward() + 1.0f) * 0.5f;
        forward = mLastForward;
        steering = mLastSteering;
        if (mGamePlay != nullptr)
        {
            mGamePlay->SetFinishZoom(RUN_OUT_ZOOM);
        }
        // Leaves the switch without returning, so this first tick also runs the blending below
        // with the values just captured.
        mState = EState::Running;
        break;
    case EState::Running:
    case EState::FinishAnim:
        break;
    // Holds the skier at its own position and heading in the standing pose, skipping all blending.
    case EState::Stopped:
        position = physicsPosition;
        direction = physics.ForwardVector();
        steering = 0.0f;
        forward = -1.0f;
        return;
    }

    // The offset from the path fades out over its first half; the height follows the skier's own, moved by the
    // path's height change over this step.
    position = splinePoint + mOffsetFromSpline * (1.0f - InverseLerp(0.0f, OFFSET_FADE_END, t));
    // If the path drops 0.2 m in this step, the target lies 0.2 m below the skier's present
    // height.
    position.y = physicsPosition.y - (before.y - splinePoint.y);

    mLastDirection = Vector3::Lerp(mLastDirection, (position - mLastPosition).Normalized(), DIRECTION_SMOOTHING);
    direction = mLastDirection;

    mLastSteering = Lerp(mLastSteering, Clamp(curvature * CURVATURE_STEERING, -1.0f, 1.0f), STEERING_SMOOTHING);
    steering = mLastSteering;

    float u = 0.0f;
    if (t < POSE_NEUTRAL_AT)
    {
        // u = 0.5 becomes pose 0 (neutral) and u = 0 becomes -1 (standing) once mapped back below.
        u = Lerp(mInitialForwardT, 0.5f, InverseLerp(0.0f, POSE_NEUTRAL_AT, t));
    }
    else
    {
        u = Lerp(0.5f, 0.0f, InverseLerp(POSE_NEUTRAL_AT, POSE_STANDING_AT, t));
    }
    mLastForward = Lerp(mLastForward, Lerp(-1.0f, 1.0f, u), POSE_SMOOTHING);
    forward = mLastForward;

    // Lower per tick the more the skier is tucked.
    position.y -= Lerp(0.0f, TUCK_LOWERING, (mLastForward + 1.0f) * 0.5f);
    // Stored after the lowering, so the next tick's direction is measured from the final target.
    mLastPosition = position;

    // The state check lets the animation trigger only once. Because of the else, stopping comes at
    // least one tick later.
    if (t > ANIMATION_AT && mState == EState::Running)
    {
        mState = EState::FinishAnim;
        // Without a race context the skier counts as not having won.
        const bool won = mGamePlay != nullptr && mGamePlay->HasPlayerWon(&physics);
        if (ISkierVisuals* visuals = physics.GetSkierVisuals())
        {
            if (won)
            {
                visuals->TriggerWin();
            }
            else
            {
                visuals->TriggerLoose();
            }
        }
    }
    else if (t >= STOP_AT && mState == EState::FinishAnim)
    {
        mState = EState::Stopped;
        if (mGamePlay != nullptr)
        {
            mGamePlay->SetFinishZoom(STOPPED_ZOOM);
        }
    }
}

} // namespace korveld
