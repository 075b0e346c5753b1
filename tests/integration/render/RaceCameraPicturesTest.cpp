// A race of the sample downhill on area 0 watched through the game camera, off screen at 1280 x 720: one picture per
// race view (chase and first person behind the racer, the tower view, the start view, the fly-through), written to
// build/<preset>/artifacts/cameras/ for people to look at.

#include "apps/contentbuilder/SkierContent.h"
#include "apps/game/demo/ClosedLoopDriver.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "game/controllers/RaceCamera.h"
#include "game/controllers/RaceControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/world/CameraManager.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/backend/ScriptedBackend.h"
#include "tests/support/core/ShippedApp.h"
#include "tests/support/render/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korveld
{
namespace
{

// Runs one simulated race inside the started application and saves what the camera shows at chosen
// moments. The test brings the application to its menu, loads the course through the race
// controller and starts the race; from then on a driver steers the racer gate by gate while frames
// are stepped. All views are taken from that single run, so their order in the table is also their
// order along the course, and each picture depends on the frames spent on those before it.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

TEST(RaceCameraPicturesTest, EveryRaceViewOfARaceInProgressIsWritten)
{
    testing::ShippedApp app("race-camera-pictures");
    // Declared after the application, so it is destroyed first; that is why the scenes are
    // unloaded by hand at the end of the test.
    auto window = test_support::OpenOffscreenWindow("korveld-camera-test", WIDTH, HEIGHT, app.Host().GetLoop());
    if (!window)
    {
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << window.Error();
    }
    ASSERT_TRUE(app.StartToMenu());
    // The racers are dressed as in the game.
    RaceControllerCommon::SetSkierPresentation([](engine::GameObject& skier, engine::GameObject& thrown)
                                               { content::AddSkierPresentation(skier, thrown); });
    // The controller is given this object's address, so it is declared first and outlives the
    // controller.
    testing::ScriptedBackend backend;
    RaceControllerNakamaV1 controller;
    controller.Init(&backend, &StateService::Get());

    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/course/courses/downhill.txt");
    std::stringstream text;
    text << in.rdbuf();
    auto track = std::make_shared<TrackData>();
    track->Id = "sample-downhill";
    track->Data = text.str();
    // Strips line ends left by the text file: data ending in "\r\n" loses both characters. The
    // empty check comes first because back() on an empty string is undefined, as when the file
    // could not be read.
    while (!track->Data.empty() && (track->Data.back() == '\n' || track->Data.back() == '\r'))
        track->Data.pop_back();
    controller.SetupRace("", "", WeatherType::Sun, ChallengeFlags::None, 1);
    auto loaded = app.Run(controller.LoadAreaAndTrack(0, track, WeatherType::Sun, "", ""));
    ASSERT_TRUE(loaded && loaded->Success()) << (loaded ? loaded->ErrorString() : "no answer");
    controller.EnableLivePlayer(true, std::make_shared<TrackPlayerSettings>());
    auto models = app.Run(controller.LoadPlayerResources());
    ASSERT_TRUE(models && *models);
    controller.SetToStart();
    controller.StartRace([](RaceEndReason, std::int32_t, bool) {}, [](bool, float) {}, [](std::int32_t, float) {},
                         [] {}, [](float) {}, [] {}, 0.0f);

    ClosedLoopDriver steering;
    // Advances the race by whole application frames, setting the inputs before each one. The racer
    // is looked up anew every time and may be null; the frame then runs without steering.
    auto raceFrames = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            PlayerLogicBase* racer = controller.GetFocusedPlayer();
            SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
            // No input is given during the first half second of race time.
            if (physics != nullptr && controller.GamePlay()->RaceTime() >= 0.5f)
            {
                const auto command =
                    steering.Steer(*physics, controller.Renderer()->GetFlagPairs(), racer->NextFlagPairIndex());
                controller.UpdateInputs(command.Steer, command.Pose, false);
            }
            app.Frame();
        }
    };
    ConfigData& settings = StateService::Get().ConfigState;
    // Chase and first person share one camera mode and differ only in distance, 0.5 against 0.1.
    // The start view comes first and takes just 4 frames, before the racer is steered down the
    // course.
    const struct
    {
        const char* name;
        CameraMode mode;
        float distance;
        int frames;
        /// Race on until the next gate stands 25 to 60 m ahead of the racer.
        bool gateAhead;
    } views[] = {
        {"start", CameraMode::StartPosition, 0.5f, 4, false},
        {"chase", CameraMode::PlayerFocused, 0.5f, 500, true},
        {"first_person", CameraMode::PlayerFocused, 0.1f, 30, false},
        {"tower", CameraMode::FinishArea, 0.5f, 30, false},
        {"flythrough", CameraMode::TrackSpline, 0.5f, 200, false},
    };
    // Also answers true when there is no racer, no gate list or no gate left, so that the wait
    // below ends instead of using up its frames.
    auto nextGateInView = [&controller]
    {
        const PlayerLogicBase* racer = controller.GetFocusedPlayer();
        const std::vector<FlagPair>* gates = controller.Renderer()->GetFlagPairs();
        const SkierPhysicsBase* physics = racer != nullptr ? racer->Physics() : nullptr;
        const auto next = racer != nullptr ? static_cast<std::size_t>(racer->NextFlagPairIndex()) : 0u;
        if (physics == nullptr || gates == nullptr || next >= gates->size())
            return true;
        const FlagPair& gate = (*gates)[next];
        // Measured from the middle between the two flags: flags at x 10 and 20 give 15.
        const float distance =
            ((gate.PositionLeft() + gate.PositionRight()) * 0.5f - physics->GetPosition()).Magnitude();
        return distance > 25.0f && distance < 60.0f;
    };
    // In the game the race page stands in for the menu's pages; here the menu's canvases would cover the view.
    engine::SceneManager& scenes = app.Host().GetScenes();
    for (std::size_t i = 0; i < scenes.SceneCount(); ++i)
    {
        std::vector<engine::Canvas*> canvases;
        scenes.GetScene(i)->FindAll(canvases);
        for (engine::Canvas* canvas : canvases)
            canvas->GetGameObject()->SetActive(false);
    }
    const std::filesystem::path folder = engine::gltest::ArtifactDir() / "cameras";
    std::filesystem::create_directories(folder);
    for (const auto& view : views)
    {
        SCOPED_TRACE(view.name);
        settings.CameraDistance = view.distance;
        controller.SetCameraMode(view.mode);
        raceFrames(view.frames);
        // Steps one frame at a time so the picture is taken as soon as the gate is in range. The
        // limit keeps the test finite: chase takes at most 500 + 1500 frames, and its picture is
        // written even if no gate came into range.
        for (int i = 0; view.gateAhead && i < 1500 && !nextGateInView(); ++i)
            raceFrames(1);
        const std::vector<engine::Color> pixels = window.Value()->Renderer()->ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT);
        EXPECT_EQ(engine::gltest::WritePng(folder / (std::string(view.name) + ".png"), pixels, WIDTH, HEIGHT), "");
    }
    // The scenes' GPU resources go while the window's context still exists.
    app.Host().GetScenes().UnloadAllButPersistent();
    // The presentation was set through a static call and would outlast this test's controller, so
    // an empty one replaces it.
    RaceControllerCommon::SetSkierPresentation({});
}

} // namespace
} // namespace korveld
