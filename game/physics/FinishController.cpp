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
    const float t = mDistAlongSpline / length;

    desiredSpeed = t < 0.8f ? Lerp(20.0f, 15.0f, t * 1.25f) : Lerp(15.0f, 0.0f, (t - 0.8f) * 5.0f);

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
        mOffsetFromSpline = Vector3(physicsPosition.x - splinePoint.x, 0.0f, physicsPosition.z - splinePoint.z);
        mLastDirection = physics.ForwardVector();
        mLastPosition = physicsPosition;
        mLastSteering = physics.GetCurrentBalance();
        mLastForward = physics.GetCurrentForward();
        mInitialForwardT = (physics.GetCurrentForward() + 1.0f) * 0.5f;
        forward = mLastForward;
        steering = mLastSteering;
        if (mGamePlay != nullptr)
        {
            mGamePlay->SetFinishZoom(10.0f);
        }
        mState = EState::Running;
        break;
    case EState::Running:
    case EState::FinishAnim:
        break;
    case EState::Stopped:
        position = physicsPosition;
        direction = physics.ForwardVector();
        steering = 0.0f;
        forward = -1.0f;
        return;
    }

    // The offset from the path fades out over its first half; the height follows the skier's own, moved by the
    // path's height change over this step.
    position = splinePoint + mOffsetFromSpline * (1.0f - InverseLerp(0.0f, 0.5f, t));
    position.y = physicsPosition.y - (before.y - splinePoint.y);

    mLastDirection = Vector3::Lerp(mLastDirection, (position - mLastPosition).Normalized(), 0.1f);
    direction = mLastDirection;

    mLastSteering = Lerp(mLastSteering, Clamp(curvature * -10.0f, -1.0f, 1.0f), 0.1f);
    steering = mLastSteering;

    float u = 0.0f;
    if (t < 0.2f)
    {
        u = Lerp(mInitialForwardT, 0.5f, InverseLerp(0.0f, 0.2f, t));
    }
    else
    {
        u = Lerp(0.5f, 0.0f, InverseLerp(0.2f, 0.7f, t));
    }
    mLastForward = Lerp(mLastForward, Lerp(-1.0f, 1.0f, u), 0.5f);
    forward = mLastForward;

    // Up to 5 mm lower per tick in the tuck.
    position.y -= Lerp(0.0f, 0.005f, (mLastForward + 1.0f) * 0.5f);
    mLastPosition = position;

    if (t > 0.94f && mState == EState::Running)
    {
        mState = EState::FinishAnim;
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
    else if (t >= 0.99f && mState == EState::FinishAnim)
    {
        mState = EState::Stopped;
        if (mGamePlay != nullptr)
        {
            mGamePlay->SetFinishZoom(1.0f);
        }
    }
}

} // namespace korveld
