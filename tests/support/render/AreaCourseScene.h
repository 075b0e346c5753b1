#pragma once

// Area 0 of the built content with its sample downhill, drawn by the downhill race renderer of the course
// templates and seen from a fixed camera above the course, rendered off screen at 1280 x 720 through the
// application window on a headless frame loop. Shared by the render integration test and the GL benchmark.

#include "engine/async/IMillisecondClock.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "game/model/ITrackViewSettings.h"
#include "game/model/TrackDefinition.h"
#include "game/model/WeatherSetting.h"
#include "tests/support/CourseFakes.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class ApplicationWindow;
class AssetBundle;
class Camera;
} // namespace korveld::engine

namespace korveld
{
class DownhillTrackRenderer;
class TerrainManager;
} // namespace korveld

namespace korveld::test_support
{

/// The sample area and its downhill on a headless frame loop with the off-screen window installed; every frame is
/// rendered by the area's camera. Open the window, then load; one instance at a time (one window).
class AreaCourseScene
{
public:
    /// Picture size, pixels.
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;
    /// Template names in the course bundle.
    static constexpr const char* RENDERER_TEMPLATE = "DownhillTrackRenderer";
    static constexpr const char* COURSE_TEXT = "courses/downhill";

    AreaCourseScene();
    /// Releases the course, then the window, the physics world and the bundles, in that order.
    ~AreaCourseScene();
    AreaCourseScene(const AreaCourseScene&) = delete;
    AreaCourseScene& operator=(const AreaCourseScene&) = delete;

    /// The content folder of this build: $KORVELD_CONTENT_DIR, else the one the build wrote.
    static std::filesystem::path ContentFolder();

    /// Opens the off-screen window and wires it into the frame loop. An error means no GL context here.
    engine::Result<void> OpenWindow();
    /// Loads the area scene and the course bundle from `content`, builds the sample downhill on the terrain and
    /// places the camera. Needs OpenWindow first.
    engine::Result<void> Load(const std::filesystem::path& content);

    /// Runs one frame of 1/60 s: scripts, physics, then the camera renders into the off-screen surface.
    void RenderFrame();
    /// The last frame's pixels, rows from the bottom, WIDTH × HEIGHT.
    std::vector<engine::Color> ReadPixels() const;
    /// One pixel of the last frame (waits until the frame is drawn).
    engine::Color ReadPixel(int x, int y) const;
    /// The screen pixel (x right, y up from the bottom) a world point lands on; none behind the camera or
    /// outside the picture.
    std::optional<std::pair<int, int>> Project(const engine::Vector3& world) const;

    engine::Camera& GetCamera() const { return *mCamera; }
    DownhillTrackRenderer& GetCourse() const { return *mCourse; }
    const TrackDefinition& GetTrack() const { return mTrack; }
    engine::HeadlessHost& GetHost() { return mHost; }

private:
    engine::Result<void> LoadArea(const std::filesystem::path& content);
    engine::Result<void> BuildCourse();
    void PlaceCamera();

    engine::HeadlessHost mHost;
    engine::BulletPhysicsWorld mPhysics;
    std::unique_ptr<engine::ApplicationWindow> mWindow;
    std::shared_ptr<engine::AssetBundle> mArea;
    std::shared_ptr<engine::AssetBundle> mCourses;
    TerrainManager* mTerrain = nullptr;
    DownhillTrackRenderer* mCourse = nullptr;
    engine::Camera* mCamera = nullptr;
    TrackDefinition mTrack;
    std::unique_ptr<WeatherSetting> mWeather;
    FakeSegmentManager mSegments;
    /// Every segment of the course shows its detailed surface from the camera.
    FixedTrackViewSettings mView{4000.0f, 5000.0f};
    /// Never advances: the course passes run to the end in one go.
    engine::ManualMillisecondClock mBudgetClock;
};

} // namespace korveld::test_support
