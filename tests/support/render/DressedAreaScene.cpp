/*
 * Assembles a playable-looking race area step by step and lets tests photograph or measure it.
 * Load is the spine: LoadScenes reads the bundles and finds the managers, then the camera,
 * segments, trees and course are wired together, and SetWeather finishes the look. The raw
 * pointers to managers, course, camera and particles refer to objects owned by the host's scenes,
 * so they are valid only between a successful Load and the unload in the destructor. OpenWindow is
 * optional, and without it the pixel readers return empty or transparent results.
 */
#include "tests/support/render/DressedAreaScene.h"

#include "tests/support/render/OffscreenWindow.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/sdl/ApplicationWindow.h"
#include "game/core/CoreComponents.h"
#include "game/core/RaceSceneSetup.h"
#include "game/course/CourseComponents.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/model/WeatherSetting.h"
#include "game/world/AdSceneManager.h"
#include "game/world/CameraManager.h"
#include "game/world/LocalAdController.h"
#include "game/world/MovingParticleSystem.h"
#include "game/world/TreeManager.h"
#include "game/world/area/SegmentGroupManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"
#include "game/world/area/WorldComponents.h"
#include "tests/support/CourseFakes.h"

#include <cstdlib>
#include <sstream>

namespace korveld::test_support
{

using engine::Result;
using engine::Vector3;
namespace fs = std::filesystem;

namespace
{
/// Bundles by the start of their names, and the scenes loaded from them.
constexpr const char* AREA_BUNDLE = "test_core_";
constexpr const char* RACE_BUNDLE = "test_race_";
constexpr const char* COURSE_BUNDLE = "course_shared_";
constexpr const char* AREA_SCENE = "Test_core";
constexpr const char* RACE_SCENE = "Test_race";
constexpr const char* RENDERER_TEMPLATE = "DownhillTrackRenderer";
constexpr const char* COURSE_TEXT = "courses/downhill";
/// The race camera's distance behind and height above the race line, and how far ahead it looks, metres.
constexpr float RACE_CAMERA_BACK = 9.0f;
constexpr float RACE_CAMERA_UP = 4.0f;
constexpr float RACE_CAMERA_AHEAD = 30.0f;

/// A task without a result, as one RunTask can wait for.
engine::Task<bool> Finished(engine::Task<void> task)
{
    co_await std::move(task);
    // The true says only that the task ended, which lets RunTask's optional value tell a finished
    // task from one that was given up.
    co_return true;
}
} // namespace

DressedAreaScene::DressedAreaScene()
{
    mPhysics.Attach(mHost.GetLoop());
}

DressedAreaScene::~DressedAreaScene()
{
    // Both pointers are null when Load failed early or was never called. Release has to come
    // before the scenes are unloaded, because unloading destroys the objects these pointers refer
    // to.
    if (mTrees != nullptr)
    {
        mTrees->Release();
    }
    if (mCourse != nullptr)
    {
        mCourse->Release();
    }
    mHost.GetScenes().UnloadAllButPersistent();
    // The window outlives the scenes so that their GPU resources are freed while its context still
    // exists.
    mWindow.reset();
    mPhysics.Detach();
    // Bundles go last, since the scene objects were made from their assets. The course bundle is
    // in this list too, so mCourses needs no unload of its own.
    for (auto& bundle : mBundles)
    {
        bundle->Unload(true);
    }
}

fs::path DressedAreaScene::ContentFolder()
{
    // A variable that is set but empty counts as unset, so it cannot turn the content folder into
    // an empty path.
    if (const char* env = std::getenv("KORVELD_CONTENT_DIR"); env != nullptr && *env != '\0')
    {
        return env;
    }
    return KORVELD_CONTENT_DIR;
}

Result<void> DressedAreaScene::OpenWindow()
{
    auto window = OpenOffscreenWindow("korveld-area-pictures", WIDTH, HEIGHT, mHost.GetLoop());
    if (!window)
    {
        // mWindow stays null here, so the scene can still be loaded and drawn without a window.
        return Result<void>::Fail(window.Error());
    }
    mWindow = std::move(window).Value();
    return Result<void>::Ok();
}

Result<void> DressedAreaScene::Load(const fs::path& content, ConfigData::EQualityLevel quality, WeatherType weather)
{
    engine::RegisterEngineComponents();
    RegisterCoreComponents();
    RegisterWorldComponents();
    RegisterCourseComponents();
    mSettings.QualityLevel = quality;
    // Comes first because it finds mSegments, mTrees, mTerrain and mRaceSetup, which the steps
    // below use without checking them again.
    if (auto scenes = LoadScenes(content); !scenes)
    {
        return scenes;
    }

    engine::GameObject* cameraObject = mHost.GetScenes().CreateGameObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    mCamera = cameraObject->AddComponent<engine::Camera>();
    mCamera->SetFarClipPlane(12000.0f);
    mCamera->SetFieldOfView(55.0f);
    mCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    mCameraManager = cameraObject->AddComponent<CameraManager>();

    // The camera and its manager must exist by now: segments and trees are given pointers to them,
    // and both share mSettings, so a later change through GetSettings() is made to the same object
    // they were handed.
    mSegments->Setup(mHost.GetScenes().FindFirst<SegmentGroupManager>(true), mCameraManager, &mSettings);
    mTrees->Init(cameraObject->GetTransform(), &mSettings);
    if (auto course = BuildCourse(weather); !course)
    {
        return course;
    }
    auto search = RunTask(mHost, mSegments->FindActiveSegments(mCourse));
    // Two failures are caught: an empty value means the task did not end, and a false inside it
    // means the search ended without success.
    if (!search.value.has_value() || !*search.value)
    {
        return Result<void>::Fail("the active-segment search of the downhill failed");
    }
    // Follows the segment search because the trees are set up from the segment manager's state for
    // this course.
    mTrees->InitRenderer(mSegments, mCameraManager);
    if (AdSceneManager* adverts = mRaceSetup->AdSceneManager)
    {
        // Kept in a member because the boards are handed a raw pointer to the controller. The
        // result of the update is dropped, so missing advert pictures do not fail the load.
        mAdverts = std::make_unique<LocalAdController>(adverts->GetComponent<LocalAdImages>());
        RunTask(mHost, Finished(adverts->UpdateAdTextures(mAdverts.get(), "", "", 0, "DE")));
    }
    PlaceCamera(EView::Downhill);
    return SetWeather(weather);
}

Result<void> DressedAreaScene::LoadScenes(const fs::path& content)
{
    // Both roots are static settings, shared by the whole process, and must be set before the
    // bundle list below is looked up.
    engine::Resources::SetRoot(content / "builtin");
    engine::ContentPaths::SetStreamingAssets(content / "bundles");
    auto list = engine::Resources::LoadText("bundlelist");
    if (!list)
    {
        return Result<void>::Fail("no bundle list in " + (content / "builtin").string());
    }
    std::shared_ptr<engine::AssetBundle> area;
    std::shared_ptr<engine::AssetBundle> race;
    std::istringstream lines(list->GetText());
    for (std::string line; std::getline(lines, line);)
    {
        // rfind with position 0 tests only the start of the line, so "test_core_x" selects area
        // and "my_test_core_x" selects nothing. Lines that match no prefix, blank ones included,
        // are skipped.
        std::shared_ptr<engine::AssetBundle>* slot = line.rfind(AREA_BUNDLE, 0) == 0     ? &area
                                                     : line.rfind(RACE_BUNDLE, 0) == 0   ? &race
                                                     : line.rfind(COURSE_BUNDLE, 0) == 0 ? &mCourses
                                                                                         : nullptr;
        if (slot == nullptr)
        {
            continue;
        }
        auto bundle = engine::AssetBundle::LoadFromFile(content / "bundles" / line);
        if (!bundle)
        {
            return Result<void>::Fail(bundle.Error());
        }
        *slot = bundle.Value();
        // If two lines share a prefix, the later one takes the slot, but both bundles stay in this
        // list and are unloaded at the end.
        mBundles.push_back(bundle.Value());
    }
    if (!area || !race || !mCourses)
    {
        return Result<void>::Fail("the bundle list lacks the area, race or course bundle");
    }
    for (auto [bundle, name] : {std::pair{area, AREA_SCENE}, std::pair{race, RACE_SCENE}})
    {
        auto scene = bundle->ReadScene(name);
        if (!scene)
        {
            return Result<void>::Fail(scene.Error());
        }
        mHost.GetScenes().LoadScene(std::move(scene).Value());
    }
    // Searched after both scenes are in, since the managers and the race setup are spread over
    // them.
    mTerrain = mHost.GetScenes().FindFirst<TerrainManager>(true);
    mSegments = mHost.GetScenes().FindFirst<SegmentManager>(true);
    mTrees = mHost.GetScenes().FindFirst<TreeManager>(true);
    mRaceSetup = mHost.GetScenes().FindFirst<RaceSceneSetup>(true);
    if (mTerrain == nullptr || mSegments == nullptr || mTrees == nullptr || mRaceSetup == nullptr)
    {
        return Result<void>::Fail("the area lacks its terrain, segment or tree manager, or its race scene setup");
    }
    mTerrain->Init();
    // Colliders join the physics world on their first frame.
    mHost.Step(1.0 / 60.0);
    return Result<void>::Ok();
}

Result<void> DressedAreaScene::BuildCourse(WeatherType weather)
{
    // The track and the renderer are made once. Later calls, one for each change of weather, only
    // initialise the same renderer again with another look.
    if (mCourse == nullptr)
    {
        auto text = mCourses->LoadText(COURSE_TEXT);
        if (text == nullptr)
        {
            return Result<void>::Fail(std::string("the course bundle has no ") + COURSE_TEXT);
        }
        auto track = TrackDefinition::FromText(text->GetText());
        if (!track)
        {
            return Result<void>::Fail(track.Error());
        }
        mTrack = std::move(track).Value();
        engine::GameObject* prototype = mCourses->LoadTemplate(RENDERER_TEMPLATE);
        const auto* renderer = prototype != nullptr ? prototype->GetComponent<DownhillTrackRenderer>() : nullptr;
        if (renderer == nullptr)
        {
            return Result<void>::Fail(std::string("the course bundle has no ") + RENDERER_TEMPLATE + " template");
        }
        // The bundle's template stays as it is, and a copy of it lives in the scene.
        mCourse = mHost.GetScenes().Instantiate(*renderer);
        if (mCourse == nullptr)
        {
            return Result<void>::Fail("the course renderer could not be copied into the scene");
        }
        // The renderer keeps working with these members by pointer, as it does with mTrack below,
        // so they have to live as long as it does. This class never advances the clock, so the
        // machine's speed does not show in it.
        mCourse->SetBudgetClock(&mBudgetClock);
        mCourse->SetViewSettings(&mView);
    }
    const WeatherSetting* look = mRaceSetup->GetByWeather(weather);
    auto run = RunTask(mHost, mCourse->Initialize(&mTrack, look, mTerrain, mSegments));
    if (!run.value.has_value())
    {
        return Result<void>::Fail("the course build did not end");
    }
    // The outer optional said whether the build ended, and this inner result says whether it
    // succeeded.
    return *run.value;
}

Result<void> DressedAreaScene::SetWeather(WeatherType weather)
{
    const WeatherSetting* look = mRaceSetup->GetByWeather(weather);
    // Checked before anything changes, so an unknown weather leaves the current look and particles
    // in place.
    if (look == nullptr)
    {
        return Result<void>::Fail("the race scene has no look for this weather");
    }
    // Rebuilding the course is the costly part, so it is skipped when the course already has this
    // weather, as at the end of Load.
    if (mCourse->GetWeather() != weather)
    {
        if (auto course = BuildCourse(weather); !course)
        {
            return course;
        }
    }
    mRaceSetup->ApplyWeatherSetting(look);
    mCamera->SetBackgroundColor(look->FogColor);
    // The old emitter is destroyed at once, so two kinds of weather never overlap in a frame. The
    // pointer is cleared because PlaceCamera reads it and the new look may have no particles.
    if (mParticles != nullptr)
    {
        engine::DestroyImmediate(mParticles);
        mParticles = nullptr;
    }
    if (look->ParticlePrefab != nullptr)
    {
        // Emitted around the camera, as the game camera carries its weather particles.
        mParticles = mHost.GetScenes().Instantiate(*look->ParticlePrefab->GetGameObject(), mCamera->GetTransform());
        mParticles->GetTransform()->SetLocalPosition(Vector3::Zero());
        mParticles->SetActive(true);
        mParticles->GetComponent<MovingParticleSystem>()->SetFocusTransform(mCamera->GetTransform());
        if (auto* particles = mParticles->GetComponent<engine::ParticleSystem>())
        {
            particles->Emit(SNOW_PREWARM);
        }
    }
    return Result<void>::Ok();
}

void DressedAreaScene::PlaceCamera(EView view)
{
    // Needs a built course with at least one sample, because the views index the first, a middle
    // or the last one.
    const auto& samples = mCourse->SamplePoints();
    // The centre-line sample `metres` along the course from sample `from` (negative: back), clamped to the ends.
    auto along = [&samples](std::size_t from, float metres)
    {
        const float goal = samples[from].Distance + metres;
        std::size_t i = from;
        // Walks whole samples without interpolating, and relies on Distance growing along the
        // course. With samples at 0, 5, 10 and 15 m, 8 m ahead of the first gives the one at 10,
        // and 8 m back from the last has its goal at 7 and gives the one at 5. Zero metres returns
        // the starting sample.
        while (metres > 0.0f && i + 1 < samples.size() && samples[i].Distance < goal)
        {
            ++i;
        }
        while (metres < 0.0f && i > 0 && samples[i].Distance > goal)
        {
            --i;
        }
        return samples[i].Position;
    };
    const Vector3 up = Vector3::Up();
    switch (view)
    {
    case EView::Start:
        // The direction is taken over the first 150 m, which evens out bends near the start. The
        // eye then goes 16 m against it and 14 m up.
        PlaceCamera(along(0, 0.0f) - (along(0, 150.0f) - along(0, 0.0f)).Normalized() * 16.0f + up * 14.0f,
                    along(0, 380.0f));
        break;
    case EView::Downhill:
    {
        // Multiplying before dividing keeps the integer result: 200 samples give index 90, while
        // 45 / 100 alone would be 0. This is a share of the sample count, not of the course
        // length.
        const std::size_t at = samples.size() * 45 / 100;
        PlaceCamera(along(at, -RACE_CAMERA_BACK) + up * RACE_CAMERA_UP, along(at, RACE_CAMERA_AHEAD) + up * 1.0f);
        break;
    }
    case EView::Finish:
    {
        const std::size_t last = samples.size() - 1;
        PlaceCamera(along(last, -70.0f) + up * 14.0f, along(last, 0.0f) + up * 2.0f);
        break;
    }
    case EView::FinishApproach:
    {
        const std::size_t last = samples.size() - 1;
        // The target is at -60 + 30 = -30, so the camera looks 30 m ahead, to a point still 30 m
        // before the last sample.
        PlaceCamera(along(last, -60.0f) + up * RACE_CAMERA_UP, along(last, -60.0f + RACE_CAMERA_AHEAD) + up * 1.0f);
        break;
    }
    }
}

void DressedAreaScene::PlaceCamera(const Vector3& position, const Vector3& target)
{
    engine::Transform* t = mCamera->GetTransform();
    // Position goes first because LookAt works out the direction from where the camera stands, and
    // Forward() below reads the outcome.
    t->SetPosition(position);
    t->LookAt(target);
    // A cut: the snow starts afresh around the camera instead of drifting in a box size per frame.
    if (auto* particles = mParticles != nullptr ? mParticles->GetComponent<engine::ParticleSystem>() : nullptr)
    {
        particles->Clear();
        particles->Emit(SNOW_PREWARM);
    }
    mCourse->UpdateVisibility(position, t->Forward());
}

void DressedAreaScene::RenderFrame()
{
    // Repeated on each frame because the camera can also be moved through GetCamera(), which
    // bypasses PlaceCamera. It runs before the step so that the frame is drawn with the current
    // visibility.
    mCourse->UpdateVisibility(mCamera->GetTransform()->GetPosition(), mCamera->GetTransform()->Forward());
    mHost.Step(1.0 / 60.0);
}

std::vector<engine::Color> DressedAreaScene::ReadPixels() const
{
    return mWindow != nullptr ? mWindow->Renderer()->ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT)
                              : std::vector<engine::Color>{};
}

engine::Color DressedAreaScene::ReadPixel(int x, int y) const
{
    if (mWindow == nullptr)
    {
        return engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const std::vector<engine::Color> pixel = mWindow->Renderer()->ReadPixels(nullptr, x, y, 1, 1);
    // An empty read gives the same transparent black as a missing window, so a caller cannot tell
    // the two apart.
    return pixel.empty() ? engine::Color(0.0f, 0.0f, 0.0f, 0.0f) : pixel.front();
}

} // namespace korveld::test_support
