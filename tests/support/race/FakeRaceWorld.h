#pragma once

// Fakes of the race driver's collaborators (course renderer, ski area, camera, application services) and a
// fixture builder that sets up a headless frame loop, skier templates, a skier factory and a race driver.

#include "engine/null/HeadlessHost.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/course/FlagPair.h"
#include "game/course/IRaceCourse.h"
#include "game/model/TrackDefinition.h"
#include "game/race/GameplayBase.h"
#include "game/race/IRaceArea.h"
#include "game/race/IRaceCamera.h"
#include "game/race/IRaceServices.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/SkierFactory.h"
#include "tests/support/race/ScriptedSkier.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::test
{

/// A straight course along +z: one-way gates across the z axis, 2 m from the centre line to each pole.
class FakeCourse : public engine::Component, public IRaceCourse
{
public:
    /// Adds a gate whose line lies at `z` (poles at x = -halfWidth and +halfWidth, no pole objects: radius 0).
    /// Answers its index.
    int AddGate(float z, bool checkpoint, float halfWidth = 2.0f,
                TrackDefinition::EGateType type = TrackDefinition::EGateType::Both);

    const std::vector<FlagPair>* GetFlagPairs() const override { return HasGateList ? &Gates : nullptr; }
    const TrackDefinition* GetTrackDefinition() const override { return &Track; }
    float GetSplinePosFromWorldPos(const engine::Vector3& position, std::int32_t& startIndex) const override;
    WeatherType GetWeather() const override { return Weather; }
    void GetStartPosition(engine::Vector3& position, engine::Vector3& direction) const override
    {
        position = engine::Vector3::Zero();
        direction = engine::Vector3::Forward();
    }
    /// Gate `flagIdx`'s centre, facing +z.
    engine::Result<CoursePose> GetGatePose(std::int32_t flagIdx) override
    {
        if (flagIdx < 0 || static_cast<std::size_t>(flagIdx) >= Gates.size())
        {
            return engine::Result<CoursePose>::Fail("no such gate");
        }
        return engine::Result<CoursePose>::Ok(CoursePose{GatePosition(flagIdx), engine::Vector3::Forward()});
    }
    bool IsGroundLayer(int /*layer*/) const override { return true; }
    void Release() override { ++ReleaseCalls; }
    void DestroyRenderer() override { engine::Destroy(GetGameObject()); }

    /// Position of gate `index`'s centre.
    engine::Vector3 GatePosition(std::int32_t index) const;

    TrackDefinition Track;
    std::vector<FlagPair> Gates;
    bool HasGateList = true;
    float Length = 3000.0f;
    WeatherType Weather = WeatherType::Snow;
    int ReleaseCalls = 0;
};

/// A ski area of one segment (id 0) everywhere except where OutsideSegments says so.
class FakeArea : public IRaceArea
{
public:
    std::int32_t GetSegmentId(const engine::Vector2& position2d, std::int32_t lastSegmentId) const override;
    bool PlayStartBeep() override;
    bool PlayStartSounds() override;
    void PlayFinishSound(bool isWin) override;
    void InitFinishSpline() override { ++FinishSplineInits; }
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay) override;
    std::shared_ptr<FinishController> CreateFinishController(ISkierRaceContext& gamePlay,
                                                             std::int32_t segmentId) override;
    bool HasObjectGroup(std::int32_t segmentId) const override;
    std::int32_t GetFinishAreaId(std::int32_t segmentId) const override;
    bool GetFinishPosition(std::int32_t finishId, engine::Vector3& position, engine::Vector3& forward,
                           engine::Vector3& right) const override;
    std::vector<std::vector<engine::Vector2>> GetEdgePolylines(std::int32_t segmentId) const override;

    /// Segment of a ground point; default: 0 everywhere.
    std::function<std::int32_t(const engine::Vector2&)> SegmentAt;
    bool HasStartArea = true;
    bool HasFinishArea = true;
    /// Per segment: finish area id and edge polylines (a segment listed here has an object group).
    struct Group
    {
        std::int32_t FinishId = -1;
        std::vector<std::vector<engine::Vector2>> Edges;
    };
    std::map<std::int32_t, Group> Groups;
    struct FinishPose
    {
        engine::Vector3 Position;
        engine::Vector3 Forward;
        engine::Vector3 Right;
    };
    std::map<std::int32_t, FinishPose> Finishes;

    int StartBeeps = 0;
    int StartSounds = 0;
    int FinishSounds = 0;
    int FinishSplineInits = 0;
    int FinishControllers = 0;
};

class FakeCamera : public IRaceCamera
{
public:
    void SetData(IRaceCourse* trackRenderer, GameplayBase* gamePlay) override
    {
        Course = trackRenderer;
        Gameplay = gamePlay;
    }
    void SetPlayer(PlayerLogicBase* player) override
    {
        Player = player;
        ++SetPlayerCalls;
    }

    IRaceCourse* Course = nullptr;
    GameplayBase* Gameplay = nullptr;
    PlayerLogicBase* Player = nullptr;
    int SetPlayerCalls = 0;
};

class FakeServices : public IRaceServices
{
public:
    bool HideRaceGhost() const override { return HideGhosts; }
    bool ExperimentalPhysics() const override { return Experimental; }
    std::int32_t CurrentSeason() const override { return Season; }
    std::string LoggedInPlayerId() const override { return PlayerId; }
    std::string LoggedInPlayerName() const override { return PlayerName; }
    std::string AppVersion() const override { return Version; }
    bool GetAreaVersion(std::int32_t& version) const override;
    engine::Task<engine::Result<void>> SetupOutfit(PlayerLogicBase& racer) override;

    bool HideGhosts = false;
    bool Experimental = false;
    std::int32_t Season = 3;
    std::string PlayerId = "me";
    std::string PlayerName = "Me";
    std::string Version = "1.4.27";
    std::optional<std::int32_t> AreaVersion;
    /// Names of the racers whose outfit fails to load.
    std::vector<std::string> FailingOutfits;
    int OutfitCalls = 0;
};

/// A headless loop with one loaded scene, skier templates of the given physics versions (in a template scene),
/// a skier factory listing them for every race type, a fake course, area, camera and services, and a driver of
/// type Driver initialised with them.
template <class Driver> class RaceWorld
{
public:
    explicit RaceWorld(const std::vector<std::int32_t>& physicsVersions = {5})
        : mTemplates("templates"), mScene(&mHost.GetScenes().CreateScene("race"))
    {
        engine::GameObject* factoryObject = mScene->CreateGameObject("factory");
        Factory = factoryObject->AddComponent<SkierFactory>();
        for (std::int32_t version : physicsVersions)
        {
            engine::GameObject* object = mTemplates.CreateGameObject("skier v" + std::to_string(version));
            ScriptedSkierPhysics* physics = MakeSkierTemplate(*object, version);
            Templates.push_back(physics);
            for (auto* list : {&Factory->Downhill, &Factory->SuperG, &Factory->Slalom, &Factory->Free})
            {
                list->push_back(SkierFactory::SkierVersion{version, physics, false});
            }
        }
        engine::GameObject* courseObject = mScene->CreateGameObject("course");
        Course = courseObject->AddComponent<FakeCourse>();
        engine::GameObject* root = mScene->CreateGameObject("gameplay");
        Gameplay = root->template AddComponent<Driver>();
        Gameplay->SetServices(&Services);
        DriverSetup.CameraManager = &Camera;
        DriverSetup.TrackRenderer = Course;
        DriverSetup.Factory = Factory;
        DriverSetup.SegmentManager = &Area;
        DriverSetup.LoopClock = &mHost.GetTime();
        Gameplay->Init(DriverSetup);
    }

    /// Runs the racers' set-up to its end (the fakes never suspend) and answers its outcome.
    engine::Result<void> Setup()
    {
        std::optional<engine::Result<void>> outcome;
        mHost.GetScheduler().Start(Capture(Gameplay->SetupPlayers(), &outcome));
        for (int frame = 0; frame < 5 && !outcome; ++frame)
        {
            mHost.Step(0.0);
        }
        return outcome ? *outcome : engine::Result<void>::Fail("set-up did not finish");
    }

    /// A live racer, set up, reset and started with recording callbacks.
    void StartLiveRace(const std::vector<ReplayData>& ghosts = {})
    {
        Gameplay->RemoveAllPlayers();
        Gameplay->AddLivePlayer(Services.PlayerId, Services.PlayerName, nullptr);
        Gameplay->SetReplays(ghosts);
        (void)Setup();
        Gameplay->ResetToStart();
        Start();
    }

    /// Starts the race with callbacks that record into Events.
    void Start()
    {
        Gameplay->StartRace(
            [this](RaceEndReason reason, std::int32_t ms) {
                Ends.push_back({reason, ms});
            },
            [this](bool focused, float time) {
                Splits.push_back({focused, time});
            },
            [this](std::int32_t idx, float diff) {
                SplitUpdates.push_back({idx, diff});
            },
            [this] { ++Crashes; }, [this](float distance) { Jumps.push_back(distance); }, [this] { ++Missed; });
    }

    /// Fixed steps of the driver.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Gameplay->RunFixedStep();
        }
    }

    ScriptedSkierPhysics* PhysicsOf(std::size_t racer) const
    {
        return dynamic_cast<ScriptedSkierPhysics*>(Gameplay->GetPlayers().at(racer)->Physics());
    }

    engine::HeadlessHost& Host() { return mHost; }
    engine::Scene& Templates_() { return mTemplates; }

    struct End
    {
        RaceEndReason Reason;
        std::int32_t Msec;
    };
    struct Split
    {
        bool Focused;
        float Time;
    };
    struct SplitUpdate
    {
        std::int32_t Index;
        float Diff;
    };

    std::vector<End> Ends;
    std::vector<Split> Splits;
    std::vector<SplitUpdate> SplitUpdates;
    int Crashes = 0;
    std::vector<float> Jumps;
    int Missed = 0;

    FakeArea Area;
    FakeCamera Camera;
    FakeServices Services;
    SkierFactory* Factory = nullptr;
    FakeCourse* Course = nullptr;
    Driver* Gameplay = nullptr;
    /// What the driver was initialised with.
    RaceSetup DriverSetup;
    std::vector<ScriptedSkierPhysics*> Templates;

private:
    static engine::Task<void> Capture(engine::Task<engine::Result<void>> task, std::optional<engine::Result<void>>* out)
    {
        out->emplace(co_await std::move(task));
    }

    engine::HeadlessHost mHost;
    engine::Scene mTemplates;
    engine::Scene* mScene;
};

/// A replay record of an encoded stream.
ReplayData MakeReplay(const std::string& encoded, const std::string& playerId, std::int32_t finishTimeMsec,
                      std::int32_t season = 0);

} // namespace korveld::test
