// The race page's steady frame allocates nothing: the whole menu frame (input and hit tests, every component's
// update, layout, the draw list) during a live run with every display shown and read-outs that change each
// frame, with the keyboard, with each set of on-screen controls held by resting fingers or the tilt, and with the
// testers' frame-time overlay.

#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigData.h"
#include "game/core/ControllerManager.h"
#include "game/core/FrameTimer.h"
#include "game/core/StateService.h"
#include "game/menu/race/RaceMenuRace.h"
#include "tests/support/alloc/AllocationCounter.h"
#include "tests/support/menu/ScreenFakes.h"
#include "tests/support/racescreens/RacePageWorkload.h"
#include "tests/support/racescreens/RaceScreensRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace korveld::racescreens
{
namespace
{

/// Frames of warm-up (buffers grow to the page's size, every glyph of the read-outs is rasterised, the off-piste
/// warning comes and goes) and frames counted after it: more than a sweep of the overlay's graph, whose numbers
/// change once a sweep.
constexpr int WARM_UP_FRAMES = 300;
constexpr int COUNTED_FRAMES = 280;

struct Case
{
    const char* name;
    std::optional<ConfigData::EInputType> controls; ///< none: the keyboard
    ConfigData::ETouchMode mode;
    bool frameTimeOverlay;
};

TEST(RacePageAllocationTest, ASteadyRaceFrameAllocatesNothing)
{
    const Case cases[] = {
        {"keyboard", std::nullopt, ConfigData::ETouchMode::Classic, false},
        {"tilt", ConfigData::EInputType::Accelerometer, ConfigData::ETouchMode::Classic, false},
        {"continuous touch", ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Continuous, false},
        {"classic touch", ConfigData::EInputType::TouchKeys, ConfigData::ETouchMode::Classic, false},
        {"frame-time overlay", std::nullopt, ConfigData::ETouchMode::Classic, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaceScreensRig rig;
        if (c.controls)
        {
            ShowControls(rig, *c.controls, c.mode);
        }
        if (c.frameTimeOverlay)
        {
            auto player = std::make_unique<menutest::FakePlayerController>();
            player->Tester = true;
            ControllerManager::RegisterController(std::move(player));
            StateService::Get().ConfigState.DisplayDebug = true;
            rig.Race().Timer = rig.Menu().MenuScene().CreateGameObject("Camera")->AddComponent<FrameTimer>();
        }
        RaceMenuRace* page = StartRaceWithEveryDisplay(rig);
        ASSERT_NE(page, nullptr);
        if (c.controls)
        {
            RestOnControls(rig, *page);
        }
        ASSERT_EQ(page->DebugInfoRoot->IsActiveSelf(), c.frameTimeOverlay);
        FakeRaceScreenController& race = rig.Race();
        int frame = 0;
        while (frame < WARM_UP_FRAMES)
        {
            AdvanceReadouts(race, ++frame);
            rig.Menu().Host().Frame();
        }
        // What the fakes record keeps the room of the longer warm-up, so only the page and the engine are counted.
        race.Inputs.clear();
        engine::RenderSystem::Get().GetNullBackend()->ClearRecords();

        const korveld::testing::AllocationCounter allocations;
        while (frame < WARM_UP_FRAMES + COUNTED_FRAMES)
        {
            AdvanceReadouts(race, ++frame);
            rig.Menu().Host().Frame();
        }
        EXPECT_EQ(allocations.Count(), 0);
        StateService::Get().ConfigState.DisplayDebug = false;
    }
}

} // namespace
} // namespace korveld::racescreens
