// A course built in the track editor is raced: an editor session on area 0 anchors a downhill at the sample's start,
// taps the sample's gates and ends it at the finish; the course text it saves is raced headless by the scripted
// driver, which must reach the finish through every gate.
#include "engine/scene/SceneManager.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/editor/SpeedEditorRenderer.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"
#include "tests/integration/HeadlessRace.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korveld::test
{
namespace
{

/// The downhill course the editor session saves (empty when the session failed).
std::string EditDownhill()
{
    testing::ShippedApp app("edited-course-race");
    if (!app.StartToMenu())
    {
        ADD_FAILURE() << "the application did not start";
        return "";
    }
    testing::NullBackendService backend;
    TracksControllerNakamaV1 areas;
    areas.Init(&backend, &StateService::Get());
    // Empty until the callback answers, then true or false, so waiting and failing can be told
    // apart.
    std::optional<bool> switched;
    areas.SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
    // Pumps the application until the callback has run. The value is dereferenced after the left
    // side has confirmed there is one.
    if (!app.PumpUntil([&] { return switched.has_value(); }) || !*switched)
    {
        ADD_FAILURE() << "area 0 did not load";
        return "";
    }
    // Takes a downhill that decodes; the loop does not stop at the first, so with several the last
    // one wins.
    std::optional<TrackDefinition> sample;
    for (const auto& course : test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
    {
        if (course->RaceType == TrackRaceType::Downhill)
        {
            if (auto decoded = TrackDefinition::FromText(course->Data))
            {
                sample.emplace(std::move(decoded).Value());
            }
        }
    }
    if (!sample)
    {
        ADD_FAILURE() << "no sample downhill";
        return "";
    }
    CoreSceneSetup& area = *StateService::Get().GameStateData->CoreSceneSetup.Get();
    // The editor renderer is created bare, so it borrows its layers from the preview renderer of
    // the same race type.
    const auto* look = area.GetPreviewRendererPrefab(TrackRaceType::Downhill)->GetComponent<TrackRenderer>();
    auto* renderer = area.TrackRoot->GetGameObject()->CreateChild("EditorCourse")->AddComponent<DownhillEditorRenderer>();
    renderer->TerrainLayer = look->TerrainLayer;
    renderer->TrackLayer = look->TrackLayer;
    // Handed to the renderer by address and read again after the session, so it has to outlive the
    // renderer, which is destroyed before the function returns.
    TrackDefinition edited;
    (void)app.Run(renderer->Initialize(&edited, &area.WeatherSetting, area.TerrainManager, area.SegmentManager));
    auto* tool = engine::SceneManager::Current()->CreateGameObject("Tool")->AddComponent<TrackEditorTool>();
    RaceTypeParams limits;
    limits.MinWidth = 5;
    limits.MaxWidth = 20;
    limits.MinGateDistDefault = 20;
    limits.MaxGateDistDefault = 100;
    // Depends on the finished Initialize above, since the tool receives that renderer along with
    // the limits.
    app.RunVoid(tool->Init(renderer, area.TerrainManager, area.SegmentManager, area.CameraManager, limits,
                           TrackRaceType::Downhill));
    // The start must exist before the first gate is placed; it uses the sample's own anchor.
    app.RunVoid(tool->CreateControlPointAtStartArea(sample->StartAnchorId));
    tool->SetCreationParams(12, 0);
    // The first and the last control point are start and finish, which the tool creates by anchor.
    // A sample of 12 points leaves gates 1 to 10.
    const int gates = static_cast<int>(sample->ControlPoints().size()) - 2;
    for (int i = 1; i <= gates; ++i)
    {
        // The tool is expected to return one more than the gate's number, 2 for gate 1. A task
        // that gives no value becomes -100, which matches no gate.
        const int created = app.Run(tool->CreateControlPoint(sample->GetCp(i)->Position)).value_or(-100);
        EXPECT_EQ(created, i + 1) << "sample gate " << i;
    }
    EXPECT_EQ(app.Run(tool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              TrackEditorTool::CP_RESULT_TRACK_FINISHED);
    EXPECT_TRUE(renderer->IsValid());
    // The text is taken while tool and renderer still exist.
    const std::string text = edited.Serialize();
    tool->Close();
    // The tool goes before the renderer it was given.
    engine::DestroyImmediate(tool->GetGameObject());
    engine::DestroyImmediate(renderer->GetGameObject());
    return text;
}

TEST(EditedCourseRace, ACourseBuiltInTheEditorIsRacedToTheFinish)
{
    SampleCourse course;
    course.RaceType = TrackRaceType::Downhill;
    course.Name = "Edited Downhill";
    course.CourseText = EditDownhill();
    // Empty text means the session failed and has already reported why, so there is nothing to
    // race.
    ASSERT_FALSE(course.CourseText.empty());

    HeadlessRace race(course, std::string(KORVELD_SOURCE_DIR) + "/content/skier/downhill.json");
    ASSERT_TRUE(race.Prepare()) << race.Error();
    // One physics step per frame.
    const RaceOutcome live = race.RunLive(1);
    ASSERT_TRUE(live.Ended) << "stopped at " << live.EndPosition.x << ", " << live.EndPosition.z << " before gate "
                            << live.NextGate;
    EXPECT_EQ(live.Reason, RaceEndReason::Finished);
    EXPECT_FALSE(live.MissedGate);
    EXPECT_GT(live.TimeMsec, 0);
}

} // namespace
} // namespace korveld::test
