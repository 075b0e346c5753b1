#pragma once

#include "engine/math/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korveld
{

class FlagPair;
class SkierPhysicsBase;

/// How the closed-loop driver skis.
struct DriverStyle
{
    /// Forward pose on straights (1 = tuck) and in turns.
    float StraightPose = 1.0f;
    float TurnPose = 0.0f;
    /// Gain from heading error (radians) to steering.
    float SteerGain = 2.0f;
    /// Close to a gate the aim leans towards the gate after it by up to this share (0: straight at each gate, as
    /// the tight gates of a slalom need).
    float LeadShare = 0.35f;
    /// Above 0: instead of aiming at the gates, follow a smooth line through them, aiming this many metres ahead
    /// along it of the point nearest to the skier (the tight rhythm of a slalom): close beside a gate's turning
    /// pole when it shows only that one, weaving sideways through vertical gates.
    float PursuitDistance = 0.0f;
    /// Below this ground speed (m/s) the driver takes the straight pose whatever the line does, so a slow skier
    /// poles on (0: never).
    float SlowSpeed = 0.0f;
    /// Below the heading speed (2 m/s) the heading is the body's facing (GetForward) instead of the physics'
    /// ForwardVector: for a skier whose ForwardVector is not its heading (code version 1 answers +z whatever it
    /// faces, and steering turns its body).
    bool SlowHeadingFromFacing = false;

    /// The slalom's: a smooth line close beside the turning poles, a little forward on the straights and whenever
    /// it is slow (so it poles on), never in a tuck.
    static DriverStyle Slalom()
    {
        DriverStyle style;
        style.PursuitDistance = 4.0f;
        style.StraightPose = 0.3f;
        style.TurnPose = 0.0f;
        style.SlowSpeed = 3.0f;
        return style;
    }
};

/// Steers a live racer from its own state: towards the next gate (leaning into the gate after it when close),
/// or along waypoints where a course has no gates (free ride). It tucks only on a straight: heading on the target
/// and the line beyond it turning little. A pure function of the skier's state and the course, so a race it drives
/// records the same run every time.
class ClosedLoopDriver
{
public:
    /// What the racer is told for one frame.
    struct Command
    {
        /// Steering -1..1 (positive turns +z toward +x) and forward pose -1..1.
        float Steer = 0.0f;
        float Pose = 0.0f;
        /// Whether the pose is a tuck.
        bool Tuck = false;
    };

    explicit ClosedLoopDriver(DriverStyle style = {});

    /// Ground (x, z) points to follow in order instead of gates; the driver moves on to a waypoint once the
    /// skier is within 5 m of the height line of the one before (the courses run down along -z).
    void SetWaypoints(std::vector<engine::Vector2> waypoints);
    /// Back to the first waypoint.
    void Reset() { mWaypoint = 0; }

    /// The command for a skier whose next gate is nextGate of gates (gates may be null or nextGate out of range:
    /// it then aims 50 m straight down the fall line).
    Command Steer(const SkierPhysicsBase& physics, const std::vector<FlagPair>* gates, std::int32_t nextGate);

private:
    DriverStyle mStyle;
    std::vector<engine::Vector2> mWaypoints;
    std::size_t mWaypoint = 0;
};

} // namespace korveld
