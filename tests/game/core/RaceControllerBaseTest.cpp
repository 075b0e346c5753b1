/*
 * Checks that a quality refresh requested during loading is held back until loading ends, and is
 * dropped if loading lasts too long.
 */
#include "game/core/RaceControllerBase.h"

#include "CoreFixture.h"
#include "game/core/CoreSceneSetup.h"
#include "tests/support/NullRaceController.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{

// Counts the two refresh hooks, so a test can tell whether and how often a request got through.
class CountingRaceController final : public NullRaceController
{
public:
    int core = 0;
    int race = 0;

protected:
    void RefreshCoreQuality() override { ++core; }
    void RefreshRaceQuality() override { ++race; }
};

class RaceControllerBaseTest : public CoreFixture
{
};

TEST_F(RaceControllerBaseTest, RefreshWaitsForLoadingAndGivesUpAfterTenFocusedSeconds)
{
    StartService({});
    StateService state;
    CountingRaceController controller;
    controller.Init(nullptr, &state);
    auto* setup = mHost->GetScenes().GetScene(1)->CreateGameObject("Setup")->AddComponent<CoreSceneSetup>();
    state.GameStateData->CoreSceneSetup = engine::Handle<CoreSceneSetup>(setup);

    state.GameStateData->IsLoading = true;
    controller.RefreshQualitySettings();
    // One second of loading, well inside the limit, so the request must still be pending.
    mHost->StepFrames(10, 0.1);
    EXPECT_EQ(controller.core, 0);
    state.GameStateData->IsLoading = false;
    mHost->StepFrames(2, 0.1);
    EXPECT_EQ(controller.core, 1);
    EXPECT_EQ(controller.race, 0);

    // A load that never ends: the refresh gives up silently.
    state.GameStateData->IsLoading = true;
    controller.RefreshQualitySettings();
    // 120 frames of 0.1 s make 12 s, past the ten-second limit. Ending the load afterwards must
    // not revive the request, so the count stays at 1.
    mHost->StepFrames(120, 0.1);
    state.GameStateData->IsLoading = false;
    mHost->StepFrames(5, 0.1);
    EXPECT_EQ(controller.core, 1);
}

} // namespace
} // namespace korveld::testing
