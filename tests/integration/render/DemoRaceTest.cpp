// The game's demo race on a headless frame loop (no window: the null renderer records what would be drawn): the
// course is built on area 0, the closed-loop racer and the golden ghost race it to the end, the chase camera stays
// with the racer, and the race starts again.

#include "apps/game/demo/DemoRace.h"
#include "apps/game/demo/DemoRaceScene.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/GameplayBase.h"
#include "game/race/PlayerLogicBase.h"
#include "game/race/visuals/SkierVisuals.h"
#include "tests/support/render/DemoRaceView.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace korveld
{
namespace
{

TEST(DemoRaceTest, TheRacerAndTheGhostRaceTheSampleDownhillAndItStartsAgain)
{
    engine::RenderSystem::Get().Reset();
    {
        test_support::DemoRaceView view;
        test_support::DemoRaceView::Options options;
        options.Window = false;
        auto opened = view.Open(options);
        ASSERT_TRUE(opened) << opened.Error();
        engine::HeadlessHost& host = view.Host();
        DemoRaceScene& scene = view.Scene();
        DemoRace& race = *scene.Race();

        ASSERT_TRUE(view.RunUntilRacing()) << race.Error();
        ASSERT_EQ(race.Driver()->GetPlayers().size(), 2u) << "the live racer and the ghost";
        const PlayerLogicBase* live = race.Driver()->GetPlayers().front().get();
        ASSERT_TRUE(live->IsLive);
        const engine::Vector3 start = live->Physics()->GetPosition();

        // Half a minute in: well down the fall line, the camera a few metres behind and above.
        host.StepFrames(1800, 1.0 / 60.0);
        const engine::Vector3 racer = live->Physics()->GetPosition();
        EXPECT_LT(racer.z, start.z - 300.0f);
        const engine::Vector3 eye = scene.Camera()->GetTransform()->GetPosition();
        EXPECT_LT(engine::Vector3::Distance(eye, racer), 20.0f);
        EXPECT_GT(eye.y, racer.y);

        // To the end of the race and into the next one.
        for (int frames = 0; race.RacesStarted() < 2 && race.Error().empty() && frames < 20000; ++frames)
        {
            host.Step(1.0 / 60.0);
        }
        EXPECT_TRUE(race.Error().empty()) << race.Error();
        EXPECT_EQ(race.RacesFinished(), 1);
        EXPECT_EQ(race.RacesStarted(), 2);
        EXPECT_GT(engine::RenderSystem::Get().GetNullBackend()->GetCameraRenders().size(), 0u);
    }
}

/// What a race leaves behind that must not depend on what is drawn: where the racers are every second of race
/// time, and their finish frames and times.
struct RaceTrace
{
    std::vector<engine::Vector3> Positions;
    std::vector<std::uint32_t> FinishFrames;
    std::vector<std::int32_t> FinishTimes;
    /// Largest distance between the drawn body and the simulated one, metres (skiers shown only).
    float LargestRigDistance = 0.0f;
};

RaceTrace RunFirstRace(bool showSkiers)
{
    RaceTrace trace;
    engine::RenderSystem::Get().Reset();
    test_support::DemoRaceView view;
    test_support::DemoRaceView::Options options;
    options.Window = false;
    options.Dressed = false;
    options.ShowSkiers = showSkiers;
    auto opened = view.Open(options);
    EXPECT_TRUE(opened) << opened.Error();
    if (!opened || !view.RunUntilRacing())
    {
        return trace;
    }
    DemoRace& race = *view.Scene().Race();
    std::set<std::pair<bool, std::uint32_t>> sampled;
    for (int frame = 0; race.RacesFinished() < 1 && race.Error().empty() && frame < 20000; ++frame)
    {
        view.Host().Step(1.0 / 60.0);
        const auto& players = race.Driver()->GetPlayers();
        for (const auto& player : players)
        {
            SkierPhysicsBase* physics = player->Physics();
            if (physics == nullptr)
            {
                continue;
            }
            // Sampled by race frame: how many loop frames the set-up took does not matter.
            const std::uint32_t raceFrame = race.Driver()->Frame();
            if (raceFrame % 50 == 0 && raceFrame > 0 && sampled.insert({player.get() == players.front().get(), raceFrame}).second)
            {
                trace.Positions.push_back(physics->GetPosition());
            }
            if (auto* visuals = physics->GetComponent<SkierVisuals>(); visuals != nullptr && !physics->IsCrashing())
            {
                trace.LargestRigDistance = std::max(
                    trace.LargestRigDistance, engine::Vector3::Distance(visuals->RootPosition(), physics->GetPosition()));
            }
        }
    }
    for (const auto& player : race.Driver()->GetPlayers())
    {
        trace.FinishFrames.push_back(player->FinishFrame);
        trace.FinishTimes.push_back(player->FinishTimeMsec);
    }
    return trace;
}

TEST(DemoRaceTest, WhatIsShownOfTheSkiersNeverChangesTheRace)
{
    const RaceTrace shown = RunFirstRace(true);
    const RaceTrace bare = RunFirstRace(false);
    ASSERT_FALSE(shown.Positions.empty());
    ASSERT_EQ(shown.Positions.size(), bare.Positions.size());
    for (std::size_t i = 0; i < shown.Positions.size(); ++i)
    {
        // Bit for bit: the same floats, not merely close ones.
        EXPECT_EQ(shown.Positions[i].x, bare.Positions[i].x) << "sample " << i;
        EXPECT_EQ(shown.Positions[i].y, bare.Positions[i].y) << "sample " << i;
        EXPECT_EQ(shown.Positions[i].z, bare.Positions[i].z) << "sample " << i;
    }
    EXPECT_EQ(shown.FinishFrames, bare.FinishFrames);
    EXPECT_EQ(shown.FinishTimes, bare.FinishTimes);
    // The drawn body stays on the simulated one (interpolated between steps, a step's travel at most).
    EXPECT_GT(shown.LargestRigDistance, 0.0f);
    EXPECT_LT(shown.LargestRigDistance, 2.0f);
}

} // namespace
} // namespace korveld
