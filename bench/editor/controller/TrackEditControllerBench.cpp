// One edit in the course editor as the editor page makes it, through the track editor controller on area 0 in the
// editor scene, headless: a finished downhill of 60 control points, a tap at a screen position between its last two
// gates (the pick, the screen ray to the ground, the insert with the full course refresh, the point's values for the
// panel, the validity verdict with all its checks) and the removal of that gate again (delete, the course refresh,
// the verdict): two edits an iteration. Target: 16 ms an edit.
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/controllers/TrackEditorControllerNakamaV1.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/TrackRenderer.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using korveld::ETrackValidityResult;
using korveld::StateService;
using korveld::TrackDefinition;
using korveld::TrackRaceType;
using korveld::engine::Vector3;

constexpr int POINTS = 60;

class Session
{
public:
    Session() : mApp("bench-track-edit-controller")
    {
        korveld::engine::Log::SetStderrEnabled(false);
        if (!mApp.StartToMenu())
        {
            mError = "the application did not start";
            return;
        }
        StateService& state = StateService::Get();
        mAreas.Init(&mBackend, &state);
        std::optional<bool> switched;
        mAreas.SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
        if (!mApp.PumpUntil([&] { return switched.has_value(); }) || !*switched)
        {
            mError = "area 0 did not load";
            return;
        }
        mEditor.Init(&mBackend, &state);
        const auto loaded = mApp.Run(mEditor.LoadArea(0, {}));
        if (!loaded || !loaded->Success())
        {
            mError = "the editor scene of area 0 did not load";
            return;
        }
        std::unique_ptr<TrackDefinition> sample;
        for (const auto& course : korveld::test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
        {
            if (course->RaceType == TrackRaceType::Downhill)
            {
                auto decoded = TrackDefinition::FromText(course->Data);
                if (decoded)
                {
                    sample = std::make_unique<TrackDefinition>(std::move(decoded).Value());
                }
            }
        }
        if (sample == nullptr)
        {
            mError = "no sample downhill";
            return;
        }
        mApp.RunVoid(mEditor.NewTrack(TrackRaceType::Downhill, nullptr));
        mApp.RunVoid(mEditor.SelectStarthut(sample->StartAnchorId));
        korveld::TrackEditorTool* tool = mEditor.EditorTool();
        if (tool == nullptr)
        {
            mError = "the editor has no tool";
            return;
        }
        const int gates = static_cast<int>(sample->ControlPoints().size()) - 2;
        for (int i = 1; i <= gates; ++i)
        {
            (void)mApp.Run(tool->CreateControlPoint(sample->GetCp(i)->Position));
        }
        (void)mApp.Run(tool->CreateControlPointAtFinishArea(sample->EndAnchorId));
        for (int k = 2; tool->ControlPointCount() < POINTS && k + 2 < tool->ControlPointCount(); k += 2)
        {
            (void)mApp.Run(tool->CreateControlPoint(Middle(k)));
        }
        if (tool->ControlPointCount() != POINTS || !tool->IsTrackFinished())
        {
            mError = "the course has " + std::to_string(tool->ControlPointCount()) + " control points";
            return;
        }
        // The whole course in view, the camera at rest, so every screen position lands on the ground.
        (void)mEditor.ZoomToWholeTrack();
        for (int i = 0; i < 240; ++i)
        {
            mApp.Frame();
        }
        if (mEditor.IsTrackValid() != ETrackValidityResult::Valid)
        {
            mError = "the 60-point course is not valid";
        }
    }

    const std::string& Error() const { return mError; }

    /// The course centre half-way between control points k and k + 1.
    Vector3 Middle(int k) const
    {
        const korveld::TrackEditorTool* tool = mEditor.EditorTool();
        const int sample = (tool->ControlPoint(k)->SampleIndex + tool->ControlPoint(k + 1)->SampleIndex) / 2;
        return mEditor.EditedRenderer()->SamplePoints()[static_cast<std::size_t>(sample)].Position;
    }

    /// A tap between the last two gates that inserts a gate, then its removal, as the page makes them.
    bool InsertAndDelete()
    {
        const korveld::engine::Camera* camera =
            StateService::Get().GameStateData->CoreSceneSetup.Get()->CameraManager->GetCamera();
        Vector3 screen = camera->WorldToScreenPoint(Middle(POINTS - 3));
        screen.z = 0.0f;
        if (mEditor.GetControlPointAtCoord(screen, false) != -1)
        {
            return false;
        }
        const int at = mApp.Run(mEditor.CreatePointAtCoord(screen)).value_or(-100);
        if (at < 0)
        {
            return false;
        }
        korveld::TrackDefinition::EGateType gate{};
        bool checkpoint = false;
        float width = 0.0f;
        float ice = 0.0f;
        mEditor.GetCpParams(at, gate, checkpoint, width, ice);
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(mEditor.IsTrackValid());
        mEditor.DeleteControlPoint(at);
        mApp.RunVoid(mEditor.RefreshTrack());
        return mEditor.IsTrackValid() == ETrackValidityResult::Valid;
    }

private:
    korveld::testing::ShippedApp mApp;
    korveld::testing::NullBackendService mBackend;
    korveld::TracksControllerNakamaV1 mAreas;
    korveld::TrackEditorControllerNakamaV1 mEditor;
    std::string mError;
};

Session& TheSession()
{
    // Never destroyed: the process ends with it.
    static Session* session = new Session;
    return *session;
}

void BM_ControllerTapInsertOn60PointDownhill(benchmark::State& state)
{
    Session& session = TheSession();
    if (!session.Error().empty())
    {
        state.SkipWithError(session.Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        if (!session.InsertAndDelete())
        {
            state.SkipWithError("the tap did not insert a gate, or the course was left invalid");
            return;
        }
    }
    state.counters["edits"] = 2;
}
BENCHMARK(BM_ControllerTapInsertOn60PointDownhill)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
