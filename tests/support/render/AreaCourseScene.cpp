/*
 * Builds a real area with a downhill course on it and reads back what the camera sees. Load works
 * in stages that feed one another: the area stage yields the terrain and the course bundle, the
 * course stage turns these into a track and its renderer, and the camera stage takes its viewpoint
 * from the track's control points. Each stage that can fail returns its error and stops the rest.
 * After a successful Load, RenderFrame steps the host, and the pixel readers and Project work on
 * the resulting picture.
 */
#include "tests/support/render/AreaCourseScene.h"

#include "tests/support/render/OffscreenWindow.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/sdl/ApplicationWindow.h"
#include "game/course/CourseComponents.h"
#include "game/course/DownhillTrackRenderer.h"
#include "game/world/area/TerrainManager.h"
#include "game/world/area/WorldComponents.h"

#include <cstdlib>
#include <sstream>

namespace korveld::test_support
{

using engine::Result;
using engine::Vector3;
namespace fs = std::filesystem;

namespace
{
/// The area bundle's name starts with this; its scene is the sample area's core scene.
constexpr const char* AREA_BUNDLE_PREFIX = "test_core_";
constexpr const char* AREA_SCENE = "Test_core";
// Compared as a prefix, so whatever follows it in a bundle list line is accepted.
constexpr const char* COURSE_BUNDLE_PREFIX = "course_shared";
} // namespace

AreaCourseScene::AreaCourseScene()
{
    mPhysics.Attach(mHost.GetLoop());
}

// The course object lives in a scene, so it is released before the scenes are unloaded. The
// bundles go last, once the objects made from them are gone, and physics is detached while the
// host's loop still exists. The null checks let a scene be destroyed after a Load that stopped
// halfway.
AreaCourseScene::~AreaCourseScene()
{
    if (mCourse != nullptr)
    {
        mCourse->Release();
    }
    mHost.GetScenes().UnloadAllButPersistent();
    mWindow.reset();
    mPhysics.Detach();
    if (mCourses)
    {
        mCourses->Unload(true);
    }
    if (mArea)
    {
        mArea->Unload(true);
    }
}

fs::path AreaCourseScene::ContentFolder()
{
    // An empty variable counts as unset. The fallback is the macro of the same name, fixed at
    // compile time.
    if (const char* env = std::getenv("KORVELD_CONTENT_DIR"); env != nullptr && *env != '\0')
    {
        return env;
    }
    return KORVELD_CONTENT_DIR;
}

// On failure mWindow stays null, which is what makes a later Load refuse to run.
Result<void> AreaCourseScene::OpenWindow()
{
    auto window = OpenOffscreenWindow("korveld-render-test", WIDTH, HEIGHT, mHost.GetLoop());
    if (!window)
    {
        return Result<void>::Fail(window.Error());
    }
    mWindow = std::move(window).Value();
    return Result<void>::Ok();
}

Result<void> AreaCourseScene::Load(const fs::path& content)
{
    if (mWindow == nullptr)
    {
        return Result<void>::Fail("the window is not open");
    }
    // The component types are registered before any bundle is read, since the area scene and the
    // course template both contain them.
    engine::RegisterEngineComponents();
    RegisterWorldComponents();
    RegisterCourseComponents();
    if (auto area = LoadArea(content); !area)
    {
        return area;
    }
    if (auto course = BuildCourse(); !course)
    {
        return course;
    }
    PlaceCamera();
    return Result<void>::Ok();
}

Result<void> AreaCourseScene::LoadArea(const fs::path& content)
{
    engine::Resources::SetRoot(content / "builtin");
    engine::ContentPaths::SetStreamingAssets(content / "bundles");
    auto list = engine::Resources::LoadText("bundlelist");
    if (!list)
    {
        return Result<void>::Fail("no bundle list in " + (content / "builtin").string());
    }
    std::istringstream lines(list->GetText());
    for (std::string line; std::getline(lines, line);)
    {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // "starts with" test.
        const bool area = line.rfind(AREA_BUNDLE_PREFIX, 0) == 0;
        const bool courses = line.rfind(COURSE_BUNDLE_PREFIX, 0) == 0;
        if (!area && !courses)
        {
            continue;
        }
        auto bundle = engine::AssetBundle::LoadFromFile(content / "bundles" / line);
        if (!bundle)
        {
            return Result<void>::Fail(bundle.Error());
        }
        (area ? mArea : mCourses) = bundle.Value();
    }
    if (!mArea || !mCourses)
    {
        // When both bundles are missing, the message names the area.
        return Result<void>::Fail(std::string("the bundle list lacks the ") + (!mArea ? "area" : "course") + " bundle");
    }
    auto scene = mArea->ReadScene(AREA_SCENE);
    if (!scene)
    {
        return Result<void>::Fail(scene.Error());
    }
    engine::Scene& loaded = mHost.GetScenes().LoadScene(std::move(scene).Value());
    mTerrain = loaded.FindFirst<TerrainManager>(true);
    if (mTerrain == nullptr)
    {
        return Result<void>::Fail("the area scene has no terrain manager");
    }
    // The terrain is initialised before the first step and before BuildCourse passes it to the
    // course renderer.
    mTerrain->Init();
    // Colliders join the physics world on their first frame.
    mHost.Step(1.0 / 60.0);
    return Result<void>::Ok();
}

Result<void> AreaCourseScene::BuildCourse()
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
    // The template in the bundle serves only as the source: its renderer component is checked
    // here, and the copy made in the scene is the one that gets configured and drawn.
    engine::GameObject* prototype = mCourses->LoadTemplate(RENDERER_TEMPLATE);
    const auto* renderer = prototype != nullptr ? prototype->GetComponent<DownhillTrackRenderer>() : nullptr;
    if (renderer == nullptr)
    {
        return Result<void>::Fail(std::string("the course bundle has no ") + RENDERER_TEMPLATE + " template");
    }
    mCourse = mHost.GetScenes().Instantiate(*renderer);
    if (mCourse == nullptr)
    {
        return Result<void>::Fail("the course renderer could not be copied into the scene");
    }
    // The clock and the view settings are handed over before Initialize so that the whole build
    // runs with them.
    mCourse->SetBudgetClock(&mBudgetClock);
    mCourse->SetViewSettings(&mView);
    mWeather = WeatherSetting::Default();
    // Initialize receives plain pointers to the track, weather, terrain and segments. All but the
    // terrain, which belongs to the loaded scene, are owned by this object, so they stay valid
    // after this method returns.
    auto run = RunTask(mHost, mCourse->Initialize(&mTrack, mWeather.get(), mTerrain, &mSegments));
    if (!run.value.has_value())
    {
        return Result<void>::Fail("the course build did not end");
    }
    // Two results are nested here: the outer one says whether the task finished, the inner one
    // whether the build succeeded.
    return *run.value;
}

void AreaCourseScene::PlaceCamera()
{
    engine::RenderSettings& look = engine::RenderSettings::Get();
    look.fog = true;
    look.fogColor = engine::Color(0.78f, 0.84f, 0.92f, 1.0f);
    look.fogDensity = 0.0004f;

    // Above and uphill of a control point in the lower middle, looking down the course at a point further on.
    const auto& points = mTrack.ControlPoints();
    // With 20 control points the camera stands by point 10 and looks at point 16. With 10 points
    // it starts at 5, and the target is capped at the last one, 9. The two differ from three
    // points upwards, which the direction below depends on.
    const std::size_t from = points.size() / 2;
    const std::size_t to = std::min(points.size() - 1, from + 6);
    const Vector3 a = points[from]->Position;
    const Vector3 b = points[to]->Position;
    Vector3 downhill = b - a;
    // Dropping the height before normalising keeps the camera's 60 units of set-back horizontal,
    // however steep the slope is.
    downhill.y = 0.0f;
    downhill = downhill.Normalized();

    engine::GameObject* object = mHost.GetScenes().CreateGameObject("Main Camera");
    mCamera = object->AddComponent<engine::Camera>();
    mCamera->SetFarClipPlane(6000.0f);
    mCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    mCamera->SetBackgroundColor(engine::Color(0.55f, 0.72f, 0.92f, 1.0f));
    // Position comes first because LookAt turns the camera from where it stands. The visibility
    // update follows both, as it reads the final position and forward direction, and this class
    // makes that call nowhere else.
    object->GetTransform()->SetPosition(a - downhill * 60.0f + Vector3(0.0f, 40.0f, 0.0f));
    object->GetTransform()->LookAt(b);
    mCourse->UpdateVisibility(object->GetTransform()->GetPosition(), object->GetTransform()->Forward());
}

void AreaCourseScene::RenderFrame()
{
    mHost.Step(1.0 / 60.0);
}

std::vector<engine::Color> AreaCourseScene::ReadPixels() const
{
    return mWindow->Renderer()->ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT);
}

// A read that returns nothing gives black with zero alpha instead of an error.
engine::Color AreaCourseScene::ReadPixel(int x, int y) const
{
    const std::vector<engine::Color> pixel = mWindow->Renderer()->ReadPixels(nullptr, x, y, 1, 1);
    return pixel.empty() ? engine::Color(0.0f, 0.0f, 0.0f, 0.0f) : pixel.front();
}

std::optional<std::pair<int, int>> AreaCourseScene::Project(const Vector3& world) const
{
    const Vector3 screen = mCamera->WorldToScreenPoint(world);
    // Written as a negated comparison so that a NaN depth is rejected along with zero and negative
    // ones. The right and top limits are exclusive: x = 1279.9 becomes pixel 1279, while 1280 is
    // outside. Since negative values are gone by then, the casts below round down to the pixel
    // containing the point.
    if (!(screen.z > 0.0f) || screen.x < 0.0f || screen.y < 0.0f || screen.x >= static_cast<float>(WIDTH) ||
        screen.y >= static_cast<float>(HEIGHT))
    {
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

} // namespace korveld::test_support
