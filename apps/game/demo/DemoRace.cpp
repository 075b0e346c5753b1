/*
 * Runs a demo race that restarts itself for as long as nothing fails. Start launches the Run
 * coroutine, which builds the templates and driver, initialises the course, hands the driver its
 * surroundings once and then loops over race, wait and pause. Meanwhile Update steers the live
 * racer, and LateUpdate refreshes the skiers, the camera and the course's visibility. The two
 * sides meet only through member state: mRacing lets Update steer, mCourseReady lets LateUpdate
 * touch the renderer, and mRaceEnded wakes the loop. Settings must be in place before Run begins,
 * because Build checks them and gives up if a required one is null.
 */
#include "apps/game/demo/DemoRace.h"

#include "apps/contentbuilder/SkierContent.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/course/FinishSpline.h"
#include "game/course/TrackRenderer.h"
#include "game/model/ReplayData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/physics/SkierTemplateLoader.h"
#include "game/race/GameplayDownhill.h"
#include "game/race/GameplayFree.h"
#include "game/race/GameplaySuperG.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "game/race/input/InputStream.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/world/TreeManager.h"
#include "game/world/area/SegmentManager.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace korveld
{

using engine::Vector3;

namespace
{

/// Race time from which the racer takes steering (before it, the start).
constexpr float INPUT_FROM_RACE_TIME = 0.5f;
/// The run-out behind the finish: metres down the fall line to its middle and end, and the end's sideways shift.
constexpr float RUN_OUT_MIDDLE = 80.0f;
constexpr float RUN_OUT_END = 160.0f;
constexpr float RUN_OUT_SHIFT = 10.0f;
/// Chase view: metres behind and above the racer, the point looked at ahead of it, and how fast the camera
/// catches up (per second).
constexpr float CHASE_BEHIND = 9.0f;
constexpr float CHASE_ABOVE = 3.5f;
constexpr float CHASE_LOOK_AHEAD = 8.0f;
constexpr float CHASE_LOOK_UP = 1.0f;
constexpr float CHASE_RATE = 5.0f;
/// Before the race is ready: the camera above and behind the first control point, looking down the course.
constexpr float OVERVIEW_BEHIND = 30.0f;
constexpr float OVERVIEW_ABOVE = 15.0f;
/// Heights from which ground rays start, and their length, metres.
constexpr float RAY_START = 5000.0f;
constexpr float RAY_LENGTH = 10000.0f;

} // namespace

DemoRace::DemoRace() = default;

// The driver is null when Build stopped before choosing one. Players go in the body, before the
// members are destroyed, because their outfits were given raw pointers to materials that
// mOutfitItems owns.
DemoRace::~DemoRace()
{
    if (mDriver != nullptr)
    {
        mDriver->RemoveAllPlayers();
    }
}

// Build reads the course, the templates and the discipline once, so changing those later does
// nothing. Glide and ghost settings are read again by StartRace for each race.
void DemoRace::Configure(Settings settings)
{
    mSettings = std::move(settings);
}

void DemoRace::Start()
{
    StartTask(Run());
}

// Records and logs the error and stops the steering in Update. It does not unwind anything: the
// caller has to return by itself.
void DemoRace::Fail(std::string error)
{
    mError = std::move(error);
    mRacing = false;
    engine::Log::Error("demo race: " + mError);
}

// Runs once, without waiting on anything. Each false return comes after a call to Fail, so Run can
// simply leave.
bool DemoRace::Build()
{
    if (mSettings.Scenes == nullptr || mSettings.RendererTemplate == nullptr || mSettings.Camera == nullptr)
    {
        Fail("not configured");
        return false;
    }
    auto decoded = TrackDefinition::FromText(mSettings.CourseText);
    if (!decoded)
    {
        Fail("the course does not decode: " + decoded.Error());
        return false;
    }
    // Kept in a member because the renderer is later given a pointer to it and the overview camera
    // reads its control points.
    mTrack = std::move(decoded).Value();

    // Templates live in a scene that is never loaded, so they never run themselves.
    mTemplates = std::make_unique<engine::Scene>("demo race templates");
    engine::GameObject* skier = mTemplates->CreateGameObject("skier");
    auto built = SkierTemplateLoader::Build(mSettings.SkierTemplateText, *skier);
    if (!built)
    {
        Fail("the skier template does not build: " + built.Error());
        return false;
    }
    if (mSettings.ShowSkiers)
    {
        engine::GameObject* thrown = mTemplates->CreateGameObject("thrown parts");
        thrown->SetActive(false);
        content::AddSkierPresentation(*skier, *thrown);
    }
    engine::Transform* root = GetTransform();
    mFactory = GetGameObject()->CreateChild("skier factory")->AddComponent<SkierFactory>();
    const SkierFactory::SkierVersion entry{built.Value()->PhysicsVersion, built.Value(), false};
    // The same entry goes into the list of each discipline the switch below supports, so the
    // choice of race type needs no matching choice here.
    mFactory->Downhill.push_back(entry);
    mFactory->SuperG.push_back(entry);
    mFactory->Free.push_back(entry);

    engine::GameObject* course = mSettings.Scenes->Instantiate(*mSettings.RendererTemplate, root);
    // A failed instantiation and a template without the component both end as a null renderer, so
    // one check covers them.
    mRenderer = course != nullptr ? course->GetComponent<TrackRenderer>() : nullptr;
    if (mRenderer == nullptr)
    {
        Fail("the renderer template carries no course renderer");
        return false;
    }
    engine::GameObject* gameplay = GetGameObject()->CreateChild("gameplay");
    switch (mSettings.RaceType)
    {
    case TrackRaceType::Downhill:
        mDriver = gameplay->AddComponent<GameplayDownhill>();
        break;
    case TrackRaceType::SuperG:
        mDriver = gameplay->AddComponent<GameplaySuperG>();
        break;
    case TrackRaceType::Free:
        mDriver = gameplay->AddComponent<GameplayFree>();
        break;
    default:
        Fail("no demo driver for this discipline");
        return false;
    }
    return true;
}

// Returns the first live player, or null before a driver exists or while no live player is listed.
// The driver owns the player, and StartRace removes it, so fetch it again each frame instead of
// keeping the pointer.
PlayerLogicBase* DemoRace::LiveRacer() const
{
    if (mDriver == nullptr)
    {
        return nullptr;
    }
    for (const auto& player : mDriver->GetPlayers())
    {
        if (player->IsLive)
        {
            return player.get();
        }
    }
    return nullptr;
}

// Replaces the players and starts one race; Run calls it again for each repeat, after Init. The
// order matters: players and replays are added before SetupPlayers, and dressing, focus and the
// reset to the start come after it. False means Fail has already reported the reason.
engine::Task<bool> DemoRace::StartRace()
{
    // Each call adds a live player again, so the last race's players have to go first.
    mDriver->RemoveAllPlayers();
    auto skis = std::make_shared<TrackPlayerSettings>();
    // Zero or less leaves the default glide of the fresh settings untouched.
    if (mSettings.LiveGlidePercent > 0)
    {
        skis->SkiSettings.SetGlideInt(mSettings.LiveGlidePercent);
    }
    mDriver->AddLivePlayer("demo", "Demo", skis);
    if (!mSettings.GhostReplayText.empty())
    {
        InputStream decoded(mSettings.GhostReplayText);
        if (decoded.IsValid())
        {
            std::vector<ReplayData> replays;
            for (int i = 0; i < mSettings.GhostCount; ++i)
            {
                ReplayData replay;
                replay.InputStreamData = mSettings.GhostReplayText;
                // Ids stay distinct by numbering from the second ghost on: a count of 3 gives
                // ghost, ghost2 and ghost3, all skiing the same replay.
                replay.PlayerId = i == 0 ? "ghost" : "ghost" + std::to_string(i + 1);
                replay.PlayerName = i == 0 ? "Ghost" : "Ghost " + std::to_string(i + 1);
                replay.FinishTimeMsec = decoded.FinishTimeMsec();
                replays.push_back(std::move(replay));
            }
            mDriver->SetReplays(replays);
        }
        else
        {
            engine::Log::Warning("demo race: the ghost's replay does not decode; racing without it");
        }
    }
    auto setup = co_await mDriver->SetupPlayers();
    if (!setup)
    {
        Fail("the racers could not be set up: " + setup.Error());
        co_return false;
    }
    DressRacers();
    // The live racer is the one watched: the ghost fades out when it comes near.
    mDriver->SetFocusedPlayer(LiveRacer());
    mDriver->ResetToStart();
    mSteering.Reset();
    // Cleared before the start; left true from the last race, it would end the wait in Run at
    // once.
    mRaceEnded = false;
    // The end callback only sets a flag. The players are therefore removed later, from Run's loop,
    // and not from inside the driver's own call.
    mDriver->StartRace([this](RaceEndReason, std::int32_t) { mRaceEnded = true; }, [](bool, float) {},
                       [](std::int32_t, float) {}, [] {}, [](float) {}, [] {});
    mRacing = true;
    ++mRacesStarted;
    co_return true;
}

engine::Task<void> DemoRace::Run()
{
    if (!Build())
    {
        co_return;
    }
    auto initialised =
        co_await mRenderer->Initialize(&mTrack, mSettings.Weather, mSettings.Terrain, mSettings.Segments);
    if (!initialised)
    {
        Fail("the course does not build: " + initialised.Error());
        co_return;
    }
    if (mSettings.Segments != nullptr)
    {
        // The area's dressing along the course; without it the race still runs on the bare slope.
        auto found = co_await mSettings.Segments->FindActiveSegments(mRenderer);
        if (!found)
        {
            engine::Log::Warning("demo race: the area's segments along the course were not found (" + found.Error() +
                                 "); racing on the bare slope");
        }
        else if (mSettings.Trees != nullptr)
        {
            mSettings.Trees->InitRenderer(mSettings.Segments, mSettings.Cameras);
        }
    }
    // From here LateUpdate may update the renderer's visibility, even while the racers are still
    // being set up.
    mCourseReady = true;
    // The run-out: down the fall line from the finish into the flat, on the ground.
    const auto& points = mTrack.ControlPoints();
    // The finish is the last but one control point, and the size is unsigned, so with fewer than
    // two points the index below would wrap round. With 6 points the finish is index 4.
    if (points.size() < 2)
    {
        Fail("the course has fewer than two control points");
        co_return;
    }
    const Vector3 finish = points[points.size() - 2]->Position;
    auto ground = [this](float x, float z)
    {
        // The ray starts at height 5000 and is 10000 long, so it covers heights down to -5000.
        // Where it misses the terrain layer, height 0 is used.
        const auto hit =
            engine::Physics::Raycast(Vector3(x, RAY_START, z), Vector3::Down(), RAY_LENGTH, mRenderer->TerrainLayer);
        return hit ? hit->point : Vector3(x, 0.0f, z);
    };
    mRunOut = GetGameObject()->CreateChild("run-out")->AddComponent<FinishSpline>();
    // A finish at x 100, z -500 gives a middle at x 100, z -580 and an end at x 110, z -660, both
    // dropped onto the ground.
    mRunOut->Points = {finish, ground(finish.x, finish.z - RUN_OUT_MIDDLE),
                       ground(finish.x + RUN_OUT_SHIFT, finish.z - RUN_OUT_END)};
    mArea.RunOut = mRunOut;
    // The race runs in this loop: its physics scene, clocks and terrain are handed to the racers once, here.
    RaceSetup setup;
    setup.CameraManager = this;
    setup.TrackRenderer = mRenderer;
    setup.Factory = mFactory;
    setup.SegmentManager = &mArea;
    setup.Physics = engine::PhysicsWorld::Current();
    setup.Terrain = mSettings.Terrain;
    setup.LoopClock = &engine::Time::Current();
    mDriver->Init(setup);
    // Racers see the area's slope only: the course runs straight down it, so no way round a gate is kept.
    while (true)
    {
        // A failed setup ends the loop for good; nothing retries it.
        if (!co_await StartRace())
        {
            co_return;
        }
        // While a race runs, mRacesStarted is one ahead of mRacesFinished; the count catches up
        // before the pause, not after it.
        co_await engine::WaitUntil([this] { return mRaceEnded; });
        ++mRacesFinished;
        co_await engine::Delay(RESTART_PAUSE);
    }
}

// Expects the players to be set up already. Materials are made on the first call and shared by all
// later races; several ghosts use the same set.
void DemoRace::DressRacers()
{
    // The live racer in red items, ghosts in blue ones, each with white accents and its start number on the bib.
    constexpr EPlayerItemType PARTS[] = {EPlayerItemType::Dress,  EPlayerItemType::Helmet, EPlayerItemType::Goggles,
                                         EPlayerItemType::Gloves, EPlayerItemType::Boots,  EPlayerItemType::Ski,
                                         EPlayerItemType::Sticks};
    // The list holds the live set and then the ghost set, each in the order of PARTS. With 7
    // parts, the live dress is at 0, the ghost dress at 7 and the ghost skis at 7 + 5 = 12.
    // Changing the order of either loop breaks the lookups below.
    if (mOutfitItems.empty())
    {
        for (const bool live : {true, false})
        {
            const engine::Color colour =
                live ? engine::Color(0.85f, 0.12f, 0.1f, 1.0f) : engine::Color(0.15f, 0.35f, 0.9f, 1.0f);
            for (EPlayerItemType part : PARTS)
            {
                const bool coloured = part == EPlayerItemType::Dress || part == EPlayerItemType::Helmet;
                mOutfitItems.push_back(
                    content::SkierItemMaterial(part, coloured ? colour : engine::Color(0.12f, 0.12f, 0.14f, 1.0f),
                                               std::string(live ? "racer " : "ghost ") + ToString(part)));
            }
        }
    }
    std::int32_t startNumber = 0;
    for (const auto& player : mDriver->GetPlayers())
    {
        // Counted before the outfit check, so a player that is skipped still uses up its number.
        ++startNumber;
        auto* appearence = dynamic_cast<SkierAppearence*>(player->SkierOutfit);
        if (appearence == nullptr)
        {
            continue;
        }
        appearence->SetSex(player->IsLive ? PlayerOutfitDefinition::ESex::Male : PlayerOutfitDefinition::ESex::Female);
        const std::size_t first = player->IsLive ? 0 : std::size(PARTS);
        // Dress takes the number and name as well, so it is set apart from the other parts. This
        // relies on Dress being first in PARTS, which is also why the loop below starts at 1.
        appearence->ActiveSetup()->SetDress(mOutfitItems[first].get(), engine::Color::White(), startNumber,
                                            player->PlayerName, "AT");
        for (std::size_t i = 1; i < std::size(PARTS); ++i)
        {
            appearence->SetPart(PARTS[i], mOutfitItems[first + i].get(), engine::Color::White());
        }
    }
}

void DemoRace::Update()
{
    if (!mRacing)
    {
        return;
    }
    PlayerLogicBase* racer = LiveRacer();
    SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
    // mRacing stays set through the pause and the next race's setup, so these checks are what stop
    // the steering between races.
    if (physics == nullptr || racer->HasFinished)
    {
        return;
    }
    const ClosedLoopDriver::Command command =
        mSteering.Steer(*physics, mRenderer->GetFlagPairs(), racer->NextFlagPairIndex());
    // The command is worked out from the first frame but withheld during the start: at 0.4 s it is
    // dropped, from 0.5 s on it reaches the racer.
    if (mDriver->RaceTime() >= INPUT_FROM_RACE_TIME)
    {
        mDriver->SetLiveInput(command.Steer, command.Pose, false);
    }
}

// The order follows the data: skiers' render state first, then the camera that follows one of
// them, then the course's visibility from where the camera now stands.
void DemoRace::LateUpdate()
{
    if (mDriver != nullptr)
    {
        // What the skiers' visuals do every frame: the interpolated state between fixed steps.
        for (const auto& player : mDriver->GetPlayers())
        {
            if (SkierPhysicsBase* physics = player->Physics())
            {
                physics->RenderUpdate(true);
                if (ISkierBalancer* balancer = physics->GetSkierBalancer())
                {
                    balancer->RenderUpdate(true);
                }
            }
        }
    }
    // With the chase off the camera is left where others put it, and the visibility update below
    // still follows it.
    if (mChaseCamera)
    {
        FollowRacer(engine::Time::Current().DeltaTime());
    }
    // The course shows its detailed or coarse surface by the camera's distance, as the game camera has it do.
    engine::Transform* camera = mSettings.Camera != nullptr ? mSettings.Camera->GetTransform() : nullptr;
    if (mCourseReady && camera != nullptr)
    {
        mRenderer->UpdateVisibility(camera->GetPosition(), camera->Forward());
    }
}

// Places the camera above the start until a racer has physics, then trails that racer.
// mCameraPlaced marks the first chase frame and is not cleared here, so between races the camera
// holds its last view instead of returning to the overview.
void DemoRace::FollowRacer(float deltaTime)
{
    engine::Transform* camera = mSettings.Camera != nullptr ? mSettings.Camera->GetTransform() : nullptr;
    if (camera == nullptr)
    {
        return;
    }
    PlayerLogicBase* racer = mRacing ? LiveRacer() : nullptr;
    SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
    if (physics == nullptr)
    {
        // Until the race runs: above the start, looking down the course.
        const auto& points = mTrack.ControlPoints();
        if (!mCameraPlaced && mRenderer != nullptr && points.size() >= 2)
        {
            const Vector3 start = points[0]->Position;
            // Only the ground direction counts, so the slope does not tilt the offset. From a
            // start at (0, 100, 0) with the next point at (0, 90, -40), down is (0, 0, -1) and the
            // camera stands at (0, 115, 30).
            Vector3 down = points[1]->Position - start;
            down.y = 0.0f;
            down = down.Normalized();
            camera->SetPosition(start - down * OVERVIEW_BEHIND + Vector3(0.0f, OVERVIEW_ABOVE, 0.0f));
            camera->LookAt(points[1]->Position);
        }
        return;
    }
    const Vector3 target = physics->GetPosition();
    Vector3 direction = physics->GetVelocity();
    direction.y = 0.0f;
    // Below 1 m/s of ground speed the velocity gives no steady direction, and at zero none at all,
    // so the physics' forward vector takes over.
    if (direction.Magnitude() < 1.0f)
    {
        direction = physics->ForwardVector();
        direction.y = 0.0f;
    }
    direction = direction.Normalized();
    // For a racer at (0, 50, -100) heading along -z this is (0, 53.5, -91), and the point looked
    // at below is (0, 51, -108).
    const Vector3 desired = target - direction * CHASE_BEHIND + Vector3(0.0f, CHASE_ABOVE, 0.0f);
    // The exponential makes the catch-up independent of the frame rate: one step of 1/30 s covers
    // about 15% of the gap, the same as two steps of 1/60 s at about 8% each. The first chase
    // frame uses 1 and jumps straight to the racer, and a negative delta counts as 0.
    const float follow = mCameraPlaced ? 1.0f - std::exp(-CHASE_RATE * std::max(deltaTime, 0.0f)) : 1.0f;
    camera->SetPosition(Vector3::Lerp(camera->GetPosition(), desired, follow));
    camera->LookAt(target + direction * CHASE_LOOK_AHEAD + Vector3(0.0f, CHASE_LOOK_UP, 0.0f));
    mCameraPlaced = true;
}

} // namespace korveld
