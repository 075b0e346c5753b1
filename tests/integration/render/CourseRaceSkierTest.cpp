// The sample downhill of area 0 raced through the game's race controller by the closed-loop racer against the
// golden ghost, with the game's skier presentation on the race's skier templates: both racers are dressed, the ghost
// fades near the watched racer, and the race is the same as with bare templates. Pictures of the race go to
// build/<preset>/artifacts/skier/ for people to look at.

#include "apps/contentbuilder/SkierContent.h"
#include "apps/game/demo/ClosedLoopDriver.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "game/controllers/RaceControllerCommon.h"
#include "game/controllers/RaceControllerNakamaV1.h"
#include "game/core/StateService.h"
#include "game/course/TrackRenderer.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/TrackData.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/input/InputStream.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierSounds.h"
#include "game/race/visuals/SkierVisuals.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/backend/ScriptedBackend.h"
#include "tests/support/core/ShippedApp.h"
#include "tests/support/render/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int MAX_FRAMES = 8000;

std::string SourceText(const std::string& path)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

/// The game's own registration, undone at the end of each test.
struct PresentationRegistered
{
    explicit PresentationRegistered(bool on)
    {
        if (on)
            RaceControllerCommon::SetSkierPresentation([](engine::GameObject& skier, engine::GameObject& thrown)
                                                       { content::AddSkierPresentation(skier, thrown); });
        else
            RaceControllerCommon::SetSkierPresentation({});
    }
    ~PresentationRegistered() { RaceControllerCommon::SetSkierPresentation({}); }
    PresentationRegistered(const PresentationRegistered&) = delete;
    PresentationRegistered& operator=(const PresentationRegistered&) = delete;
};

/// What one race showed and recorded.
struct CourseRun
{
    bool Ended = false;
    std::int32_t FinishMsec = 0;
    std::string LiveReplay;
    /// The ghost's simulated position every race frame.
    std::vector<engine::Vector3> GhostTrace;
    int LiveWithVisuals = 0;
    int GhostWithVisuals = 0;
    bool LiveHasSounds = false;
    bool LiveSoundsStarted = false;
    bool GhostSoundsStarted = false;
    float SmallestLiveAlpha = 1.0f;
    float SmallestGhostAlpha = 1.0f;
    float LargestGhostAlpha = 0.0f;
    /// Race frames on which the ghost, within a metre of the racer, was drawn over it.
    int GhostDrawnOnTheRacer = 0;
    /// The dress materials the racers wear once set up: name and shader.
    std::string LiveDress;
    std::string GhostDress;
    std::string GhostDressShader;
    /// Whether the racers' dresses carry the logo with their start numbers.
    bool LiveBib = false;
    bool GhostBib = false;
};

/// Catalogue id of the blue dress.
constexpr std::int32_t BLUE_DRESS = 1;

/// The player's outfit for these races: the blue dress, female, start number 7, a blue secondary colour.
void EquipBlueOutfit()
{
    PlayerOutfitDefinition& outfit = StateService::Get().PlayerState.Settings.PlayerOutfit;
    outfit.SetPart(EPlayerItemType::Dress, BLUE_DRESS);
    outfit.Sex = PlayerOutfitDefinition::ESex::Female;
    outfit.StartNumber = 7;
    outfit.SecondaryColor = engine::Color(0.1f, 0.3f, 0.85f, 1.0f);
}

SkierAppearence* AppearenceOf(const PlayerLogicBase& racer)
{
    return dynamic_cast<SkierAppearence*>(racer.SkierOutfit);
}

/// Races the sample downhill: the live racer steered by the closed-loop driver against the golden ghost, to its end
/// or until `frame` (run after every frame with the frame's number) answers false.
CourseRun RaceSampleDownhill(testing::ShippedApp& app, const std::function<bool(int)>& frame = {})
{
    CourseRun run;
    testing::ScriptedBackend backend;
    RaceControllerNakamaV1 controller;
    controller.Init(&backend, &StateService::Get());
    auto track = std::make_shared<TrackData>();
    track->Id = "sample-downhill";
    track->RaceType = TrackRaceType::Downhill;
    track->Data = SourceText("content/course/courses/downhill.txt");
    controller.SetupRace("", "", WeatherType::Sun, ChallengeFlags::None, 1);
    auto loaded = app.Run(controller.LoadAreaAndTrack(0, track, WeatherType::Sun, "", ""));
    EXPECT_TRUE(loaded && loaded->Success()) << (loaded ? loaded->ErrorString() : "no answer");
    if (!loaded || !loaded->Success())
        return run;

    ReplayData ghost;
    ghost.InputStreamData = SourceText("tests/integration/golden/downhill.replay");
    ghost.PlayerId = "ghost";
    ghost.PlayerName = "Ghost";
    ghost.FinishTimeMsec = InputStream(ghost.InputStreamData).FinishTimeMsec();
    // The racer drives the line the golden run was recorded on; skis set for more glide take it away from the
    // ghost, so the ghost is seen on its own too.
    auto settings = std::make_shared<TrackPlayerSettings>();
    settings->SkiSettings.SetGlideInt(70);
    controller.EnableLivePlayer(true, settings);
    controller.AddReplay(ghost, false, false);
    auto models = app.Run(controller.LoadPlayerResources());
    EXPECT_TRUE(models && *models);
    if (!models || !*models)
        return run;
    controller.SetCameraMode(CameraMode::PlayerFocused);
    controller.SetToStart();
    controller.StartRace(
        [&run](RaceEndReason, std::int32_t ms, bool)
        {
            run.Ended = true;
            run.FinishMsec = ms;
        },
        [](bool, float) {}, [](std::int32_t, float) {}, [] {}, [](float) {}, [] {}, 0.0f);

    GameplayBase* driver = controller.GamePlay();
    for (const auto& racer : driver->GetPlayers())
    {
        SkierPhysicsBase* body = racer->Physics();
        if (body == nullptr)
            continue;
        if (const SkierAppearence* look = AppearenceOf(*racer);
            look != nullptr && look->ActiveSetup() != nullptr && look->ActiveSetup()->Body->GetSharedMaterial())
        {
            const engine::Material& dress = *look->ActiveSetup()->Body->GetSharedMaterial();
            (racer->IsLive ? run.LiveDress : run.GhostDress) = dress.GetName();
            (racer->IsLive ? run.LiveBib : run.GhostBib) = dress.GetTexture("_Overlay") != nullptr;
            if (!racer->IsLive)
                run.GhostDressShader = dress.GetShaderName();
        }
        const auto visuals = body->GetComponentsInChildren<SkierVisuals>(true).size();
        (racer->IsLive ? run.LiveWithVisuals : run.GhostWithVisuals) += static_cast<int>(visuals);
        if (racer->IsLive)
            run.LiveHasSounds = body->GetComponent<SkierSounds>() != nullptr;
    }
    ClosedLoopDriver steering;
    int lastRaceFrame = -1;
    for (int i = 0; i < MAX_FRAMES && !run.Ended; ++i)
    {
        PlayerLogicBase* live = nullptr;
        for (const auto& racer : driver->GetPlayers())
            if (racer->IsLive)
                live = racer.get();
        SkierPhysicsBase* physics = live != nullptr ? live->Physics() : nullptr;
        if (physics != nullptr && driver->RaceTime() >= 0.5f)
        {
            const auto command =
                steering.Steer(*physics, controller.Renderer()->GetFlagPairs(), live->NextFlagPairIndex());
            controller.UpdateInputs(command.Steer, command.Pose, false);
        }
        app.Frame();
        if (frame && !frame(i))
            break;
        SkierPhysicsBase* livePhysics = live != nullptr ? live->Physics() : nullptr;
        for (const auto& racer : driver->GetPlayers())
        {
            SkierPhysicsBase* body = racer->Physics();
            if (body == nullptr)
                continue;
            if (SkierAppearence* look = AppearenceOf(*racer); !racer->IsLive && livePhysics != nullptr &&
                                                              look != nullptr && look->ActiveSetup() != nullptr &&
                                                              look->ActiveSetup()->Body != nullptr)
            {
                const float apart = engine::Vector3::Distance(body->GetPosition(), livePhysics->GetPosition());
                if (driver->RaceStarted() && apart < 1.0f && look->ActiveSetup()->Body->IsVisible())
                    ++run.GhostDrawnOnTheRacer;
            }
            if (auto* sounds = body->GetComponent<SkierSounds>())
                (racer->IsLive ? run.LiveSoundsStarted : run.GhostSoundsStarted) |= sounds->SoundsStarted();
            if (SkierAppearence* look = AppearenceOf(*racer); look != nullptr && look->ActiveSetup() != nullptr)
            {
                const float alpha = look->ActiveSetup()->GetAlpha();
                if (racer->IsLive)
                    run.SmallestLiveAlpha = std::min(run.SmallestLiveAlpha, alpha);
                else if (driver->RaceStarted())
                {
                    run.SmallestGhostAlpha = std::min(run.SmallestGhostAlpha, alpha);
                    run.LargestGhostAlpha = std::max(run.LargestGhostAlpha, alpha);
                }
            }
            // Sampled once per race frame: how many loop frames a race frame takes depends on nothing here.
            if (!racer->IsLive && driver->RaceStarted() && static_cast<int>(driver->Frame()) != lastRaceFrame)
                run.GhostTrace.push_back(body->GetPosition());
        }
        lastRaceFrame = driver->RaceStarted() ? static_cast<int>(driver->Frame()) : -1;
    }
    if (auto replay = controller.GetLivePlayerReplay())
        run.LiveReplay = replay->InputStreamData;
    return run;
}

TEST(CourseRaceSkierTest, TheRacersAreDressedHeardAndFadedAndRaceAsTheBareTemplatesDo)
{
    CourseRun shown;
    std::string equippedDress;
    {
        testing::ShippedApp app("course-race-skier-shown");
        ASSERT_TRUE(app.StartToMenu());
        PresentationRegistered presentation(true);
        EquipBlueOutfit();
        const PlayerItemDB* items = PlayerItemDB::Get();
        ASSERT_NE(items, nullptr);
        equippedDress = items->Get(BLUE_DRESS)->IconFilename();
        shown = RaceSampleDownhill(app);
        app.Host().GetScenes().UnloadAllButPersistent();
    }
    CourseRun bare;
    {
        testing::ShippedApp app("course-race-skier-bare");
        ASSERT_TRUE(app.StartToMenu());
        PresentationRegistered presentation(false);
        bare = RaceSampleDownhill(app);
        app.Host().GetScenes().UnloadAllButPersistent();
    }
    ASSERT_TRUE(shown.Ended);
    ASSERT_TRUE(bare.Ended);

    EXPECT_EQ(shown.LiveWithVisuals, 1);
    EXPECT_EQ(shown.GhostWithVisuals, 1);
    EXPECT_TRUE(shown.LiveHasSounds);
    EXPECT_TRUE(shown.LiveSoundsStarted) << "the watched racer is heard";
    EXPECT_FALSE(shown.GhostSoundsStarted) << "only the watched racer is heard";
    EXPECT_EQ(shown.SmallestLiveAlpha, 1.0f) << "the watched racer never fades";
    EXPECT_EQ(shown.SmallestGhostAlpha, 0.0f) << "the ghost starts on the racer and is hidden there";
    EXPECT_EQ(shown.LargestGhostAlpha, 1.0f) << "the ghost is fully shown once it is away from the racer";
    EXPECT_EQ(shown.GhostDrawnOnTheRacer, 0);
    EXPECT_EQ(bare.LiveWithVisuals + bare.GhostWithVisuals, 0);
    // The racer wears the player's items, the ghost its recorded ones, both drawn by the skier shader (shading,
    // bib, transparency).
    EXPECT_EQ(shown.LiveDress, equippedDress + " (Instance)") << "the renderer's own copy of the item";
    EXPECT_FALSE(shown.GhostDress.empty());
    EXPECT_EQ(shown.GhostDressShader, "Korveld/Skier");
    EXPECT_TRUE(shown.LiveBib) << "the racer's dress shows its start number";
    EXPECT_TRUE(shown.GhostBib);

    // Bit for bit: the presentation only reads the simulation.
    EXPECT_EQ(shown.FinishMsec, bare.FinishMsec);
    EXPECT_FALSE(shown.LiveReplay.empty());
    EXPECT_EQ(shown.LiveReplay, bare.LiveReplay);
    ASSERT_FALSE(shown.GhostTrace.empty());
    ASSERT_EQ(shown.GhostTrace.size(), bare.GhostTrace.size());
    for (std::size_t i = 0; i < shown.GhostTrace.size(); ++i)
    {
        EXPECT_EQ(shown.GhostTrace[i].x, bare.GhostTrace[i].x) << "race frame sample " << i;
        EXPECT_EQ(shown.GhostTrace[i].y, bare.GhostTrace[i].y) << "race frame sample " << i;
        EXPECT_EQ(shown.GhostTrace[i].z, bare.GhostTrace[i].z) << "race frame sample " << i;
    }
}

TEST(CourseRaceSkierTest, PicturesOfTheRacerAndTheGhostInTheChaseViewAreWritten)
{
    testing::ShippedApp app("course-race-skier-pictures");
    auto window = test_support::OpenOffscreenWindow("korveld-course-race-skier", WIDTH, HEIGHT, app.Host().GetLoop());
    if (!window)
    {
        GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << window.Error();
    }
    ASSERT_TRUE(app.StartToMenu());
    PresentationRegistered presentation(true);
    // The racer in the player's blue outfit, the ghost in the outfit its run was recorded with.
    EquipBlueOutfit();
    const std::filesystem::path folder = engine::gltest::ArtifactDir() / "skier";
    std::filesystem::create_directories(folder);
    // The start (the ghost hidden on the racer), and two moments of the first turns.
    const struct
    {
        int frame;
        const char* name;
    } shots[] = {{60, "course_race_start"}, {300, "course_race_turns"}, {600, "course_race_later"}};
    int written = 0;
    RaceSampleDownhill(
        app,
        [&](int frame)
        {
            // Only the race: the menu's screens stay loaded behind it in this headless start.
            if (frame == 0)
                for (engine::Canvas* canvas : engine::FindAll<engine::Canvas>())
                    canvas->SetEnabled(false);
            for (const auto& shot : shots)
            {
                if (shot.frame != frame)
                    continue;
                const std::vector<engine::Color> pixels =
                    window.Value()->Renderer()->ReadPixels(nullptr, 0, 0, WIDTH, HEIGHT);
                EXPECT_EQ(engine::gltest::WritePng(folder / (std::string(shot.name) + ".png"), pixels, WIDTH, HEIGHT),
                          "");
                ++written;
            }
            return written < 3;
        });
    EXPECT_EQ(written, 3);
    // The scenes' GPU resources go while the window's context still exists.
    app.Host().GetScenes().UnloadAllButPersistent();
}

} // namespace
} // namespace korveld
