#include "apps/game/demo/ClosedLoopDriver.h"

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "game/course/FlagPair.h"
#include "game/physics/SkierPhysicsBase.h"

#include <algorithm>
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

/// Between two vertical gates (poles one below the other, crossed sideways) the line swings this far beside the
/// midpoint of their centres, to the side the first is crossed to, so the turns lie between them (metres).
constexpr float VERTICAL_TURN_SWING = 2.5f;
/// The line crosses a gate that shows only its turning pole (a slalom's inner gate) this far inside that pole
/// (metres): clear of it with the feet and the body, and swinging no wider than it must, for the skier turns only
/// so fast.
constexpr float TURNING_POLE_CLEARANCE = 1.7f;
/// Samples per span of the smooth line through the crossing points.
constexpr int LINE_SAMPLES = 8;

/// The side a vertical gate is crossed to, as a unit ground vector. The first of a run of them is crossed away from
/// the gate before it; the others alternate from there, so the line weaves through them.
Vector2 CrossingNormal(const std::vector<FlagPair>& gates, std::size_t i)
{
    std::size_t first = i;
    while (first > 0 && gates[first - 1].IsBidirectional())
    {
        --first;
    }
    Vector2 crossing = gates[first].Normal2d().Normalized();
    if (first > 0 && Vector2::Dot(crossing, gates[first].Center2d() - gates[first - 1].Center2d()) < 0.0f)
    {
        crossing = crossing * -1.0f;
    }
    for (std::size_t k = first + 1; k <= i; ++k)
    {
        const Vector2 next = gates[k].Normal2d().Normalized();
        crossing = Vector2::Dot(next, crossing) < 0.0f ? next : next * -1.0f;
    }
    return crossing;
}

/// Where the line crosses a gate: beside the turning pole of a gate that shows only that one, the centre of any
/// other gate.
Vector2 CrossingPoint(const FlagPair& gate)
{
    const bool left = gate.LeftFlag() != nullptr;
    const bool right = gate.RightFlag() != nullptr;
    if (gate.IsBidirectional() || left == right)
    {
        return gate.Center2d();
    }
    const Vector2 leftPole(gate.PositionLeft().x, gate.PositionLeft().z);
    const Vector2 rightPole(gate.PositionRight().x, gate.PositionRight().z);
    const Vector2 pole = left ? leftPole : rightPole;
    const Vector2 other = left ? rightPole : leftPole;
    return pole + (other - pole).Normalized() * TURNING_POLE_CLEARANCE;
}

/// The point `distance` metres along the line from gate nextGate - 1 on, measured from the point of the line up to
/// the gate after the next one nearest to `here`. The line is a Catmull-Rom curve through the gates' crossing
/// points (and the turns between vertical gates), so its heading changes smoothly, as a skier's does.
Vector2 PursuitTarget(const std::vector<FlagPair>& gates, std::size_t nextGate, const Vector2& here, float distance)
{
    std::vector<Vector2> knots;
    std::size_t nextKnot = 0;
    if (nextGate == 0)
    {
        knots.push_back(here);
    }
    for (std::size_t i = nextGate > 0 ? nextGate - 1 : 0; i < gates.size(); ++i)
    {
        if (i == nextGate)
        {
            nextKnot = knots.size();
        }
        knots.push_back(CrossingPoint(gates[i]));
        if (gates[i].IsBidirectional() && i + 1 < gates.size() && gates[i + 1].IsBidirectional())
        {
            knots.push_back((gates[i].Center2d() + gates[i + 1].Center2d()) * 0.5f +
                            CrossingNormal(gates, i) * VERTICAL_TURN_SWING);
        }
    }
    std::vector<Vector2> line;
    const std::size_t n = knots.size();
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        const Vector2& p0 = knots[k > 0 ? k - 1 : k];
        const Vector2& p1 = knots[k];
        const Vector2& p2 = knots[k + 1];
        const Vector2& p3 = knots[k + 2 < n ? k + 2 : k + 1];
        for (int j = 0; j < LINE_SAMPLES; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(LINE_SAMPLES);
            const float t2 = t * t;
            const float t3 = t2 * t;
            line.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                           0.5f);
        }
    }
    line.push_back(knots[n - 1]);
    const std::size_t nearLegs = (nextKnot + 1) * static_cast<std::size_t>(LINE_SAMPLES);

    // The nearest point of the legs up to the gate after the next one, then onwards along the line.
    std::size_t leg = 0;
    Vector2 from = line[0];
    float best = -1.0f;
    for (std::size_t k = 0; k + 1 < line.size() && k < nearLegs; ++k)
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
        const engine::Vector3 facing = mStyle.SlowHeadingFromFacing ? physics.GetForward() : physics.ForwardVector();
        heading = Vector2(facing.x, facing.z);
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
    if (Vector2(velocity.x, velocity.z).Magnitude() < mStyle.SlowSpeed)
    {
        command.Pose = mStyle.StraightPose;
    }
    command.Tuck = command.Pose > 0.5f;
    return command;
}

} // namespace korveld
