#include "game/physics/SkierPhysicsSlalom1.h"

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/scene/GameObject.h"
#include "game/course/IRaceCourse.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkierSlalomBalancer1.h"

namespace korveld
{

using engine::Vector2;
using engine::Vector3;
using engine::Mathf::Abs;
using engine::Mathf::Clamp;
using engine::Mathf::InverseLerp;
using engine::Mathf::Min;
using engine::Mathf::Sign;

void SkierPhysicsSlalom1::SetToStart()
{
    PlaceAtStartKeepingPhase();
}

bool SkierPhysicsSlalom1::CanTick() const
{
    // No race driver needed, and the prewarm ticks run while the other racers are still loading.
    return !HeldByPhase() && HasSiblings();
}

std::uint32_t SkierPhysicsSlalom1::TickFrame() const
{
    return RaceOrTestFrame();
}

SkierBalancer3* SkierPhysicsSlalom1::FindBalancer() const
{
    return GetComponent<SkierSlalomBalancer1>();
}

void SkierPhysicsSlalom1::OnResetSimulation()
{
    mCurrentLean = 0.0f;
    mLeanChange = 0.0f;
    mLeanTarget = 0.0f;
}

void SkierPhysicsSlalom1::OnInputRead()
{
    mLeanTarget = AutoLean();
}

void SkierPhysicsSlalom1::OnSteeringLimits(const SteeringLimits& limits)
{
    // The lean follows its target as the steering follows its input, half as eagerly and at 0.3 of its rate.
    const float d = mLeanTarget - mCurrentLean;
    const float limit = Min(limits.Accel * Abs(d) * LEAN_APPROACH_FACTOR, limits.Speed * LEAN_SPEED_SHARE);
    mLeanChange = Clamp(mLeanChange + limits.Accel * Sign(d), -limit, limit);
    mCurrentLean = Clamp(mCurrentLean + mLeanChange, -1.0f, 1.0f);
}

float SkierPhysicsSlalom1::BalancerLean() const
{
    return Clamp(mCurrentLean, -1.0f, 1.0f);
}

float SkierPhysicsSlalom1::AutoLean() const
{
    // Without a race, a racer or a slalom course there are no gates to lean to: no lean (the motion-test bench).
    ISkierRaceContext* race = RaceContext();
    const ISkierRacer* racer = GetPlayerLogic();
    const IRaceCourse* course = race != nullptr ? race->GetTrackRenderer() : nullptr;
    if (course == nullptr || racer == nullptr)
    {
        return 0.0f;
    }
    const Vector3 position = GetPosition();
    const std::optional<CourseTurn> turn = course->GetClosestTurn(position, Direction, racer->NextFlagPairIndex() - 1);
    return turn ? LeanTargetFor(position, Direction, GetSpeedMps(), *turn) : 0.0f;
}

float SkierPhysicsSlalom1::LeanTargetFor(const Vector3& position, const Vector3& direction, float speed,
                                         const CourseTurn& turn)
{
    const Vector2 p(position.x, position.z);
    const Vector2 g(turn.Position.x, turn.Position.z);
    const Vector2 f = Vector2(direction.x, direction.z).Normalized();
    const Vector2 right(f.y, -f.x);
    const float a = InverseLerp(0.0f, LEAN_SIDE_OFFSET, Abs(Vector2::Dot(g - p, right)));
    const float b = InverseLerp(LEAN_NEAR_DISTANCE, LEAN_FAR_DISTANCE, (p - g).Magnitude());
    const float c = InverseLerp(LEAN_MIN_SPEED, LEAN_FULL_SPEED, speed);
    // In this order: recorded slalom runs depend on the rounding.
    return c * ((1.0f - a) * ((1.0f - b) * static_cast<float>(turn.CurveDirection)));
}

} // namespace korveld
