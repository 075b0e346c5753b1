// The race screens headless on the menu framework: the road of one race (start page with a ghost, power start,
// race with the keyboard, finish with the upload and the ranking, race again), the end reasons, the replay
// viewer, the ski settings and the ghost choice, against a scripted race controller and scoreboard.

#include "engine/core/Time.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/FrameTimer.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/race/FinishPanels.h"
#include "game/menu/race/RaceMenuFinish.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/ScoreboardElement.h"
#include "game/menu/race/ScoreboardPopup.h"
#include "game/model/GameStateData.h"
#include "game/model/TrackData.h"
#include "tests/support/menu/ScreenFakes.h"
#include "tests/support/racescreens/RaceScreensRig.h"

#include <gtest/gtest.h>

namespace korveld::racescreens
{
namespace
{

using engine::KeyCode;

// Runs race pages and popups on a headless menu, with the test playing the race: it scripts fields
// of the fake controller and scoreboard, fires the race callbacks or presses keys, lets frames
// pass, then reads widgets and recorded calls. Data for a callback or a page opening is put in
// place before that step. Page changes and popups take frames, so tests wait for them with
// OpenWithin or RunUntil before touching the new page. Page objects are reused when a page is
// opened again, so pointers to them are kept across transitions. Counters and the call log grow
// during a test, which is why several tests compare against a count taken earlier.
class RaceScreensTest : public ::testing::Test
{
protected:
    // Declared before race, because members are initialised in declaration order and race refers
    // to the controller that this rig hands out.
    RaceScreensRig rig;
    FakeRaceScreenController& race = rig.Race();
    // A reference to the shared state service. What a test writes here is what the pages read, and
    // settings that pages change can be checked through it.
    StateService& state = StateService::Get();

    std::string Text(const engine::Text* text) { return text != nullptr ? text->GetText() : "<none>"; }

    void OpenStart() { rig.OpenStart(); }
    void StartLiveRun() { rig.StartLiveRun(); }

    // Ends the run as the race itself would, through the Finished callback. The result data
    // (LiveReplay, Live, Ghost, ranking entries, upload reply) has to be scripted before this
    // call. The assertion leaves this helper alone, not the calling test, so callers still check
    // which page opens next.
    void Finish(RaceEndReason reason, std::int32_t timeMsec)
    {
        ASSERT_TRUE(race.Callbacks.Finished);
        race.Callbacks.Finished(reason, timeMsec, false);
    }

    // Lists the error messages in the order they reach the player: the one on display first, then
    // those still waiting. Tests can therefore take front() as the oldest and back() as the
    // newest, whether or not the popup has already picked up the first message.
    std::vector<std::string> QueuedMessages()
    {
        const auto& queue = rig.Manager().MessageQueue();
        std::vector<std::string> messages(queue.begin(), queue.end());
        // The popup counts while it is opening or open. A closed popup object can still exist, and
        // its text would otherwise be listed as a current message.
        if (auto* popup = rig.Manager().GetPopup<ErrorMessagePopup>(); popup != nullptr && popup->IsOpeningOrOpen())
        {
            messages.insert(messages.begin(), popup->MessageText->GetText());
        }
        return messages;
    }
};

TEST_F(RaceScreensTest, OneRaceFromTheStartPageToTheRankingAndAgain)
{
    OpenStart();
    RaceMenuStart* start = rig.Page<RaceMenuStart>();
    EXPECT_EQ(Text(start->TitleText), "Sample Downhill - Training");
    // The own replay first, then the ghost of the stored choice.
    EXPECT_TRUE(race.Called("Request " + std::string(RaceScreensRig::PLAYER_ID)));
    EXPECT_TRUE(race.Called("Request next:"));
    // The own replay was requested too, but the list holds a single entry, the ghost named Anna.
    ASSERT_EQ(start->LoadedReplays().size(), 1u);
    start->ReplayPanel->SetVisible(true);
    start->ReplayPanel->UpdateUi(start->LoadedReplays());
    EXPECT_EQ(Text(start->ReplayPanel->TextReplayPanelName), "Anna");
    EXPECT_EQ(Text(start->ReplayPanel->TextReplayPanelTime), "01:23.456");
    EXPECT_EQ(Text(start->ReplayPanel->ReplayTypeText), "Next best");
    rig.Menu().Snapshot("race_start");

    rig.Click(start->StartButton);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    EXPECT_TRUE(race.Called("EnableLivePlayer on"));
    EXPECT_TRUE(race.Called("SetReplays 1"));
    EXPECT_EQ(engine::Time::Current().TimeScale(), 1.0f);
    rig.Frames(20);
    rig.Menu().Snapshot("race_powerstart");

    RaceMenuPreRace* pre = rig.Page<RaceMenuPreRace>();
    // The down arrow stands in for the start button here. The factor is settled at the moment of
    // the key press, so the checks after the transition compare what the race received with what
    // the page remembers.
    rig.Press(KeyCode::DownArrow);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_TRUE(pre->PowerIsSet());
    EXPECT_FLOAT_EQ(race.StartFactor, pre->LastStartFactor());
    // The start factor stays between 0.35 and 1.0, so even a badly timed start gives some push.
    EXPECT_GE(race.StartFactor, 0.35f);
    EXPECT_LE(race.StartFactor, 1.0f);

    // Racing: the keyboard steers once the start push is over.
    race.RaceTime = 0.4f;
    rig.Hold({KeyCode::RightArrow}, 3);
    EXPECT_TRUE(race.Inputs.empty()) << "no input before 0.5 s of race time";
    race.RaceTime = 2.0f;
    race.Speed = 87.9f;
    race.FocusedProgress = 0.4f;
    race.OtherProgress = 0.5f;
    // Both keys are held for 20 frames and the last input alone is examined, so the check does not
    // depend on how quickly the values build up. Right gives positive steering and up gives
    // positive pose.
    rig.Hold({KeyCode::RightArrow, KeyCode::UpArrow}, 20);
    ASSERT_FALSE(race.Inputs.empty());
    EXPECT_GT(race.Inputs.back().Steering, 0.0f);
    EXPECT_GT(race.Inputs.back().Pose, 0.0f);
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    // 87.9 is cut to 87; rounding would show 88. The running clock has two decimals, while the
    // finish and replay times have three.
    EXPECT_EQ(Text(page->TextSpeed), "87");
    EXPECT_EQ(Text(page->TimeDisplay), "00:02.00");
    EXPECT_FLOAT_EQ(page->FocusedProgress->GetFillAmount(), 0.4f);
    // The split callback carries just a flag and a time. The differences and the checkpoint
    // leaders are read from the controller, so both are set before the callback fires.
    race.SplitDiffs = {1.239f};
    race.Leaders = {ECheckpointLeader::Other};
    race.Callbacks.SplitTime(true, 31.5f);
    rig.Frames(2);
    rig.Menu().Snapshot("race_running");

    // Finish: the run is uploaded and the ranking shows the own row with the difference to the own best.
    state.GameStateData->RaceState.PlayerReplay =
        std::make_shared<ReplayData>(MakeReplay(RaceScreensRig::PLAYER_ID, "Me", 90000));
    // Twelve rows with the own row at index 4. Indexes start at 0 and the displayed rank at 1, so
    // the own row is expected to show rank 5.
    rig.Scores().Entries = MakeRanking(12, 4, RaceScreensRig::PLAYER_ID);
    race.LiveReplay = MakeReplay(RaceScreensRig::PLAYER_ID, "Me", 88000);
    race.Ghost = RaceScreenRacer{"ghost-1", "Anna", 0, false, false, false, 83456, {}};
    Finish(RaceEndReason::Finished, 88000);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuFinish>());
    // The page opens before its result is complete, so the test waits for the published panel
    // instead of reading the texts straight away.
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Page<RaceMenuFinish>()->PanelPublished->IsActive(); }));
    EXPECT_EQ(race.Uploads, 1);
    RaceMenuFinish* finish = rig.Page<RaceMenuFinish>();
    EXPECT_EQ(finish->ActiveFinishPanel(), RaceMenuFinish::EFinishPanel::Published);
    // The title joins two separate comparisons: 88000 is slower than the ghost's 83456, so the
    // race is lost, yet faster than the own 90000, so the own time is improved.
    EXPECT_EQ(Text(finish->PanelPublished->TextTitle), "You lost to Anna and have improved your own time");
    EXPECT_EQ(Text(finish->PanelPublished->TextTime), "01:28.000");
    // The difference is measured against the ghost: 88000 - 83456 = 4544 ms, shown as +04.544. The
    // highlighted row below measures against the own best instead: 88000 - 90000 = -2000 ms, shown
    // as -02.000.
    EXPECT_EQ(Text(finish->PanelPublished->TextDiff), "+04.544");
    const auto& rows = finish->PanelPublished->Scoreboard->Rows();
    ASSERT_EQ(rows.size(), 12u);
    int highlighted = 0;
    // The count matters as much as the content: without it the loop would also pass if no row were
    // highlighted at all. The other rows have to leave the difference column blank.
    for (const ScoreListElement* row : rows)
    {
        if (row->IsHighlighted())
        {
            ++highlighted;
            EXPECT_EQ(row->PlayerId(), RaceScreensRig::PLAYER_ID);
            EXPECT_EQ(Text(row->TimeDiff), "-02.000");
            EXPECT_EQ(Text(row->Rank), "5");
        }
        else
        {
            EXPECT_EQ(Text(row->TimeDiff), "");
        }
    }
    EXPECT_EQ(highlighted, 1);
    rig.Menu().Snapshot("race_finish");

    // Race again: the ghost is reloaded and the power start opens with its restart delay.
    const int ghostRequests = race.CountCalls("Request next:");
    rig.Click(finish->PanelRateReplay->RestartButton);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    EXPECT_EQ(race.CountCalls("Request next:"), ghostRequests + 1);
    // A first start and a restart share this page; the longer delay shows that it was opened as a
    // restart.
    EXPECT_GT(rig.Page<RaceMenuPreRace>()->Delay(), 2.0f);
    EXPECT_TRUE(race.LivePlayer);
}

TEST_F(RaceScreensTest, AFailedUploadKeepsTheRunAndSendsItAgain)
{
    StartLiveRun();
    // The refusal has to be scripted before the finish, since the upload is sent as part of
    // reaching the finish page.
    race.UploadReply = BackendReply(false, "Network error");
    race.LiveReplay = MakeReplay(RaceScreensRig::PLAYER_ID, "Me", 70000);
    rig.Scores().Entries = MakeRanking(3, 0, RaceScreensRig::PLAYER_ID);
    Finish(RaceEndReason::Finished, 70000);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuFinish>());
    rig.Frames(10);
    RaceMenuFinish* finish = rig.Page<RaceMenuFinish>();
    EXPECT_TRUE(finish->UploadFailed());
    EXPECT_TRUE(finish->RetryUploadButton->GetGameObject()->IsActiveSelf());
    // The upload error is expected as the oldest message, ahead of anything else the finish page
    // may have queued.
    const std::vector<std::string> messages = QueuedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Network error");
    // The result still shows from the local run.
    EXPECT_EQ(Text(finish->PanelPublished->TextTime), "01:10.000");
    rig.Menu().Snapshot("race_finish_upload_failed");

    // Clears the error of the first attempt off the page before trying again, so the second
    // attempt starts without a popup on top.
    rig.Manager().ClearPopupStack();
    rig.Frames(5);
    race.UploadReply = BackendReply(true, "ok");
    finish->OnRetryUploadClick();
    rig.Frames(10);
    // The refused attempt counts as well: one upload at the finish and one from the retry make
    // two. Success then clears the failed state and hides the retry button.
    EXPECT_EQ(race.Uploads, 2);
    EXPECT_FALSE(finish->UploadFailed());
    EXPECT_FALSE(finish->RetryUploadButton->GetGameObject()->IsActiveSelf());
}

// An unpublished course created by the player leads to the trial panel instead of the ranking. The
// panel lists the split times that were reached and is left out when there are none.
TEST_F(RaceScreensTest, ATrialRunListsTheSplitTimesOfItsCheckpointsButNotTheFinish)
{
    // The racer holds one entry per checkpoint of the course, the finish last; the finish keeps no split time.
    struct Case
    {
        std::vector<double> splitTimes;
        std::vector<std::string> rows;
        bool panel;
    };
    // Seconds become minutes, seconds and thousandths: 80.5 s is 01:20.500. An entry of -1 means
    // no time was kept and gives no row, so the second case with its last two entries at -1 lists
    // one row. The third case has nothing but the finish entry, so no panel is shown.
    const Case cases[] = {
        {{43.976, 80.5, -1.0}, {"00:43.976", "01:20.500"}, true},
        {{43.976, -1.0, -1.0}, {"00:43.976"}, true},
        {{-1.0}, {}, false},
    };
    rig.Track()->IsPublished = false;
    rig.Track()->CreatorUserId = RaceScreensRig::PLAYER_ID;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.splitTimes.size());
        // Each lap begins a new live run and ends on the start page again, so the cases follow one
        // another on the same pages.
        StartLiveRun();
        RaceScreenRacer live;
        live.PlayerId = RaceScreensRig::PLAYER_ID;
        live.SplitTimes = c.splitTimes;
        // The split times are filled in before this assignment, because the racer is copied into
        // the controller and later changes to the local one would not reach it.
        race.Live = live;
        race.LiveReplay = MakeReplay(RaceScreensRig::PLAYER_ID, "Me", 111449);
        Finish(RaceEndReason::Finished, 111449);
        ASSERT_TRUE(rig.OpenWithin<RaceMenuFinish>());
        rig.Frames(10);
        RaceMenuFinish* finish = rig.Page<RaceMenuFinish>();
        EXPECT_EQ(finish->ActiveFinishPanel(),
                  c.panel ? RaceMenuFinish::EFinishPanel::Unpublished : RaceMenuFinish::EFinishPanel::None);
        std::vector<std::string> rows;
        // The rows are read even when no panel is active. As the page object is reused, the last
        // case also shows that the row from the lap before it is gone.
        for (const SplitListElement* row : finish->PanelUnpublished->Rows())
        {
            rows.push_back(Text(row->TimeText));
        }
        EXPECT_EQ(rows, c.rows);
        if (c.rows.size() == 2)
        {
            rig.Menu().Snapshot("race_finish_trial");
        }
        finish->OnBackClick();
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    }
}

// Two end reasons open the finish page and three return to the start page, one of these after a
// dialog. Every case goes through the full path from the start page, so an end reason cannot
// depend on the state the previous one left behind.
TEST_F(RaceScreensTest, EndReasonsLeadToTheirPages)
{
    struct Case
    {
        RaceEndReason reason;
        bool toFinish;
        bool invalid;
        bool dialog;
    };
    const Case cases[] = {
        {RaceEndReason::Finished, true, false, false},
        {RaceEndReason::FinishedWithCrashOrFlagMiss, true, true, false},
        {RaceEndReason::Cancelled, false, false, false},
        {RaceEndReason::Crashed, false, false, false},
        {RaceEndReason::Timeout, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.reason));
        rig.Manager().TransitionTo(rig.StartParameters());
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
        rig.Click(rig.Page<RaceMenuStart>()->StartButton);
        ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
        rig.Page<RaceMenuPreRace>()->OnStartButtonClick();
        ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
        // Uploads adds up over all the cases, so each case compares with the count at its own
        // start.
        const int uploads = race.Uploads;
        // An invalid run comes without a replay, so there is nothing to upload. The finish page
        // still opens and uses the missed flag of the live racer for its title.
        race.LiveReplay = c.invalid ? std::nullopt : std::optional<ReplayData>(MakeReplay("me", "Me", 61000));
        race.Live = RaceScreenRacer{};
        race.Live->MissedAtLeastOneFlag = c.invalid;
        Finish(c.reason, 61000);
        if (c.dialog)
        {
            ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(DialogPopup)); }));
            EXPECT_EQ(Text(rig.Manager().GetPopup<DialogPopup>()->MessageText),
                      "Maximum Racetime (10 minutes) reached.");
            // Option 0 is the answer that closes the timeout message; after it the start page is
            // expected, as for a cancelled or crashed run.
            rig.Manager().GetPopup<DialogPopup>()->OnOptionClick(0);
        }
        if (c.toFinish)
        {
            ASSERT_TRUE(rig.OpenWithin<RaceMenuFinish>());
            rig.Frames(10);
            // A valid finish adds one upload and an invalid one adds none, so the result page
            // alone is no proof that a time was sent.
            EXPECT_EQ(race.Uploads, uploads + (c.invalid ? 0 : 1));
            if (c.invalid)
            {
                EXPECT_EQ(Text(rig.Page<RaceMenuFinish>()->PanelPublished->TextTitle), "Invalid Time, Missed Flag");
            }
            rig.Page<RaceMenuFinish>()->OnBackClick();
        }
        // Both ways meet here: the finish page has been left with its back button, and the other
        // reasons lead to this page directly.
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
        // Leaves the start page as well, so that the next case opens it afresh with its own
        // parameters instead of finding it already open.
        rig.Page<RaceMenuStart>()->OnBackClick();
        rig.Menu().Flush();
        rig.Frames(5);
    }
}

TEST_F(RaceScreensTest, CrashAndMissedGateButtons)
{
    StartLiveRun();
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    race.RaceTime = 3.0f;
    race.Live = RaceScreenRacer{};
    // Index 2 means the racer has already passed the first gate, so a crash can be answered with a
    // reset on the course. Index 0 further down leads back to the power start instead.
    race.Live->NextFlagPairIndex = 2;
    race.Callbacks.Crash();
    EXPECT_TRUE(page->ButtonCrash->GetGameObject()->IsActiveSelf());
    race.Callbacks.FlagMissed();
    EXPECT_FALSE(page->ButtonFlagMiss->GetGameObject()->IsActiveSelf()) << "a crash hides the missed gate";
    // The jump key resets the racer instead of jumping.
    const std::size_t inputs = race.Inputs.size();
    rig.Press(KeyCode::Space);
    EXPECT_TRUE(race.Called("ResetAfterCrash"));
    EXPECT_FALSE(page->ButtonCrash->GetGameObject()->IsActiveSelf());
    for (std::size_t i = inputs; i < race.Inputs.size(); ++i)
    {
        EXPECT_FALSE(race.Inputs[i].Jump);
    }
    // Before the first gate a crash restarts at the power start.
    race.Live->NextFlagPairIndex = 0;
    race.Callbacks.Crash();
    page->OnResetFromCrashClick();
    EXPECT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
}

TEST_F(RaceScreensTest, QuitAsksDuringALiveRunAndNotDuringAReplay)
{
    StartLiveRun();
    rig.Press(KeyCode::Escape);
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(DialogPopup)); }));
    // The race stands still while the question is open. Confirming has to bring the time scale
    // back to 1, or the pages that follow would stay frozen too.
    EXPECT_EQ(engine::Time::Current().TimeScale(), 0.0f);
    EXPECT_EQ(Text(rig.Manager().GetPopup<DialogPopup>()->MessageText), "Really quit this race?");
    rig.Manager().GetPopup<DialogPopup>()->OnOptionClick(0);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    EXPECT_EQ(engine::Time::Current().TimeScale(), 1.0f);

    // Watching the loaded ghost from the start page, then quitting without a question.
    RaceMenuStart* start = rig.Page<RaceMenuStart>();
    // The replay to watch is the ghost that the start page loads on opening. Without it there
    // would be nothing for the watch button to hand over.
    ASSERT_FALSE(start->LoadedReplays().empty());
    start->OnWatchReplayButtonClick();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_EQ(race.GetRacePlayType(), ERacePlayType::ReplayFromRaceStart);
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    // A replay offers the camera switch and hides restart, since there is no own run to begin
    // again.
    EXPECT_TRUE(page->ButtonSwitchCamera->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(page->ButtonRestart->GetGameObject()->IsActiveSelf());
    // The racer list names the watched racer.
    ASSERT_EQ(page->PlayerRows().size(), 1u);
    ASSERT_NE(page->PlayerRows()[0]->NameText, nullptr);
    EXPECT_EQ(page->PlayerRows()[0]->NameText->GetText(), "Anna");
    rig.Menu().Snapshot("race_replay");
    rig.Press(KeyCode::Escape);
    EXPECT_TRUE(rig.OpenWithin<RaceMenuStart>());
    EXPECT_FALSE(rig.Manager().IsPopupOpen(typeid(DialogPopup)));
}

TEST_F(RaceScreensTest, ReplayViewerControls)
{
    OpenStart();
    // The race page opens as a viewer because the live player is off and replays are set. Both
    // steps therefore come before the transition, which bypasses the start page's own buttons.
    race.EnableLivePlayer(false, nullptr);
    race.SetReplays({MakeReplay("a", "Anna", 60000), MakeReplay("b", "Bert", 61000)});
    rig.Page<RaceMenuStart>()->TransitionTo<RaceMenuRace>();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    EXPECT_EQ(race.Camera, CameraMode::PlayerReplay);
    // Camera button twice returns to the first mode.
    page->OnCameraChange();
    EXPECT_EQ(race.Camera, CameraMode::PlayerFocused);
    // The C key has the same effect as the camera button. The two modes alternate, so one use of
    // each ends at the first mode again.
    rig.Press(KeyCode::C);
    EXPECT_EQ(race.Camera, CameraMode::PlayerReplay);
    // Choosing the second racer flips the split signs.
    race.SplitDiffs = {0.5f};
    page->OnPlayerSelectionClick(0);
    ASSERT_EQ(page->SplittimeElements().size(), 1u);
    EXPECT_EQ(Text(page->SplittimeElements()[0]->SignText), "+");
    page->OnPlayerSelectionClick(1);
    ASSERT_EQ(page->SplittimeElements().size(), 1u);
    EXPECT_EQ(Text(page->SplittimeElements()[0]->SignText), "-");
    // P pauses and resumes; hiding the interface and a key shows it again.
    rig.Press(KeyCode::P);
    EXPECT_EQ(engine::Time::Current().TimeScale(), 0.0f);
    rig.Press(KeyCode::P);
    EXPECT_EQ(engine::Time::Current().TimeScale(), 1.0f);
    page->OnHideUiClick();
    EXPECT_FALSE(page->UiRootObj->IsActiveSelf());
    rig.Hold({KeyCode::X}, 2);
    EXPECT_TRUE(page->UiRootObj->IsActiveSelf());
}

TEST_F(RaceScreensTest, TestersDebugDisplaysAndTheFreeCamera)
{
    auto player = std::make_unique<menutest::FakePlayerController>();
    // The raw pointer is taken before the move. Ownership then passes to the controller manager,
    // and the test keeps changing the tester flag through this pointer.
    menutest::FakePlayerController* players = player.get();
    ControllerManager::RegisterController(std::move(player));
    OpenStart();
    // Opens the viewer anew for each case. If the race page is still open it goes back first, so
    // the page opens again with the tester and display settings just made.
    auto watch = [&]
    {
        if (rig.IsOpen<RaceMenuRace>())
        {
            rig.Manager().TransitionBackTo(typeid(RaceMenuStart));
            ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
        }
        race.EnableLivePlayer(false, nullptr);
        race.SetReplays({MakeReplay("a", "Anna", 60000), MakeReplay("b", "Bert", 61000)});
        rig.Page<RaceMenuStart>()->TransitionTo<RaceMenuRace>();
        ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    };
    struct Case
    {
        bool tester;
        bool displayDebug;
        bool shown;
    };
    // Neither the tester role nor the display setting is enough alone; the displays need both. The
    // case with both comes last on purpose for what follows, since the rest of the test works with
    // the displays on.
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}})
    {
        SCOPED_TRACE(std::string(c.tester ? "tester" : "player") + (c.displayDebug ? " with" : " without"));
        players->Tester = c.tester;
        state.ConfigState.DisplayDebug = c.displayDebug;
        watch();
        RaceMenuRace* page = rig.Page<RaceMenuRace>();
        EXPECT_EQ(page->DebugPanelObj->IsActiveSelf(), c.shown);
        EXPECT_EQ(page->DebugInfoRoot->IsActiveSelf(), c.shown);
    }

    // The panel follows the focused racer's recorded input and the live racer's state.
    race.DebugInfo = RaceDebugInfo{0.5f, -1.0f, true, "Racing"};
    // The values are copied to the widgets while frames run, so a few frames have to pass after
    // each change of the scripted debug state.
    rig.Frames(2);
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    EXPECT_FLOAT_EQ(page->DebugSliderSteering->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(page->DebugSliderPose->GetValue(), -1.0f);
    EXPECT_TRUE(page->DebugTextPressJump->IsActiveSelf());
    EXPECT_EQ(Text(page->DebugTextStatus), "Racing");
    rig.Menu().Snapshot("race_replay_debug");
    race.DebugInfo = RaceDebugInfo{0.0f, 0.0f, false, "Pushing"};
    rig.Frames(2);
    EXPECT_FALSE(page->DebugTextPressJump->IsActiveSelf());
    EXPECT_EQ(Text(page->DebugTextStatus), "Pushing");

    // The free camera only in development builds: L switches it and hides the interface, the keys fly it.
    rig.Press(KeyCode::L);
    EXPECT_NE(race.Camera, CameraMode::Free);
    engine::Platform::Get().SetDevelopmentBuild(true);
    rig.Press(KeyCode::L);
    EXPECT_EQ(race.Camera, CameraMode::Free);
    EXPECT_FALSE(page->UiRootObj->IsActiveSelf());
    rig.Hold({KeyCode::W, KeyCode::A, KeyCode::E}, 3);
    ASSERT_FALSE(race.FreeCameraMoves.empty());
    // W gives +1 on z and A gives -1 on x in the first vector, while E gives +1 on y in the
    // second. The entry before the last one is examined.
    EXPECT_EQ(race.FreeCameraMoves[race.FreeCameraMoves.size() - 2].first, engine::Vector3(-1.0f, 0.0f, 1.0f));
    EXPECT_EQ(race.FreeCameraMoves[race.FreeCameraMoves.size() - 2].second, engine::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(page->UiRootObj->IsActiveSelf()) << "held keys do not bring the interface back in free mode";
    page->OnCameraChange();
    EXPECT_EQ(race.Camera, CameraMode::Free) << "the camera button does nothing in free mode";
    rig.Press(KeyCode::L);
    // Leaving the free mode goes back to the replay camera and shows the interface again, undoing
    // both effects of the first press.
    EXPECT_EQ(race.Camera, CameraMode::PlayerReplay);
    EXPECT_TRUE(page->UiRootObj->IsActiveSelf());
    // The platform object is shared by the whole process, so the flag is put back before other
    // tests rely on a player's build.
    engine::Platform::Get().SetDevelopmentBuild(false);

    // A live run never shows the replay panel; the frame-time overlay stays.
    StartLiveRun();
    // The tester role and the display setting are still on from the cases above, so it is the live
    // run itself that hides the panel.
    EXPECT_FALSE(rig.Page<RaceMenuRace>()->DebugPanelObj->IsActiveSelf());
    EXPECT_TRUE(rig.Page<RaceMenuRace>()->DebugInfoRoot->IsActiveSelf());
    state.ConfigState.DisplayDebug = false;
}

TEST_F(RaceScreensTest, TheFrameTimeOverlayDrawsTheCamerasTimer)
{
    auto player = std::make_unique<menutest::FakePlayerController>();
    player->Tester = true;
    ControllerManager::RegisterController(std::move(player));
    // Together with the tester role above, this makes the overlay visible. Both are in place
    // before the run starts, because the race page decides on the displays when it opens.
    state.ConfigState.DisplayDebug = true;
    // The camera's timer on a stopwatch the test moves: 4 ms of rendering in each 10 ms update.
    double now = 0.0;
    FrameTimer* timer = rig.Menu().MenuScene().CreateGameObject("Camera")->AddComponent<FrameTimer>();
    // The clock reads the local variable by reference, so adding to it moves the timer's time by
    // an exact amount and real time has no influence on the numbers.
    timer->SetClock([&now] { return now; });
    // Handed to the controller before the run starts, so that the page finds the timer when it
    // opens and connects the overlay to it.
    race.Timer = timer;
    StartLiveRun();
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    FrameTimerDisplay* overlay = page->FrameTimerOverlay;
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(page->DebugInfoRoot->IsActiveSelf());
    EXPECT_EQ(overlay->Timer, timer);
    // Two sweeps of the graph: the numbers of the second come from sampled frames alone.
    for (int frame = 0; frame < 2 * overlay->Width + 10; ++frame)
    {
        rig.Frames(1);
        // One round of the loop is 12 ms on this clock: 6 ms until culling begins, 4 ms until
        // rendering is done and 2 ms until the next update. The order of the calls has to follow a
        // real frame, or the timer would measure other spans.
        now += 6.0;
        timer->OnPreCull();
        now += 4.0;
        timer->OnPostRender();
        now += 2.0;
    }
    ASSERT_NE(overlay->GraphImage, nullptr);
    EXPECT_EQ(overlay->GraphImage->GetTexture(), overlay->GraphTexture());
    // The three numbers cover growing spans of the same round: rendering alone is 4 ms, update
    // plus rendering is 6 + 4 = 10 ms, and from one frame to the next it is 6 + 4 + 2 = 12 ms.
    // Equal frames make each maximum equal to the single value.
    EXPECT_EQ(Text(overlay->TextGpuMax), "4.00ms");
    EXPECT_EQ(Text(overlay->TextFrameMax), "10.00ms");
    EXPECT_EQ(Text(overlay->TextRefresh), "12.00ms");
    // Just the fixed part of these texts is compared, as the figures themselves are not what the
    // test sets up. The full text is printed if a check fails.
    EXPECT_TRUE(Text(overlay->TextFps).ends_with(" fps")) << Text(overlay->TextFps);
    EXPECT_TRUE(Text(overlay->TextMemReserved).starts_with("Res: ")) << Text(overlay->TextMemReserved);
    rig.Menu().Snapshot("race_frame_timer");
    state.ConfigState.DisplayDebug = false;
}

TEST_F(RaceScreensTest, DisplaysOfTheRacePage)
{
    StartLiveRun();
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    // Speeds are truncated and capped; the off-piste warning follows the racer.
    const std::pair<float, const char*> speeds[] = {{99.9f, "99"}, {0.0f, "0"}, {250.0f, "200"}};
    for (const auto& [speed, text] : speeds)
    {
        race.Speed = speed;
        rig.Frames(1);
        EXPECT_EQ(Text(page->TextSpeed), text);
    }
    race.OffPiste = true;
    rig.Frames(1);
    EXPECT_TRUE(page->OffPiste->IsActiveSelf());
    race.OffPiste = false;
    rig.Frames(1);
    EXPECT_FALSE(page->OffPiste->IsActiveSelf());

    // A second split within 5 s keeps the pop-up and restarts its timer; it fades 5 s after the last.
    race.Callbacks.SplitTime(true, 10.0f);
    EXPECT_TRUE(page->SplittimePopup->IsActiveSelf());
    // Counted from the first split: the second comes at 3 s and sets the timer back to the full 5
    // s. At 6 s the pop-up is still there, though the first 5 s are over. At 8.5 s, 5.5 s have
    // passed since the second split and it is gone.
    rig.Menu().Host().Wait(3.0f);
    race.Callbacks.SplitTime(true, 13.0f);
    EXPECT_FLOAT_EQ(page->SplittimeFadeTimer(), RaceMenuRace::POPUP_SECONDS);
    rig.Menu().Host().Wait(3.0f);
    EXPECT_TRUE(page->SplittimePopup->IsActiveSelf());
    rig.Menu().Host().Wait(2.5f);
    EXPECT_FALSE(page->SplittimePopup->IsActiveSelf());
    // The jump distance is cut like the speed: 23.7 becomes 23.
    race.Callbacks.Jump(23.7f);
    EXPECT_EQ(Text(page->TextJumpdist), "23");
    EXPECT_TRUE(page->JumpdistPopup->IsActiveSelf());

    // Split rows are rebuilt from the driver's differences; an open difference counts up in place.
    race.SplitDiffs = {-0.004f, 1.239f, -12.5f, 400.0f};
    race.Callbacks.SplitTime(false, 20.0f);
    ASSERT_EQ(page->SplittimeElements().size(), 4u);
    // Sign, whole seconds and hundredths of each row. -0.004 has no full hundredth, so it shows as
    // zero without a sign; 1.239 is cut to 1.23 and not rounded to 1.24; -12.5 splits into 12 and
    // 50; 400 is held at 300.
    const char* expected[][3] = {{"", "0", "00"}, {"+", "1", "23"}, {"-", "12", "50"}, {"+", "300", "00"}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const SplittimeElement* row = page->SplittimeElements()[i];
        EXPECT_EQ(Text(row->NumberText), std::to_string(i + 1));
        EXPECT_EQ(Text(row->SignText), expected[i][0]) << i;
        EXPECT_EQ(Text(row->TimeDifferenceTextA), expected[i][1]) << i;
        EXPECT_EQ(Text(row->TimeDifferenceTextB), expected[i][2]) << i;
    }
    // A positive difference is time lost and marked red; a negative one is time gained and marked
    // green.
    EXPECT_EQ(page->SplittimeElements()[1]->IndicatorImage->GetColor(), engine::Color::Red());
    EXPECT_EQ(page->SplittimeElements()[2]->IndicatorImage->GetColor(), engine::Color::Green());
    // The first argument is a row index starting at 0, so 1 changes the row numbered 2. The texts
    // change from 1.23 to 2.50 without another split callback.
    race.Callbacks.SplitTimeUpdate(1, 2.5f);
    EXPECT_EQ(Text(page->SplittimeElements()[1]->TimeDifferenceTextA), "2");
    EXPECT_EQ(Text(page->SplittimeElements()[1]->TimeDifferenceTextB), "50");
}

TEST_F(RaceScreensTest, CheckpointMarkersColouredByTheFirstToPass)
{
    // Set before the run starts, because the page has its markers, one per distance, as soon as it
    // is open. The colours come later, with the split callback.
    race.CheckpointDistances = {0.25f, 0.5f, 0.75f};
    StartLiveRun();
    RaceMenuRace* page = rig.Page<RaceMenuRace>();
    ASSERT_EQ(page->CheckpointMarkers().size(), 3u);
    // One checkpoint for each possible leader: green for the focused racer, red for the other and
    // gray while nobody has passed.
    race.Leaders = {ECheckpointLeader::Focused, ECheckpointLeader::Other, ECheckpointLeader::Nobody};
    race.Callbacks.SplitTime(true, 5.0f);
    EXPECT_EQ(page->CheckpointMarkers()[0]->GetColor(), engine::Color::Green());
    EXPECT_EQ(page->CheckpointMarkers()[1]->GetColor(), engine::Color::Red());
    EXPECT_EQ(page->CheckpointMarkers()[2]->GetColor(), engine::Color::Gray());
    EXPECT_FALSE(page->SplittimeListRoot->GetGameObject()->IsActiveSelf()) << "no differences, no list";
}

// The three settings share a budget of 100 points. Raising one takes the excess from the other
// two, and lowering one leaves points unspent. The steps run as a chain on the same settings, so
// their order is part of the expected values.
TEST_F(RaceScreensTest, SkiSettingsSliderRedistribution)
{
    OpenStart();
    SkiSettingsPanelElement* panel = rig.Page<RaceMenuStart>()->SkiSettingsPanel;
    rig.Page<RaceMenuStart>()->OnSkiSettingsClick();
    ASSERT_TRUE(panel->IsActive());
    rig.Frames(2);
    struct Step
    {
        char setting;
        float value;
        int turning, edges, glide;
    };
    // From 33/33/34: each step starts from the result of the one before.
    const Step steps[] = {
        {'a', 60.0f, 60, 20, 20}, // the excess taken from the larger share first, then from both alike
        {'a', 40.0f, 40, 20, 20}, // lowering raises nothing: the total drops to 80
        {'g', 59.6f, 20, 20, 60}, // rounded to the nearest whole point; the excess from turning, the larger
        {'e', 100.0f, 0, 100, 0}, // the whole budget
        {'g', -5.0f, 0, 100, 0},  // clamped at 0
    };
    // A reference to the stored settings, not a copy, so the loop sees what the page's handlers
    // write. The panel is refreshed by hand after the reset, as the assignment alone does not
    // touch its widgets.
    SkiSettings& settings = state.PlayerState.Settings.SkiSettings;
    settings = SkiSettings();
    panel->UpdateValues(settings);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(1, step.setting) + " " + std::to_string(step.value));
        engine::Slider* slider = step.setting == 'a'   ? panel->SliderAgility
                                 : step.setting == 'e' ? panel->SliderEdges
                                                       : panel->SliderGlide;
        // As a slider would report a drag (the slider itself keeps whole numbers).
        if (step.setting == 'a')
            rig.Page<RaceMenuStart>()->OnAgilityValueChange(step.value);
        else if (step.setting == 'e')
            rig.Page<RaceMenuStart>()->OnEdgesValueChanged(step.value);
        else
            rig.Page<RaceMenuStart>()->OnGlideValueChanged(step.value);
        EXPECT_EQ(settings.TurningInt(), step.turning);
        EXPECT_EQ(settings.EdgesInt(), step.edges);
        EXPECT_EQ(settings.GlideInt(), step.glide);
        EXPECT_EQ(Text(panel->TextAgility), std::to_string(step.turning));
        EXPECT_EQ(Text(panel->TextEdges), std::to_string(step.edges));
        EXPECT_EQ(Text(panel->TextGlide), std::to_string(step.glide));
        EXPECT_EQ(Text(panel->TextTotal), std::to_string(step.turning + step.edges + step.glide));
        // The slider is moved to the accepted value, not left where it was dragged: 59.6 ends at
        // 60 and -5 at 0.
        EXPECT_FLOAT_EQ(slider->GetValue(), static_cast<float>(step.setting == 'a'   ? step.turning
                                                               : step.setting == 'e' ? step.edges
                                                                                     : step.glide));
    }
    // The step buttons move one point.
    rig.Click(panel->GlidePlus);
    // Glide goes from 0 to 1, which would make 101 points. Turning is already at 0, so the point
    // comes from edges, which drops from 100 to 99.
    EXPECT_EQ(settings.GlideInt(), 1);
    EXPECT_EQ(settings.EdgesInt(), 99);
    rig.Menu().Snapshot("race_start_skisettings");

    // Remembered per course and weather at the start click; a default set does not overwrite it.
    rig.Click(rig.Page<RaceMenuStart>()->StartButton);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    // The edited set is stored by the start click under the course and the weather. A glide of 1
    // tells it apart from a default set.
    EXPECT_EQ(state.SkiSettingsCache.Get(RaceScreensRig::TRACK_ID, WeatherType::Sun).GlideInt(), 1);
    state.SkiSettingsCache.Set(RaceScreensRig::TRACK_ID, WeatherType::Sun, SkiSettings());
    EXPECT_EQ(state.SkiSettingsCache.Get(RaceScreensRig::TRACK_ID, WeatherType::Sun).GlideInt(), 1);
}

TEST_F(RaceScreensTest, GhostChoiceCyclesAndCorrects)
{
    OpenStart();
    RaceMenuStart* start = rig.Page<RaceMenuStart>();
    // A reference to the stored configuration, so the test can preset a choice and also see the
    // one the page writes back.
    ConfigData& config = state.ConfigState;
    config.ReplaySelection = EReplaySelection::None;
    start->OnReplaySelectorNextClick();
    EXPECT_EQ(config.ReplaySelection, EReplaySelection::NextBest) << "next wraps from the last";
    start->OnReplaySelectorPrevClick();
    EXPECT_EQ(config.ReplaySelection, EReplaySelection::None) << "previous wraps from the first";
    start->OnReplayButtonClick();
    ASSERT_TRUE(start->ReplayPanel->Visible());
    // Own without an own replay shows no ghost; the ranking button belongs to Custom only.
    config.ReplaySelection = EReplaySelection::NextBest;
    start->OnReplaySelectorNextClick();
    EXPECT_EQ(config.ReplaySelection, EReplaySelection::Own);
    EXPECT_TRUE(start->LoadedReplays().empty());
    EXPECT_FALSE(start->ReplayPanel->ButtonReplayPanelWatch->IsInteractable());
    EXPECT_FALSE(start->ReplayPanel->SelectFromRankingButton->GetGameObject()->IsActiveSelf());
    start->OnReplaySelectorNextClick();
    start->OnReplaySelectorNextClick();
    EXPECT_EQ(config.ReplaySelection, EReplaySelection::Custom);
    EXPECT_TRUE(start->ReplayPanel->SelectFromRankingButton->GetGameObject()->IsActiveSelf());
    rig.Menu().Snapshot("race_start_ghost");

    // Picking a ghost in the ranking: the whole row chooses it.
    race.ReplaysByKey["player-2"] = MakeReplay("player-2", "Racer 2", 62000);
    rig.Scores().Entries = MakeRanking(5, -1, "");
    rig.Click(start->ReplayPanel->SelectFromRankingButton);
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(ScoreboardPopup)); }));
    ScoreboardPopup* board = rig.Manager().GetPopup<ScoreboardPopup>();
    // The popup is open before its ranking has arrived, so the rows are awaited before one of them
    // is used.
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return board->List->Rows().size() == 5u; }));
    EXPECT_EQ(Text(board->TitleText), "Select a Ghost - Sample Downhill - Rankings");
    EXPECT_FALSE(board->SeasonButton->GetGameObject()->IsActiveSelf());
    rig.Menu().Snapshot("race_scoreboard");
    // This is the click on the row itself, not on its button. The replay is then loaded through a
    // request, which is why the test waits for the list to fill.
    board->List->Rows()[2]->OnElementClick();
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return !start->LoadedReplays().empty(); }));
    EXPECT_EQ(state.GameStateData->ReplayCustomPlayerId, "player-2");
    EXPECT_EQ(start->LoadedReplays().front().PlayerName, "Racer 2");

    // A tutorial corrects a stored Leader to Trainer.
    start->OnBackClick();
    rig.Frames(10);
    // Stored while the start page is closed, so that opening it for the tutorial is what has to
    // correct the choice. The corrected value is written back to the configuration, where it is
    // checked.
    config.ReplaySelection = EReplaySelection::Leader;
    RaceMenuStartParameters tutorial = rig.StartParameters();
    tutorial.ChallengeFlags = ChallengeFlags::Tutorial;
    tutorial.ChallengeId = "c1";
    tutorial.Run = 2;
    rig.Manager().TransitionTo(tutorial);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    EXPECT_EQ(config.ReplaySelection, EReplaySelection::Trainer);
    EXPECT_EQ(Text(start->TitleText), "Sample Downhill - 2nd run");
}

TEST_F(RaceScreensTest, RaceReportsAreCheckedAgainstTheLoadedRace)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string error;
        std::size_t replays;
    };
    // The text is split at semicolons: six leading parts, with the area first and weather and
    // course name last, then name, time and input data for each replay. The first case stops at 8
    // parts; a single complete replay makes 9. The second and third cases differ from the loaded
    // race in one part each.
    const Case cases[] = {
        {"too few parts", "0;a;b;c;Sun;Sample Downhill;Anna;60000", "Not enough parts in data", 0},
        {"other weather", "0;a;b;c;Snow;Sample Downhill;Anna;60000;AAAA", "Wrong weather, should be Sun", 0},
        {"other course", "0;a;b;c;Sun;Slalom;Anna;60000;AAAA", "Wrong track, should be Sample Downhill", 0},
        {"two replays", "3;a;b;c;Sun;Sample Downhill;Anna;60000;AB CD;Bert;61500;EF", "", 2},
        {"a replay without a time is skipped", "3;a;b;c;Sun;Sample Downhill;Anna;fast;AB;Bert;61500;EF", "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A static call that takes the course name and weather as arguments, so the reading of
        // reports is tested without opening a page.
        const RaceMenuStart::RaceReport report =
            RaceMenuStart::ReadRaceReport(c.text, "Sample Downhill", WeatherType::Sun);
        EXPECT_EQ(report.Error, c.error);
        EXPECT_EQ(report.Replays.size(), c.replays);
    }
    const RaceMenuStart::RaceReport report = RaceMenuStart::ReadRaceReport(
        "3;a;b;c;Sun;Sample Downhill;Anna;60000;AB CD;Bert;61500;EF", "Sample Downhill", WeatherType::Sun);
    // Stops here if the count is wrong, because the next lines index into the list.
    ASSERT_EQ(report.Replays.size(), 2u);
    EXPECT_EQ(report.Replays[0].PlayerName, "Anna");
    EXPECT_EQ(report.Replays[0].FinishTimeMsec, 60000);
    EXPECT_EQ(report.Replays[0].InputStreamData, "AB+CD") << "the report's spaces are the replay's plus signs";
    EXPECT_EQ(report.Summary, "Area 3, Track Sample Downhill, Weather Sun\n 2 Replays \n"
                              "Player: Anna, Time: 60000\nPlayer: Bert, Time: 61500\n");
}

TEST_F(RaceScreensTest, APastedRaceReportIsWatchedInDevelopmentBuilds)
{
    OpenStart();
    RaceMenuStart* start = rig.Page<RaceMenuStart>();
    EXPECT_FALSE(start->DevInputReplayButton->GetGameObject()->IsActiveSelf()) << "not in a player's build";
    // Whether the button shows is settled when the page opens, so the page is left and opened
    // again after the flag changes.
    rig.Manager().TransitionBackTo(typeid(RaceMenuStart));
    engine::Platform::Get().SetDevelopmentBuild(true);
    OpenStart();
    ASSERT_TRUE(start->DevInputReplayButton->GetGameObject()->IsActiveSelf());

    // Takes the way a developer would: button, popup, text, OK. What follows differs by report, so
    // each caller waits for its own outcome.
    auto paste = [&](const std::string& text)
    {
        rig.Click(start->DevInputReplayButton);
        ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(DevTextInputPopup)); }));
        auto* popup = rig.Manager().GetPopup<DevTextInputPopup>();
        popup->DataInput->SetText(text);
        rig.Click(popup->ButtonOk);
    };
    paste("0;a;b;c;Sun;Sample Downhill;Anna;60000;AB;Bert;61500;EF");
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(DialogPopup)); }));
    // The first 42 characters are exactly the line with area, course and weather. The list of
    // players comes after it and is not compared here.
    EXPECT_EQ(Text(rig.Manager().GetPopup<DialogPopup>()->MessageText).substr(0, 42),
              "Area 0, Track Sample Downhill, Weather Sun");
    rig.Menu().Snapshot("race_start_report");
    // Option 0 accepts the summary and starts the viewing with both replays of the report.
    rig.Manager().GetPopup<DialogPopup>()->OnOptionClick(0);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_TRUE(race.Called("SetReplays 2"));
    EXPECT_EQ(race.GetRacePlayType(), ERacePlayType::ReplayFromRaceStart);

    // Back on the start page, a report of another course only queues the message.
    rig.Press(KeyCode::Escape);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    // The accepted report has already set replays, so an unchanged count is what shows that the
    // refused one was not played.
    const int watched = race.CountCalls("SetReplays");
    paste("0;a;b;c;Sun;Slalom;Anna;60000;AAAA");
    rig.Frames(5);
    const std::vector<std::string> messages = QueuedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Wrong track, should be Sample Downhill");
    EXPECT_EQ(race.CountCalls("SetReplays"), watched);
    EXPECT_TRUE(rig.IsOpen<RaceMenuStart>());
    engine::Platform::Get().SetDevelopmentBuild(false);
}

TEST_F(RaceScreensTest, ScoreboardReplayWatchedFromTheStartPage)
{
    race.ReplaysByKey["player-9"] = MakeReplay("player-9", "Nina", 65000);
    RaceMenuStartParameters parameters = rig.StartParameters();
    // A player id in the parameters turns the opening of the start page into a request for that
    // player's replay. The season goes into the request as well, as the recorded call shows.
    parameters.ReplayPlayerId = "player-9";
    parameters.Season = 1;
    rig.Manager().TransitionTo(parameters);
    // The viewing starts as soon as the replay arrived; no own replay and no ghost are asked for.
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_TRUE(race.Called("Request player-9 season 1"));
    EXPECT_FALSE(race.Called("Request next:"));
    EXPECT_FALSE(race.Called("Request " + std::string(RaceScreensRig::PLAYER_ID)));
    EXPECT_FALSE(race.LivePlayer);
    // A replay too new for this version.
    race.DropReplays = true;
    race.PlayType = ERacePlayType::ReplayFromScoreboard;
    rig.Page<RaceMenuRace>()->TransitionBackTo(typeid(RaceMenuStart));
    ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
    // Delivers the replay straight to the page instead of going through a request. The check reads
    // the newest message, since the queue may hold others.
    rig.Page<RaceMenuStart>()->OnReplayLoaded(MakeReplay("player-9", "Nina", 65000), "");
    rig.Frames(5);
    const std::vector<std::string> messages = QueuedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Your game version is too old to watch this replay");
}

TEST_F(RaceScreensTest, FailedCourseLoadGoesBackWithTheMessage)
{
    race.LoadSucceeds = false;
    race.LoadMessage = "course does not decode";
    rig.Manager().TransitionTo(rig.StartParameters());
    // A fixed number of frames, because no page is awaited here: the start page is expected not to
    // remain open.
    rig.Frames(60);
    const std::vector<std::string> messages = QueuedMessages();
    ASSERT_FALSE(messages.empty());
    // The reason given by the loader is placed between a fixed introduction and a hint about the
    // connection.
    EXPECT_EQ(messages.front(),
              "Could not load track: course does not decode\nPlease check your internet connection and try again.");
    EXPECT_FALSE(rig.IsOpen<RaceMenuStart>());
}

TEST_F(RaceScreensTest, PowerStartKeysAndRestartRepeat)
{
    OpenStart();
    rig.Click(rig.Page<RaceMenuStart>()->StartButton);
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    RaceMenuPreRace* pre = rig.Page<RaceMenuPreRace>();
    // The target lies in the middle half of the range, so neither end of it can be the best moment
    // to start.
    EXPECT_GE(pre->TargetValue(), 0.25f);
    EXPECT_LE(pre->TargetValue(), 0.75f);
    // Two keys in one frame start once.
    engine::ScriptedFrame& frame = rig.Menu().Host().Script().AddFrame();
    frame.KeyDown(KeyCode::LeftArrow).KeyDown(KeyCode::RightArrow);
    rig.Menu().Host().Flush();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_EQ(race.CountCalls("StartRace"), 1);
    const float first = race.StartFactor;
    // A restart followed by an immediate start repeats the factor.
    rig.Page<RaceMenuRace>()->OnRestartClick();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    // No frames are run between the opening and the start. This is what makes it an immediate
    // start, for which the earlier factor is used again.
    pre->OnStartButtonClick();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    EXPECT_FLOAT_EQ(race.StartFactor, first);
}

TEST_F(RaceScreensTest, TheKeyboardSteersTheSameAfterADayOfPlay)
{
    StartLiveRun();
    race.RaceTime = 2.0f;
    // What the race page hands the race for a few turns with the arrow keys, from rest.
    const auto steer = [this]
    {
        // Idle frames let steering and pose settle before recording begins, so both passes start
        // from the same state. The position is taken afterwards to leave these frames out of the
        // result.
        rig.Frames(30);
        const std::size_t from = race.Inputs.size();
        rig.Hold({KeyCode::RightArrow}, 3);
        rig.Hold({KeyCode::LeftArrow, KeyCode::UpArrow}, 7);
        rig.Hold({KeyCode::RightArrow}, 1);
        rig.Frames(20);
        return std::vector<FakeRaceScreenController::Input>(race.Inputs.begin() + static_cast<std::ptrdiff_t>(from),
                                                            race.Inputs.end());
    };
    const auto early = steer();
    rig.Page<RaceMenuRace>()->OnRestartClick();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
    // 100000 s is nearly 28 hours. At that size a float moves in steps of 1/128 s, about 0.008 s,
    // so frame times worked out from a float clock would turn coarse and the steering would differ
    // from the early run. The clock is moved on the power start page, between the two runs.
    rig.Menu().Host().Clock().Advance(100000.0);
    rig.Page<RaceMenuPreRace>()->OnStartButtonClick();
    ASSERT_TRUE(rig.OpenWithin<RaceMenuRace>());
    const auto late = steer();
    // The lengths must agree first, since the loop reads both lists with the same index.
    ASSERT_EQ(late.size(), early.size());
    for (std::size_t i = 0; i < early.size(); ++i)
    {
        EXPECT_NEAR(late[i].Steering, early[i].Steering, 1e-5f) << "frame " << i;
        EXPECT_NEAR(late[i].Pose, early[i].Pose, 1e-5f) << "frame " << i;
    }
    // Two runs without any steering would also be equal, so this makes sure that the keys had an
    // effect.
    EXPECT_GT(early[2].Steering, 0.0f) << "the keys steered";
}

TEST_F(RaceScreensTest, TimeOnTrackCountsWholeSecondsBelowTenMinutes)
{
    // 65.4 s counts as 65 and half a second as nothing. The limit itself is already too long: 600
    // s adds 0, not a shortened amount.
    const std::pair<double, int> cases[] = {{65.4, 65}, {0.5, 0}, {600.0, 0}};
    for (const auto& [seconds, added] : cases)
    {
        SCOPED_TRACE(seconds);
        double now = 1000.0;
        // Replaced before the run starts, so that start and end are read from the same clock:
        // 1000.0 at the start and, in the first case, 1065.4 at the restart. Every lap sets it
        // anew because the variable it reads belongs to that lap.
        rig.Page<RaceMenuRace>()->WallClock = [&now] { return now; };
        StartLiveRun();
        const std::int32_t before = state.PlayerState.UnsavedStats.TimeOnTrack();
        now += seconds;
        // The restart closes the run and books its time. The total keeps growing over the laps, so
        // the check uses the difference to the value before.
        rig.Page<RaceMenuRace>()->OnRestartClick();
        ASSERT_TRUE(rig.OpenWithin<RaceMenuPreRace>());
        EXPECT_EQ(state.PlayerState.UnsavedStats.TimeOnTrack() - before, added);
        rig.Page<RaceMenuPreRace>()->OnBackClick();
        ASSERT_TRUE(rig.OpenWithin<RaceMenuStart>());
        rig.Page<RaceMenuStart>()->OnBackClick();
        rig.Frames(10);
    }
}

TEST_F(RaceScreensTest, RankingListPagesByFifty)
{
    OpenStart();
    // Exactly one full page. A full page does not tell whether more follows, so the list cannot
    // call itself complete yet.
    rig.Scores().Entries = MakeRanking(50, 3, RaceScreensRig::PLAYER_ID);
    ScoreboardParameters parameters;
    parameters.TrackId = RaceScreensRig::TRACK_ID;
    parameters.TrackName = "Sample Downhill";
    parameters.ButtonStyle = EScoreboardButtonStyle::MovieClapper;
    parameters.AllowSeasonSwitch = true;
    std::vector<std::string> started;
    parameters.StartReplay = [&](const std::string& player, const std::string&, const std::string& track, WeatherType,
                                 std::int32_t) { started.push_back(player + "@" + track); };
    rig.Manager().OpenPopup(parameters);
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(ScoreboardPopup)); }));
    ScoreboardPopup* board = rig.Manager().GetPopup<ScoreboardPopup>();
    ScoreboardElement* list = board->List;
    // Both conditions are needed: the rows can be there while the request still counts as running,
    // and a running request would block the next one.
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return list->Rows().size() == 50u && !list->WaitingForRequest(); }));
    EXPECT_EQ(Text(board->TitleText), "Sample Downhill Training Rankings");
    EXPECT_TRUE(board->SeasonButton->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(rig.Scores().Requests.size(), 1u) << "a filled list asks for no more until scrolled to its end";
    EXPECT_FALSE(list->ReachedEnd());
    // Scrolled to the end, exactly 50: the next page (offset 50) is empty and ends the list; a pending request
    // blocks a second one.
    rig.Scores().Defer = true;
    // A vertical position of 0 is the bottom of the list, and reaching it triggers the next
    // request. The direct call two lines below is the one that has to be refused.
    list->ScoreScrollRect->SetVerticalNormalizedPosition(0.0f);
    rig.Frames(2);
    list->RequestMoreScores();
    rig.Frames(3);
    ASSERT_EQ(rig.Scores().Requests.size(), 2u);
    EXPECT_EQ(rig.Scores().Requests[1].Start, 50);
    rig.Scores().Answer();
    EXPECT_TRUE(list->ReachedEnd());
    // Once the end is known, asking again sends nothing, so the count stays at two.
    list->RequestMoreScores();
    rig.Frames(3);
    EXPECT_EQ(rig.Scores().Requests.size(), 2u);
    // A row's replay button hands the player to the opener.
    list->Rows()[7]->OnButtonClick();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::string("player-7@") + RaceScreensRig::TRACK_ID);
}

TEST_F(RaceScreensTest, EventBoardShowsTheCombinedEventsPoints)
{
    OpenStart();
    std::vector<RankingData> entries = MakeRanking(3, 1, RaceScreensRig::PLAYER_ID);
    for (RankingData& entry : entries)
    {
        // Ranks count from 0 in the data, so the three entries get 900, 800 and 700 points. The
        // loop variable is a reference, as the points have to land in the list itself.
        entry.ScoreFixed = 900 - 100 * entry.Rank;
    }
    rig.Scores().Entries = entries;
    ScoreboardParameters parameters;
    // A challenge with an event number and no course asks for the combined board. The scoreboard
    // fake records such a request under "event", the challenge id and the event number.
    parameters.ChallengeId = "cup-1";
    parameters.ChallengeName = "Winter Cup";
    parameters.EventId = 2;
    parameters.AreaName = "Test";
    rig.Manager().OpenPopup(parameters);
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(ScoreboardPopup)); }));
    ScoreboardPopup* board = rig.Manager().GetPopup<ScoreboardPopup>();
    ScoreboardElement* list = board->List;
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return list->Rows().size() == 3u; }));
    EXPECT_EQ(Text(board->TitleText), "Winter Cup - Test - Combi Rankings");
    EXPECT_FALSE(board->SeasonButton->GetGameObject()->IsActiveSelf());
    ASSERT_EQ(rig.Scores().Requests.size(), 1u);
    EXPECT_EQ(rig.Scores().Requests[0].TrackId, "event cup-1 2");
    EXPECT_EQ(rig.Scores().Requests[0].Count, 50);
    EXPECT_EQ(Text(list->Rows()[0]->Time), "900") << "points in the time column";
    EXPECT_TRUE(list->Rows()[1]->IsHighlighted());
    EXPECT_FALSE(list->Rows()[0]->ReplayButton->GetGameObject()->IsActiveSelf());
    rig.Menu().Snapshot("race_event_board");

    // A failed request leaves the list empty and the board open: an event board has no update callback.
    board->Cancel();
    // Gives the popup time to close before it is opened again with the same parameters; the board
    // and list pointers are used for the second opening too.
    rig.Frames(10);
    rig.Scores().Fail = true;
    rig.Manager().OpenPopup(parameters);
    ASSERT_TRUE(rig.Menu().RunUntil([&] { return rig.Manager().IsPopupOpen(typeid(ScoreboardPopup)); }));
    rig.Frames(10);
    EXPECT_TRUE(board->IsOpeningOrOpen());
    EXPECT_TRUE(list->Rows().empty());
    // The failure is quiet: the list stays empty and no message is queued for the player.
    EXPECT_TRUE(QueuedMessages().empty());
}

} // namespace
} // namespace korveld::racescreens
