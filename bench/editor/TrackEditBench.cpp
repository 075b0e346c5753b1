// One edit in the track editor on a 60-point downhill course on area 0, headless, with the downhill editor renderer:
// a tap that inserts a gate (the tool's checks, the renderer's full refresh with meshes, outlines and validity,
// symbols, the buildable search, the selection and the validity verdict) followed by
// deleting that gate again (two edits), and one drag step (correction and the single-point refresh). Target: 16 ms an edit.
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/TrackRenderer.h"
#include "game/editor/SpeedEditorRenderer.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using korveld::CoreSceneSetup;
using korveld::StateService;
using korveld::TrackDefinition;
using korveld::TrackEditorTool;
using korveld::TrackRaceType;
using korveld::engine::Vector3;

constexpr int POINTS = 60;

/// Area 0 with a tool editing a downhill course of 60 control points: the sample course's gates tapped after the
/// start pair, then gates inserted half-way between them.
class Session
{
public:
    Session() : mApp("bench-track-edit")
    {
        korveld::engine::Log::SetStderrEnabled(false);
        if (!mApp.StartToMenu())
        {
            mError = "the application did not start";
            return;
        }
        mAreas.Init(&mBackend, &StateService::Get());
        std::optional<bool> switched;
        mAreas.SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
        if (!mApp.PumpUntil([&] { return switched.has_value(); }) || !*switched)
        {
            mError = "area 0 did not load";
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
        CoreSceneSetup& area = *StateService::Get().GameStateData->CoreSceneSetup.Get();
        const auto* prefab = area.GetPreviewRendererPrefab(TrackRaceType::Downhill);
        if (sample == nullptr || prefab == nullptr)
        {
            mError = "no sample downhill or no course renderer";
            return;
        }
        const auto* look = prefab->GetComponent<korveld::TrackRenderer>();
        mRenderer = area.TrackRoot->GetGameObject()->CreateChild("EditorCourse")->AddComponent<korveld::DownhillEditorRenderer>();
        mRenderer->TerrainLayer = look->TerrainLayer;
        mRenderer->TrackLayer = look->TrackLayer;
        mApp.Run(mRenderer->Initialize(&mDefinition, &area.WeatherSetting, area.TerrainManager, area.SegmentManager));
        mTool = korveld::engine::SceneManager::Current()->CreateGameObject("Tool")->AddComponent<TrackEditorTool>();
        korveld::RaceTypeParams limits;
        limits.MinWidth = 5;
        limits.MaxWidth = 20;
        limits.MinGateDistDefault = 20;
        limits.MaxGateDistDefault = 100;
        mApp.RunVoid(mTool->Init(mRenderer, area.TerrainManager, area.SegmentManager, area.CameraManager, limits,
                                 TrackRaceType::Downhill));
        mApp.RunVoid(mTool->CreateControlPointAtStartArea(sample->StartAnchorId));
        const int gates = static_cast<int>(sample->ControlPoints().size()) - 2;
        for (int i = 1; i <= gates; ++i)
        {
            Tap(sample->GetCp(i)->Position);
        }
        for (int k = 2; mTool->ControlPointCount() < POINTS && k + 1 < mTool->ControlPointCount(); k += 2)
        {
            Tap(Middle(k));
        }
        if (mTool->ControlPointCount() != POINTS)
        {
            mError = "the course has " + std::to_string(mTool->ControlPointCount()) + " control points";
        }
    }

    const std::string& Error() const { return mError; }
    int Tap(const Vector3& at) { return mApp.Run(mTool->CreateControlPoint(at)).value_or(-100); }
    /// The course centre half-way between control points k and k + 1.
    Vector3 Middle(int k) const
    {
        const int sample = (mTool->ControlPoint(k)->SampleIndex + mTool->ControlPoint(k + 1)->SampleIndex) / 2;
        return mRenderer->SamplePoints()[static_cast<std::size_t>(sample)].Position;
    }
    /// Inserts a gate between the last two gates (not split when the course was built) and deletes it again
    /// (with the caller's refresh).
    bool InsertAndDelete()
    {
        const int at = Tap(Middle(POINTS - 2));
        if (at < 0)
        {
            return false;
        }
        benchmark::DoNotOptimize(mRenderer->IsValid());
        mTool->DeleteControlPoint(at);
        auto refreshed = mApp.Run(mRenderer->Refresh());
        mTool->UpdateSegmentRenderer();
        benchmark::DoNotOptimize(mRenderer->IsValid());
        return refreshed.has_value();
    }
    /// One drag step of a gate in the middle, to and fro by 3 m.
    void Drag(float side)
    {
        const int idx = POINTS / 2;
        const Vector3 at = mTool->ControlPoint(idx)->Position + Vector3(side, 0, 0);
        mApp.Run(mTool->MoveSelection(idx, at));
        benchmark::DoNotOptimize(mRenderer->IsValid());
    }

private:
    korveld::testing::ShippedApp mApp;
    korveld::testing::NullBackendService mBackend;
    korveld::TracksControllerNakamaV1 mAreas;
    TrackDefinition mDefinition;
    korveld::DownhillEditorRenderer* mRenderer = nullptr;
    TrackEditorTool* mTool = nullptr;
    std::string mError;
};

Session& TheSession()
{
    // Never destroyed: the process ends with it.
    static Session* session = new Session;
    return *session;
}

void BM_TapInsertOn60PointDownhill(benchmark::State& state)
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
            state.SkipWithError("the tap was refused");
            return;
        }
    }
    state.counters["edits"] = 2;
}
BENCHMARK(BM_TapInsertOn60PointDownhill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragStepOn60PointDownhill(benchmark::State& state)
{
    Session& session = TheSession();
    if (!session.Error().empty())
    {
        state.SkipWithError(session.Error().c_str());
        return;
    }
    float side = 3.0f;
    for (auto _ : state)
    {
        session.Drag(side);
        side = -side;
    }
}
BENCHMARK(BM_DragStepOn60PointDownhill)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
