#include "apps/game/demo/ClosedLoopDriver.h"

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "game/course/FlagPair.h"
#include "game/physics/SkierPhysicsBase.h"

#include <cmath>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// Metres ahead, down the fall line, aimed at when there is no gate to aim at.
constexpr float FALL_LINE_LOOKAHEAD = 50.0f;
/// Within this distance of a gate (metres) the aim leans towards the gate after it, by up to LEAD_SHARE.
constexpr float LEAD_DISTANCE = 15.0f;
constexpr float LEAD_SHARE = 0.35f;
/// A waypoint counts as passed once the skier is within this many metres of its height line.
constexpr float WAYPOINT_REACHED = 5.0f;
/// Below this speed (m/s) the heading is the skis' direction, not the velocity.
constexpr float MIN_HEADING_SPEED = 2.0f;
/// A straight: heading error below STRAIGHT_ERROR (radians) and either the target far (STRAIGHT_DISTANCE m) or the
/// line beyond it bending less than STRAIGHT_BEND (radians).
constexpr float STRAIGHT_ERROR = 0.06f;
constexpr float STRAIGHT_DISTANCE = 35.0f;
constexpr float STRAIGHT_BEND = 0.15f;

/// Signed angle from a to b (radians), positive turning +z toward +x.
float SignedAngle(const Vector2& a, const Vector2& b)
{
    return std::atan2(a.y * b.x - a.x * b.y, a.x * b.x + a.y * b.y);
}

} // namespace

ClosedLoopDriver::ClosedLoopDriver(DriverStyle style) : mStyle(style) {}

void ClosedLoopDriver::SetWaypoints(std::vector<Vector2> waypoints)
{
    mWaypoints = std::move(waypoints);
    mWaypoint = 0;
}

ClosedLoopDriver::Command ClosedLoopDriver::Steer(const SkierPhysicsBase& physics, const std::vector<FlagPair>* gates,
                                                  std::int32_t nextGate)
{
    const Vector3 position = physics.GetPosition();
    const Vector2 here(position.x, position.z);
    Vector2 target(position.x, position.z - FALL_LINE_LOOKAHEAD);
    Vector2 afterTarget = target;
    bool hasAfter = false;
    if (!mWaypoints.empty())
    {
        while (mWaypoint + 1 < mWaypoints.size() && mWaypoints[mWaypoint].y > position.z - WAYPOINT_REACHED)
        {
            ++mWaypoint;
        }
        target = mWaypoints[mWaypoint];
    }
    else if (gates != nullptr && nextGate >= 0 && static_cast<std::size_t>(nextGate) < gates->size())
    {
        target = (*gates)[static_cast<std::size_t>(nextGate)].Center2d();
        if (static_cast<std::size_t>(nextGate) + 1 < gates->size())
        {
            afterTarget = (*gates)[static_cast<std::size_t>(nextGate) + 1].Center2d();
            hasAfter = true;
            // Close to the gate, start the next turn: aim a little toward the gate after it.
            const float close = Vector2::Distance(target, here);
            const float lead = engine::Mathf::Clamp01((LEAD_DISTANCE - close) / LEAD_DISTANCE) * LEAD_SHARE;
            target = target + (afterTarget - target) * lead;
        }
    }
    const Vector3 velocity = physics.GetVelocity();
    Vector2 heading(velocity.x, velocity.z);
    if (heading.Magnitude() < MIN_HEADING_SPEED)
    {
        heading = Vector2(physics.ForwardVector().x, physics.ForwardVector().z);
    }
    heading = heading.Normalized();
    const Vector2 toTarget = (target - here).Normalized();
    const float error = SignedAngle(heading, toTarget);
    Command command;
    command.Steer = engine::Mathf::Clamp(error * mStyle.SteerGain, -1.0f, 1.0f);
    const float bend = hasAfter ? SignedAngle(heading, (afterTarget - target).Normalized()) : 0.0f;
    const float distance = Vector2::Distance(target, here);
    const bool straight =
        std::fabs(error) < STRAIGHT_ERROR && (distance > STRAIGHT_DISTANCE || std::fabs(bend) < STRAIGHT_BEND);
    command.Pose = straight ? mStyle.StraightPose : mStyle.TurnPose;
    command.Tuck = command.Pose > 0.5f;
    return command;
}

} // namespace korveld
