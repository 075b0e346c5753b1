/*
 * Turns built content into a race ready for its first frame. Load opens the area, race and course
 * bundles in that order, picks out of each what the race needs, and hands it as plain pointers and
 * copied text to a DemoRace component made last. A missing essential piece ends Load with an
 * error, while missing segments or trees only cost scenery. Bundles gather in mBundles as they
 * open, so a Load that fails halfway still leaves them for the destructor to unload.
 */
#include "apps/game/demo/DemoRaceScene.h"

#include "apps/game/demo/DemoRace.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/RaceSceneSetup.h"
#include "game/world/CameraManager.h"
#include "game/world/TreeManager.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"

#include <sstream>

namespace korveld
{

namespace fs = std::filesystem;
using engine::Result;

namespace
{
/// Bundles and scenes of area 0 and the shared course bundle.
constexpr const char* CORE_BUNDLE = "test_core_";
constexpr const char* CORE_SCENE = "Test_core";
constexpr const char* RACE_BUNDLE = "test_race_";
constexpr const char* RACE_SCENE = "Test_race";
constexpr const char* COURSE_BUNDLE = "course_shared";
constexpr const char* COURSE_TEXT = "courses/downhill";
/// The chase camera sees the whole area.
constexpr float CAMERA_FAR = 6000.0f;
} // namespace

Result<std::shared_ptr<engine::AssetBundle>> OpenContentBundle(const fs::path& content, const std::string& prefix)
{
    using R = Result<std::shared_ptr<engine::AssetBundle>>;
    // Both folders are process-wide settings and stay changed after the call, even a failed one.
    // The list read below is itself a resource, so its root has to be in place first.
    engine::Resources::SetRoot(content / "builtin");
    engine::ContentPaths::SetStreamingAssets(content / "bundles");
    auto list = engine::Resources::LoadText("bundlelist");
    if (!list)
    {
        return R::Fail("no bundle list in " + (content / "builtin").string());
    }
    std::istringstream lines(list->GetText());
    for (std::string line; std::getline(lines, line);)
    {
        // A line counts when the prefix sits at position 0: "test_core_" takes "test_core_1" but
        // not "my_test_core_1". The first such line decides; if that bundle fails to open, no
        // later line is tried.
        if (line.rfind(prefix, 0) == 0)
        {
            auto bundle = engine::AssetBundle::LoadFromFile(content / "bundles" / line);
            return bundle ? R::Ok(bundle.Value()) : R::Fail(bundle.Error());
        }
    }
    return R::Fail("no bundle " + prefix + " in the bundle list");
}

DemoRaceScene::DemoRaceScene() = default;

DemoRaceScene::~DemoRaceScene()
{
    for (const auto& bundle : mBundles)
    {
        bundle->Unload(true);
    }
}

// On failure the scenes loaded so far stay in the scene manager, and after a first Load Race() is
// still null, since mRace is set only at the very end.
Result<void> DemoRaceScene::Load(engine::SceneManager& scenes, const Files& files, WeatherType weather)
{
    auto loadScene = [&](const char* prefix, const char* sceneName) -> Result<engine::Scene*>
    {
        auto bundle = OpenContentBundle(files.Content, prefix);
        if (!bundle)
        {
            return Result<engine::Scene*>::Fail(bundle.Error());
        }
        mBundles.push_back(bundle.Value());
        auto scene = bundle.Value()->ReadScene(sceneName);
        if (!scene)
        {
            return Result<engine::Scene*>::Fail(scene.Error());
        }
        return Result<engine::Scene*>::Ok(&scenes.LoadScene(std::move(scene).Value()));
    };
    auto core = loadScene(CORE_BUNDLE, CORE_SCENE);
    if (!core)
    {
        return Result<void>::Fail(core.Error());
    }
    TerrainManager* terrain = core.Value()->FindFirst<TerrainManager>(true);
    if (terrain == nullptr)
    {
        return Result<void>::Fail("the area scene has no terrain manager");
    }
    terrain->Init();
    auto race = loadScene(RACE_BUNDLE, RACE_SCENE);
    if (!race)
    {
        return Result<void>::Fail(race.Error());
    }
    RaceSceneSetup* setup = race.Value()->FindFirst<RaceSceneSetup>(true);
    const engine::GameObject* rendererTemplate =
        setup != nullptr ? setup->GetTrackRendererPrefab(static_cast<int>(TrackRaceType::Downhill)) : nullptr;
    // Null here means either a race scene without a setup object or a setup without a downhill
    // prefab, so past this check setup is known to be non-null.
    if (rendererTemplate == nullptr)
    {
        return Result<void>::Fail("the race scene has no downhill renderer template");
    }
    const WeatherSetting* look = setup->GetByWeather(weather);
    setup->ApplyWeatherSetting(look);

    auto courses = OpenContentBundle(files.Content, COURSE_BUNDLE);
    if (!courses)
    {
        return Result<void>::Fail(courses.Error());
    }
    mBundles.push_back(courses.Value());
    auto courseText = courses.Value()->LoadText(COURSE_TEXT);
    if (courseText == nullptr)
    {
        return Result<void>::Fail(std::string("the course bundle has no ") + COURSE_TEXT);
    }

    // The area's own camera becomes the chase camera (a second one would draw the whole view again).
    mCamera = core.Value()->FindFirst<engine::Camera>(true);
    if (mCamera == nullptr)
    {
        engine::GameObject* cameraObject = scenes.CreateGameObject("Main Camera");
        cameraObject->SetTag("MainCamera");
        mCamera = cameraObject->AddComponent<engine::Camera>();
    }
    mCamera->SetFarClipPlane(CAMERA_FAR);
    mCamera->SetClearFlags(engine::CameraClearFlags::Skybox);

    // Trees are looked up only once segments are found, so a bare run, or an area without a
    // segment manager, passes null for segments, trees and cameras alike.
    SegmentManager* segments = files.Dressed ? core.Value()->FindFirst<SegmentManager>(true) : nullptr;
    TreeManager* trees = segments != nullptr ? core.Value()->FindFirst<TreeManager>(true) : nullptr;
    CameraManager* cameras = nullptr;
    if (segments != nullptr)
    {
        // Forests, crowds and boards show by the camera's distance and the quality level.
        cameras = mCamera->GetGameObject()->GetComponent<CameraManager>();
        if (cameras == nullptr)
        {
            cameras = mCamera->GetGameObject()->AddComponent<CameraManager>();
        }
        // The cast relies on both quality scales using the same numbers. The level is read once,
        // before Setup and Init are given the config's address; nothing here carries a later
        // change of render quality into mConfig.
        mConfig.QualityLevel =
            static_cast<ConfigData::EQualityLevel>(engine::QualitySettings::Get().GetQualityLevel());
        segments->Setup(core.Value()->FindFirst<SegmentGroupManager>(true), cameras, &mConfig);
        if (trees != nullptr)
        {
            trees->Init(mCamera->GetTransform(), &mConfig);
        }
    }
    else if (files.Dressed)
    {
        engine::Log::Warning("demo race: the area has no segment manager; racing on the bare slope");
    }

    // The pointers reach into the loaded scenes, so the race must not outlive them, while the
    // texts are its own copies. LiveGlidePercent is left at 0, which puts the live racer on the
    // default skis.
    DemoRace::Settings settings;
    settings.Scenes = &scenes;
    settings.RendererTemplate = rendererTemplate;
    settings.CourseText = courseText->GetText();
    settings.RaceType = TrackRaceType::Downhill;
    settings.SkierTemplateText = files.SkierTemplateText;
    settings.GhostReplayText = files.GhostReplayText;
    settings.GhostCount = files.GhostCount;
    settings.Weather = look;
    settings.Terrain = terrain;
    settings.Camera = mCamera;
    settings.Segments = segments;
    settings.Trees = trees;
    settings.Cameras = cameras;
    settings.ShowSkiers = files.ShowSkiers;
    mRace = scenes.CreateGameObject("Demo Race")->AddComponent<DemoRace>();
    mRace->Configure(std::move(settings));
    return Result<void>::Ok();
}

} // namespace korveld
