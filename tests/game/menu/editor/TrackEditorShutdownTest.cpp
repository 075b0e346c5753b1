// The game quitting while the course editor is open: the scenes go first, the controllers after them.
#include "game/controllers/TrackEditorControllerNakamaV1.h"

#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/StateService.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace korveld
{
namespace
{

TEST(TrackEditorShutdownTest, AControllerThatOutlivesTheScenesLeavesTheDestroyedToolAndCourseAlone)
{
    testing::NullBackendService backend;
    auto app = std::make_unique<testing::ShippedApp>("track-editor-shutdown");
    RegisterTrackEditorController();
    ASSERT_TRUE(app->StartToMenu());
    auto* controller =
        dynamic_cast<TrackEditorControllerNakamaV1*>(ControllerManager::GetController<ITrackEditorController>());
    ASSERT_NE(controller, nullptr);
    controller->Init(&backend, &StateService::Get());
    TracksControllerNakamaV1 areas;
    areas.Init(&backend, &StateService::Get());
    std::optional<bool> switched;
    areas.SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
    ASSERT_TRUE(app->PumpUntil([&] { return switched.has_value(); }) && *switched);
    const auto loaded = app->Run(controller->LoadArea(0, nullptr));
    ASSERT_TRUE(loaded && loaded->Success());
    ASSERT_TRUE(app->RunVoid(controller->NewTrack(TrackRaceType::Downhill, nullptr)));
    ASSERT_NE(controller->EditorTool(), nullptr);
    ASSERT_NE(controller->EditedRenderer(), nullptr);

    // The game quits in the editor: the scenes destroy the tool and the course, then the controller goes.
    app.reset();
    ControllerCatalogue::Reset();
    SUCCEED() << "the controller went without touching what the scenes had destroyed";
}

} // namespace
} // namespace korveld
