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
/// Within this distance of a gate (metres) the aim leans towards the gate after it, by up to the style's share.
constexpr float LEAD_DISTANCE = 15.0f;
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

/// Each gate is crossed square to its poles: the line runs through a point this far before and after its centre,
/// along the gate's forward normal (metres).
constexpr float PURSUIT_GATE_APPROACH = 1.5f;

/// The point `distance` metres along the line through the gates from nextGate - 1 on, measured from the point of
/// its first leg nearest to `here`.
Vector2 PursuitTarget(const std::vector<FlagPair>& gates, std::size_t nextGate, const Vector2& here, float distance)
{
    std::vector<Vector2> line;
    if (nextGate == 0)
    {
        line.push_back(here);
    }
    for (std::size_t i = nextGate > 0 ? nextGate - 1 : 0; i < gates.size(); ++i)
    {
        Vector2 normal = gates[i].Normal2d().Normalized();
        if (gates[i].IsBidirectional())
        {
            // Either way counts: cross it the way the course goes on from the gate before to the gate after.
            const Vector2 before = gates[i > 0 ? i - 1 : i].Center2d();
            const Vector2 after = gates[i + 1 < gates.size() ? i + 1 : i].Center2d();
            if (Vector2::Dot(normal, after - before) < 0.0f)
            {
                normal = normal * -1.0f;
            }
        }
        line.push_back(gates[i].Center2d() - normal * PURSUIT_GATE_APPROACH);
        line.push_back(gates[i].Center2d() + normal * PURSUIT_GATE_APPROACH);
    }
    // The nearest point of the legs up to the next gate's centre, then onwards along the line.
    std::size_t leg = 0;
    Vector2 from = line[0];
    float best = -1.0f;
    for (std::size_t k = 0; k + 1 < line.size() && k < 4; ++k)
    {
        const Vector2 d = line[k + 1] - line[k];
        const float length2 = d.SqrMagnitude();
        const float t = length2 > 0.0f ? engine::Mathf::Clamp01(Vector2::Dot(here - line[k], d) / length2) : 0.0f;
        const Vector2 p = line[k] + d * t;
        const float dist = Vector2::Distance(p, here);
        if (best < 0.0f || dist < best)
        {
            best = dist;
            leg = k;
            from = p;
        }
    }
    float left = distance;
    for (std::size_t k = leg + 1; k < line.size(); ++k)
    {
        const float step = Vector2::Distance(from, line[k]);
        if (step >= left && step > 0.0f)
        {
            return from + (line[k] - from) * (left / step);
        }
        left -= step;
        from = line[k];
    }
    return from;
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
    else if (gates != nullptr && nextGate >= 0 && static_cast<std::size_t>(nextGate) < gates->size() &&
             mStyle.PursuitDistance > 0.0f)
    {
        target = PursuitTarget(*gates, static_cast<std::size_t>(nextGate), here, mStyle.PursuitDistance);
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
            const float lead = engine::Mathf::Clamp01((LEAD_DISTANCE - close) / LEAD_DISTANCE) * mStyle.LeadShare;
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
