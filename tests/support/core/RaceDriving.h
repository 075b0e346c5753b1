#pragma once

// Racing a loaded course through the race controller in the shipped application: the live racer (when there is
// one) follows the closed-loop driver through the controller's input, ghosts replay. Tests that use it link
// game_controllers and game_demo.

#include "apps/game/demo/ClosedLoopDriver.h"
#include "engine/math/Vector2.h"
#include "game/controllers/RaceControllerCommon.h"
#include "game/course/TrackRenderer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace korveld::testing
{

/// How a race driven by DriveRace ended.
struct DrivenRace
{
    bool Ended = false;
    RaceEndReason Reason = RaceEndReason::Cancelled;
    std::int32_t TimeMsec = 0;
    int Frames = 0;
    /// Where the focused racer was at the end, and its simulation phase (for failure messages).
    engine::Vector3 At;
    int Phase = -1;

    /// "after N frames at x, y, z phase P".
    std::string Describe() const
    {
        return "after " + std::to_string(Frames) + " frames at " + std::to_string(At.x) + ", " +
               std::to_string(At.y) + ", " + std::to_string(At.z) + " phase " + std::to_string(Phase);
    }
};

/// Sets the loaded race to its start, starts it and calls `frame` until the race ends or `maxFrames` passed. The
/// live racer steers at the gates in `style`, or along `waypoints` (ground x, z) where they are given.
inline DrivenRace DriveRace(RaceControllerCommon& controller, const std::function<void()>& frame,
                            const std::vector<engine::Vector2>& waypoints = {}, const DriverStyle& style = {},
                            int maxFrames = 8000)
{
    DrivenRace result;
    controller.SetToStart();
    controller.StartRace(
        [&result](RaceEndReason reason, std::int32_t ms, bool)
        {
            result.Ended = true;
            result.Reason = reason;
            result.TimeMsec = ms;
        },
        [](bool, float) {}, [](std::int32_t, float) {}, [] {}, [](float) {}, [] {}, 0.0f);
    ClosedLoopDriver steering(style);
    if (!waypoints.empty())
        steering.SetWaypoints(waypoints);
    GameplayBase* driver = controller.GamePlay();
    for (; result.Frames < maxFrames && !result.Ended; ++result.Frames)
    {
        PlayerLogicBase* racer = controller.GetFocusedPlayer();
        SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
        if (physics != nullptr && racer->IsLive && driver != nullptr && driver->RaceTime() >= 0.5f)
        {
            const auto command =
                steering.Steer(*physics, controller.Renderer()->GetFlagPairs(), racer->NextFlagPairIndex());
            controller.UpdateInputs(command.Steer, command.Pose, false);
        }
        frame();
    }
    PlayerLogicBase* racer = controller.GetFocusedPlayer();
    if (SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr)
    {
        result.At = physics->GetPosition();
        result.Phase = static_cast<int>(physics->GetSimulationPhase());
    }
    return result;
}

/// A shipped sample course's text (content/course/courses/`file`), without its trailing line break.
inline std::string ReadSampleCourse(const std::string& file)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/courses/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string course = text.str();
    while (!course.empty() && (course.back() == '\n' || course.back() == '\r' || course.back() == ' '))
        course.pop_back();
    return course;
}

} // namespace korveld::testing
