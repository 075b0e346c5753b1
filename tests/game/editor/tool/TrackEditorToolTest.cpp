// The track editor's editing tool in headless editor sessions on area 0 of the shipped content: anchoring at a
// start, taps that append, insert or are refused with each result code, drags with correction and the delete
// verdict, undo, delete, the finish, picking, and each discipline's course saved in the course format and loaded
// back identical.
#include "game/editor/TrackEditorTool.h"

#include "game/editor/EditorMarkers.h"
#include "game/editor/SlalomEditorRenderer.h"
#include "game/editor/SpeedEditorRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/controllers/TrackEditorControllerCommon.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/StateService.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/world/CameraManager.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector2;
using engine::Vector3;
using Tool = TrackEditorTool;
using EGateType = TrackDefinition::EGateType;

/// The editor limits of each discipline.
RaceTypeParams Limits(TrackRaceType type)
{
    // Asked from the controller's own table, so the width checks follow it when a limit changes.
    return TrackEditorControllerCommon::RaceTypeLimits(type);
}

// Distance in the x-z plane. Points 3 m apart in x and 4 m in z are 5 m apart whatever their
// heights, so the checks do not depend on the ground under a gate.
float Flat(const Vector3& a, const Vector3& b)
{
    return Vector2::Distance({a.x, a.z}, {b.x, b.z});
}

/// Area 0 behind the editor, loaded once for all sessions.
class TrackEditorToolTest : public ::testing::Test
{
protected:
    // Failures are kept in sError and not asserted here; SetUp then fails every test with that
    // text. An application that does not start leaves sAreas null, which the delete in
    // TearDownTestSuite accepts.
    static void SetUpTestSuite()
    {
        sApp = new testing::ShippedApp("track-editor-tool");
        if (!sApp->StartToMenu())
        {
            sError = "the application did not start";
            return;
        }
        sAreas = new TracksControllerNakamaV1();
        sAreas->Init(&sBackend, &StateService::Get());
        // Empty until the callback has run, which keeps "no answer yet" apart from "answered with
        // a failure".
        std::optional<bool> switched;
        sAreas->SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
        if (!sApp->PumpUntil([&] { return switched.has_value(); }) || !*switched)
        {
            sError = "area 0 did not load";
        }
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse order of creation: the controller was initialised with the state
        // service while the application was running.
        delete sAreas;
        sAreas = nullptr;
        delete sApp;
        sApp = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(sError.empty()) << sError; }
    // Ends one editor session. Tests that open several sessions call it themselves before the next
    // Open, which overwrites both pointers and replaces the definition. Setting the pointers to
    // null makes the later call by gtest do nothing.
    void TearDown() override
    {
        if (mTool != nullptr)
        {
            // The tool is closed and destroyed before the renderer it was initialised with.
            mTool->Close();
            engine::DestroyImmediate(mTool->GetGameObject());
        }
        if (mRenderer != nullptr)
        {
            engine::DestroyImmediate(mRenderer->GetGameObject());
        }
        mTool = nullptr;
        mRenderer = nullptr;
    }

    // Looked up through the state service on each call, so it can be used only after the suite has
    // loaded the area.
    static CoreSceneSetup& Area() { return *StateService::Get().GameStateData->CoreSceneSetup.Get(); }
    static TerrainManager& Terrain() { return *Area().TerrainManager; }

    /// A session on `definition` (new or loaded) in discipline `type`.
    void Open(TrackRaceType type, std::unique_ptr<TrackDefinition> definition = nullptr)
    {
        mType = type;
        // The fixture owns the definition, while the renderer works on a raw pointer to it. Tests
        // can therefore change points directly and have the renderer read them again with Refresh.
        mDefinition = definition ? std::move(definition) : std::make_unique<TrackDefinition>();
        const engine::GameObject* prefab = Area().GetPreviewRendererPrefab(type);
        ASSERT_NE(prefab, nullptr);
        // The editor renderer is created bare, so the two layer masks are copied from the prefab
        // the area holds for this discipline.
        const TrackRenderer* look = prefab->GetComponent<TrackRenderer>();
        engine::GameObject* object = Area().TrackRoot->GetGameObject()->CreateChild("EditorCourse");
        switch (type)
        {
        case TrackRaceType::Downhill:
            mRenderer = object->AddComponent<DownhillEditorRenderer>();
            break;
        case TrackRaceType::SuperG:
            mRenderer = object->AddComponent<SuperGEditorRenderer>();
            break;
        // Every type other than Downhill and SuperG gets the slalom renderer.
        default:
            mRenderer = object->AddComponent<SlalomEditorRenderer>();
            break;
        }
        mRenderer->TerrainLayer = look->TerrainLayer;
        mRenderer->TrackLayer = look->TrackLayer;
        ASSERT_NE(mRenderer, nullptr);
        ASSERT_TRUE(Run(mRenderer->Initialize(mDefinition.get(), &Area().WeatherSetting, Area().TerrainManager,
                                              Area().SegmentManager)));
        mTool = engine::SceneManager::Current()->CreateGameObject("TrackEditorTool")->AddComponent<Tool>();
        // The tool is given the renderer, whose Initialize has to have succeeded by now.
        ASSERT_TRUE(sApp->RunVoid(mTool->Init(mRenderer, Area().TerrainManager, Area().SegmentManager,
                                              Area().CameraManager, Limits(type), type)));
        ASSERT_TRUE(mTool->Initialized());
    }
    // False both for a task that did not end and for one that ended with an error.
    bool Run(engine::Task<engine::Result<void>> task)
    {
        auto result = sApp->Run(std::move(task));
        return result.has_value() && result->IsOk();
    }
    // A value from 0 up is the index of the new control point, a negative one the refusal code. A
    // task that does not end gives -100, which no test expects.
    int Tap(const Vector3& at) { return sApp->Run(mTool->CreateControlPoint(at)).value_or(-100); }
    // A task that does not end counts as HitBorder. No test expects that verdict, so it shows up
    // as a failure.
    Tool::EMoveResult Move(int idx, const Vector3& to)
    {
        return sApp->Run(mTool->MoveSelection(idx, to)).value_or(Tool::EMoveResult::HitBorder);
    }

    /// The sample course of a discipline, decoded.
    static std::unique_ptr<TrackDefinition> Sample(TrackRaceType type)
    {
        // The first record of the discipline is used. The result is null when there is none or its
        // text does not decode, so callers check it.
        for (const auto& course : test_support::SampleCourseRecords(KORVELD_SOURCE_DIR))
        {
            if (course->RaceType == type)
            {
                auto decoded = TrackDefinition::FromText(course->Data);
                return decoded ? std::make_unique<TrackDefinition>(std::move(decoded).Value()) : nullptr;
            }
        }
        return nullptr;
    }
    static StartPosition* Start(std::int32_t id) { return Terrain().GetStartPosition(id); }
    // Refers to the live point in the definition. A test that needs the position from before a
    // move or a tap has to copy it into a Vector3 first.
    const TrackDefinition::ControlPoint& Cp(int idx) const { return *mDefinition->ControlPoints()[idx]; }

    /// A new course anchored at the sample course's start, with the sample's first `gates` gates tapped (the
    /// sample begins with one hidden point at the start hut, so its gate i becomes control point i + 1).
    void StartLikeSample(TrackRaceType type, int gates, std::unique_ptr<TrackDefinition>& sample)
    {
        // The sample is handed back through the reference because gtest's ASSERT macros work only
        // in functions that return void.
        sample = Sample(type);
        ASSERT_NE(sample, nullptr);
        Open(type);
        mTool->SelectStartArea(sample->StartAnchorId);
        ASSERT_TRUE(sApp->RunVoid(mTool->CreateControlPointAtStartArea(sample->StartAnchorId)));
        // Anchoring adds two hidden points, indices 0 and 1, so the first tapped gate becomes
        // control point 2. With `gates` at 0 the course stays like this.
        ASSERT_EQ(mTool->ControlPointCount(), 2);
        for (int i = 1; i <= gates; ++i)
        {
            // The taps have to follow the sample's order, as each one is appended behind the gate
            // before it. The returned index also proves that nothing was inserted or refused on
            // the way.
            ASSERT_EQ(Tap(sample->GetCp(i)->Position), i + 1) << "sample gate " << i;
        }
    }
    /// The sample's gates: all but its first and last (hidden) points.
    static int SampleGates(const TrackDefinition& sample) { return static_cast<int>(sample.ControlPoints().size()) - 2; }
    static Vector3 FinishOf(const TrackDefinition& course)
    {
        // A course whose finish anchor is not found gives the origin.
        const FinishPosition* finish = Terrain().GetFinishPosition(course.EndAnchorId);
        return finish != nullptr ? finish->GetTransform()->GetPosition() : Vector3();
    }

    // Shared by the whole suite, together with the loaded area. What a test adds to the scene
    // stays there for the next one unless it is destroyed.
    static testing::ShippedApp* sApp;
    static TracksControllerNakamaV1* sAreas;
    static testing::NullBackendService sBackend;
    static std::string sError;

    TrackRaceType mType = TrackRaceType::Downhill;
    std::unique_ptr<TrackDefinition> mDefinition;
    // Renderer and tool belong to their game objects; these pointers only refer to them and are
    // cleared once the objects are destroyed.
    TrackRenderer* mRenderer = nullptr;
    Tool* mTool = nullptr;
};

testing::ShippedApp* TrackEditorToolTest::sApp = nullptr;
TracksControllerNakamaV1* TrackEditorToolTest::sAreas = nullptr;
testing::NullBackendService TrackEditorToolTest::sBackend;
std::string TrackEditorToolTest::sError;

TEST_F(TrackEditorToolTest, GateDistanceRulesPerDiscipline)
{
    const struct
    {
        TrackRaceType type;
        float minDist, maxDist, scale;
    } cases[] = {{TrackRaceType::Downhill, 20, 100, 20},
                 {TrackRaceType::SuperG, 15, 70, 20},
                 {TrackRaceType::Slalom, 6, 18, 5}};
    for (const auto& c : cases)
    {
        Open(c.type);
        EXPECT_EQ(mTool->MaxGateDist(), c.maxDist);
        EXPECT_EQ(mTool->SymbolScale(), c.scale);
        // The three points go straight into the definition and so pass no distance check: 5 m
        // apart would be refused as taps in each discipline. Index 0 is an ordinary gate, 1 a
        // vertical gate and 2 a hidden point.
        mDefinition->AddControlPoint({0, 0, 0}, Vector3::Up(), EGateType::Both, false, 4, 0);
        // The width of 4 m enters the slalom minimum below: 0.75 + 4 / 2 = 2.75 m. In the two
        // speed disciplines a vertical gate keeps the ordinary minimum.
        mDefinition->AddControlPoint({0, 0, 5}, Vector3::Up(), EGateType::Vertical, false, 4, 0);
        mDefinition->AddControlPoint({0, 0, 10}, Vector3::Up(), EGateType::Hidden, false, 4, 0);
        EXPECT_EQ(mTool->MinGateDist(0), c.minDist);
        // Vertical slalom gates: the combination distance plus half the width.
        EXPECT_EQ(mTool->MinGateDist(1), c.type == TrackRaceType::Slalom ? 2.75f : c.minDist);
        // Index 3 is one past the end, which is allowed as a place to search from. The hidden
        // point 2 is passed over.
        EXPECT_EQ(mTool->GetPrevControlPointIdxWithFlags(3), 1);
        EXPECT_EQ(mTool->GetNextControlPointIdxWithFlags(1), 2) << "the last index when no visible gate follows";
        // Only the middle point can be deactivated; the first and the last point of the course
        // cannot.
        EXPECT_FALSE(mTool->CanDeactivateGate(0));
        EXPECT_FALSE(mTool->CanDeactivateGate(2));
        EXPECT_TRUE(mTool->CanDeactivateGate(1));
        // Both values lie above their range and are held at its upper end: the width at the
        // discipline's maximum, the ice at 1.
        mTool->SetCreationParams(100, 2);
        float width = 0, ice = 0;
        mTool->GetCreationParams(width, ice);
        EXPECT_EQ(width, Limits(c.type).MaxWidth);
        EXPECT_EQ(ice, 1.0f);
        // Closes this session so that the next pass opens on a fresh definition.
        TearDown();
    }
}

TEST_F(TrackEditorToolTest, ANewCourseIsAnchoredAtItsStartOnce)
{
    auto sample = Sample(TrackRaceType::Downhill);
    ASSERT_NE(sample, nullptr);
    Open(TrackRaceType::Downhill);
    EXPECT_FALSE(mTool->IsTrackStarted());
    // -1 stands for no pick.
    EXPECT_EQ(mTool->SelectControlPoint(Vector3(), false, 0), -1) << "nothing to pick on an empty course";
    const StartPosition* start = Start(sample->StartAnchorId);
    ASSERT_NE(start, nullptr);

    mTool->SelectStartArea(start->Id);
    ASSERT_TRUE(sApp->RunVoid(mTool->CreateControlPointAtStartArea(start->Id)));
    ASSERT_EQ(mTool->ControlPointCount(), 2);
    EXPECT_TRUE(mTool->IsTrackStarted());
    EXPECT_EQ(mDefinition->StartAnchorId, start->Id);
    const Vector3 hut = start->GetTransform()->GetPosition();
    // Of the start pair, point 1 lies on the start itself and point 0 lies 5 m away from it.
    EXPECT_NEAR(Flat(Cp(1).Position, hut), 0.0f, 0.01f);
    EXPECT_NEAR(Flat(Cp(0).Position, hut), 5.0f, 0.01f);
    EXPECT_EQ(Cp(0).GateType, EGateType::Hidden);
    EXPECT_EQ(Cp(1).GateType, EGateType::Hidden);
    EXPECT_EQ(Cp(1).Width, 5.0f);
    EXPECT_TRUE(mTool->TrackSymbols().empty()) << "the start pair has no symbols";
    bool labelled = false;
    // One single label has to match in type, id and selection. Three separate checks could be met
    // by three different labels.
    for (const auto& label : mTool->PoiSymbols())
    {
        labelled |= label.PoiType == Tool::SelectionType::StartArea && label.Id == start->Id && label.Selected;
    }
    EXPECT_TRUE(labelled);

    LogCapture log;
    // The second attempt still ends normally. The refusal shows only in the log and in the
    // unchanged number of points.
    ASSERT_TRUE(sApp->RunVoid(mTool->CreateControlPointAtStartArea(start->Id)));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "track is already connected to a start area"));
    EXPECT_EQ(mTool->ControlPointCount(), 2);
}

TEST_F(TrackEditorToolTest, TapsAppendInsertOrAreRefusedWithTheirCodes)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 3, sample);
    ASSERT_EQ(mTool->ControlPointCount(), 5);
    // Five control points less the two hidden ones of the start.
    EXPECT_EQ(mTool->TrackSymbols().size(), 3u);
    // The index counts symbols and not control points: gate 4 is symbol 4 - 2 = 2.
    EXPECT_EQ(mTool->SelectedIndex(), 2) << "the new gate is selected";
    EXPECT_EQ(Cp(4).GateType, EGateType::Both);
    EXPECT_EQ(Cp(4).Width, 12.5f) << "the middle of the width range";

    const Vector3 last = Cp(4).Position;
    const Vector3 before = Cp(3).Position;
    // The height is dropped before normalising, so that a step of c.metres along this direction is
    // a flat distance, as the gate limits are.
    Vector3 onward = last - before;
    onward.y = 0;
    onward = onward.Normalized();

    // Appends measured from the last gate.
    struct Case
    {
        const char* name;
        float metres;
        int expected;
        const char* log;
    };
    // The limits are 20 and 100 m here. 10 m is below the minimum, 230 m above twice the maximum,
    // and 150 m between the two, so the gate is placed at 100 m. The accepted case has to come
    // last: it adds a gate, and the others measure from `last` as the end of the course.
    const Case cases[] = {
        {"too close", 10.0f, Tool::CP_RESULT_INVALID_AREA, "too close to previous point"},
        {"more than twice the maximum", 230.0f, Tool::CP_RESULT_TOO_FAR_FROM_TRACK, "Distance too far outside"},
        {"clamped to the maximum", 150.0f, 5, "distance outside maxGateDist"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Taken anew for each case, as an accepted tap changes it.
        const int count = mTool->ControlPointCount();
        EXPECT_EQ(Tap(last + onward * c.metres), c.expected) << c.name;
        EXPECT_TRUE(log.Contains(c.log)) << c.name;
        if (c.expected >= 0)
        {
            EXPECT_NEAR(Flat(Cp(c.expected).Position, last), 100.0f, 0.5f) << c.name;
        }
        else
        {
            EXPECT_EQ(mTool->ControlPointCount(), count) << c.name;
        }
    }

    // Outside every slope segment.
    {
        LogCapture log;
        // One metre inside the corner of the terrain, within its bounds but on no slope segment.
        const Vector3 farAway = Terrain().MinBounds() + Vector3(1, 0, 1);
        const int result = Tap(farAway);
        EXPECT_EQ(result, Tool::CP_RESULT_INVALID_AREA);
    }

    // A tap on the course between gates 2 and 3 inserts a gate there with their mean width.
    ASSERT_GT(Flat(Cp(2).Position, Cp(3).Position), 45.0f);
    // The gap of more than 45 m checked above leaves room for the 20 m minimum on both sides of
    // the new gate. The widths 10 and 14 have a mean of 12, which differs from the 12.5 a newly
    // appended gate gets, so the check tells the two rules apart.
    mDefinition->GetCp(2)->Width = 10;
    mDefinition->GetCp(3)->Width = 14;
    const auto& samples = mRenderer->SamplePoints();
    const int middle = (Cp(2).SampleIndex + Cp(3).SampleIndex) / 2;
    const int count = mTool->ControlPointCount();
    // The new gate takes index 3 and the old gate 3 moves up to 4.
    EXPECT_EQ(Tap(samples[middle].Position), 3);
    EXPECT_EQ(mTool->ControlPointCount(), count + 1);
    EXPECT_EQ(Cp(3).GateType, EGateType::Both);
    EXPECT_EQ(Cp(3).Width, 12.0f);
    // On the course but right next to a gate: refused.
    EXPECT_EQ(Tap(Cp(3).Position + Vector3(1, 0, 0)), Tool::CP_RESULT_INVALID_AREA);
}

TEST_F(TrackEditorToolTest, TheControlPointLimitRefusesEveryTap)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 2, sample);
    const Vector3 last = Cp(3).Position;
    while (mDefinition->ControlPoints().size() < Tool::MAX_CONTROL_POINTS)
    {
        // Filled directly in the definition, since taps at one and the same spot would be refused
        // for their distance.
        mDefinition->AddControlPoint(last, Vector3::Up(), EGateType::Hidden, false, 5, 0);
    }
    LogCapture log;
    // A tap on top of a gate would otherwise be an invalid area. The other code shows that the
    // limit is tested first.
    EXPECT_EQ(Tap(Cp(2).Position), Tool::CP_RESULT_MAXIMUM_REACHED);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "track has 150 control points"));
}

TEST_F(TrackEditorToolTest, DragsAreCorrectedDeleteVerdictsAndUndo)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 4, sample);
    ASSERT_EQ(mTool->ControlPointCount(), 6);
    // A gate inserted half-way between gates 3 and 4, so that its neighbours lie within the maximum distance.
    const int middle = (Cp(3).SampleIndex + Cp(4).SampleIndex) / 2;
    // The position is that of a course sample, so the tap counts as being on the course and
    // inserts. The old gates 4 and 5 become 5 and 6.
    const int idx = Tap(mRenderer->SamplePoints()[middle].Position);
    ASSERT_EQ(idx, 4);
    // Needed by the far drag below: only neighbours this close leave a place that keeps the
    // maximum distance to both.
    ASSERT_LT(Flat(Cp(3).Position, Cp(5).Position), mTool->MaxGateDist());
    ASSERT_EQ(mTool->SelectControlPoint(Cp(idx).Position, false, 0), idx);
    const Vector3 original = Cp(idx).Position;
    // The saved position outlasts all the moves that follow, until an undo empties the slot.
    mTool->SaveControlPointUndoPos(idx);

    Vector3 along = Cp(5).Position - Cp(3).Position;
    along.y = 0;
    along = along.Normalized();
    // Perpendicular to the line between the neighbours in the plane: (x, 0, z) becomes (-z, 0, x),
    // so a drag along it leads away from both.
    const Vector3 side(-along.z, 0, along.x);

    // A short drag without conflicts goes where asked.
    EXPECT_EQ(Move(idx, original + side * 8.0f), Tool::EMoveResult::Ok);
    EXPECT_NEAR(Flat(Cp(idx).Position, original + side * 8.0f), 0.0f, 0.01f);
    // Dragged far off: the point stays within the gate distances of its neighbours.
    EXPECT_EQ(Move(idx, original + side * 400.0f), Tool::EMoveResult::Ok);
    for (int k : {idx - 1, idx + 1})
    {
        EXPECT_LE(Flat(Cp(idx).Position, Cp(k).Position), mTool->MaxGateDist() + 0.01f) << k;
        // Asked for the neighbour k, as the minimum depends on the gate and can differ from one to
        // the next.
        EXPECT_GE(Flat(Cp(idx).Position, Cp(k).Position), mTool->MinGateDist(k) - 0.01f) << k;
    }

    // Dropped onto its next neighbour: the verdict is Delete, the point itself kept apart from it.
    EXPECT_EQ(Move(idx, Cp(idx + 1).Position + side * 2.0f), Tool::EMoveResult::Delete);
    // The verdict is kept after the move as well, and the symbol takes its state and colour from
    // it. TrackSymbol is asked with the control point index, unlike the TrackSymbols list, which
    // starts at gate 2.
    EXPECT_EQ(mTool->GetLastMoveResult(), Tool::EMoveResult::Delete);
    EXPECT_EQ(mTool->TrackSymbol(idx)->State, Tool::STATE_DELETE);
    EXPECT_EQ(mTool->TrackSymbol(idx)->Color, Tool::COLOR_DELETE);
    // A Delete verdict removes nothing by itself; the point stays in the course at the minimum
    // distance.
    EXPECT_GE(Flat(Cp(idx).Position, Cp(idx + 1).Position), mTool->MinGateDist(idx) - 0.01f);
    // The same drop on a sample gate, whose neighbours lie farther apart than the maximum: Ok.
    EXPECT_GT(Flat(Cp(2).Position, Cp(4).Position), mTool->MaxGateDist());
    // The drop is as close as the one before, so the verdict depends on the neighbours' distance
    // from each other: the course must stay within the maximum gap once the gate is gone.
    EXPECT_EQ(Move(3, Cp(2).Position + side * 2.0f), Tool::EMoveResult::Ok);

    // A cancelled drag restores the saved position; an undo of another index restores nothing.
    ASSERT_TRUE(sApp->RunVoid(mTool->UndoControlPointMove(idx)));
    // Back to the position saved before the first drag, across all the moves in between, and not
    // just one move back.
    EXPECT_NEAR(Flat(Cp(idx).Position, original), 0.0f, 0.01f);
    EXPECT_EQ(mTool->UndoIndex(), -1);
    // The undo has emptied the slot, so a new drag needs a new save.
    mTool->SaveControlPointUndoPos(idx);
    (void)Move(idx, original + side * 8.0f);
    const Vector3 moved = Cp(idx).Position;
    // The wrong index moves no point but still empties the slot. That is why the following undo of
    // the right index leaves the gate where it was dragged.
    ASSERT_TRUE(sApp->RunVoid(mTool->UndoControlPointMove(idx + 1)));
    EXPECT_EQ(mTool->UndoIndex(), -1);
    ASSERT_TRUE(sApp->RunVoid(mTool->UndoControlPointMove(idx)));
    EXPECT_NEAR(Flat(Cp(idx).Position, moved), 0.0f, 0.01f) << "the slot was emptied";

    // Delete; the caller refreshes the course.
    const int count = mTool->ControlPointCount();
    mTool->DeleteControlPoint(idx);
    EXPECT_EQ(mTool->ControlPointCount(), count - 1);
    // The count was taken before the deletion: one point less for the deleted gate and two for the
    // start pair.
    EXPECT_EQ(mTool->TrackSymbols().size(), static_cast<std::size_t>(count - 3));
}

TEST_F(TrackEditorToolTest, TheOnlyGateIsNeverDeletedByADrop)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 1, sample);
    ASSERT_EQ(mTool->ControlPointCount(), 3);
    // Dropped right onto its neighbour, which gives Delete in a longer course. With a single gate
    // left the verdict stays Ok.
    EXPECT_EQ(Move(2, Cp(1).Position), Tool::EMoveResult::Ok);
}

TEST_F(TrackEditorToolTest, TheFinishEndsTheCourseWithinReach)
{
    std::unique_ptr<TrackDefinition> sample;
    // Only the start pair exists, so the finish is far out of reach.
    StartLikeSample(TrackRaceType::Downhill, 0, sample);
    const int gates = SampleGates(*sample);
    // Far from the finish: refused with -4, nothing added.
    EXPECT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              Tool::CP_RESULT_TOO_FAR_FROM_TRACK);
    EXPECT_EQ(mTool->ControlPointCount(), 2);
    for (int i = 1; i <= gates; ++i)
    {
        ASSERT_EQ(Tap(sample->GetCp(i)->Position), i + 1);
    }
    // Two start points, the gates and two finish points. With 10 gates that is 14 points: the
    // gates at 2 to 11, the finish pair at 12 and 13.
    const int n = gates + 4;
    // Picked by its position; the result is the id of the finish and not a control point index.
    EXPECT_EQ(mTool->SelectFinishArea(FinishOf(*sample), 0), sample->EndAnchorId);
    EXPECT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              Tool::CP_RESULT_TRACK_FINISHED);
    EXPECT_TRUE(mTool->IsTrackFinished());
    ASSERT_EQ(mTool->ControlPointCount(), n);
    EXPECT_EQ(mDefinition->EndAnchorId, sample->EndAnchorId);
    // The first point of the finish pair is the checkpoint.
    EXPECT_TRUE(Cp(n - 2).IsCheckpoint);
    EXPECT_EQ(Cp(n - 1).Width, 12.0f);
    EXPECT_EQ(mTool->TrackSymbols().size(), static_cast<std::size_t>(n - 4)) << "the finish pair has no symbols";
    // The finish pair cannot be picked, and a second finish is refused.
    EXPECT_EQ(mTool->SelectControlPoint(Cp(n - 2).Position, true, 0), -1);
    // The refusal leaves the finished course as it is, which the final count confirms.
    EXPECT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              Tool::CP_RESULT_INVALID_AREA);
    // A tap away from the finished course changes nothing and clears the selection.
    EXPECT_EQ(Tap(Cp(2).Position + Vector3(60, 0, 0)), Tool::CP_RESULT_INVALID_AREA);
    // The refused tap still has this one effect on the tool's state.
    EXPECT_EQ(mTool->GetSelectionType(), Tool::SelectionType::None);
    EXPECT_EQ(mTool->ControlPointCount(), n);
}

TEST_F(TrackEditorToolTest, DrawnMarkersFollowTheRecordsAndGoWithClose)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 2, sample);
    // Templates as an editor scene holds them: inactive, a symbol on a mesh renderer, a bare label.
    engine::GameObject* templates = engine::SceneManager::Current()->CreateGameObject("Templates");
    engine::GameObject* symbolObject = templates->CreateChild("Symbol");
    // The selection colour is written to the material of the mesh renderer, so the template needs
    // one. Two symbols made from this template have to end up in different colours.
    symbolObject->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>());
    auto* symbol = symbolObject->AddComponent<SymbolElement>();
    auto* label = templates->CreateChild("Label")->AddComponent<PoiElement>();
    templates->SetActive(false);
    engine::GameObject* labels = engine::SceneManager::Current()->CreateGameObject("Labels");
    mTool->SymbolControlPoint = symbol;
    mTool->SymbolStart = symbol;
    mTool->SymbolFinish = symbol;
    mTool->SymbolPoi = label;
    mTool->PoiRoot = labels->GetTransform();

    // Control point 3 is symbol 1, because the two hidden start points have none. The colour check
    // in the loop below expects the selection there.
    mTool->SelectControlPoint(3);
    // Called directly, so that the markers can be checked without running a frame.
    mTool->PresentMarkers();
    const auto& drawn = mTool->TrackSymbolElements();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(mTool->StartSymbolElements().size(), mTool->StartSymbols().size());
    EXPECT_EQ(mTool->FinishSymbolElements().size(), mTool->FinishSymbols().size());
    ASSERT_EQ(mTool->PoiElements().size(), mTool->PoiSymbols().size());
    ASSERT_FALSE(mTool->PoiElements().empty());
    // Labels go under PoiRoot, whereas the gate symbols hang on the tool itself.
    EXPECT_EQ(mTool->PoiElements()[0]->GetTransform()->GetParent(), labels->GetTransform());
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        const Tool::Symbol& record = mTool->TrackSymbols()[i];
        // The templates are inactive, so the drawn copies have to be switched on or lie outside
        // the templates' hierarchy.
        EXPECT_TRUE(drawn[i]->GetGameObject()->IsActiveInHierarchy());
        EXPECT_EQ(drawn[i]->GetTransform()->GetParent(), mTool->GetTransform());
        EXPECT_EQ(drawn[i]->Position(), record.Position);
        // 20 is the symbol scale of the downhill discipline.
        EXPECT_FLOAT_EQ(drawn[i]->Scale(), 20.0f);
        EXPECT_EQ(drawn[i]->GetComponent<engine::MeshRenderer>()->GetMaterial()->GetMainColor(),
                  i == 1 ? Tool::COLOR_SELECTED : Tool::COLOR_DESELECTED);
    }

    // Another gate: the drawn symbols are reused and one is added; a frame keeps them in step.
    SymbolElement* first = drawn[0];
    ASSERT_EQ(Tap(sample->GetCp(3)->Position), 4);
    // The tap changes the records; the frame brings the drawn elements into line with them.
    sApp->Frame();
    ASSERT_EQ(mTool->TrackSymbolElements().size(), 3u);
    // The same pointer as before shows that the element was reused and not made again.
    EXPECT_EQ(mTool->TrackSymbolElements()[0], first);
    EXPECT_EQ(mTool->TrackSymbolElements()[2]->Position(), mTool->TrackSymbols()[2].Position);

    // Collected before Close, which empties the element lists.
    std::vector<engine::GameObject*> made;
    for (SymbolElement* element : mTool->TrackSymbolElements())
    {
        made.push_back(element->GetGameObject());
    }
    made.push_back(mTool->PoiElements()[0]->GetGameObject());
    mTool->Close();
    EXPECT_TRUE(mTool->TrackSymbolElements().empty());
    EXPECT_TRUE(mTool->StartSymbolElements().empty());
    EXPECT_TRUE(mTool->PoiElements().empty());
    for (engine::GameObject* object : made)
    {
        // Close only marks the objects for destruction and no frame runs in between, so they can
        // still be asked here.
        EXPECT_TRUE(object->IsPendingDestroy());
    }
    // Templates and labels were created by the test, and TearDown removes only the tool and the
    // renderer. TearDown also closes the tool a second time, so Close has to accept being called
    // twice.
    engine::DestroyImmediate(templates);
    engine::DestroyImmediate(labels);
}

TEST_F(TrackEditorToolTest, EachDisciplineIsSavedAndLoadedBackIdentical)
{
    // Each pass runs two sessions, one that builds the course and one that opens the saved text.
    for (TrackRaceType type : {TrackRaceType::Downhill, TrackRaceType::SuperG, TrackRaceType::Slalom})
    {
        SCOPED_TRACE(ToString(type));
        auto sample = Sample(type);
        ASSERT_NE(sample, nullptr);
        StartLikeSample(type, 0, sample);
        const int gates = SampleGates(*sample);
        const int n = gates + 4;
        for (int i = 1; i <= gates; ++i)
        {
            ASSERT_EQ(Tap(sample->GetCp(i)->Position), i + 1) << i;
        }
        ASSERT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
                  Tool::CP_RESULT_TRACK_FINISHED);
        // The finish pair keeps within the discipline's widths (the game server refuses wider points).
        const RaceTypeParams limits = Limits(type);
        // The finish pair is made by the tool and not by a tap, so its widths are checked apart
        // from the gates.
        for (int i = n - 2; i < n; ++i)
        {
            EXPECT_GE(Cp(i).Width, limits.MinWidth);
            EXPECT_LE(Cp(i).Width, limits.MaxWidth);
        }

        // Saved in the course format and opened again in a new session.
        const std::string saved = mDefinition->Serialize();
        auto loaded = TrackDefinition::FromText(saved);
        ASSERT_TRUE(loaded.IsOk()) << loaded.Error();
        // Refers to the fixture's definition and is valid only until the second Open below
        // replaces it. All comparisons with it are therefore made before that.
        const TrackDefinition& original = *mDefinition;
        ASSERT_EQ(loaded.Value().ControlPoints().size(), original.ControlPoints().size());
        EXPECT_EQ(loaded.Value().StartAnchorId, original.StartAnchorId);
        EXPECT_EQ(loaded.Value().EndAnchorId, original.EndAnchorId);
        for (std::size_t i = 0; i < original.ControlPoints().size(); ++i)
        {
            const auto& a = *original.ControlPoints()[i];
            const auto& b = *loaded.Value().ControlPoints()[i];
            // Compared exactly, without a tolerance: the text has to keep each value to the last
            // bit.
            EXPECT_EQ(a.Position, b.Position) << i;
            EXPECT_EQ(a.Width, b.Width) << i;
            EXPECT_EQ(a.GateType, b.GateType) << i;
            EXPECT_EQ(a.IsCheckpoint, b.IsCheckpoint) << i;
            EXPECT_EQ(a.IceStrength, b.IceStrength) << i;
        }
        TearDown();
        // The loaded definition is moved into the session, which is why the comparison below
        // decodes the saved text once more.
        Open(type, std::make_unique<TrackDefinition>(std::move(loaded).Value()));
        EXPECT_TRUE(mTool->IsTrackFinished());
        // The reopened course has the same symbols as the built one: none for the start pair and
        // the finish pair, and one for each gate.
        EXPECT_EQ(mTool->TrackSymbols().size(), static_cast<std::size_t>(n - 4));
        EXPECT_EQ(mTool->SelectControlPoint(Cp(2).Position, false, 0), 2);
        // Opening lays the course onto the ground again (heights may move); where it runs stays.
        auto reread = TrackDefinition::FromText(saved);
        ASSERT_TRUE(reread.IsOk());
        for (int i = 0; i < n; ++i)
        {
            // Compares x and z only, as the heights can have changed.
            EXPECT_EQ(Cp(i).Position2d(), reread.Value().GetCp(i)->Position2d()) << i;
        }
        TearDown();
    }
}

TEST_F(TrackEditorToolTest, SpeedEditorRenderersShowValidityAndGates)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Downhill, 0, sample);
    const int gates = SampleGates(*sample);
    for (int i = 1; i <= gates; ++i)
    {
        ASSERT_EQ(Tap(sample->GetCp(i)->Position), i + 1);
    }
    ASSERT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              Tool::CP_RESULT_TRACK_FINISHED);
    // The base of the downhill and the super-G editor renderer. The cast gives null for a slalom
    // session.
    auto* renderer = dynamic_cast<SpeedEditorRenderer*>(mRenderer);
    ASSERT_NE(renderer, nullptr);
    const int n = mTool->ControlPointCount();
    // One segment for each pair of neighbouring points; segment i runs from point i to point i +
    // 1.
    ASSERT_EQ(static_cast<int>(renderer->TrackSegments().size()), n - 1);
    EXPECT_TRUE(renderer->IsValid()) << "the sample's line lies on the slopes";
    for (int i = 0; i < n - 1; ++i)
    {
        const SpeedEditorRenderer::Segment* segment = renderer->GetSegment(i);
        // Both end samples belong to the segment, hence the + 1. Samples 10 to 14 are five rows,
        // and with seven vertices a row that makes 35.
        const int samples = segment->PointEnd()->SampleIndex - segment->PointStart()->SampleIndex + 1;
        EXPECT_EQ(static_cast<int>(segment->Mesh()->GetVertices().size()), 7 * samples) << i;
        // Gates at visible end points only: none after the hidden start and finish points.
        EXPECT_EQ(segment->FlagType() != 0, segment->PointEnd()->GateType != EGateType::Hidden) << i;
        // A red channel below 1 marks a side that is off the slopes, so a valid course has 1 at
        // every vertex.
        for (const engine::Color& c : segment->Mesh()->GetColors())
        {
            ASSERT_EQ(c.r, 1.0f) << "segment " << i << " shows a side off the slopes";
        }
    }

    // A gate pulled far off the slopes makes its segments invalid (the verdict the controller reports as outside).
    const int moved = n / 2;
    // A copy, since the point itself is overwritten next.
    const Vector3 kept = Cp(moved).Position;
    // Written past the tool, which would hold the gate near its neighbours. The renderer learns of
    // the change only through Refresh.
    mDefinition->GetCp(moved)->Position = Terrain().MinBounds() + Vector3(5, 0, 5);
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    EXPECT_FALSE(renderer->IsValid());
    // The segment that starts at the moved gate.
    EXPECT_FALSE(renderer->GetSegment(moved)->IsValid());
    mDefinition->GetCp(moved)->Position = kept;
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    // The verdict is worked out anew on each refresh and does not stick, so the overlap case below
    // starts from a valid course.
    EXPECT_TRUE(renderer->IsValid());

    // A gate dragged back across the course: the segments overlap and become invalid.
    mDefinition->GetCp(moved)->Position = Cp(moved - 3).Position;
    // The gate now lies on the place of an earlier one, which is on the slopes, so here it is the
    // overlap that makes the course invalid.
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    EXPECT_FALSE(renderer->IsValid());
}

TEST_F(TrackEditorToolTest, SuperGGatesAlternateRedAndBlue)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::SuperG, 6, sample);
    // Two start points and six gates, at indices 2 to 7.
    ASSERT_EQ(mTool->ControlPointCount(), 8);
    // A hidden gate in the middle tests the alternation: gate 3 is blue, 4 has no flag and 5 is
    // red, so a hidden point does not use up a colour.
    mDefinition->GetCp(4)->GateType = EGateType::Hidden;
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    auto* renderer = dynamic_cast<SpeedEditorRenderer*>(mRenderer);
    ASSERT_NE(renderer, nullptr);
    // Segment i ends at control point i + 1: gates at 2, 3, 5, 6 and 7, none at the hidden 1 and 4.
    const int expected[] = {0,
                            SuperGEditorRenderer::FLAG_RED,
                            SuperGEditorRenderer::FLAG_BLUE,
                            0,
                            SuperGEditorRenderer::FLAG_RED,
                            SuperGEditorRenderer::FLAG_BLUE,
                            SuperGEditorRenderer::FLAG_RED};
    // Eight points make seven segments.
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(renderer->GetSegment(i)->FlagType(), expected[i]) << i;
    }
}

TEST_F(TrackEditorToolTest, SlalomEditorRendererDrawsOnePiecePerSupportSpan)
{
    std::unique_ptr<TrackDefinition> sample;
    StartLikeSample(TrackRaceType::Slalom, 0, sample);
    const int gates = SampleGates(*sample);
    for (int i = 1; i <= gates; ++i)
    {
        ASSERT_EQ(Tap(sample->GetCp(i)->Position), i + 1) << i;
    }
    ASSERT_EQ(sApp->Run(mTool->CreateControlPointAtFinishArea(sample->EndAnchorId)).value_or(0),
              Tool::CP_RESULT_TRACK_FINISHED);
    auto* renderer = dynamic_cast<SlalomEditorRenderer*>(mRenderer);
    ASSERT_NE(renderer, nullptr);
    // Counted again on every call, because a refresh can change the number of support points.
    const auto spans = [&] { return static_cast<int>(renderer->SupportPoints().size()) - 1; };
    ASSERT_EQ(static_cast<int>(renderer->TrackSegments().size()), spans());
    EXPECT_TRUE(renderer->IsValid()) << "the sample's line lies in the bowl";
    // Every piece is 3 m wide whatever the gate widths: its first and last vertex of a row lie 3 m apart
    // (measured flat, where the slope is gentle).
    for (int i = 0; i < spans(); ++i)
    {
        const auto& vertices = renderer->GetSegment(i)->Mesh()->GetVertices();
        // A row has seven vertices, so 0 and 6 are its two outer ends.
        ASSERT_GE(vertices.size(), 7u) << i;
        EXPECT_NEAR(Vector3::Distance(vertices[0], vertices[6]), SlalomEditorRenderer::TRACK_WIDTH, 0.5f) << i;
    }
    // A vertical gate gives two support points, one more piece.
    const int before = spans();
    // Point 4 is an ordinary gate of the tapped course. The change is written directly into the
    // definition and takes effect with the refresh.
    mDefinition->GetCp(4)->GateType = EGateType::Vertical;
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    EXPECT_EQ(spans(), before + 1);
    // The pieces have to keep up with the support points after a refresh too, not just after the
    // course was built.
    EXPECT_EQ(static_cast<int>(renderer->TrackSegments().size()), spans());
    // A gate pulled off the slopes: invalid.
    mDefinition->GetCp(gates / 2)->Position = Terrain().MinBounds() + Vector3(5, 0, 5);
    ASSERT_TRUE(Run(mRenderer->Refresh()));
    // The slalom renderer reaches the same verdict as the speed renderers for a gate that lies on
    // no slope.
    EXPECT_FALSE(renderer->IsValid());
}

} // namespace
} // namespace korveld
