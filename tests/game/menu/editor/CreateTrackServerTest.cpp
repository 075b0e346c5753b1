// The course editor's page on the shipped application, driven by scripted mouse and touch input, with its
// controller on the local game server: a course built by taps from a start hut to a finish, a drag, saved under a
// name and found in the player's course list, published, an existing course opened, left through the finish panel
// and deleted, and a save the server refuses that keeps the course in the editor.
#include "game/menu/editor/CreateTrack.h"

#include "engine/input/Input.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/backend/api/RpcParams.h"
#include "game/controllers/TrackEditorControllerNakamaV1.h"
#include "game/controllers/TracksControllerNakamaV1.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/CoreSceneSetup.h"
#include "game/core/DialogPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/course/FinishPosition.h"
#include "game/course/StartPosition.h"
#include "game/editor/TrackEditorTool.h"
#include "game/world/CameraManager.h"
#include "game/world/area/TerrainManager.h"
#include "tests/support/SampleCourseRecords.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/core/ShippedApp.h"
#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"
#include "tests/support/ServerRpcBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Input;
using engine::KeyCode;
using engine::ScriptedInputBackend;
using engine::Vector2;
using engine::Vector3;
using menu::CreateTrack;
using EHelpPage = menu::TrackEditorInfoElement::EHelpPage;

using ServerBackend = test::ServerRpcBackend;

// Drives the course editor through a running application and checks the page, the editor
// controller and the course list that comes back through the server backend. Server, client,
// application and controllers start once per suite and are shared through static members, so a
// course one test leaves saved is still there for the next. Helpers queue scripted input frames,
// then pump the application to play them, aiming by projecting world positions through the live
// camera. A new course goes through NewCourse, BuildLikeSample, Escape, AnswerDialog, EnterName
// and LeftEditor, in that order; OwnCourses then looks it up through a separate controller.
class CreateTrackServerTest : public ::testing::Test
{
protected:
    // Builds the shared state in dependency order: server, client and player, application, input,
    // controllers. A failing step stores its reason in sError and returns, so the pointers of
    // later steps stay null. SetUp then turns that text into a failure of the test.
    static void SetUpTestSuite()
    {
        sServer = new test::ServerProcess();
        if (!sServer->IsRunning())
        {
            sError = "the game server did not start: " + sServer->Log();
            return;
        }
        sClient = new test::GameClient(*sServer);
        sBackend.Client = sClient;
        // The same player is written into the application's state below, so that the courses saved
        // here are the ones the Own filter lists.
        sBackend.Player = sClient->Register("editor_skier");
        sApp = new testing::ShippedApp("create-track-page");
        // The editor is a screen: the menu scene's interface is read with its controls.
        engine::RegisterUiComponents();
        // Done before StartToMenu, because the controller is fetched from ControllerManager right
        // after the start.
        RegisterTrackEditorController();
        sInput = new ScriptedInputBackend(engine::InputCapabilities{true, true, false, false, true});
        Input::SetBackend(sInput);
        Input::SetMultiTouchEnabled(true);
        // Input advances once per application frame through this hook. That is why a helper that
        // queues two input frames pumps two frames.
        sApp->Host().GetLoop().InputHooks().Add([] { Input::Update(); });
        if (!sApp->StartToMenu())
        {
            sError = "the application did not start";
            return;
        }
        StateService& state = StateService::Get();
        state.PlayerState.PlayerId = sBackend.Player.Id;
        state.PlayerState.Name = sBackend.Player.Name;
        // The cast gives null both when no controller is registered and when another
        // implementation is, so one check covers the two cases.
        sController = dynamic_cast<TrackEditorControllerNakamaV1*>(
            ControllerManager::GetController<ITrackEditorController>());
        if (sController == nullptr)
        {
            sError = "no track editor controller was registered";
            return;
        }
        sController->Init(&sBackend, &state);
        // A second controller, owned by this fixture, reads the course list apart from the editor.
        sCourses = new TracksControllerNakamaV1();
        sCourses->Init(&sBackend, &state);
        std::optional<bool> switched;
        sCourses->SwitchArea(0, {}, [&](bool ok, const std::string&) { switched = ok; });
        // An empty optional means that the callback has not run yet. Testing has_value through
        // PumpUntil first keeps the dereference behind it valid.
        if (!sApp->PumpUntil([&] { return switched.has_value(); }) || !*switched)
        {
            sError = "area 0 did not load";
        }
    }
    // Takes things down in roughly the reverse order, with the server last because the client was
    // built on it. After a setup that stopped early some pointers are still null, and deleting
    // null does nothing. sController is not deleted here, since it came from ControllerManager and
    // not from a new in this fixture.
    static void TearDownTestSuite()
    {
        delete sCourses;
        sCourses = nullptr;
        delete sApp;
        sApp = nullptr;
        // The input backend is detached before it is deleted, so Input is not left pointing at
        // freed memory. The application, whose loop calls Input::Update, is already gone by then.
        Input::SetBackend(nullptr);
        delete sInput;
        sInput = nullptr;
        ControllerCatalogue::Reset();
        delete sClient;
        sClient = nullptr;
        delete sServer;
        sServer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sError.empty()) << sError;
        // Clears the refusal that an earlier test may have set on the shared backend.
        sBackend.Refuse.reset();
    }
    void TearDown() override
    {
        // Leave the editor whatever a failed test left behind.
        if (Page()->IsOpen())
        {
            sController->UnloadTrack();
            (void)sApp->RunVoid(sController->UnloadArea(nullptr));
            Menu()->TransitionBack();
            Pump(20);
        }
    }

    static MenuManager* Menu() { return engine::FindFirst<MenuManager>(true); }
    static CreateTrack* Page() { return Menu()->GetPage<CreateTrack>(); }
    // Dereferences the current scene setup, so an area has to be loaded when this is called.
    static CoreSceneSetup& Area() { return *StateService::Get().GameStateData->CoreSceneSetup.Get(); }
    static TrackEditorTool& Tool() { return *sController->EditorTool(); }
    static void Pump(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            sApp->Frame();
        }
    }
    /// Frames until the page's flows are done and the camera has reached its target.
    static void Settle()
    {
        sApp->PumpUntil([] { return Page()->RunningFlows() == 0; });
        // The flows are waited for first, then the camera gets a fixed 120 frames. Tests aim
        // through the camera, so a point computed while it still moves would miss its target.
        Pump(120);
    }
    // Gives the screen point for the camera as it stands now and drops the depth. The result goes
    // stale once the camera moves, so compute it just before the input that uses it.
    static Vector2 ScreenOf(const Vector3& world)
    {
        const engine::Camera* camera = Area().CameraManager->GetCamera();
        const Vector3 p = camera->WorldToScreenPoint(world);
        return Vector2(p.x, p.y);
    }

    // ---- Scripted input ----
    static void Click(Vector2 at)
    {
        // Press and release are separate frames, so the application sees the button down in one
        // update and up in the next.
        sInput->AddFrame().MouseAt(at).Hold(KeyCode::Mouse0);
        sInput->AddFrame().MouseAt(at).Release(KeyCode::Mouse0);
        Pump(2);
        Settle();
    }
    static void Tap(Vector2 at)
    {
        // Both frames use the same finger id, which makes them the start and end of one touch.
        sInput->AddFrame().FingerDown(7, at);
        sInput->AddFrame().FingerUp(7, at);
        Pump(2);
        Settle();
    }
    /// A left-button drag from `from` to `to` in `steps` frames.
    static void MouseDrag(Vector2 from, Vector2 to, int steps)
    {
        sInput->AddFrame().MouseAt(from).Hold(KeyCode::Mouse0);
        for (int i = 1; i <= steps; ++i)
        {
            // The cast makes this a float division; with integers every step before the last would
            // give 0. With 20 steps over 12 pixels the pointer moves 0.6 pixels a frame.
            sInput->AddFrame().MouseAt(Vector2::Lerp(from, to, static_cast<float>(i) / steps));
        }
        sInput->AddFrame().MouseAt(to).Release(KeyCode::Mouse0);
        // One press, the moves and one release: 20 steps make 22 frames.
        Pump(steps + 2);
        Settle();
    }
    // Plays the two key frames without settling, unlike a click, because the editor may answer
    // Escape with a dialog that the caller still has to deal with.
    static void Escape()
    {
        sInput->AddFrame().KeyDown(KeyCode::Escape);
        sInput->AddFrame().Release(KeyCode::Escape);
        Pump(2);
    }

    // ---- Popups ----
    template <class P> static P* WaitForPopup()
    {
        sApp->PumpUntil([] { return Menu()->IsPopupOpen(typeid(P)); }, 500);
        // Asks again after the wait, so a popup that did not open in time gives null instead of a
        // page that is not showing.
        return Menu()->IsPopupOpen(typeid(P)) ? Menu()->GetPopup<P>() : nullptr;
    }
    // Option 0 accepts and option 1 declines in the dialogs used here. It waits for the dialog to
    // close, so that a following wait does not pick up the one just answered.
    static void AnswerDialog(int option)
    {
        DialogPopup* dialog = WaitForPopup<DialogPopup>();
        ASSERT_NE(dialog, nullptr);
        dialog->OnOptionClick(option);
        sApp->PumpUntil([] { return !Menu()->IsPopupOpen(typeid(DialogPopup)); }, 200);
    }
    // Reads the message and leaves the dialog open for AnswerDialog. Without a dialog or a text it
    // returns an empty string, in which a search for the expected question finds nothing, so the
    // check fails cleanly.
    static std::string DialogText()
    {
        DialogPopup* dialog = WaitForPopup<DialogPopup>();
        return dialog != nullptr && dialog->MessageText != nullptr ? dialog->MessageText->GetText() : "";
    }
    // Sets the text on the field directly instead of typing it through scripted keys, then
    // confirms and waits for the popup to close.
    static void EnterName(const std::string& name)
    {
        InputFieldPopup* entry = WaitForPopup<InputFieldPopup>();
        ASSERT_NE(entry, nullptr);
        entry->InputField->SetText(name);
        entry->OnConfirmClick();
        sApp->PumpUntil([] { return !Menu()->IsPopupOpen(typeid(InputFieldPopup)); }, 200);
    }

    /// Frames until the editor was left and the page before it is open again.
    static bool LeftEditor()
    {
        return sApp->PumpUntil(
            []
            {
                const MenuPage* active = Menu()->GetActivePage();
                return !Page()->IsOpen() && Page()->RunningFlows() == 0 && active != nullptr && active != Page() &&
                       active->IsOpen();
            });
    }

    // ---- Editor ----
    static void OpenEditor(std::shared_ptr<TrackData> course)
    {
        Menu()->TransitionTo(typeid(CreateTrack), std::make_shared<CreateTrack::Parameters>(0, std::move(course)));
        ASSERT_TRUE(sApp->PumpUntil([] { return Page()->IsOpen(); })) << "the editor page did not open";
    }
    /// A new course: the discipline chosen in the chooser, then the start hut clicked or tapped.
    static void NewCourse(TrackRaceType type, std::int32_t startId, bool touch)
    {
        OpenEditor(nullptr);
        auto* chooser = WaitForPopup<ConfigOptionPopup>();
        ASSERT_NE(chooser, nullptr) << "the discipline chooser did not open";
        EXPECT_FALSE(chooser->AllowCancel) << "a new course needs a discipline";
        // The enum value doubles as the index of the chooser's item.
        chooser->OnItemClick(static_cast<int>(type));
        ASSERT_TRUE(sApp->PumpUntil([] { return sController->IsInStarthutSelectionMode(); }));
        Settle();
        EXPECT_EQ(Page()->InfoElement->SelectedHelpPage(), EHelpPage::SelectStarthut);
        EXPECT_EQ(sController->IsTrackValid(), ETrackValidityResult::NotConnected);
        EXPECT_TRUE(Page()->SymbolTrackBuilding->IsActiveSelf());
        const StartPosition* start = Area().TerrainManager->GetStartPosition(startId);
        ASSERT_NE(start, nullptr);
        // The area is taller than a wide view shows: the player brings the start hut into view first.
        const Vector3 hut = start->GetTransform()->GetPosition();
        CameraManager& camera = *Area().CameraManager;
        // Moves the camera over the hut in x and z and keeps its height. The two frames after it
        // let the move take effect before the hut is projected to the screen.
        camera.SetEditorPosition(Vector3(hut.x, camera.GetTransform()->GetPosition().y, hut.z), true);
        Pump(2);
        const Vector2 at = ScreenOf(hut);
        touch ? Tap(at) : Click(at);
        ASSERT_FALSE(sController->IsInStarthutSelectionMode()) << "the start hut was not taken";
        // Taking the start hut creates two control points at once, which is where the offsets in
        // BuildLikeSample come from.
        EXPECT_EQ(Tool().ControlPointCount(), 2);
        EXPECT_EQ(Page()->InfoElement->SelectedHelpPage(), EHelpPage::CreatePoints);
    }
    /// Taps the sample course's gates and then its finish.
    static void BuildLikeSample(const TrackDefinition& sample, bool touch)
    {
        // The first and last points of the sample belong to start and finish and are not tapped as
        // gates. A sample of 10 points gives 8 gates, at indexes 1 to 8.
        const int gates = static_cast<int>(sample.ControlPoints().size()) - 2;
        for (int i = 1; i <= gates; ++i)
        {
            // Projected anew for each gate, because the camera may have moved after the previous
            // point was added.
            const Vector2 at = ScreenOf(sample.GetCp(i)->Position);
            touch ? Tap(at) : Click(at);
            // Two points exist before the first gate, so gate 1 makes the count 3 and is selected
            // at index 2. Gate i of the sample therefore sits at index i + 1 in the editor.
            ASSERT_EQ(Tool().ControlPointCount(), i + 2) << "gate " << i << " was not added";
            EXPECT_EQ(Page()->SelectedControlPoint(), i + 1);
            EXPECT_TRUE(Page()->EditorPanel->IsOpen()) << "the panel shows the new point";
            if (i == 1)
            {
                EXPECT_EQ(Page()->InfoElement->SelectedHelpPage(), EHelpPage::BuildToFinish);
            }
        }
        const FinishPosition* finish = Area().TerrainManager->GetFinishPosition(sample.EndAnchorId);
        ASSERT_NE(finish, nullptr);
        const Vector2 at = ScreenOf(finish->GetTransform()->GetPosition());
        touch ? Tap(at) : Click(at);
        ASSERT_TRUE(Tool().IsTrackFinished()) << "the finish was not reached";
        EXPECT_EQ(Page()->InfoElement->SelectedHelpPage(), EHelpPage::Edit);
        EXPECT_FALSE(Page()->HasSelection());
        EXPECT_EQ(sController->IsTrackValid(), ETrackValidityResult::Valid);
        EXPECT_TRUE(Page()->SymbolTrackValid->IsActiveSelf());
        EXPECT_FALSE(Page()->SymbolTrackBuilding->IsActiveSelf());
    }
    // Decodes the first sample course of the discipline. Null means either that there is no such
    // sample or that its text could not be decoded.
    static std::unique_ptr<TrackDefinition> Sample(TrackRaceType type)
    {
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
    /// The player's own courses of a discipline as the course list controller lists them.
    static std::vector<std::shared_ptr<TrackData>> OwnCourses(TrackRaceType type)
    {
        std::optional<bool> listed;
        sCourses->UpdateTrackList(0, TrackFilter::Own, type, "", [&](bool ok, const std::string&) { listed = ok; });
        EXPECT_TRUE(sApp->PumpUntil([&] { return listed.has_value(); }) && *listed);
        const int count = sCourses->GetTrackList().Count();
        std::optional<bool> fetched;
        sCourses->GetTracks(0, count, [&](bool ok, const std::string&) { fetched = ok; });
        EXPECT_TRUE(sApp->PumpUntil([&] { return fetched.has_value(); }) && *fetched);
        std::vector<std::shared_ptr<TrackData>> out;
        for (int i = 0; i < count; ++i)
        {
            // The optional tells "no answer yet" from "answered with null". Null records are left
            // out, so the result can be shorter than the count.
            std::optional<std::shared_ptr<TrackData>> record;
            sCourses->GetTrackData(i, [&](std::shared_ptr<TrackData> r, const std::string&) { record = std::move(r); });
            EXPECT_TRUE(sApp->PumpUntil([&] { return record.has_value(); }));
            if (record && *record)
            {
                out.push_back(*record);
            }
        }
        return out;
    }
    // Returns the first course with exactly this name, or null, which the delete test relies on as
    // proof of absence.
    static std::shared_ptr<TrackData> Named(const std::vector<std::shared_ptr<TrackData>>& courses,
                                            const std::string& name)
    {
        for (const auto& course : courses)
        {
            if (course->TrackName == name)
            {
                return course;
            }
        }
        return nullptr;
    }

    static test::ServerProcess* sServer;
    static test::GameClient* sClient;
    static ServerBackend sBackend;
    static testing::ShippedApp* sApp;
    static ScriptedInputBackend* sInput;
    static TrackEditorControllerNakamaV1* sController;
    static TracksControllerNakamaV1* sCourses;
    // Stays empty when the suite's setup succeeded.
    static std::string sError;
};

test::ServerProcess* CreateTrackServerTest::sServer = nullptr;
test::GameClient* CreateTrackServerTest::sClient = nullptr;
ServerBackend CreateTrackServerTest::sBackend;
testing::ShippedApp* CreateTrackServerTest::sApp = nullptr;
ScriptedInputBackend* CreateTrackServerTest::sInput = nullptr;
TrackEditorControllerNakamaV1* CreateTrackServerTest::sController = nullptr;
TracksControllerNakamaV1* CreateTrackServerTest::sCourses = nullptr;
std::string CreateTrackServerTest::sError;

TEST_F(CreateTrackServerTest, MouseBuiltCourseIsSavedListedAndPublished)
{
    auto sample = Sample(TrackRaceType::Downhill);
    ASSERT_NE(sample, nullptr);
    NewCourse(TrackRaceType::Downhill, sample->StartAnchorId, false);
    BuildLikeSample(*sample, false);
    const int points = Tool().ControlPointCount();

    // Select a gate with a click, then drag it a little: it follows the pointer on the ground.
    const Vector3 before = sController->EditedDefinition()->GetCp(3)->Position;
    // Finishing the course cleared the selection, so the gate has to be selected before it can be
    // dragged.
    Click(ScreenOf(before));
    ASSERT_EQ(Page()->SelectedControlPoint(), 3);
    MouseDrag(ScreenOf(before), ScreenOf(before) + Vector2(12.0f, 0.0f), 20);
    const Vector3 after = sController->EditedDefinition()->GetCp(3)->Position;
    // Distance is measured in x and z alone, so a change of height on the terrain does not count
    // as movement.
    EXPECT_GT(Vector2::Distance({before.x, before.z}, {after.x, after.z}), 1.0f) << "the dragged gate did not move";
    // The drag must move the gate and not be taken as a click that adds another point.
    EXPECT_EQ(Tool().ControlPointCount(), points);

    // Back on a valid new course: the save question; the name; the editor is left for the own courses.
    Escape();
    EXPECT_NE(DialogText().find("Do you want to save this track?"), std::string::npos);
    AnswerDialog(0);
    EnterName("Mouse Downhill");
    ASSERT_TRUE(LeftEditor());
    EXPECT_EQ(StateService::Get().GameStateData->CurrentTrackFilter, TrackFilter::Own);
    EXPECT_FALSE(StateService::Get().GameStateData->CurrentAreaEditorLoaded);

    const auto saved = Named(OwnCourses(TrackRaceType::Downhill), "Mouse Downhill");
    ASSERT_NE(saved, nullptr) << "the saved course is not in the player's list";
    auto decoded = TrackDefinition::FromText(saved->Data);
    ASSERT_TRUE(decoded);
    // Compared with the count taken before the drag, so both a lost and an extra point would show.
    EXPECT_EQ(static_cast<int>(decoded.Value().ControlPoints().size()), points);
    EXPECT_EQ(decoded.Value().StartAnchorId, sample->StartAnchorId);
    EXPECT_EQ(decoded.Value().EndAnchorId, sample->EndAnchorId);
    EXPECT_FALSE(saved->IsPublished);

    // Publishing goes through the controller (the editor's screen has no publish button).
    ASSERT_TRUE(sApp->Run(sController->LoadArea(0, nullptr)).value_or(ResourceService::LoadingResult("x")).Success());
    ASSERT_TRUE(sApp->RunVoid(sController->LoadTrack(saved, nullptr)));
    const auto published = sApp->Run(sController->PublishTrack());
    ASSERT_TRUE(published && published->Success()) << (published ? published->Message() : "did not end");
    const auto refused = sApp->Run(sController->DeleteTrack());
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->Success());
    EXPECT_EQ(refused->Message(), "Track is already published, can not delete");
    // TearDown cleans up only while the page is open, so this direct use of the controller unloads
    // the track and then the area here.
    sController->UnloadTrack();
    ASSERT_TRUE(sApp->RunVoid(sController->UnloadArea(nullptr)));
    // Listing again shows two things: the refused delete left the course in place, and the
    // published flag is in the record the list returns.
    const auto listed = Named(OwnCourses(TrackRaceType::Downhill), "Mouse Downhill");
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->IsPublished);
}

TEST_F(CreateTrackServerTest, TouchBuiltCourseIsSavedThenOpenedAndDeleted)
{
    auto sample = Sample(TrackRaceType::SuperG);
    ASSERT_NE(sample, nullptr);
    NewCourse(TrackRaceType::SuperG, sample->StartAnchorId, true);
    BuildLikeSample(*sample, true);
    Escape();
    AnswerDialog(0);
    EnterName("Touch SuperG");
    ASSERT_TRUE(LeftEditor());
    const auto saved = Named(OwnCourses(TrackRaceType::SuperG), "Touch SuperG");
    ASSERT_NE(saved, nullptr);

    // Opened again: an existing course goes back through the finish panel, whose delete asks first.
    OpenEditor(saved);
    ASSERT_TRUE(sApp->PumpUntil([] { return Page()->RunningFlows() == 0 && !Menu()->IsPopupOpen(typeid(LoadingPopup)); }));
    EXPECT_EQ(Page()->InfoElement->SelectedHelpPage(), EHelpPage::Edit);
    EXPECT_EQ(sController->IsTrackValid(), ETrackValidityResult::Valid);
    Escape();
    ASSERT_TRUE(Page()->FinishPanel->IsOpen());
    // The sample may or may not have checkpoints, and the course counts as valid either way, so
    // the expected text follows the controller's count.
    EXPECT_EQ(Page()->FinishPanel->StatusText->GetText(),
              sController->CheckpointCount() > 0 ? "Your track is ok" : "Track has no checkpoints");
    Page()->OnDeleteClick();
    // Declining must leave both the page and its panel open, which also lets the second delete
    // start from the same state.
    AnswerDialog(1);
    EXPECT_TRUE(Page()->IsOpen()) << "No keeps the editor";
    EXPECT_TRUE(Page()->FinishPanel->IsOpen());
    Page()->OnDeleteClick();
    AnswerDialog(0);
    ASSERT_TRUE(LeftEditor());
    EXPECT_EQ(Named(OwnCourses(TrackRaceType::SuperG), "Touch SuperG"), nullptr) << "the course was not deleted";
}

TEST_F(CreateTrackServerTest, RefusedSaveKeepsTheCourseInTheEditor)
{
    auto record = test_support::SampleCourseRecords(KORVELD_SOURCE_DIR).front();
    // Without an id the record is treated as a course not yet saved, so Escape leads to the save
    // question and not to the finish panel.
    record->Id.clear();
    record->IsPublished = false;
    record->CreatorUserId = sBackend.Player.Id;
    OpenEditor(record);
    ASSERT_TRUE(sApp->PumpUntil([] { return Page()->RunningFlows() == 0 && !Menu()->IsPopupOpen(typeid(LoadingPopup)); }));
    ASSERT_EQ(sController->IsTrackValid(), ETrackValidityResult::Valid);
    const int points = Tool().ControlPointCount();

    // Set after the course has loaded, so that the refusal hits the save and not the opening.
    sBackend.Refuse = "server unreachable";
    Escape();
    AnswerDialog(0);
    EnterName("Lost Course");
    sApp->PumpUntil([] { return Page()->RunningFlows() == 0; });
    EXPECT_TRUE(Page()->IsOpen()) << "a failed save leaves the player in the editor";
    EXPECT_EQ(Tool().ControlPointCount(), points);
    // The area and the race state's track must survive the failed save, or the player would be
    // left in an editor with nothing to save again.
    EXPECT_TRUE(StateService::Get().GameStateData->CurrentAreaEditorLoaded);
    EXPECT_NE(StateService::Get().GameStateData->RaceState.TrackData, nullptr);
    // Shows that the save got as far as the backend and was refused there, not dropped earlier by
    // the page.
    EXPECT_EQ(sBackend.Sent.back(), "track_update");
}

} // namespace
} // namespace korveld
