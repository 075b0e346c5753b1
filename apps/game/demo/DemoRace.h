#pragma once

#include "apps/game/demo/ClosedLoopDriver.h"
#include "apps/game/demo/RunOutArea.h"
#include "engine/async/Task.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackDefinition.h"
#include "game/race/IRaceCamera.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Camera;
class GameObject;
class Material;
class Scene;
class SceneManager;
} // namespace korveld::engine

namespace korveld
{

class CameraManager;
class FinishSpline;
class GameplayBase;
class ITerrainManager;
class PlayerLogicBase;
class SegmentManager;
class TreeManager;
class SkierFactory;
class TrackRenderer;
class WeatherSetting;

/// The race view of a sample course, for measurements and for people to watch: a live racer steered by the
/// closed-loop driver and, when given, the ghost of a recorded run; a chase camera follows the live racer. When
/// everyone is through, the race starts again after a short pause. Configure it before its first frame; the
/// course is built and the race set up over the first frames (the camera looks down the course meanwhile).
class DemoRace final : public engine::Component, public IRaceCamera
{
public:
    /// Seconds between the end of a race and the next start.
    static constexpr double RESTART_PAUSE = 3.0;

    struct Settings
    {
        /// The scene manager the race's objects are made in (the loop's).
        engine::SceneManager* Scenes = nullptr;
        /// An object carrying the course renderer of the course's discipline (a template, copied).
        const engine::GameObject* RendererTemplate = nullptr;
        /// The encoded course and its discipline (downhill, super-G or free ride).
        std::string CourseText;
        TrackRaceType RaceType = TrackRaceType::Downhill;
        /// The skier template file's text (content/skier).
        std::string SkierTemplateText;
        /// A recorded run raced as a ghost; empty: none.
        std::string GhostReplayText;
        /// How many ghosts race that run (each its own racer, all on the same line).
        int GhostCount = 1;
        /// The live racer's glide share in percent; 0 keeps the default skis. The golden run was driven by the same
        /// steering, so with default skis the racer stays on its ghosts (and they stay faded out).
        int LiveGlidePercent = 0;
        /// The weather look (kept by the caller for the race's life).
        const WeatherSetting* Weather = nullptr;
        ITerrainManager* Terrain = nullptr;
        /// The camera the chase view moves.
        engine::Camera* Camera = nullptr;
        /// The area's dressing: with a segment manager the course is built with the area's segments and the
        /// segments along it are found, then the tree manager (if any) shows the forests near it, following the
        /// camera manager. Null: the bare slope. Only what is drawn depends on it, never the race.
        SegmentManager* Segments = nullptr;
        TreeManager* Trees = nullptr;
        CameraManager* Cameras = nullptr;
        /// The skiers drawn (our procedural models); false: the race runs with nothing to see of them.
        bool ShowSkiers = true;
    };

    DemoRace();
    ~DemoRace() override;
    std::string TypeName() const override { return "DemoRace"; }

    void Configure(Settings settings);
    /// The live racer's glide share in percent from the next start on (see Settings::LiveGlidePercent).
    void SetLiveGlidePercent(int percent) { mSettings.LiveGlidePercent = percent; }

    /// True once the course is built and a race runs.
    bool IsRacing() const { return mRacing; }
    /// Races started and finished so far.
    int RacesStarted() const { return mRacesStarted; }
    int RacesFinished() const { return mRacesFinished; }
    /// Whether the camera follows the live racer (on by default); off, it stays where it is put.
    void SetChaseCamera(bool follow) { mChaseCamera = follow; }
    /// Why setting up failed (empty while fine).
    const std::string& Error() const { return mError; }
    GameplayBase* Driver() const { return mDriver; }

    // IRaceCamera: the chase view follows the live racer whatever the driver asks.
    void SetData(IRaceCourse* /*trackRenderer*/, GameplayBase* /*gamePlay*/) override {}
    void SetPlayer(PlayerLogicBase* /*player*/) override {}

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    engine::Task<void> Run();
    bool Build();
    engine::Task<bool> StartRace();
    PlayerLogicBase* LiveRacer() const;
    void Fail(std::string error);
    void FollowRacer(float deltaTime);
    void DressRacers();

    Settings mSettings;
    std::unique_ptr<engine::Scene> mTemplates;
    /// The item materials the racers wear: the live racer's parts, then the ghosts'.
    std::vector<std::shared_ptr<engine::Material>> mOutfitItems;
    TrackDefinition mTrack;
    TrackRenderer* mRenderer = nullptr;
    SkierFactory* mFactory = nullptr;
    GameplayBase* mDriver = nullptr;
    FinishSpline* mRunOut = nullptr;
    RunOutArea mArea;
    ClosedLoopDriver mSteering;
    bool mCourseReady = false;
    bool mChaseCamera = true;
    bool mRacing = false;
    bool mRaceEnded = false;
    bool mCameraPlaced = false;
    int mRacesStarted = 0;
    int mRacesFinished = 0;
    std::string mError;
};

} // namespace korveld
