#pragma once

// Area 0 of the built content as a race shows it: core scene (terrain, slope segments, forests, crowds) and race
// scene (weather looks, advert boards, weather particles) loaded on a headless frame loop, the sample downhill
// built by the race renderer with the real segment manager, its active segments searched, the tree renderer set up
// for that course, and the game camera rendering every frame. Off screen at 1280 x 720 through the application
// window when one is opened (pictures, frame times); on the null backend otherwise (draw counts).

#include "engine/async/IMillisecondClock.h"
#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "game/core/ConfigData.h"
#include "game/model/ITrackViewSettings.h"
#include "game/model/ModelEnums.h"
#include "game/model/TrackDefinition.h"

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
class GameObject;
} // namespace korveld::engine

namespace korveld
{
class CameraManager;
class LocalAdController;
class DownhillTrackRenderer;
class RaceSceneSetup;
class SegmentManager;
class TerrainManager;
class TreeManager;
} // namespace korveld

namespace korveld::test_support
{

class DressedAreaScene
{
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;

    /// The views the pictures and benchmarks use.
    enum class EView
    {
        /// Behind the downhill start hut, looking down the first gates.
        Start,
        /// The race camera: a few metres behind and above the race line in the middle of the downhill.
        Downhill,
        /// Above the last gates, looking at the finish with its crowds and boards.
        Finish,
        /// The race camera on the last metres: crowds, boards and the finish arch ahead.
        FinishApproach,
    };

    DressedAreaScene();
    /// Flakes emitted at once when the snow starts, so the first pictures show falling snow.
    static constexpr int SNOW_PREWARM = 5500;
    ~DressedAreaScene();
    DressedAreaScene(const DressedAreaScene&) = delete;
    DressedAreaScene& operator=(const DressedAreaScene&) = delete;

    /// The content folder of this build: $KORVELD_CONTENT_DIR, else the one the build wrote.
    static std::filesystem::path ContentFolder();

    /// Opens the off-screen window (a GL context) and wires it into the frame loop. Without it the null backend
    /// records the draws.
    engine::Result<void> OpenWindow();
    /// Loads the area and race scenes, builds the downhill in `weather` at `quality`, searches its active segments
    /// and sets up the trees for it.
    engine::Result<void> Load(const std::filesystem::path& content, ConfigData::EQualityLevel quality,
                              WeatherType weather = WeatherType::Sun);
    /// Switches the look: render settings, light, the course surface and the weather particles.
    engine::Result<void> SetWeather(WeatherType weather);
    /// Puts the game camera at one of the views.
    void PlaceCamera(EView view);
    /// Puts the game camera at `position` looking at `target`.
    void PlaceCamera(const engine::Vector3& position, const engine::Vector3& target);

    /// One frame of 1/60 s: scripts, level of detail, then the camera renders.
    void RenderFrame();
    /// The last frame's pixels, rows from the bottom, WIDTH × HEIGHT (empty without a window).
    std::vector<engine::Color> ReadPixels() const;
    /// One pixel of the last frame (waits until the frame is drawn); transparent black without a window.
    engine::Color ReadPixel(int x, int y) const;

    engine::HeadlessHost& GetHost() { return mHost; }
    engine::Camera& GetCamera() const { return *mCamera; }
    DownhillTrackRenderer& GetCourse() const { return *mCourse; }
    TreeManager& GetTrees() const { return *mTrees; }
    SegmentManager& GetSegments() const { return *mSegments; }
    ConfigData& GetSettings() { return mSettings; }

private:
    engine::Result<void> LoadScenes(const std::filesystem::path& content);
    engine::Result<void> BuildCourse(WeatherType weather);

    engine::HeadlessHost mHost;
    engine::BulletPhysicsWorld mPhysics;
    std::unique_ptr<engine::ApplicationWindow> mWindow;
    std::vector<std::shared_ptr<engine::AssetBundle>> mBundles;
    std::shared_ptr<engine::AssetBundle> mCourses;
    ConfigData mSettings;
    TerrainManager* mTerrain = nullptr;
    SegmentManager* mSegments = nullptr;
    TreeManager* mTrees = nullptr;
    RaceSceneSetup* mRaceSetup = nullptr;
    DownhillTrackRenderer* mCourse = nullptr;
    engine::Camera* mCamera = nullptr;
    CameraManager* mCameraManager = nullptr;
    engine::GameObject* mParticles = nullptr;
    std::unique_ptr<LocalAdController> mAdverts;
    TrackDefinition mTrack;
    /// Detailed course surfaces out to the far ends of the picture.
    FixedTrackViewSettings mView{4000.0f, 5000.0f};
    engine::ManualMillisecondClock mBudgetClock;
};

} // namespace korveld::test_support
