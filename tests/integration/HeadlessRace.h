#pragma once

// The headless race on the sample area "Test" (id 0): its generated terrain as a mesh collider, a race course
// renderer of the discipline on it, the race driver with a skier factory of the content's skier templates, a
// run-out behind the finish, and a scripted closed-loop driver that races the course through the race driver's
// live input. A recorded run can be raced again as a ghost.

#include "apps/game/demo/ClosedLoopDriver.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "game/model/ModelEnums.h"
#include "game/model/ReplayData.h"
#include "game/model/TrackDefinition.h"
#include "game/model/WeatherSetting.h"
#include "game/race/input/InputStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
class FinishSpline;
class GameplayBase;
class RunOutArea;
class SkierFactory;
class SkierPhysicsBase;
class StartPosition;
class TrackRenderer;
} // namespace korveld

namespace korveld::test
{

/// One sample course of area 0: its course text (content/course/courses) and, for free ride, the start anchor,
/// finish and the waypoints the driver follows.
struct SampleCourse
{
    TrackRaceType RaceType = TrackRaceType::Downhill;
    std::string Name;
    /// The encoded course.
    std::string CourseText;
    /// Ground (x, z).
    struct Point
    {
        float x = 0.0f;
        float z = 0.0f;
    };
    Point Start;
    Point Finish;
    std::vector<Point> Waypoints;
};

/// The sample courses of area 0 for downhill, super-G, slalom and free ride.
SampleCourse SampleDownhill();
SampleCourse SampleSuperG();
SampleCourse SampleSlalom();
SampleCourse SampleFreeRide();

/// What one race gave.
struct RaceOutcome
{
    bool Ended = false;
    RaceEndReason Reason = RaceEndReason::Cancelled;
    /// The time the race reported at its end (a ghost race reports the ghost's expected time), milliseconds.
    std::int32_t TimeMsec = 0;
    /// The racer's own finish time, worked out at its finish line, milliseconds.
    std::int32_t RacerFinishTimeMsec = 0;
    std::uint32_t FinishFrame = 0;
    std::vector<double> SplitTimes;
    /// The racer's replay correction sum along its direction, metres.
    float PositionDrift = 0.0f;
    /// Keyframes that changed the ghost's state (0: it followed its run bit for bit).
    std::uint32_t CorrectedKeyframes = 0;
    /// Open-loop ghosts: recorded keyframes compared with the simulation alone, those it did not reach bit for
    /// bit, and the first of them.
    int KeyframesChecked = 0;
    int KeyframesMissed = 0;
    std::string FirstMissedKeyframe;
    bool ReplayErrorsLogged = false;
    bool Crashed = false;
    bool MissedGate = false;
    /// Mean speed from the start to the finish line, km/h; the highest speed, km/h.
    float AverageSpeedKmh = 0.0f;
    float MaxSpeedKmh = 0.0f;
    /// The live run for upload (live races only).
    std::optional<ReplayData> Replay;
    /// Where the racer was when the race ended (or was abandoned) and the gate it had to pass next.
    engine::Vector3 EndPosition;
    std::int32_t NextGate = 0;
    /// How the driver posed: ticks in a tuck and ticks upright.
    int TuckFrames = 0;
    /// Gates the racer logged as passed.
    int GatesPassed = 0;
};

class HeadlessRace
{
public:
    /// `templatePath`: the skier template file of the discipline (content/skier/...).
    HeadlessRace(const SampleCourse& course, const std::string& templatePath);
    ~HeadlessRace();
    HeadlessRace(const HeadlessRace&) = delete;
    HeadlessRace& operator=(const HeadlessRace&) = delete;

    /// Builds terrain, course and driver; false (with the reason in Error) when something failed.
    bool Prepare();
    const std::string& Error() const { return mError; }

    /// The scripted live race with `stepsPerFrame` fixed steps per rendered frame; abandoned once the racer's next
    /// gate is `stopAtGate` (never when negative).
    RaceOutcome RunLive(int stepsPerFrame, const DriverStyle& style = {}, std::int32_t stopAtGate = -1);
    /// The recorded run raced as a ghost (no live racer). Open loop (one fixed step per frame): the ghost's stream
    /// loses its keyframes before the race, and after every step the state is compared with the recorded keyframe
    /// of that frame.
    RaceOutcome RunGhost(const ReplayData& replay, int stepsPerFrame, bool openLoop = false);

    GameplayBase* Driver() const { return mDriver; }

private:
    RaceOutcome Run(bool live, int stepsPerFrame, const DriverStyle& style, bool openLoop, std::int32_t stopAtGate);
    static void CompareKeyframe(const InputStream::SimData& keyframe, const SkierPhysicsBase& physics,
                                RaceOutcome& outcome);
    void BuildTerrain();
    engine::Vector3 Ground(float x, float z) const;

    SampleCourse mCourse;
    std::string mTemplatePath;
    std::string mError;
    engine::HeadlessHost mHost;
    std::unique_ptr<engine::BulletPhysicsWorld> mWorld;
    engine::Scene* mScene = nullptr;
    std::unique_ptr<engine::Scene> mTemplates;
    std::unique_ptr<TrackDefinition> mTrack;
    WeatherSetting mWeather;
    TrackRenderer* mRenderer = nullptr;
    SkierFactory* mFactory = nullptr;
    GameplayBase* mDriver = nullptr;
    FinishSpline* mRunOut = nullptr;
    StartPosition* mStart = nullptr;
    std::unique_ptr<RunOutArea> mArea;
    struct Terrain;
    std::unique_ptr<Terrain> mTerrainManager;
    struct Camera;
    std::unique_ptr<Camera> mCamera;
    std::optional<ReplayData> mGhostReplay;
};

} // namespace korveld::test
