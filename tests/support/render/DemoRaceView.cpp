/*
 * Drives a demo race on a frame loop that advances when RenderFrame steps it, so the caller
 * decides how many frames pass. Open must succeed first: it fills mScene, which Race, Scene and
 * LookFrom dereference, and, when a window is asked for, mWindow, which Finish and ReadPixels
 * need. The quality level lives in the process-wide RenderSystem, so the destructor resets it for
 * whatever runs next.
 */
#include "tests/support/render/DemoRaceView.h"

#include "apps/game/demo/DemoRace.h"
#include "apps/game/demo/DemoRaceScene.h"
#include "engine/assets/EngineComponents.h"
#include "engine/gl/GlRenderBackend.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/sdl/ApplicationWindow.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/world/area/WorldComponents.h"
#include "tests/support/render/AreaCourseScene.h"
#include "tests/support/render/OffscreenWindow.h"

#include <filesystem>

namespace korveld::test_support
{

namespace fs = std::filesystem;
using engine::Result;

std::string DemoRaceView::SourceFile(const std::string& relative)
{
    auto read = engine::AtomicFile::Read(fs::path(KORVELD_SOURCE_DIR) / relative, 4u << 20);
    std::string text = read && read.Value().exists ? read.Value().bytes : std::string();
    // Strips every trailing CR and LF, not just one line break: "abc\r\n\n" becomes "abc". The
    // empty check keeps back() off an empty string, which is also what an unreadable or absent
    // file gives.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    return text;
}

DemoRaceView::DemoRaceView()
{
    mPhysics.Attach(mHost.GetLoop());
}

DemoRaceView::~DemoRaceView()
{
    // The scenes and the race go while the window still exists, since their GPU resources belong
    // to its context. Physics is detached after them, so it is still attached while scene objects
    // are torn down.
    mHost.GetScenes().UnloadAllButPersistent();
    mScene.reset();
    mWindow.reset();
    mHost.GetLoop().RenderHooks().Remove(mRenderHook);
    mPhysics.Detach();
    engine::RenderSystem::Get().GetQualitySettings().Reset();
}

Result<void> DemoRaceView::Open(const Options& options)
{
    engine::RenderSystem::Get().GetQualitySettings().SetQualityLevel(options.Quality);
    if (options.Window)
    {
        auto window = OpenOffscreenWindow("korveld-demo-race", WIDTH, HEIGHT, mHost.GetLoop());
        if (!window)
        {
            return Result<void>::Fail(window.Error());
        }
        mWindow = std::move(window).Value();
    }
    else
    {
        mRenderHook = engine::RenderSystem::Get().InstallInto(mHost.GetLoop());
    }
    engine::RegisterEngineComponents();
    RegisterCoreComponents();
    RegisterWorldComponents();
    RegisterCourseComponents();
    DemoRaceScene::Files files;
    files.Content = AreaCourseScene::ContentFolder();
    files.SkierTemplateText = SourceFile("content/skier/downhill.json");
    files.GhostReplayText = SourceFile("tests/integration/golden/downhill.replay");
    files.Dressed = options.Dressed;
    files.ShowSkiers = options.ShowSkiers;
    files.GhostCount = options.Ghosts;
    mScene = std::make_unique<DemoRaceScene>();
    auto loaded = mScene->Load(mHost.GetScenes(), files, options.Weather);
    // A failed load skips this, as there may be no race to configure, and its error is passed on
    // unchanged.
    if (loaded && !options.ChaseCamera)
    {
        mScene->Race()->SetChaseCamera(false);
    }
    return loaded;
}

bool DemoRaceView::RunUntilRacing(int maxFrames)
{
    // Ends at the first of three: the race runs, it reports an error, or maxFrames is reached. The
    // default of 600 frames at 1/60 s gives the start ten simulated seconds. A race already
    // running costs no frame.
    for (int frame = 0; frame < maxFrames && !Race().IsRacing() && Race().Error().empty(); ++frame)
    {
        RenderFrame();
    }
    return Race().IsRacing();
}

void DemoRaceView::RenderFrame()
{
    mHost.Step(FRAME);
}

void DemoRaceView::Finish()
{
    Renderer().Finish();
}

std::vector<engine::Color> DemoRaceView::ReadPixels() const
{
    return Renderer().ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT);
}

void DemoRaceView::LookFrom(const engine::Vector3& eye, const engine::Vector3& target)
{
    engine::Transform* camera = mScene->Camera()->GetTransform();
    camera->SetPosition(eye);
    camera->LookAt(target);
}

DemoRace& DemoRaceView::Race() const
{
    return *mScene->Race();
}

engine::GlRenderBackend& DemoRaceView::Renderer() const
{
    return *mWindow->Renderer();
}

} // namespace korveld::test_support
