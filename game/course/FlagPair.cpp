/*
 * Judges one movement step of a skier against a gate of two poles. SetPositions caches the gate's
 * flat geometry, TakeRadius its pole radius, and PassedFlag works from those cached values, so
 * poles moved later need a new Set. The verdict is reached in order: crossing of the gate line,
 * place of the crossing, foot contact, then body contact, where foot contact can overrule a pass.
 */
#include "game/course/FlagPair.h"

#include "engine/math/Mathf.h"
#include "game/course/Flag.h"
#include "game/model/util/Math2d.h"

#include <algorithm>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

FlagPair::FlagPair() = default;

FlagPair::FlagPair(Flag* rightFlag, Flag* leftFlag, TrackDefinition::ControlPoint* controlPoint)
    : mFlagRight(rightFlag), mFlagLeft(leftFlag), mControlPoint(controlPoint)
{
    SetPositions(rightFlag != nullptr ? rightFlag->Position() : Vector3::Zero(),
                 leftFlag != nullptr ? leftFlag->Position() : Vector3::Zero());
    TakeRadius();
}

void FlagPair::Set(Flag* rightFlag, Flag* leftFlag, const Vector3& rightPos, const Vector3& leftPos,
                   TrackDefinition::ControlPoint* controlPoint, bool bidirectional)
{
    mFlagRight = rightFlag;
    mFlagLeft = leftFlag;
    SetPositions(rightPos, leftPos);
    mControlPoint = controlPoint;
    mBidirectional = bidirectional;
    TakeRadius();
}

// One radius serves both poles: the right pole's if there is one, otherwise the left's.
void FlagPair::TakeRadius()
{
    if (const Flag* right = mFlagRight.Get())
    {
        mFlagRadius = right->Radius();
    }
    else if (const Flag* left = mFlagLeft.Get())
    {
        mFlagRadius = left->Radius();
    }
    else
    {
        mFlagRadius = 0.0f;
    }
}

void FlagPair::SetPositions(const Vector3& right, const Vector3& left)
{
    mRightPos = right;
    mLeftPos = left;
    mFlagRight2d = Math2d::AsVector2(right);
    mFlagLeft2d = Math2d::AsVector2(left);
    mCenter2d = (mFlagRight2d + mFlagLeft2d) * 0.5f;
    mRadius = Vector2::Distance(mFlagRight2d, mFlagLeft2d) * 0.5f;
    const Vector2 d = mFlagLeft2d - mFlagRight2d;
    // The normal points to the far side of the gate, with the right pole on the right. Right (1,
    // 0) and left (-1, 0) give d = (-2, 0) and the normal (0, 1).
    mNormal2d = Vector2(d.y, -d.x).Normalized();
}

FlagPair::PassType FlagPair::PassedFlag(const Vector3& bodyPosPrev, const Vector3& bodyPosNext,
                                        const Vector3& leftFootPos, const Vector3& rightFootPos, float& interpolator,
                                        bool allowFlagHit) const
{
    interpolator = 0.0f;
    const Vector2 p = Math2d::AsVector2(bodyPosPrev);
    const Vector2 q = Math2d::AsVector2(bodyPosNext);
    const Vector2 v = q - p;
    // A position exactly on the gate line is not in front.
    auto inFront = [&](const Vector2& position) { return Vector2::Dot(position - mCenter2d, mNormal2d) > 0.0f; };
    const bool prevInFront = inFront(p);
    const bool nextInFront = inFront(q);
    // A step ending exactly on the line is not yet a crossing; the next one, starting there and
    // moving on, is. So one forward run is not counted twice.
    if (prevInFront == nextInFront)
    {
        return PassType::Not_Passed;
    }
    if (!nextInFront && !mBidirectional)
    {
        return PassType::Not_Passed;
    }

    const Vector2 crossing = Math2d::Intersect(mFlagLeft2d, mFlagRight2d, p, q);
    const float dR = Math2d::PointLineDistance(p, q, mFlagRight2d);
    const float dL = Math2d::PointLineDistance(p, q, mFlagLeft2d);
    auto footDistance = [&](const Vector3& foot)
    {
        // Each foot is given the body's step as its direction, so this measures how near the
        // foot's own track comes to a pole.
        const Vector2 f = Math2d::AsVector2(foot);
        return std::min(Math2d::PointLineDistance(f, f + v, mFlagRight2d),
                        Math2d::PointLineDistance(f, f + v, mFlagLeft2d));
    };
    const float footR = footDistance(rightFootPos);
    const float footL = footDistance(leftFootPos);

    float y = bodyPosNext.y;
    PassType result = PassType::Missed;
    const bool crossed = !(crossing.x == 0.0f && crossing.y == 0.0f);
    if (crossed && Vector2::Distance(mCenter2d, crossing) <= mRadius)
    {
        result = PassType::Passed;
        const float stepLength = v.Magnitude();
        if (stepLength > 0.0f)
        {
            // A crossing 0.3 m into a 1.2 m step gives 0.25; a body height going from 10 to 9.6 is
            // then taken as 9.9 at the gate.
            interpolator = Vector2::Distance(crossing, p) / stepLength;
            y = engine::Mathf::Lerp(bodyPosPrev.y, bodyPosNext.y, interpolator);
        }
    }
    else
    {
        result = mBidirectional ? PassType::Not_Passed : PassType::Missed;
    }

    // Hidden gates judge the crossing only; no pole can be hit.
    if (mControlPoint != nullptr && mControlPoint->GateType == TrackDefinition::EGateType::Hidden)
    {
        return result;
    }

    if (std::min(footR, footL) < mFlagRadius + RADIUS_FOOT)
    {
        // The feet decide that there is contact, but the body's distance decides which pole it
        // was.
        const bool left = dL < dR;
        Flag* pole = left ? mFlagLeft.Get() : mFlagRight.Get();
        if (pole == nullptr)
        {
            return result;
        }
        const float base = left ? mLeftPos.y : mRightPos.y;
        // This replaces even a Passed result: a low body crashes, and one at or above the crash
        // height has missed the gate.
        result = y < base + HEIGHT_FLAG_CRASH ? PassType::HitCrash : PassType::Missed;
        if (y < base + HEIGHT_FLAG_TOTAL && allowFlagHit)
        {
            pole->Hit(left ? -dL : -dR);
        }
        return result;
    }

    if (result == PassType::Passed && std::min(dR, dL) < mFlagRadius + RADIUS_BODY)
    {
        Flag* right = mFlagRight.Get();
        if (y < mRightPos.y + HEIGHT_FLAG_TOTAL && dR < mFlagRadius + RADIUS_BODY && allowFlagHit && right != nullptr)
        {
            right->Hit(-dR);
        }
        Flag* left = mFlagLeft.Get();
        if (y < mLeftPos.y + HEIGHT_FLAG_TOTAL && dL < mFlagRadius + RADIUS_BODY && allowFlagHit && left != nullptr)
        {
            left->Hit(dL);
        }
        // Height and allowFlagHit only decide whether a pole swings, not this result. In a narrow
        // gate both poles may swing.
        return PassType::HitPassed;
    }
    return result;
}

} // namespace korveld
