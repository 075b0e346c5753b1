/*
 * Steps a skier who has no gates to pass: each step follows the slope segment under the skier,
 * tests slope-object edges when that segment changes, and looks for a crossing of the finish line
 * belonging to the segment. The segment and position of the previous step drive these tests, so
 * both are replaced only after the tests have used them. A crash puts the skier back at the start,
 * since there is no gate to return to.
 */
#include "game/race/PlayerLogicFree.h"

#include "engine/math/Mathf.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/IRaceArea.h"
#include "game/race/input/InputStream.h"

#include <cmath>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

PlayerLogicFree::PlayerLogicFree(GameplayBase& gameplay, RacerSetup setup)
    : PlayerLogicBase(gameplay, std::move(setup))
{
}

void PlayerLogicFree::Reset()
{
    mFinishId = -1;
    mOffPisteStartFrame = NOT_OFF_PISTE;
    PlayerLogicBase::Reset();
}

bool PlayerLogicFree::IsOffPiste() const
{
    // Strictly less, so a skier who left at frame 500 counts as off piste from 501. NOT_OFF_PISTE
    // is the largest frame value and can never be less.
    return mOffPisteStartFrame < Gameplay->Frame();
}

void PlayerLogicFree::FixedStep()
{
    SkierPhysicsBase* physics = TickPhysics();
    if (physics == nullptr)
    {
        return;
    }

    if (!HasFinished && !physics->IsCrashing())
    {
        const std::uint32_t f = Gameplay->Frame();
        const Vector3 position = physics->GetPosition();
        const Vector2 p(position.x, position.z);
        const std::int32_t s = Gameplay->CheckPlayerSegment(position, LastSegmentId);
        if (s < 0)
        {
            // Off the segments there is no finish area, so the finish test below is skipped until
            // a segment is entered again.
            mFinishId = -1;
            // Only the first step off the slope sets the frame; later steps must not move it.
            if (mOffPisteStartFrame == NOT_OFF_PISTE)
            {
                mOffPisteStartFrame = f;
            }
        }
        else
        {
            mOffPisteStartFrame = NOT_OFF_PISTE;
        }

        if (s != LastSegmentId)
        {
            // Edges are tested only in the step where the segment changes: first those of the
            // segment being left, then those of the one entered.
            if (LastSegmentId >= 0 && CheckForObjectCollision(p, LastSegmentId))
            {
                physics->Crash();
            }
            if (s >= 0)
            {
                if (CheckForObjectCollision(p, s))
                {
                    physics->Crash();
                }
                else
                {
                    mFinishId = -1;
                    if (const IRaceArea* area = Gameplay->SegmentManager())
                    {
                        mFinishId = area->GetFinishAreaId(s);
                    }
                }
            }
        }

        Vector3 finishPosition;
        Vector3 forward;
        Vector3 right;
        const IRaceArea* area = Gameplay->SegmentManager();
        if (mFinishId >= 0 && area != nullptr && area->GetFinishPosition(mFinishId, finishPosition, forward, right))
        {
            const Vector2 finish(finishPosition.x, finishPosition.z);
            const Vector2 d(forward.x, forward.z);
            const Vector2 q(LastPlayerPos.x, LastPlayerPos.z);
            // The product is positive while the line lies ahead and negative beyond it. With the
            // line at z = 100 and forward (0, 1), moving from z = 99.5 to 100.3 gives 0.5, then
            // -0.3: a crossing. Requiring a negative second sign rejects crossings against the
            // forward direction.
            const float before = engine::Mathf::Sign(Vector2::Dot(finish - q, d));
            const float after = engine::Mathf::Sign(Vector2::Dot(finish - p, d));
            if (before != after && after < 0.0f && Vector2::Distance(finish, p) <= FINISH_LINE_HALF_WIDTH)
            {
                HasFinished = true;
                physics->SetFinished(Gameplay->CreateFinishController(s));
                FinishFrame = f;
                // No interpolation within the step: f x dt x 1000 in double precision, truncated.
                const double msec = static_cast<double>(f) * static_cast<double>(FixedStepLength()) * 1000.0;
                FinishTimeMsec = static_cast<std::int32_t>(std::trunc(msec));
                Gameplay->CheckForRaceFinished();
            }
        }
        LastSegmentId = s;
    }
    FinishStep(false);
}

bool PlayerLogicFree::CheckForObjectCollision(const Vector2& playerPos2d, std::int32_t segmentId) const
{
    const IRaceArea* area = Gameplay->SegmentManager();
    if (area == nullptr || !area->HasObjectGroup(segmentId))
    {
        return false;
    }
    // Comparing i + 2 with the size, rather than subtracting from the unsigned size, keeps empty
    // and one-point lists from wrapping around.
    for (const std::vector<Vector2>& points : area->GetEdgePolylines(segmentId))
    {
        // The span between the last two points is not tested; recorded runs depend on it.
        for (std::size_t i = 0; i + 2 < points.size(); ++i)
        {
            if (PointLineDistanceSqr(points[i], points[i + 1], playerPos2d) < EDGE_CRASH_DISTANCE_SQR)
            {
                return true;
            }
        }
    }
    return false;
}

float PlayerLogicFree::PointLineDistanceSqr(const Vector2& p1, const Vector2& p2, const Vector2& point)
{
    const Vector2 span = p2 - p1;
    const float lengthSqr = span.SqrMagnitude();
    Vector2 nearest = p1;
    // Two equal points would divide by zero, so p1 itself is then the nearest point.
    if (lengthSqr > 0.0f)
    {
        // Clamping keeps the nearest point on the span. For p1 (0, 0), p2 (10, 0) and point (12,
        // 1), t is 1.2, clamped to 1, and the squared distance is 4 + 1 = 5.
        const float t = engine::Mathf::Clamp01(Vector2::Dot(point - p1, span) / lengthSqr);
        nearest = p1 + span * t;
    }
    return (point - nearest).SqrMagnitude();
}

void PlayerLogicFree::ResetAfterCrash()
{
    SkierPhysicsBase* physics = Physics();
    if (physics == nullptr)
    {
        return;
    }
    physics->SetToStart();
    if (ISkierVisuals* visuals = physics->GetSkierVisuals())
    {
        visuals->TriggerStart();
    }
    // Without this the next finish test would take the jump back to the start for skiing.
    LastPlayerPos = physics->GetPosition();
}

} // namespace korveld
