// The course editor's page on the menu framework with a stand-in editor controller: the opening paths, the zoom
// and validity displays, the gesture thresholds of taps and drags with the mouse, the control-point panel's faces,
// texts and sub-panels, the help line, the back decisions and the finish panel; with snapshots of the page.
#include "game/menu/editor/CreateTrack.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/StateService.h"
#include "game/course/StartPosition.h"
#include "engine/platform/Platform.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/Tracks.h"
#include "game/model/TrackData.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;
using menu::CreateTrack;
using EGateType = TrackDefinition::EGateType;
using EFlag = menu::EditorPanelElement::EFlagButtonState;
using ESplit = menu::EditorPanelElement::ESplittimeButtonState;
using EPanel = menu::EditorPanelElement::EActivePanel;
using EHelpPage = menu::TrackEditorInfoElement::EHelpPage;

/// An editor controller that answers from a few fields and records the calls the page makes.
class FakeEditorController : public ITrackEditorController
{
public:
    // The editable values of one control point. The defaults describe an open gate without a split
    // time, 10 wide and without ice.
    struct Point
    {
        EGateType Gate = EGateType::Both;
        bool Checkpoint = false;
        float Width = 10.0f;
        float Ice = 0.0f;
    };

    // The controller manager takes ownership of the controller, so tests reach it through this
    // pointer. One instance may live at a time: a constructor overwrites the pointer and a
    // destructor clears it.
    static FakeEditorController* sInstance;
    FakeEditorController() { sInstance = this; }
    ~FakeEditorController() override { sInstance = nullptr; }

    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
    engine::Task<ResourceService::LoadingResult> LoadArea(int, ProgressCallback) override
    {
        Calls.push_back("LoadArea");
        // An empty LoadError means success; any other text becomes the error of the result.
        co_return LoadError.empty() ? ResourceService::LoadingResult() : ResourceService::LoadingResult(LoadError);
    }
    engine::Task<void> UnloadArea(ResultCallback) override
    {
        Calls.push_back("UnloadArea");
        co_return;
    }
    // Keeps the course so that a test can inspect what the page handed over, and ends start-hut
    // selection, since a loaded course already has its start.
    engine::Task<void> LoadTrack(std::shared_ptr<TrackData> course, ResultCallback callback) override
    {
        Calls.push_back("LoadTrack");
        Loaded = course;
        Starthut = false;
        if (callback)
        {
            callback(true, "ok");
        }
        co_return;
    }
    // Puts the controller into start-hut selection. From then on IsTrackValid answers NotConnected
    // until SelectStarthut or LoadTrack ends that mode.
    engine::Task<void> NewTrack(TrackRaceType type, ResultCallback callback) override
    {
        Calls.push_back("NewTrack");
        RaceType = type;
        Starthut = true;
        if (callback)
        {
            callback(true, "ok");
        }
        co_return;
    }
    bool IsNewTrack() const override { return NewCourse; }
    // With the four default points the valid indices are 0 to 3; -1, the usual "nothing picked"
    // answer, is outside.
    bool IsValidControlPoint(int i) const override { return i >= 0 && i < static_cast<int>(Points.size()); }
    void SetCreationParams(EGateType, bool, float, float) override {}
    // Answers PickAnswer wherever the press was, and records the position. The flag decides the
    // recorded name: "Find" when the selection must be kept, "Pick" otherwise.
    int GetControlPointAtCoord(Vector3 at, bool dontDeselect) override
    {
        Calls.push_back(dontDeselect ? "Find" : "Pick");
        Positions.push_back(Vector2(at.x, at.y));
        return PickAnswer;
    }
    // Takes its answers from a queue, one for each call. An empty queue answers -1, so a test that
    // does not care about creation can leave it alone.
    engine::Task<int> CreatePointAtCoord(Vector3 at) override
    {
        Calls.push_back("Create");
        Positions.push_back(Vector2(at.x, at.y));
        const int answer = CreateAnswers.empty() ? -1 : CreateAnswers.front();
        if (!CreateAnswers.empty())
        {
            CreateAnswers.pop_front();
        }
        co_return answer;
    }
    // Reports the prepared verdict and leaves Points as they are. Tests therefore check the
    // recorded calls, not a new position.
    engine::Task<EMoveResult> MoveControlPoint(int, Vector3) override
    {
        Calls.push_back("Move");
        co_return LastMove;
    }
    EMoveResult GetLastMoveResult() const override { return LastMove; }
    void SaveControlPointUndoPos(int) override { Calls.push_back("SaveUndo"); }
    engine::Task<void> UndoControlPointMove(int) override
    {
        Calls.push_back("Undo");
        co_return;
    }
    engine::Task<void> RefreshTrack() override
    {
        Calls.push_back("Refresh");
        co_return;
    }
    // Writes the new values unless the call would turn a split time on while RefuseCheckpoint is
    // set. A point that already has one passes, and a refusal changes nothing, not even the width.
    // The index is not checked here, so it must be valid.
    engine::Task<bool> SetCPparams(int i, EGateType gate, bool checkpoint, float width, float ice) override
    {
        Calls.push_back("SetCP");
        if (checkpoint && !Points[i].Checkpoint && RefuseCheckpoint)
        {
            co_return false;
        }
        Points[i] = Point{gate, checkpoint, width, ice};
        co_return true;
    }
    void GetCpParams(int i, EGateType& gate, bool& checkpoint, float& width, float& ice) const override
    {
        // An index out of range yields a hidden gate with the default width rather than reading
        // past the vector.
        const Point p = IsValidControlPoint(i) ? Points[i] : Point{EGateType::Hidden, false, 10.0f, 0.0f};
        gate = p.Gate;
        checkpoint = p.Checkpoint;
        width = p.Width;
        ice = p.Ice;
    }
    bool CanDeactivateGate(int) const override { return CanDeactivate; }
    void DeleteControlPoint(int) override { Calls.push_back("Delete"); }
    ETrackValidityResult IsTrackValid() const override
    {
        // The selection mode outranks Validity: a course without a start hut is unconnected
        // whatever the test has set.
        return Starthut ? ETrackValidityResult::NotConnected : Validity;
    }
    bool IsInStarthutSelectionMode() const override { return Starthut; }
    StartPosition* GetStarthutAtCoord(Vector3) override { return Hut; }
    engine::Task<void> SelectStarthut(int) override
    {
        Calls.push_back("SelectStarthut");
        Starthut = false;
        co_return;
    }
    // The name becomes part of the recorded call, for example "Save:new", so a test can tell which
    // name was saved.
    engine::Task<BackendReply> SaveTrack(std::string name) override
    {
        Calls.push_back("Save:" + name);
        co_return BackendReply(SaveOk, SaveOk ? "{}" : "track not owned by player");
    }
    engine::Task<BackendReply> PublishTrack() override { co_return BackendReply(false, "not here"); }
    engine::Task<BackendReply> DeleteTrack() override
    {
        Calls.push_back("DeleteTrack");
        co_return BackendReply(true, "deleted");
    }
    void UnloadTrack() override { Calls.push_back("UnloadTrack"); }
    // Deltas add up over frames, so Panned.x holds the whole pan of a drag and not just its last
    // step.
    void MoveCamera(Vector2 delta) override { Panned += delta; }
    void ZoomCamera(float zoom) override { Zoom = zoom; }
    void RotateCamera(Vector2 delta) override { Rotated += delta; }
    void SetCameraViewMode(bool) override { Calls.push_back("View3d"); }
    // The page shows the reverse of this value: 0.4 becomes 0.6 on the slider and "Zoom: 60%" in
    // the text.
    float ZoomToWholeTrack() override { return 0.4f; }
    void PanToControlPoint(int i) override { Calls.push_back("Pan" + std::to_string(i)); }
    float FocusValidityIssue(ETrackValidityResult) override
    {
        Calls.push_back("Focus");
        return 0.15f;
    }
    TrackRaceType GetRaceType() const override { return RaceType; }
    // The range is 15 wide, so half of the width slider means 5 + 0.5 * 15 = 12.5.
    RaceTypeParams GetRaceTypeParams() const override
    {
        RaceTypeParams p;
        p.MinWidth = 5;
        p.MaxWidth = 20;
        return p;
    }
    int CheckpointCount() const override { return Checkpoints; }

    // Finds a call anywhere in the record and tells nothing about order or number. Clear Calls
    // first when an earlier step may have made the same call.
    bool Has(const std::string& call) const { return std::find(Calls.begin(), Calls.end(), call) != Calls.end(); }

    std::vector<std::string> Calls;
    std::shared_ptr<TrackData> Loaded;
    std::vector<Vector2> Positions;
    std::deque<int> CreateAnswers;
    // The first point has no gate and the other three have open gates, so a test that needs a gate
    // uses index 1 or higher.
    std::vector<Point> Points{Point{EGateType::Hidden}, Point{}, Point{}, Point{}};
    std::string LoadError;
    ETrackValidityResult Validity = ETrackValidityResult::Valid;
    TrackRaceType RaceType = TrackRaceType::Downhill;
    EMoveResult LastMove = EMoveResult::Ok;
    StartPosition* Hut = nullptr;
    bool Starthut = false;
    bool NewCourse = true;
    bool CanDeactivate = true;
    bool RefuseCheckpoint = false;
    bool SaveOk = true;
    int PickAnswer = -1;
    int Checkpoints = 1;
    // Starts at a value no test expects, so a zoom that was never passed on cannot look like a
    // correct one.
    float Zoom = -1.0f;
    Vector2 Panned;
    Vector2 Rotated;
};
FakeEditorController* FakeEditorController::sInstance = nullptr;

// Fixture that puts the editor page on a menu host with the fake controller behind it. A test sets
// the fake's answers, drives the page by Press or by its click handlers, flushes, and then checks
// the page's controls and the fake's recorded calls.
class CreateTrackPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMenu.Settle());
        // The menu scene of the test has no backend, so its bootstrap registers no controllers: the stand-in is
        // registered here and the page finds it when it opens.
        ControllerManager::Instance().Init(nullptr, &mBackend, &StateService::Get(), nullptr);
        // Registration must come before a test opens the page. It also hands over ownership, which
        // is why the next line goes back to the static pointer.
        ControllerManager::Instance().Register(std::make_unique<FakeEditorController>());
        ASSERT_NE(Fake(), nullptr);
        mPage = mMenu.Menu().GetPage<CreateTrack>();
        ASSERT_NE(mPage, nullptr);
    }

    // Null once the controller has been destroyed; SetUp asserts that it exists before a test
    // begins.
    FakeEditorController* Fake() const { return FakeEditorController::sInstance; }
    // Opens the page for area 0. A null course means a new one. Opening runs through asynchronous
    // steps, so the flush comes before a test looks at the page.
    void Open(std::shared_ptr<TrackData> course)
    {
        mMenu.Menu().TransitionTo(typeid(CreateTrack), std::make_shared<CreateTrack::Parameters>(0, std::move(course)));
        mMenu.Flush();
    }
    /// An existing course opened for editing.
    void OpenExisting()
    {
        auto record = std::make_shared<TrackData>();
        record->Id = "course-1";
        record->Data = "course text";
        // Set before opening, so that the controller already reports an existing course while the
        // page opens. The record has both an id and a text; without the text the page would refuse
        // it.
        Fake()->NewCourse = false;
        Open(record);
        // A failed assertion here leaves only this helper. The calling test carries on, although
        // it is already marked as failed.
        ASSERT_TRUE(mPage->IsOpen());
    }
    // GetPopup can return a popup that is not open, so the open check comes first and null means
    // that no dialog is showing.
    DialogPopup* Dialog()
    {
        return mMenu.Menu().IsPopupOpen(typeid(DialogPopup)) ? mMenu.Menu().GetPopup<DialogPopup>() : nullptr;
    }
    std::string DialogText()
    {
        DialogPopup* dialog = Dialog();
        // Without a dialog the text is empty, so a comparison fails with a readable message
        // instead of using a null pointer.
        return dialog != nullptr ? dialog->MessageText->GetText() : "";
    }
    /// A press and a release of the left button `frames` frames apart, moving by `offset`.
    void Press(Vector2 at, Vector2 offset, int frames)
    {
        auto& script = mMenu.Host().Script();
        // The frames are queued first and play in the flush at the end. With `frames` = 1 the loop
        // below adds nothing, and the release follows in the very next frame.
        script.AddFrame().MouseAt(at).Hold(engine::KeyCode::Mouse0);
        for (int i = 1; i < frames; ++i)
        {
            // Moves in equal steps: 40 px over 5 frames passes 8, 16, 24 and 32 px, and the
            // release frame reaches 40. The cast keeps the division from being a whole-number one,
            // which would hold the pointer still until the release.
            script.AddFrame().MouseAt(at + offset * (static_cast<float>(i) / frames));
        }
        script.AddFrame().MouseAt(at + offset).Release(engine::KeyCode::Mouse0);
        mMenu.Flush();
    }
    // A null object counts as hidden, so a missing one fails the expectation instead of crashing
    // the test.
    bool Shown(const engine::GameObject* object) const { return object != nullptr && object->IsActiveSelf(); }

    menutest::MenuTestHost mMenu;
    testing::NullBackendService mBackend;
    CreateTrack* mPage = nullptr;
    /// A spot of the editor view with no control over it.
    const Vector2 mGround{640.0f, 300.0f};
};

TEST_F(CreateTrackPageTest, ANewCourseAsksForTheDisciplineAndStartsStarthutSelection)
{
    Open(nullptr);
    ASSERT_TRUE(mPage->IsOpen());
    ASSERT_TRUE(mMenu.Menu().IsPopupOpen(typeid(ConfigOptionPopup)));
    // A new course cannot go on without a discipline, so the question offers no way out.
    EXPECT_FALSE(mMenu.Menu().GetPopup<ConfigOptionPopup>()->AllowCancel);
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 100%");
    mMenu.Snapshot("editor_discipline");
    // Item 2 is slalom, as the race type recorded by the fake shows below.
    mMenu.Menu().GetPopup<ConfigOptionPopup>()->OnItemClick(2);
    mMenu.Flush();
    EXPECT_TRUE(Fake()->Has("NewTrack"));
    EXPECT_EQ(Fake()->RaceType, TrackRaceType::Slalom);
    EXPECT_EQ(mPage->InfoElement->SelectedHelpPage(), EHelpPage::SelectStarthut);
    EXPECT_EQ(mPage->InfoElement->ShortInfoText->GetText(), "Select a starthut.");
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 0%") << "start-hut selection shows the farthest view";
    // The text runs against the controller's value: 1.0 is the farthest view and reads 0%.
    EXPECT_FLOAT_EQ(Fake()->Zoom, 1.0f);
    // During start-hut selection the fake answers NotConnected, so the symbol shows a course under
    // construction although Validity is still Valid.
    EXPECT_TRUE(Shown(mPage->SymbolTrackBuilding));
    EXPECT_FALSE(Shown(mPage->SymbolTrackValid));
    mMenu.Snapshot("editor_starthut");

    // A start hut that does not suit slalom: "Cancel" keeps the selection, "Continue" takes the hut.
    engine::GameObject* hutObject = mMenu.MenuScene().CreateGameObject("Hut");
    StartPosition* hut = hutObject->AddComponent<StartPosition>();
    hut->Slalom = false;
    Fake()->Hut = hut;
    // No movement and one frame make this a tap. In start-hut mode it looks for a hut instead of
    // creating a point.
    Press(mGround, Vector2(), 1);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(DialogText(), "This start hut is not ideal for your selected race discipline. Continue anyway?");
    // Option 1 is "Cancel". The mode has to survive it, because the second tap must bring up the
    // same question again.
    Dialog()->OnOptionClick(1);
    mMenu.Flush();
    EXPECT_TRUE(Fake()->IsInStarthutSelectionMode());
    Press(mGround, Vector2(), 1);
    ASSERT_NE(Dialog(), nullptr);
    Dialog()->OnOptionClick(0);
    mMenu.Flush();
    EXPECT_FALSE(Fake()->IsInStarthutSelectionMode());
    // The first control point is brought into view once the hut is taken, and the zoom moves in to
    // 0.15, shown as 85%.
    EXPECT_TRUE(Fake()->Has("Pan0"));
    EXPECT_EQ(mPage->InfoElement->SelectedHelpPage(), EHelpPage::CreatePoints);
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 85%");
    // The fake holds a plain pointer to a component owned by the scene, so it is dropped when the
    // test is done with it.
    Fake()->Hut = nullptr;
}

TEST_F(CreateTrackPageTest, AnAreaThatDoesNotLoadOrACourseWithoutItsTextReturnsWithTheHint)
{
    // Set before opening, because the area is loaded as part of opening the page.
    Fake()->LoadError = "area 9 not found";
    Open(nullptr);
    EXPECT_FALSE(mPage->IsOpen());
    EXPECT_FALSE(mMenu.Menu().IsPopupOpen(typeid(ConfigOptionPopup))) << "no discipline is asked for";
    ASSERT_TRUE(mMenu.Menu().IsPopupOpen(typeid(ErrorMessagePopup)));
    // One message carries both the controller's reason and the general hint, so both are searched
    // for in the same text.
    const std::string shown = mMenu.Menu().GetPopup<ErrorMessagePopup>()->MessageText->GetText();
    EXPECT_NE(shown.find("area 9 not found"), std::string::npos) << shown;
    EXPECT_NE(shown.find(CreateTrack::AREA_LOAD_HINT), std::string::npos) << shown;
    mMenu.Menu().ClosePopups();
    mMenu.Flush();

    // A listing record without its course text, and no course controller to fetch it: the course is not opened
    // empty, the area is not even loaded.
    Fake()->LoadError.clear();
    // The first half has recorded a LoadArea. Without clearing, the check that no area is loaded
    // would fail on that old entry.
    Fake()->Calls.clear();
    auto listed = std::make_shared<TrackData>();
    // The record gets an id but no Data, which is what marks the course text as not fetched.
    listed->Id = "course-2";
    Open(listed);
    EXPECT_FALSE(mPage->IsOpen());
    EXPECT_FALSE(Fake()->Has("LoadArea"));
    EXPECT_FALSE(Fake()->Has("LoadTrack"));
}

// A tap must be both near and quick. The cases place the limits between 9 and 10 px and between
// 0.27 and 0.32 s; 30 px in 5 frames is quick enough but too far, and 19 frames without movement
// are too long.
TEST_F(CreateTrackPageTest, TapsAndDragsByDistanceAndTime)
{
    OpenExisting();
    // (offset, frames of 1/60 s between press and release, tap?): 16 frames are 0.27 s, 19 frames 0.32 s.
    const struct
    {
        float dx;
        int frames;
        bool tap;
    } cases[] = {{9.0f, 1, true}, {9.0f, 16, true}, {10.0f, 1, false}, {0.0f, 19, false}, {30.0f, 5, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + " px, " + std::to_string(c.frames) + " frames");
        Fake()->Calls.clear();
        Fake()->Positions.clear();
        // Filled again for each case, because a tap uses up one answer while a drag leaves it in
        // the queue.
        Fake()->CreateAnswers = {-1};
        Press(mGround, Vector2(c.dx, 0.0f), c.frames);
        EXPECT_EQ(Fake()->Has("Create"), c.tap);
        if (c.tap)
        {
            // A mouse click is handled where the button went down.
            EXPECT_EQ(Fake()->Positions.back(), mGround);
        }
    }
}

TEST_F(CreateTrackPageTest, TapResultsShowTheirMessagesAndHelp)
{
    OpenExisting();
    // Starts from the help of the first step, so that the change to the next step after a
    // successful creation can be seen.
    mPage->InfoElement->ShowHelp(EHelpPage::CreatePoints);
    // An answer of zero or more is the index of the new point, which the page then selects, shows
    // in the panel and brings into view.
    Fake()->CreateAnswers = {2};
    Press(mGround, Vector2(), 1);
    EXPECT_EQ(mPage->SelectedControlPoint(), 2);
    EXPECT_TRUE(mPage->EditorPanel->IsOpen());
    EXPECT_TRUE(Fake()->Has("Pan2"));
    EXPECT_EQ(mPage->InfoElement->SelectedHelpPage(), EHelpPage::BuildToFinish);
    mMenu.Snapshot("editor_panel");

    // Negative answers are refusals: -4 and -3 each have a message of their own, and both drop the
    // selection. The help line stands in for a message when the answer is -2.
    const struct
    {
        int answer;
        std::string message;
    } refusals[] = {{-4, "Distance from previous gate is too large."},
                    {-3, "You reached the maximum of 150 control points."}};
    for (const auto& r : refusals)
    {
        Fake()->CreateAnswers = {r.answer};
        Press(mGround, Vector2(), 1);
        ASSERT_TRUE(mMenu.Menu().IsPopupOpen(typeid(ErrorMessagePopup))) << r.answer;
        // Searches for the sentence within the message, so additional text around it does not
        // matter.
        EXPECT_NE(mMenu.Menu().GetPopup<ErrorMessagePopup>()->MessageText->GetText().find(r.message),
                  std::string::npos);
        mMenu.Menu().ClosePopups();
        mMenu.Flush();
        // Point 2 was selected by the first tap of this test; a refused creation has to clear that
        // selection and close the panel.
        EXPECT_FALSE(mPage->HasSelection());
        EXPECT_FALSE(mPage->EditorPanel->IsOpen());
    }
    // This answer is checked through the help line alone, which switches to the text on editing
    // existing points.
    Fake()->CreateAnswers = {-2};
    Press(mGround, Vector2(), 1);
    EXPECT_EQ(mPage->InfoElement->SelectedHelpPage(), EHelpPage::Edit);
    EXPECT_EQ(mPage->InfoElement->ShortInfoText->GetText(),
              "Tap a circle to change its properties. Drag to move it around.");
}

TEST_F(CreateTrackPageTest, DraggingTheSelectedPointMovesItAndADeleteVerdictRemovesIt)
{
    OpenExisting();
    // A drag that begins on a point that is not selected pans.
    Fake()->PickAnswer = 1;
    Press(mGround, Vector2(40.0f, 0.0f), 5);
    EXPECT_FALSE(Fake()->Has("Move"));
    // The drag covers 40 px, but the part before it counts as a drag does not pan. The bound of 30
    // leaves room for that start.
    EXPECT_GT(Fake()->Panned.x, 30.0f) << "panned from where the press became a drag";
    // Selected by a tap, then dragged: moved, refreshed at the end.
    Press(mGround, Vector2(), 1);
    ASSERT_EQ(mPage->SelectedControlPoint(), 1);
    // Leaves only the calls of the coming drag in the record, since the earlier press and tap made
    // calls too.
    Fake()->Calls.clear();
    // The verdict has to be set before the press, because the page acts on it when the button is
    // released.
    Fake()->LastMove = ITrackEditorController::EMoveResult::Delete;
    Press(mGround, Vector2(40.0f, 0.0f), 5);
    EXPECT_TRUE(Fake()->Has("SaveUndo"));
    EXPECT_TRUE(Fake()->Has("Move"));
    EXPECT_TRUE(Fake()->Has("Delete")) << "a drop with the delete verdict removes the point";
    EXPECT_TRUE(Fake()->Has("Refresh"));
    // The selected index would point at a removed point, so the selection must go with it.
    EXPECT_FALSE(mPage->HasSelection());
    // A quick tap on the selected point undoes the press's tiny move and selects it again.
    Fake()->LastMove = ITrackEditorController::EMoveResult::Ok;
    // The deletion cleared the selection. PickAnswer is still 1, so this tap selects the point
    // again for the next step.
    Press(mGround, Vector2(), 1);
    Fake()->Calls.clear();
    // 3 px in one frame is below the drag limit, yet the press on a selected point may already
    // have moved it. The undo takes that move back.
    Press(mGround, Vector2(3.0f, 0.0f), 1);
    EXPECT_TRUE(Fake()->Has("Undo"));
    EXPECT_TRUE(Fake()->Has("Pan1"));
    EXPECT_EQ(mPage->SelectedControlPoint(), 1);
}

// The flag face follows the discipline and the gate, the split-time face the gate and its
// checkpoint. A hidden or vertical gate gives CannotEnable; CannotDisable appears on an open gate
// of a speed discipline that may not be hidden.
TEST_F(CreateTrackPageTest, GateAndSplitTimeFaces)
{
    OpenExisting();
    const struct
    {
        TrackRaceType type;
        EGateType gate;
        bool canDisable;
        bool checkpoint;
        EFlag flag;
        ESplit split;
    } cases[] = {
        {TrackRaceType::Downhill, EGateType::Hidden, true, false, EFlag::Disabled, ESplit::CannotEnable},
        {TrackRaceType::Downhill, EGateType::Both, true, true, EFlag::Enabled, ESplit::Enabled},
        {TrackRaceType::Downhill, EGateType::Both, false, false, EFlag::CannotDisable, ESplit::Disabled},
        {TrackRaceType::Slalom, EGateType::Both, true, false, EFlag::SlalomBoth, ESplit::Disabled},
        {TrackRaceType::Slalom, EGateType::Inner, true, true, EFlag::SlalomInner, ESplit::Enabled},
        {TrackRaceType::Slalom, EGateType::Vertical, true, false, EFlag::SlalomVertical, ESplit::CannotEnable},
    };
    for (const auto& c : cases)
    {
        // The page asks the controller for the discipline, so it has to be set before the faces
        // are chosen.
        Fake()->RaceType = c.type;
        mPage->ShowGateFlagEnabled(c.gate, c.canDisable);
        mPage->ShowSplittimeEnabled(c.gate, c.checkpoint);
        EXPECT_EQ(mPage->EditorPanel->FlagButtonState(), c.flag) << static_cast<int>(c.gate);
        EXPECT_EQ(mPage->EditorPanel->SplittimeButtonState(), c.split) << static_cast<int>(c.gate);
        // Exactly one face of each button shows.
        const std::vector<engine::GameObject*> flags = {
            mPage->EditorPanel->FlagEnabled,     mPage->EditorPanel->FlagDisabled,
            mPage->EditorPanel->FlagCannotDisable, mPage->EditorPanel->FlagSlalomInner,
            mPage->EditorPanel->FlagSlalomBoth,  mPage->EditorPanel->FlagSlalomVertical};
        // The six faces exclude each other. A face left on from the previous case would make the
        // count 2.
        EXPECT_EQ(std::count_if(flags.begin(), flags.end(), [&](auto* f) { return Shown(f); }), 1);
    }
}

TEST_F(CreateTrackPageTest, PanelButtonsChangeThePoint)
{
    OpenExisting();
    Fake()->PickAnswer = 1;
    Press(mGround, Vector2(), 1);
    ASSERT_EQ(mPage->SelectedControlPoint(), 1);
    // A reference into the fake's own vector. It stays valid because the fake assigns to the
    // element and does not resize the vector, so later checks see what the page wrote.
    auto& point = Fake()->Points[1];

    // Speed disciplines: a gate that can be hidden loses its split time; hidden again it becomes a gate.
    point = {EGateType::Both, true, 12.34f, 0.499f};
    // The point was changed behind the page's back, so the controls have to be read again before
    // their texts are compared.
    mPage->UpdateEditControls();
    EXPECT_EQ(mPage->EditorPanel->TextWidth->GetText(), "Width: 12.3m");
    // The percentage is cut off, not rounded: 0.499 gives 49% and not 50%.
    EXPECT_EQ(mPage->EditorPanel->TextIce->GetText(), "Ice: 49%");
    // The text is shortened to one decimal, but the slider keeps the full width, so that saving
    // another property does not alter it.
    EXPECT_NEAR(mPage->EditorPanel->WidthMeters(), 12.34f, 1e-4f);
    mPage->OnFlagsClick();
    mMenu.Flush();
    EXPECT_EQ(point.Gate, EGateType::Hidden);
    // A hidden gate cannot carry a split time, so hiding it has to clear the checkpoint in the
    // same step.
    EXPECT_FALSE(point.Checkpoint);
    EXPECT_EQ(mPage->EditorPanel->SplittimeButtonState(), ESplit::CannotEnable);
    mPage->OnFlagsClick();
    mMenu.Flush();
    EXPECT_EQ(point.Gate, EGateType::Both);
    // A gate that cannot be hidden keeps its gate; the course is still refreshed.
    Fake()->CanDeactivate = false;
    // Cleared so that the refresh found below belongs to this click and not to the two before it.
    Fake()->Calls.clear();
    mPage->OnFlagsClick();
    mMenu.Flush();
    EXPECT_EQ(point.Gate, EGateType::Both);
    EXPECT_TRUE(Fake()->Has("Refresh"));
    EXPECT_EQ(mPage->EditorPanel->FlagButtonState(), EFlag::CannotDisable);

    // Slalom: vertical and open gates alternate; a vertical gate loses its split time.
    Fake()->RaceType = TrackRaceType::Slalom;
    // Starts as an open gate with a split time, so that turning it vertical shows both effects:
    // the gate changes and the checkpoint goes.
    point = {EGateType::Inner, true, 5.0f, 0.0f};
    mPage->OnFlagsClick();
    mMenu.Flush();
    EXPECT_EQ(point.Gate, EGateType::Vertical);
    EXPECT_FALSE(point.Checkpoint);
    mPage->OnFlagsClick();
    mMenu.Flush();
    EXPECT_EQ(point.Gate, EGateType::Inner);

    // A refused split time leaves the point and tells the limit.
    Fake()->RefuseCheckpoint = true;
    // The gate is open again at this point, so a split time may be asked for. The refusal then
    // comes from the controller and not from the gate type.
    mPage->OnSplittimeClick();
    mMenu.Flush();
    EXPECT_FALSE(point.Checkpoint);
    ASSERT_TRUE(mMenu.Menu().IsPopupOpen(typeid(ErrorMessagePopup)));
    EXPECT_NE(mMenu.Menu().GetPopup<ErrorMessagePopup>()->MessageText->GetText().find(
                  "You have reached the maximum of 6 checkpoints."),
              std::string::npos);
    mMenu.Menu().ClosePopups();
    mMenu.Flush();

    // The width slider sets the width within the discipline's range.
    mPage->EditorPanel->SliderWidth->SetValue(0.5f);
    mMenu.Flush();
    // Half of the slider over the range 5 to 20 is 5 + 0.5 * 15 = 12.5.
    EXPECT_NEAR(point.Width, 12.5f, 1e-4f);
}

TEST_F(CreateTrackPageTest, SubPanelsToggleAndAPressOnTheViewOnlyClosesThem)
{
    OpenExisting();
    // Without a selection the width and ice buttons only close; stamps toggles anyway.
    mPage->OnWidthClick();
    // Both sub-panels edit a point, so without a selection there is nothing for them to show.
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::None);
    mPage->OnStampClick();
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::Stamps);
    EXPECT_TRUE(Shown(mPage->EditorPanel->PanelStamps));
    mPage->OnStampClick();
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::None);

    Fake()->PickAnswer = 1;
    Press(mGround, Vector2(), 1);
    mPage->OnWidthClick();
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::Width);
    EXPECT_TRUE(Shown(mPage->EditorPanel->PanelWidth));
    mMenu.Snapshot("editor_width");
    // Pressed while the width panel is open: it swaps the panels rather than just closing one.
    mPage->OnIceClick();
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::Ice);
    EXPECT_FALSE(Shown(mPage->EditorPanel->PanelWidth));
    Fake()->Calls.clear();
    Press(mGround, Vector2(), 1);
    EXPECT_EQ(mPage->EditorPanel->ActivePanel(), EPanel::None);
    // PickAnswer is still 1, so an ordinary tap would have left at least one call. An empty record
    // shows that the press was used up by closing the sub-panel, without even looking for a point.
    EXPECT_TRUE(Fake()->Calls.empty()) << "the press did nothing else";
}

// An unfinished course, an invalid one and a valid one lead to different questions, and a valid
// course without a checkpoint gets one more line in front of the save question.
TEST_F(CreateTrackPageTest, BackDecisionsByValidity)
{
    const std::string unfinished = "Your track is not finished. Do you want to leave the editor without saving?";
    const std::string invalid =
        "Your track is not valid. You can only save valid tracks. Do you want to leave and discard your track?";
    const std::string save = "Do you want to save this track? You can still modify it while it is not published.";
    const struct
    {
        ETrackValidityResult validity;
        int checkpoints;
        std::string text;
    } cases[] = {{ETrackValidityResult::NotConnected, 1, unfinished},
                 {ETrackValidityResult::OutsideArea, 1, invalid},
                 {ETrackValidityResult::SelfIntersecting, 1, invalid},
                 {ETrackValidityResult::Valid, 1, save},
                 {ETrackValidityResult::Valid, 0, "Your track is valid, but does not have a checkpoint.\n" + save}};
    OpenExisting();
    // Changed after opening: the page opens without asking for a discipline, but going back then
    // asks as for a new course. An existing course would show the finish panel instead.
    Fake()->NewCourse = true;
    for (const auto& c : cases)
    {
        Fake()->Validity = c.validity;
        Fake()->Checkpoints = c.checkpoints;
        // The fake's answers have changed, so the page has to read them again before the symbol is
        // checked.
        mPage->UpdateValidity();
        // An unfinished course is not marked as invalid; the invalid symbol is kept for the two
        // real violations in the table.
        EXPECT_EQ(Shown(mPage->SymbolTrackInvalid), c.validity == ETrackValidityResult::OutsideArea ||
                                                        c.validity == ETrackValidityResult::SelfIntersecting);
        mPage->OnBackClick();
        mMenu.Flush();
        EXPECT_EQ(DialogText(), c.text);
        if (c.validity == ETrackValidityResult::Valid && c.checkpoints == 0)
        {
            mMenu.Snapshot("editor_save_question");
        }
        // "Stay" / "Cancel": nothing changes.
        Dialog()->OnOptionClick(c.validity == ETrackValidityResult::Valid ? 2 : 1);
        mMenu.Flush();
        EXPECT_TRUE(mPage->IsOpen());
    }
    // Checked once after the loop: if staying had unloaded the course in one of the cases, the
    // call would still be in the record.
    EXPECT_FALSE(Fake()->Has("UnloadTrack"));
}

TEST_F(CreateTrackPageTest, FinishPanelOfAnExistingCourse)
{
    OpenExisting();
    // Can be set after opening, because the panel's status is made when it opens on the way back.
    Fake()->Checkpoints = 0;
    mPage->OnBackClick();
    mMenu.Flush();
    ASSERT_TRUE(mPage->FinishPanel->IsOpen());
    EXPECT_EQ(mPage->FinishPanel->StatusText->GetText(), "Track has no checkpoints");
    EXPECT_TRUE(Shown(mPage->FinishPanel->IconWarning));
    EXPECT_FALSE(Shown(mPage->FinishPanel->IconOk));
    // A missing checkpoint is a warning and does not stop the player from saving.
    EXPECT_TRUE(mPage->FinishPanel->ButtonSave->IsInteractable());
    mMenu.Snapshot("editor_finish");
    // Sets the panel directly to the state in which saving is not possible. The button then stays
    // visible and merely stops reacting.
    mPage->FinishPanel->Set("x", true, false);
    EXPECT_FALSE(mPage->FinishPanel->ButtonSave->IsInteractable());
    EXPECT_TRUE(mPage->FinishPanel->ButtonSave->GetGameObject()->IsActiveSelf());

    // Cancel closes the panel; discard leaves without the analytics event.
    mPage->OnCancelClick();
    mMenu.Flush();
    EXPECT_FALSE(mPage->FinishPanel->IsOpen());
    // Called with the panel closed, so it must do nothing; otherwise the course would be lost
    // without a question.
    mPage->OnDiscardClick();
    mMenu.Flush();
    EXPECT_TRUE(mPage->IsOpen()) << "discard acts only while the panel is open";
    mPage->OnBackClick();
    mMenu.Flush();
    // A cancelled name keeps the editor and the panel.
    mPage->OnSaveClick();
    mMenu.Flush();
    ASSERT_TRUE(mMenu.Menu().IsPopupOpen(typeid(InputFieldPopup)));
    // A null result is how the popup reports that no name was given.
    mMenu.Menu().GetPopup<InputFieldPopup>()->Close(nullptr);
    mMenu.Flush();
    EXPECT_TRUE(mPage->IsOpen());
    EXPECT_TRUE(mPage->FinishPanel->IsOpen());
    EXPECT_FALSE(Fake()->Has("Save:new"));
    mPage->OnDiscardClick();
    mMenu.Flush();
    // Leaving has to release both the course and the area, which the two recorded calls below
    // confirm.
    EXPECT_FALSE(mPage->IsOpen());
    EXPECT_TRUE(Fake()->Has("UnloadTrack"));
    EXPECT_TRUE(Fake()->Has("UnloadArea"));
}

TEST_F(CreateTrackPageTest, HelpLineTextsAndEntries)
{
    OpenExisting();
    menu::TrackEditorInfoElement& line = *mPage->InfoElement;
    // The page without help hides the whole line rather than showing an empty one.
    line.ShowHelp(EHelpPage::None);
    EXPECT_FALSE(line.GetGameObject()->IsActiveSelf());
    line.ShowHelp(EHelpPage::BuildToFinish);
    EXPECT_TRUE(line.GetGameObject()->IsActiveSelf());
    EXPECT_EQ(line.ShortInfoText->GetText(),
              "Build the track towards the finish area. Click on the finish flag to complete your track.");
    mMenu.Snapshot("editor_helpline");
    line.OnHelpClick();
    mMenu.Flush();
    EXPECT_TRUE(mMenu.Menu().IsPopupOpen(typeid(HelpPopup)));
    const struct
    {
        EHelpPage page;
        const char* entry;
    } entries[] = {{EHelpPage::None, ""},           {EHelpPage::SelectStarthut, "starthut"},
                   {EHelpPage::CreatePoints, "building"}, {EHelpPage::BuildToFinish, "building"},
                   {EHelpPage::Edit, "modify"},     {EHelpPage::SelectFinish, "finisharea"}};
    for (const auto& e : entries)
    {
        EXPECT_EQ(menu::TrackEditorInfoElement::HelpEntry(e.page), e.entry);
    }
}

TEST_F(CreateTrackPageTest, ZoomValidityAndViewButtons)
{
    OpenExisting();
    // The fake frames the course at 0.4 and the slider runs the other way, so it has to stand at 1
    // - 0.4 = 0.6.
    EXPECT_EQ(mPage->SliderZoom->GetValue(), 0.6f) << "a loaded course is framed whole";
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 60%") << "the text follows the framing";
    mPage->SetZoom(0.0f);
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 100%");
    // Adds to the present value: 0 + 0.25 is a quarter of the way out and reads 75%.
    mPage->ChangeZoom(0.25f);
    EXPECT_EQ(mPage->TextZoom->GetText(), "Zoom: 75%");
    // 0.25 + 5 would be 5.25; the controller has to receive the limit of 1.0.
    mPage->ChangeZoom(5.0f);
    EXPECT_FLOAT_EQ(Fake()->Zoom, 1.0f) << "kept within the range";
    // The wheel zooms in when scrolled up: a notch is a tenth of the scroll axis.
    mMenu.Host().Script().AddFrame().MouseAt(mGround).Scroll(1.0f);
    mMenu.Flush();
    // The wheel starts from the limit of 1.0, and one notch takes off 0.05.
    EXPECT_FLOAT_EQ(Fake()->Zoom, 0.95f);

    Fake()->Validity = ETrackValidityResult::Valid;
    mPage->OnValiditySymbolClick();
    EXPECT_FALSE(Fake()->Has("Focus")) << "a valid course has nothing to show";
    Fake()->Validity = ETrackValidityResult::OutsideArea;
    mPage->OnValiditySymbolClick();
    EXPECT_TRUE(Fake()->Has("Focus"));
    mPage->OnViewClick();
    mPage->OnViewClick();
    // Both clicks must reach the controller. The record does not hold which mode was asked for,
    // only that it was called twice.
    EXPECT_EQ(std::count(Fake()->Calls.begin(), Fake()->Calls.end(), "View3d"), 2);
    mMenu.Snapshot("editor_page");
}

/// The course browser hands its create action and the edit action of an own unpublished course to the editor page,
/// with the browser's area and the selected course; leaving the editor returns to the browser.
TEST_F(CreateTrackPageTest, DeveloperImportLoadsAPastedCourseText)
{
    // The import button needs both a development build and the back-office setting; either one
    // alone keeps it hidden.
    struct Case
    {
        bool development;
        bool backOffice;
        bool shown;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}})
    {
        engine::Platform::Get().SetDevelopmentBuild(c.development);
        StateService::Get().ConfigState.EnableBoui = c.backOffice;
        // The page is opened anew for each case, after both settings are in place, and left again
        // at the end of the round.
        OpenExisting();
        EXPECT_EQ(Shown(mPage->ButtonImport->GetGameObject()), c.shown) << c.development << c.backOffice;
        mMenu.Menu().TransitionBack();
        mMenu.Flush();
    }
    // The last case left both settings on, so the import button is available for the rest of the
    // test.
    OpenExisting();
    ASSERT_TRUE(Shown(mPage->ButtonImport->GetGameObject()));
    StateService::Get().GameStateData->CurrentAreaId = 0;
    StateService::Get().PlayerState.PlayerId = "player-7";
    StateService::Get().PlayerState.Name = "Builder";
    // Differs from the fake's default of Downhill, so the imported course can only have got it
    // from the controller.
    Fake()->RaceType = TrackRaceType::SuperG;
    auto* popup = mMenu.Menu().GetPopup<DevTextInputPopup>();
    ASSERT_NE(popup, nullptr);

    // Nothing pasted: nothing is loaded.
    Fake()->Calls.clear();
    mPage->OnImportClick();
    mMenu.Flush();
    ASSERT_TRUE(popup->IsOpen());
    // Confirms with an empty field. This has to end the import without a load, and the page must
    // accept a second attempt afterwards.
    popup->OnOkClick();
    mMenu.Flush();
    EXPECT_FALSE(Fake()->Has("LoadTrack"));

    mPage->OnImportClick();
    mMenu.Flush();
    ASSERT_TRUE(popup->IsOpen());
    popup->DataInput->SetText("AAEC-course-text");
    popup->OnOkClick();
    mMenu.Flush();
    ASSERT_TRUE(Fake()->Has("LoadTrack"));
    // The fake shares ownership of the loaded course, so the reference stays good for the checks
    // below.
    const TrackData& imported = *Fake()->Loaded;
    EXPECT_EQ(imported.Data, "AAEC-course-text");
    EXPECT_EQ(imported.TrackName, "imported");
    EXPECT_EQ(imported.RaceType, TrackRaceType::SuperG) << "the edited course's discipline";
    EXPECT_EQ(imported.CreatorUserId, "player-7");
    EXPECT_EQ(imported.CreatorUserName, "Builder");
    EXPECT_EQ(imported.AreaId, 0);
    EXPECT_EQ(imported.Flags, TrackFlags::None);
    EXPECT_FLOAT_EQ(imported.Rating, -1.0f);
    EXPECT_TRUE(imported.Id.empty()) << "saved as a new course";
    // Platform and state service are shared by the whole process, so both settings go back to off
    // for later tests.
    engine::Platform::Get().SetDevelopmentBuild(false);
    StateService::Get().ConfigState.EnableBoui = false;
}

// Runs the editor together with the course browser on CourseScreens instead of the fixture above.
// It goes from the browser into the editor and back, and then in again through the create action.
TEST(CreateTrackFromBrowserTest, CreateAndEditOpenTheEditorWithTheAreaAndTheCourse)
{
    menutest::CourseScreens screens;
    // Ownership passes to the controller manager, so the fake is fetched back through its static
    // pointer. It must be registered before the editor page opens.
    ControllerManager::RegisterController(std::make_unique<FakeEditorController>());
    FakeEditorController& fake = *FakeEditorController::sInstance;
    screens.AddCourse("mine", "My Own", true, false);
    screens.OpenBrowser();
    auto* browser = screens.Manager().GetPage<menu::Tracks>();
    ASSERT_NE(browser, nullptr);
    auto* page = screens.Manager().GetPage<CreateTrack>();

    // The own courses, the one row selected, then Edit.
    screens.Click("Pages/Tracks/TopBar/FilterButton");
    auto* filters = screens.Manager().GetPopup<menu::TrackFilterPopup>();
    ASSERT_TRUE(filters->IsOpeningOrOpen());
    screens.Menu().Drive().Click(*filters->ButtonFor(static_cast<int>(TrackFilter::Own))->GetGameObject());
    screens.Settle();
    // The filter must leave exactly the one course added above, because the code below works on
    // the first row.
    ASSERT_EQ(browser->Rows().size(), 1u);
    const std::string edit = "Pages/Tracks/DetailPanel/Column/OwnActions/EditButton";
    // The edit button reacts only with a suitable course selected, so its state tells whether the
    // row still needs a click.
    if (!screens.Interactable(edit))
    {
        // The only row may come selected already; a click on a selected row opens the help instead.
        screens.Menu().Drive().Click(*browser->Rows()[0]->GetGameObject());
        screens.Settle();
    }
    // Clears a popup that the click may have opened, so that it does not cover the edit button.
    screens.Manager().ClosePopups();
    screens.Settle();
    // The browser may have cleared previews before, so the count is taken now and an increase of
    // exactly one is expected.
    const int cleared = screens.Tracks->PreviewsCleared;
    fake.NewCourse = false;
    ASSERT_TRUE(screens.Interactable(edit));
    screens.Click(edit);
    // Opening takes several asynchronous steps, so frames run until the page reports that it is
    // open.
    ASSERT_TRUE(screens.Menu().RunUntil([&] { return page->IsOpen(); })) << "the editor did not open";
    EXPECT_EQ(screens.Tracks->PreviewsCleared, cleared + 1);
    EXPECT_TRUE(fake.Has("LoadArea"));
    ASSERT_NE(fake.Loaded, nullptr);
    EXPECT_EQ(fake.Loaded->Id, "mine");
    // The editor refuses a course without its text, so the text has to be there by the time the
    // course is handed over.
    EXPECT_FALSE(fake.Loaded->Data.empty()) << "the course is edited with its text";

    // Discarded through the finish panel: back in the browser.
    page->OnBackClick();
    screens.Settle();
    // Discard works only with the finish panel open, so this is asserted before the click.
    ASSERT_TRUE(page->FinishPanel->IsOpen());
    page->OnDiscardClick();
    screens.Settle();
    EXPECT_FALSE(page->IsOpen());
    EXPECT_TRUE(browser->IsOpen());
    EXPECT_TRUE(fake.Has("UnloadArea"));

    // Create: a new course, so the discipline is asked for.
    fake.Calls.clear();
    fake.NewCourse = true;
    screens.Click("Pages/Tracks/DetailPanel/Column/MoreActions/CreateButton");
    ASSERT_TRUE(page->IsOpen());
    EXPECT_TRUE(fake.Has("LoadArea"));
    EXPECT_FALSE(fake.Has("LoadTrack"));
    // The open question shows that the page took the path of a new course. The area is loaded at
    // this point, and the page waits for the discipline.
    EXPECT_TRUE(screens.Manager().IsPopupOpen(typeid(ConfigOptionPopup)));
}

} // namespace
} // namespace korveld
