#pragma once

// The game's demo race (area 0, its sample downhill, the closed-loop driver against the golden ghost) on a headless
// frame loop with the off-screen window installed, at 1280 x 720: the benchmarks measure its frames and the render
// tests take its pictures. One instance at a time (one window).

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/HookList.h"
#include "game/model/ModelEnums.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class ApplicationWindow;
class GlRenderBackend;
} // namespace korveld::engine

namespace korveld
{
class DemoRace;
class DemoRaceScene;
} // namespace korveld

namespace korveld::test_support
{

class DemoRaceView
{
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;
    /// Seconds of one frame.
    static constexpr double FRAME = 1.0 / 60.0;

    DemoRaceView();
    /// Releases the race and its scenes, then the window and the physics world.
    ~DemoRaceView();
    DemoRaceView(const DemoRaceView&) = delete;
    DemoRaceView& operator=(const DemoRaceView&) = delete;

    /// How the view is opened.
    struct Options
    {
        WeatherType Weather = WeatherType::Sun;
        /// Quality level 0..4.
        int Quality = 3;
        /// Whether the camera follows the racer.
        bool ChaseCamera = true;
        /// Without a window, the null renderer records what would be drawn.
        bool Window = true;
        /// The area dressed (forests, crowds, boards), or the bare slope.
        bool Dressed = true;
        /// The skiers' models, animation and the rest of what is seen of them.
        bool ShowSkiers = true;
        /// How many ghosts race the golden run.
        int Ghosts = 1;
    };

    /// Opens the window (when asked), loads the built content and the race. An error means no GL context here or
    /// content that does not load.
    engine::Result<void> Open(const Options& options);

    /// The text of a file of the source tree (empty when it cannot be read), without its last line break.
    static std::string SourceFile(const std::string& relative);
    /// Runs frames until the race runs (at most maxFrames); false when it never did.
    bool RunUntilRacing(int maxFrames = 600);

    /// One frame of FRAME seconds: scripts, physics, then the camera renders into the off-screen surface.
    void RenderFrame();
    /// Waits until the GPU finished the last frame.
    void Finish();
    std::vector<engine::Color> ReadPixels() const;

    /// Puts the camera at `eye` looking at `target` (only with the chase camera off).
    void LookFrom(const engine::Vector3& eye, const engine::Vector3& target);

    DemoRace& Race() const;
    engine::GlRenderBackend& Renderer() const;
    engine::HeadlessHost& Host() { return mHost; }
    DemoRaceScene& Scene() const { return *mScene; }

private:
    engine::HeadlessHost mHost;
    engine::BulletPhysicsWorld mPhysics;
    engine::HookId mRenderHook = 0;
    std::unique_ptr<engine::ApplicationWindow> mWindow;
    std::unique_ptr<DemoRaceScene> mScene;
};

} // namespace korveld::test_support
