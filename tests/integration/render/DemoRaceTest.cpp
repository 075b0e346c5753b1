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
#include "tests/support/render/DemoRaceView.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace korveld
