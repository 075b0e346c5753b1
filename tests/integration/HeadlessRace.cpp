#include "tests/integration/HeadlessRace.h"

#include "apps/game/demo/RunOutArea.h"

#include "apps/contentbuilder/AreaTerrain.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/course/FinishSpline.h"
#include "game/course/Flag.h"
#include "game/course/FlagPair.h"
#include "game/course/FreeTrackRenderer.h"
#include "game/course/SlalomTrackRenderer.h"
#include "game/course/StartPosition.h"
#include "game/course/SuperGTrackRenderer.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/FinishController.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierPhysicsV1.h"
#include "game/physics/SkierTemplateLoader.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/GameplayFree.h"
#include "game/race/GameplaySlalom.h"
#include "game/race/GameplaySuperG.h"
#include "game/race/IRaceArea.h"
#include "game/race/IRaceCamera.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "game/race/input/InputStream.h"
#include "game/world/ITerrainManager.h"
#include "tests/support/CourseFakes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korveld::test
{

using engine::Vector2;
using engine::Vector3;

namespace
{

// Layer indices. Where a mask is wanted the index is shifted first, as Prepare does for the
// renderer's terrain layer.
constexpr int TERRAIN_LAYER = 8;
constexpr int TRACK_LAYER = 9;
constexpr std::int32_t FREE_FINISH_ID = 1;
/// Terrain mesh extent and spacing (the courses stay inside), metres: the main slopes, or the bowl of the slalom.
struct TerrainExtent
{
    float X0;
    float X1;
    float Z0;
    float Z1;
};
constexpr TerrainExtent MAIN_TERRAIN{600.0f, 1400.0f, 0.0f, 2600.0f};
constexpr TerrainExtent BOWL_TERRAIN{1450.0f, 1850.0f, 0.0f, 1000.0f};
constexpr float TERRAIN_STEP = 5.0f;
/// Frames after which a race that has not ended is abandoned (the race-time cap is far longer).
constexpr int MAX_STEPS = 20000;

SampleCourse::Point P(float x, float z)
{
    return SampleCourse::Point{x, z};
}

// Reads the first line of the file alone. A missing file gives an empty string here and no error
// of its own.
std::string ReadCourseText(const std::string& file)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/courses/" + file);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

// Start, finish and waypoints stay at their defaults: they are used by the free ride, while here
// the driver is given the gates to follow.
SampleCourse SampleDownhill()
{
    SampleCourse course;
    course.RaceType = TrackRaceType::Downhill;
    course.Name = "Sample Downhill";
    course.CourseText = ReadCourseText("downhill.txt");
    return course;
}

SampleCourse SampleSuperG()
{
    SampleCourse course;
    course.RaceType = TrackRaceType::SuperG;
    course.Name = "Sample Super-G";
    course.CourseText = ReadCourseText("superg.txt");
    return course;
}

SampleCourse SampleSlalom()
{
    SampleCourse course;
    course.RaceType = TrackRaceType::Slalom;
    course.Name = "Sample Slalom";
    course.CourseText = ReadCourseText("slalom.txt");
    return course;
}

SampleCourse SampleFreeRide()
{
    SampleCourse course;
    course.RaceType = TrackRaceType::Free;
    course.Name = "Sample Free Ride";
    course.CourseText = ReadCourseText("freeride.txt");
    // The area's free-ride start (anchor 4, upper right) and its main finish (finish 1), as content/world places
    // them; the driver swings down between them and crosses the finish line within its 6 m.
    course.Start = P(1200.0f, 1950.0f);
    course.Finish = P(950.0f, 340.0f);
    const int legs = 16;
    for (int i = 1; i <= legs; ++i)
    {
        // Runs from 1/16 to 1, so the start itself is not a waypoint and the last step lands on
        // the finish.
        const float u = static_cast<float>(i) / static_cast<float>(legs);
        // A straight line from start to finish plus a sine swing of up to 45 m that shrinks to
        // nothing at the end. Halfway, u = 0.5 gives 1075 + 45 * sin(4.5) * 0.5, about x 1053, at
        // z 1145.
        const float x = 1200.0f + (950.0f - 1200.0f) * u + 45.0f * std::sin(u * 9.0f) * (1.0f - u);
        const float z = 1950.0f + (340.0f - 1950.0f) * u;
        course.Waypoints.push_back(P(x, z));
    }
    // One more point 90 m past the finish, so the driver still has a target ahead while crossing
    // the line.
    course.Waypoints.push_back(P(950.0f, 250.0f));
    return course;
}

// Holds the fake terrain manager. It gets a start anchor in the free ride branch of Prepare; the
// other race types leave its lists as they are.
struct HeadlessRace::Terrain
{
    test_support::FakeTerrainManager Manager;
};

// A camera that ignores its calls, so the race setup can be given one although nothing is
// displayed.
struct HeadlessRace::Camera : public IRaceCamera
{
    void SetData(IRaceCourse* /*trackRenderer*/, GameplayBase* /*gamePlay*/) override {}
    void SetPlayer(PlayerLogicBase* /*player*/) override {}
};

// Creates the scene and the physics world and makes that world current before any object is built,
// so the colliders and queries that follow belong to this race.
HeadlessRace::HeadlessRace(const SampleCourse& course, const std::string& templatePath)
    : mCourse(course), mTemplatePath(templatePath)
{
    engine::LayerMask::Reset();
    mScene = &mHost.GetScenes().CreateScene("race");
    mWorld = std::make_unique<engine::BulletPhysicsWorld>();
    // As in the game: the engine's physics steps after every fixed update (it integrates code version 1's body).
    mWorld->Attach(mHost.GetLoop());
    mWorld->MakeCurrent();
    // Created directly and not through the host's scene manager, so unloading the host's scenes
    // does not touch it; it lives as long as this object.
    mTemplates = std::make_unique<engine::Scene>("templates");
    mArea = std::make_unique<RunOutArea>();
    mTerrainManager = std::make_unique<Terrain>();
    mCamera = std::make_unique<Camera>();
}

// The order matters: players go while the scene and the physics still exist, then the scenes with
// their colliders, and the physics world last. The driver is null when Prepare was not called or
// stopped early.
HeadlessRace::~HeadlessRace()
{
    if (mDriver != nullptr)
    {
        mDriver->RemoveAllPlayers();
    }
    mHost.GetScenes().UnloadAllButPersistent();
    mWorld.reset();
}

// Uses the same height function as the content builder's area terrain, so points placed through
// here match the shape of the slope.
Vector3 HeadlessRace::Ground(float x, float z) const
{
    return Vector3(x, content::AreaHeight(content::AreaTerrainSettings(), x, z), z);
}

// Samples the height function on a 5 m grid and turns it into one collider mesh on the terrain
// layer. The slalom gets the bowl's extent, the other races the main slopes.
void HeadlessRace::BuildTerrain()
{
    const TerrainExtent& e = mCourse.RaceType == TrackRaceType::Slalom ? BOWL_TERRAIN : MAIN_TERRAIN;
    // One more vertex than cells in each direction: the main terrain has 800 / 5 + 1 = 161 by 2600
    // / 5 + 1 = 521 vertices.
    const int nx = static_cast<int>((e.X1 - e.X0) / TERRAIN_STEP) + 1;
    const int nz = static_cast<int>((e.Z1 - e.Z0) / TERRAIN_STEP) + 1;
    std::vector<Vector3> vertices;
    vertices.reserve(static_cast<std::size_t>(nx * nz));
    for (int i = 0; i < nx; ++i)
    {
        // The inner loop runs along z, so vertex (i, j) has index i * nz + j. The triangle indices
        // below rely on this order.
        for (int j = 0; j < nz; ++j)
        {
            vertices.push_back(
                Ground(e.X0 + TERRAIN_STEP * static_cast<float>(i), e.Z0 + TERRAIN_STEP * static_cast<float>(j)));
        }
    }
    std::vector<int> triangles;
    triangles.reserve(static_cast<std::size_t>((nx - 1) * (nz - 1) * 6));
    for (int i = 0; i + 1 < nx; ++i)
    {
        for (int j = 0; j + 1 < nz; ++j)
        {
            const int a = i * nz + j;     // (x, z)
            const int b = i * nz + j + 1; // (x, z + 1)
            const int c = a + nz;         // (x + 1, z)
            const int d = b + nz;         // (x + 1, z + 1)
            // Two triangles per cell, wound alike so that the cross product of their edges points
            // up. Changing the order of one would turn its face downwards.
            triangles.insert(triangles.end(), {a, b, c, c, b, d});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>("area 0 terrain");
    mesh->SetVertices(std::move(vertices));
    (void)mesh->SetTriangles(std::move(triangles));
    engine::GameObject* object = mScene->CreateGameObject("terrain");
    object->SetLayer(TERRAIN_LAYER);
    object->AddComponent<engine::MeshCollider>()->SetSharedMesh(mesh);
}

// Builds everything a race needs, in order of dependence: terrain, skier, course and gameplay,
// run-out, and last the setup handed to the driver. It returns false at the first failure and
// leaves the reason in mError.
bool HeadlessRace::Prepare()
{
    BuildTerrain();

    std::ifstream file(mTemplatePath);
    if (!file)
    {
        mError = "cannot read " + mTemplatePath;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    engine::GameObject* templateObject = mTemplates->CreateGameObject("skier");
    auto built = SkierTemplateLoader::Build(text.str(), *templateObject);
    if (!built)
    {
        mError = built.Error();
        return false;
    }
    mFactory = mScene->CreateGameObject("factory")->AddComponent<SkierFactory>();
    // The same skier version is entered for every race type, so the factory finds it whichever
    // course is raced.
    const SkierFactory::SkierVersion entry{built.Value()->PhysicsVersion, built.Value(), false};
    mFactory->Downhill.push_back(entry);
    mFactory->SuperG.push_back(entry);
    mFactory->Slalom.push_back(entry);
    mFactory->Free.push_back(entry);

    // The course, projected onto the terrain by the renderer.
    auto decoded = TrackDefinition::FromText(mCourse.CourseText);
    if (!decoded)
    {
        mError = "sample course " + mCourse.Name + " does not decode: " + decoded.Error();
        return false;
    }
    // Kept as a member because the renderer is given a plain pointer to it.
    mTrack = std::make_unique<TrackDefinition>(std::move(decoded.Value()));
    mWeather.Weather = WeatherType::Sun;
    engine::GameObject* courseObject = mScene->CreateGameObject("course");
    engine::GameObject* poleObject = mTemplates->CreateGameObject("pole");
    // One pole template serves for both flag colours, since colour plays no part in these runs.
    Flag* pole = poleObject->AddComponent<Flag>();
    // Pairs the renderer with the gameplay class of the same race type; the two must match.
    // Anything that is not one of the three gate races is treated as a free ride.
    switch (mCourse.RaceType)
    {
    case TrackRaceType::Downhill:
    {
        auto* renderer = courseObject->AddComponent<DownhillTrackRenderer>();
        renderer->FlagPrefab = pole;
        mRenderer = renderer;
        mDriver = mScene->CreateGameObject("gameplay")->AddComponent<GameplayDownhill>();
        break;
    }
    case TrackRaceType::SuperG:
    {
        auto* renderer = courseObject->AddComponent<SuperGTrackRenderer>();
        renderer->FlagPrefabRed = pole;
        renderer->FlagPrefabBlue = pole;
        mRenderer = renderer;
        mDriver = mScene->CreateGameObject("gameplay")->AddComponent<GameplaySuperG>();
        break;
    }
    case TrackRaceType::Slalom:
    {
        auto* renderer = courseObject->AddComponent<SlalomTrackRenderer>();
        renderer->FlagPrefabRed = pole;
        renderer->FlagPrefabBlue = pole;
        mRenderer = renderer;
        mDriver = mScene->CreateGameObject("gameplay")->AddComponent<GameplaySlalom>();
        break;
    }
    default:
    {
        mRenderer = courseObject->AddComponent<FreeTrackRenderer>();
        mDriver = mScene->CreateGameObject("gameplay")->AddComponent<GameplayFree>();

        const SampleCourse::Point& start = mCourse.Start;
        engine::GameObject* anchor = mScene->CreateGameObject("start");
        mStart = anchor->AddComponent<StartPosition>();
        // The id comes from the decoded course, so the course's start anchor resolves to this
        // object. It faces towards lower z, which is downhill.
        mStart->Id = mTrack->StartAnchorId;
        anchor->GetTransform()->SetPositionAndRotation(Ground(start.x, start.z),
                                                       engine::Quaternion::LookRotation(Vector3(0, 0, -1)));
        mTerrainManager->Manager.Starts.push_back(mStart);
        mTerrainManager->Manager.StartIds.push_back(mTrack->StartAnchorId);
        // The free ride's finish is supplied by the area, under the fixed id and at the position
        // the sample names.
        mArea->FinishId = FREE_FINISH_ID;
        mArea->FinishPosition = Ground(mCourse.Finish.x, mCourse.Finish.z);
        break;
    }
    }
    // The terrain layer is passed as a bit mask, 1 << 8 = 256, while the track layer below is a
    // plain index.
    mRenderer->TerrainLayer = 1u << TERRAIN_LAYER;
    mRenderer->TrackLayer = TRACK_LAYER;
    // A clock that is never advanced, so by its time no work budget is used up and the build does
    // not depend on the speed of the machine. It is static so that it outlives the renderers that
    // hold its address.
    static engine::ManualMillisecondClock stillClock;
    mRenderer->SetBudgetClock(&stillClock);
    auto init = test_support::RunTask(
        mHost, mRenderer->Initialize(mTrack.get(), &mWeather, &mTerrainManager->Manager, nullptr));
    // Two ways to fail: the task did not end, in which case there is no value at all, or it ended
    // with an error whose text is passed on.
    if (!init.value || !*init.value)
    {
        mError = "course initialisation failed: " + (init.value ? init.value->Error() : std::string("not ended"));
        return false;
    }

    // The run-out: 160 m on from the finish, down the fall line into the flat.
    Vector3 finish;
    if (mCourse.RaceType == TrackRaceType::Free)
    {
        finish = mArea->FinishPosition;
    }
    else
    {
        const auto& cps = mTrack->ControlPoints();
        // The gate races take the last control point but one, so the course needs at least two
        // points.
        finish = cps[cps.size() - 2]->Position;
    }
    mRunOut = mScene->CreateGameObject("run-out")->AddComponent<FinishSpline>();
    mRunOut->Points = {finish, Ground(finish.x, finish.z - 80.0f), Ground(finish.x + 10.0f, finish.z - 160.0f)};
    mArea->RunOut = mRunOut;

    // Every gate must lie below the one before it (the sample courses run straight down the fall line); the gates
    // of a slalom's vertical combination are closer than 5 m.
    const float gateDrop = mCourse.RaceType == TrackRaceType::Slalom ? 1.0f : 5.0f;
    // A renderer that returns no gate list skips this check.
    if (const std::vector<FlagPair>* gates = mRenderer->GetFlagPairs())
    {
        for (std::size_t i = 1; i < gates->size(); ++i)
        {
            // The y of the 2D centre is the world z, and it must fall from gate to gate: after a
            // gate at z 2000 the next one has to lie below 1995, or below 1999 in a slalom.
            // Writing the test as a negation also rejects a NaN position.
            if (!((*gates)[i].Center2d().y < (*gates)[i - 1].Center2d().y - gateDrop))
            {
                mError = "course renderer placed gate " + std::to_string(i) + " at z " +
                         std::to_string((*gates)[i].Center2d().y) + " after gate " + std::to_string(i - 1) + " at z " +
                         std::to_string((*gates)[i - 1].Center2d().y);
                return false;
            }
        }
    }
    // Plain pointers to objects owned by this harness or its scene, so those must stay alive as
    // long as the driver uses them.
    RaceSetup setup;
    setup.CameraManager = mCamera.get();
    setup.TrackRenderer = mRenderer;
    setup.Factory = mFactory;
    setup.SegmentManager = mArea.get();
    setup.Physics = mWorld.get();
    setup.Terrain = &mTerrainManager->Manager;
    setup.LoopClock = &mHost.GetTime();
    mDriver->Init(setup);
    return true;
}

namespace
{

// Compares the stored bytes and allows no tolerance, as a replay has to reproduce the state
// exactly. Unlike ==, this tells 0 from -0 and accepts two identical NaNs.
bool SameBits(const Vector3& a, const Vector3& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

std::string Text(const Vector3& v)
{
    char text[96];
    // Nine significant digits are enough to tell any two different floats apart, so a difference
    // in the last bit shows in the message.
    std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

/// The heading a keyframe records: the live versions' and code version 2's turned direction; code version 1 records
/// none.
Vector3 RecordedDirection(const SkierPhysicsBase& physics)
{
    if (const auto* live = dynamic_cast<const SkierPhysics4*>(&physics))
    {
        return live->Direction;
    }
    if (const auto* legacy = dynamic_cast<const SkierPhysics2*>(&physics))
    {
        return legacy->Direction;
    }
    return Vector3::Zero();
}

/// The race frames completed when a keyframe's state is there to compare: the versions that integrate in their own
/// tick record the state at the tick's end (after the tick of that frame), code version 1 the state its tick starts
/// from (the engine integrates its body after the tick), which the tick of the frame before left.
std::uint32_t FramesBeforeKeyframeState(const SkierPhysicsBase& physics, std::uint32_t keyframeFrame)
{
    // A keyframe of frame 10 is thus compared once 10 frames are complete for code version 1, and
    // once 11 are complete for the others.
    return dynamic_cast<const SkierPhysicsV1*>(&physics) != nullptr ? keyframeFrame : keyframeFrame + 1u;
}

/// Keyframes that changed the state of a replaying skier, whichever version it runs.
std::uint32_t CorrectedKeyframesOf(const SkierPhysicsBase& physics)
{
    if (const auto* live = dynamic_cast<const SkierPhysics4*>(&physics))
    {
        return live->CorrectedKeyframes();
    }
    if (const auto* legacy2 = dynamic_cast<const SkierPhysics2*>(&physics))
    {
        return legacy2->CorrectedKeyframes();
    }
    if (const auto* legacy1 = dynamic_cast<const SkierPhysicsV1*>(&physics))
    {
        return legacy1->CorrectedKeyframes();
    }
    return 0u;
}

} // namespace

// Checks position, then velocity, then direction, and stops at the first difference, so a keyframe
// counts as missed once at most. Velocity and direction are compared when the keyframe carries
// them.
void HeadlessRace::CompareKeyframe(const InputStream::SimData& keyframe, const SkierPhysicsBase& physics,
                                   RaceOutcome& outcome)
{
    ++outcome.KeyframesChecked;
    const Vector3 position = physics.GetPosition();
    const Vector3 velocity = physics.GetPhysicsVelocity();
    const Vector3 direction = RecordedDirection(physics);
    std::string miss;
    if (!SameBits(keyframe.Position, position))
    {
        miss = "position " + Text(position) + " instead of " + Text(keyframe.Position);
    }
    else if (keyframe.HasVelocity() && !SameBits(keyframe.Velocity, velocity))
    {
        miss = "velocity " + Text(velocity) + " instead of " + Text(keyframe.Velocity);
    }
    else if (keyframe.HasDirection() && !SameBits(keyframe.Direction, direction))
    {
        miss = "direction " + Text(direction) + " instead of " + Text(keyframe.Direction);
    }
    if (!miss.empty())
    {
        // The count is tested before it is raised, so the text of the first miss is kept; later
        // misses usually just follow from it.
        if (outcome.KeyframesMissed++ == 0)
        {
            outcome.FirstMissedKeyframe = "frame " + std::to_string(keyframe.Frame) + ": " + miss;
        }
    }
}

// Drives one race for both RunLive and RunGhost. Without a player, or when the players cannot be
// set up, it returns an untouched outcome with Ended at its default.
RaceOutcome HeadlessRace::Run(bool live, int stepsPerFrame, const DriverStyle& style, bool openLoop,
                              std::int32_t stopAtGate)
{
    RaceOutcome outcome;
    // Clears the racers of an earlier run, so the same harness can race repeatedly.
    mDriver->RemoveAllPlayers();
    if (live)
    {
        mDriver->AddLivePlayer("me", "Me", std::make_shared<TrackPlayerSettings>());
    }
    else if (mGhostReplay)
    {
        mDriver->SetReplays({*mGhostReplay});
    }
    if (mDriver->GetPlayers().empty())
    {
        return outcome;
    }
    auto setup = test_support::RunTask(mHost, mDriver->SetupPlayers());
    if (!setup.value || !*setup.value)
    {
        return outcome;
    }
    PlayerLogicBase* racer = mDriver->GetPlayers().front().get();
    mDriver->ResetToStart();
    // Open loop: the recorded keyframes are the expectation, not a correction.
    std::vector<InputStream::SimData> expected;
    std::size_t nextExpected = 0;
    if (openLoop && racer->Stream)
    {
        // Taken out of the stream before the race starts, so the replay runs on its recorded
        // inputs and cannot be pulled back to the recorded states.
        expected = racer->Stream->TakeKeyframes();
    }

    // Has to exist before the race starts, since the passed gates and replay errors are read from
    // its lines at the end. The environment variable also switches on the traces printed below.
    engine::LogCapture log(std::getenv("KORVELD_RACE_TRACE") != nullptr);
    mDriver->StartRace(
        [&](RaceEndReason reason, std::int32_t ms)
        {
            outcome.Ended = true;
            outcome.Reason = reason;
            outcome.TimeMsec = ms;
        },
        [](bool, float) {}, [](std::int32_t, float) {}, [] {}, [](float) {}, [] {});

    if (std::getenv("KORVELD_RACE_TRACE") != nullptr && mRenderer->GetFlagPairs() != nullptr)
    {
        for (const FlagPair& gate : *mRenderer->GetFlagPairs())
        {
            std::printf("gate %.1f %.1f normal %.2f %.2f left %.1f %.1f right %.1f %.1f\n", gate.Center2d().x,
                        gate.Center2d().y, gate.Normal2d().x, gate.Normal2d().y, gate.PositionLeft().x,
                        gate.PositionLeft().z, gate.PositionRight().x, gate.PositionRight().z);
        }
    }
    // Compares the next expected keyframe once its state is there (after this many frames, one step per frame).
    const auto compareDueKeyframe = [&](const SkierPhysicsBase& physics)
    {
        // The frame count must match exactly. If a frame ran several steps, the count could jump
        // over the due keyframe and no later one would be compared, which is why RunGhost allows
        // open loop with one step per frame only.
        if (nextExpected < expected.size() && mDriver->RaceStarted() &&
            mDriver->Frame() == FramesBeforeKeyframeState(physics, expected[nextExpected].Frame))
        {
            CompareKeyframe(expected[nextExpected], physics, outcome);
            ++nextExpected;
        }
    };
    if (SkierPhysicsBase* physics = racer->Physics())
    {
        compareDueKeyframe(*physics); // code version 1's keyframe of frame 0: the state the race starts from
    }
    ClosedLoopDriver steering(style);
    std::vector<Vector2> waypoints;
    for (const SampleCourse::Point& point : mCourse.Waypoints)
    {
        waypoints.emplace_back(point.x, point.z);
    }
    steering.SetWaypoints(std::move(waypoints));
    double speedSum = 0.0;
    int speedSamples = 0;
    // A physics step lasts 0.02 s, so 4 steps per frame make a frame of 0.08 s.
    const float frameSeconds = 0.02f * static_cast<float>(stepsPerFrame);
    // The limit counts physics steps and not frames: with 4 steps per frame the loop ends after
    // 5000 frames.
    for (int frame = 0; frame * stepsPerFrame < MAX_STEPS && !outcome.Ended; ++frame)
    {
        // A negative gate number switches this early stop off.
        if (stopAtGate >= 0 && racer->NextFlagPairIndex() >= stopAtGate)
        {
            break;
        }
        SkierPhysicsBase* physics = racer->Physics();
        if (physics == nullptr)
        {
            break;
        }
        if (live)
        {
            // Steers from the state left by the previous frame's RenderUpdate and the next gate
            // still to be passed.
            const ClosedLoopDriver::Command command =
                steering.Steer(*physics, mRenderer->GetFlagPairs(), racer->NextFlagPairIndex());
            if (command.Tuck)
            {
                ++outcome.TuckFrames;
            }
            // Commands are computed from the first frame, but the input reaches the race from 0.5
            // s of race time on.
            if (mDriver->RaceTime() >= 0.5f)
            {
                mDriver->SetLiveInput(command.Steer, command.Pose, false);
            }
        }
        mHost.Step(static_cast<double>(frameSeconds));
        // Directly after the step, before the render update, so the comparison sees the state the
        // simulation left.
        compareDueKeyframe(*physics);
        // What the visuals do every frame: the interpolated state the driver reads next.
        physics->RenderUpdate(true);
        if (ISkierBalancer* balancer = physics->GetSkierBalancer())
        {
            balancer->RenderUpdate(true);
        }
        // Every 25th frame, which is twice a second at one step per frame.
        if (std::getenv("KORVELD_RACE_TRACE") != nullptr && frame % 25 == 0)
        {
            const Vector3 p = physics->GetPosition();
            const Vector3 v = physics->GetVelocity();
            const Vector3 d = physics->ForwardVector();
            std::printf("f %d gate %d pos %.1f %.1f %.1f vel %.1f %.1f %.1f dir %.2f %.2f crash %d\n",
                        static_cast<int>(mDriver->Frame()), racer->NextFlagPairIndex(), p.x, p.y, p.z, v.x, v.y, v.z,
                        d.x, d.z, physics->IsCrashing());
        }
        // Samples are taken while the racer moves and has not finished, so neither the wait at the
        // start nor the run-out lowers the average.
        if (!racer->HasFinished && physics->GetSpeedMps() > 0.0f)
        {
            const float kmh = physics->GetSpeedMps() * 3.6f;
            speedSum += static_cast<double>(kmh);
            ++speedSamples;
            outcome.MaxSpeedKmh = std::max(outcome.MaxSpeedKmh, kmh);
        }
        if (racer->HasFinished && !outcome.Ended)
        {
            // A ghost race reports its end when every racer is through; keep stepping until then.
            continue;
        }
    }
    outcome.FinishFrame = racer->FinishFrame;
    outcome.RacerFinishTimeMsec = racer->FinishTimeMsec;
    if (SkierPhysicsBase* physics = racer->Physics())
    {
        outcome.EndPosition = physics->GetPosition();
        outcome.NextGate = racer->NextFlagPairIndex();
    }
    // Without an end report the time comes from the racer, who may have finished although the race
    // as a whole did not.
    if (!outcome.Ended)
    {
        outcome.TimeMsec = racer->FinishTimeMsec;
    }
    outcome.SplitTimes = racer->SplitTimes;
    outcome.Crashed = racer->CrashedAtLeastOnce;
    outcome.MissedGate = racer->MissedAtLeastOneFlag;
    if (SkierPhysicsBase* physics = racer->Physics())
    {
        outcome.PositionDrift = physics->GetPositionDrift();
        outcome.CorrectedKeyframes = CorrectedKeyframesOf(*physics);
    }
    outcome.ReplayErrorsLogged = log.Contains("Replay Errors");
    // Counts gates by the wording of the log message, so changing that text would change this
    // result without any error.
    for (const engine::LogLine& line : log.Lines())
    {
        outcome.GatesPassed += line.text.find("passed flag pair") != std::string::npos ? 1 : 0;
    }
    // No samples means the racer never moved; this avoids dividing by zero.
    outcome.AverageSpeedKmh = speedSamples > 0 ? static_cast<float>(speedSum / speedSamples) : 0.0f;
    if (live)
    {
        // The recording of this run, which can be given to RunGhost afterwards.
        outcome.Replay = mDriver->GetLivePlayerReplay();
    }
    return outcome;
}

RaceOutcome HeadlessRace::RunLive(int stepsPerFrame, const DriverStyle& style, std::int32_t stopAtGate)
{
    return Run(true, stepsPerFrame, style, false, stopAtGate);
}

// Stores the replay and runs it without live input, so the default style has no effect. Open loop
// is dropped unless there is one step per frame, and -1 means no early stop at a gate.
RaceOutcome HeadlessRace::RunGhost(const ReplayData& replay, int stepsPerFrame, bool openLoop)
{
    mGhostReplay = replay;
    return Run(false, stepsPerFrame, DriverStyle{}, openLoop && stepsPerFrame == 1, -1);
}

} // namespace korveld::test
