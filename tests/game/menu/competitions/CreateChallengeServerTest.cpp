// The competition editor with the competitions controller on the local game server: a competition of two events
// (one course, and two courses) composed on the page, refused by the controller's own date rules while its events
// start and end now, then published and found on the server with its events, and joined by its code from a second
// account. A competition whose first event runs now, joined by code on the details page, raced by the joined player
// and its creator: the page shows the player's event ranking, the course's board ranks both runs, and once the
// competition has ended the server hands out its place and participation rewards with the points notification.
// The race itself is the run the race controller uploads at the finish.

#include "game/menu/competitions/CreateChallenge.h"

#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/controllers/ScoreboardControllerNakamaV1.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/competitions/StartRacePopup.h"
#include "game/model/RankingData.h"
#include "game/model/TrackData.h"
#include "tests/game/menu/competitions/CompetitionServerFixture.h"

#include <algorithm>
#include <map>
#include <optional>

namespace korveld::menutest
{
namespace
{

using menu::ChallengeDetails;
using menu::ChallengeOptionsPopup;
using menu::Challenges;
using menu::CreateChallenge;

using Json = nlohmann::json;

/// Items of the server's catalogue handed out as rewards.
constexpr int GOLD_SUIT = 4;
constexpr int START_POINT = 22;

std::shared_ptr<TrackData> Course(const std::string& id, const std::string& name, TrackRaceType type)
{
    auto track = std::make_shared<TrackData>();
    track->Id = id;
    track->TrackName = name;
    track->AreaId = SAMPLE_AREA;
    track->RaceType = type;
    return track;
}

class CreateChallengeServerTest : public CompetitionServerFixture
{
protected:
    void SetUp() override
    {
        CompetitionServerFixture::SetUp();
        PlayAs(sClient->Register("competition_maker"));
        page = Menu.Find<CreateChallenge>();
        ASSERT_NE(page, nullptr);
    }

    /// Picks the local date `days` from today at `hour` in the open date popup and confirms it.
    void PickDate(int days, int hour)
    {
        auto* popup = Menu.Menu().GetPopup<DateTimePopup>();
        ASSERT_TRUE(popup->IsOpen());
        const DateTime::Parts day = DateTime(page->Now()).ToLocalTime().AddDays(days).ToParts();
        popup->DateTimePicker->SetValue(engine::DatePicker::Value{day.year, day.month, day.day, hour, 0});
        Click(popup->ButtonDone);
    }
    /// The private competition named `name` as the player's list shows it (details not yet asked for); null when
    /// it is not listed.
    std::shared_ptr<ChallengeData> ListedPrivate(const std::string& name)
    {
        EXPECT_TRUE(Await(mOnline->UpdateChallengeList(ChallengeSearchType::Private, false), TIMED_OUT).Success());
        ChallengeList& list = StateService::Get().GameStateData->ChallengeList;
        EXPECT_TRUE(Await(mOnline->GetChallenges(0, list.Count()), TIMED_OUT).Success());
        for (int i = 0; i < list.Count(); ++i)
        {
            const ChallengeList::Entry* entry = list.Get(i);
            if (entry->ChallengeData != nullptr && entry->ChallengeData->Name == name)
            {
                return entry->ChallengeData;
            }
        }
        return nullptr;
    }
    CreateChallenge* page = nullptr;
};

TEST_F(CreateChallengeServerTest, TwoEventsComposedOnThePageArePublishedAndJoinedByCode)
{
    Menu.Menu().TransitionTo(typeid(Challenges));
    Menu.Flush();
    Players->CreationPoints = 1;
    Click(Menu.Find<Challenges>()->ButtonCreate);
    ASSERT_TRUE(page->IsOpen()) << "the server allowed the creation";

    Click(page->AddTrackButton);
    Pick(Course(test::GameClient::SAMPLE_DOWNHILL, "Sample Downhill", TrackRaceType::Downhill));
    Click(page->NameButton);
    auto* input = Menu.Menu().GetPopup<InputFieldPopup>();
    input->InputField->SetText("Two Event Cup");
    Click(input->Button);
    ASSERT_EQ(page->Data()->Name, "Two Event Cup");

    // A new event starts and ends now: the controller's own rules refuse it before anything is sent.
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    Click(page->ButtonBack);
    ChooseOption(0);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Race end date must be at least one hour from now");
    Click(message->ButtonOk);
    EXPECT_EQ(std::count(mBackend.Sent.begin(), mBackend.Sent.end(), "challenge_create"), 0);

    // Dates from tomorrow on; the second event races the super-G and the slalom.
    Click(page->Rows()[0]->EndDateButton);
    PickDate(3, 18);
    Click(page->Rows()[0]->StartDateButton);
    PickDate(1, 9);
    Click(page->AddTrackButton);
    Pick(Course(test::GameClient::SAMPLE_SUPERG, "Sample Super-G", TrackRaceType::SuperG));
    Click(page->Rows()[1]->AddCombiButton);
    Pick(Course(test::GameClient::SAMPLE_SLALOM, "Sample Slalom", TrackRaceType::Slalom));
    Click(page->Rows()[1]->EndDateButton);
    PickDate(5, 18);
    Click(page->Rows()[1]->StartDateButton);
    PickDate(4, 9);
    Click(page->OptionsButton);
    auto* options = Menu.Menu().GetPopup<ChallengeOptionsPopup>();
    options->TogglePrivate->SetIsOn(true);
    options->InputDescription->SetText("Speed & technique");
    Click(options->ButtonConfirm);
    const std::shared_ptr<ChallengeData> composed = page->Data();
    const DateTime firstStart = composed->Events[0].Start;

    Click(page->ButtonBack);
    ChooseOption(0);
    Menu.RunUntil([&] { return !page->IsOpen(); });
    ASSERT_FALSE(message->IsOpen()) << message->MessageText->GetText();
    EXPECT_TRUE(Menu.Find<Challenges>()->IsOpen()) << "published and left";
    EXPECT_EQ(std::count(mBackend.Sent.begin(), mBackend.Sent.end(), "challenge_create"), 1);

    // On the server: private, with both events, their courses and dates.
    const std::shared_ptr<ChallengeData> listed = ListedPrivate("Two Event Cup");
    ASSERT_NE(listed, nullptr) << "listed among the private competitions";
    const std::string id = listed->Id;
    const std::shared_ptr<ChallengeData> stored = Await(mOnline->GetChallengeDetails(id), std::shared_ptr<ChallengeData>());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Description, "Speed & technique");
    ASSERT_EQ(stored->Events.size(), 2u);
    ASSERT_EQ(stored->Events[0].RaceCount(), 1);
    EXPECT_EQ(stored->Events[0].RaceEntries[0].TrackId, test::GameClient::SAMPLE_DOWNHILL);
    EXPECT_EQ(stored->Events[0].Start.ToUniversalTime(), firstStart) << "the instant the page stored";
    ASSERT_EQ(stored->Events[1].RaceCount(), 2);
    EXPECT_EQ(stored->Events[1].RaceEntries[1].TrackId, test::GameClient::SAMPLE_SLALOM);
    ASSERT_EQ(stored->Code.size(), 6u);

    // A second account joins by the code.
    const test::Player joiner = sClient->Register("joiner_of_two_event_cup");
    const test::RpcAnswer joined =
        sClient->Call(joiner, "challenge_participate", {{"challengeid", id}, {"code", stored->Code}});
    ASSERT_TRUE(joined.Ok()) << joined.Message;
    EXPECT_EQ(joined.Payload, "1");
}

TEST_F(CreateChallengeServerTest, AJoinedPlayersRaceIsRankedAndTheEndHandsOutTheRewards)
{
    // The creator's competition: the downhill runs from now on, the super-G in a few days; entry by code. The
    // back office sets its rewards: the winner's gold suit and start points for every finisher.
    const test::Player creator = sClient->Register("race_day_creator");
    const std::int64_t now = NowMs();
    auto race = [](int event, const char* track, std::int64_t start, std::int64_t end)
    {
        return Json{{"eventid", std::to_string(event)}, {"trackid", track},
                    {"racecount", "1"},                  {"weather", "0"},
                    {"starttime", std::to_string(start)}, {"endtime", std::to_string(end)}};
    };
    const Json races = Json::array({race(0, test::GameClient::SAMPLE_DOWNHILL, now - 60000, now + 2 * HOUR_MS),
                                    race(1, test::GameClient::SAMPLE_SUPERG, now + DAY_MS, now + 2 * DAY_MS)});
    const test::RpcAnswer created = sClient->Call(
        creator, "challenge_create", {{"flags", "0"}, {"accepttype", "1"}, {"name", "Race Day Cup"}, {"races", races}});
    ASSERT_TRUE(created.Ok()) << created.Message;
    const std::string id = created.Json.value("id", "");
    const std::string code = created.Json.value("code", "");
    auto reward = [](int type, int limit, int item, int count)
    {
        return Json{{"rewardtype", std::to_string(type)}, {"rewardlimit", std::to_string(limit)},
                    {"itemid", std::to_string(item)}, {"itemcount", std::to_string(count)}};
    };
    const test::RpcAnswer rewarded =
        sClient->Call(sClient->Register("boss"), "bo_challenge_update",
                      {{"challengeid", id},
                       {"rewards", Json::array({reward(1, 1, GOLD_SUIT, 1), reward(2, 1, START_POINT, 5)})}});
    ASSERT_TRUE(rewarded.Ok()) << rewarded.Message;

    // The game plays as a second account, which finds the competition among the private ones and joins it with the
    // code on the details page.
    const test::Player racer = sClient->Register("race_day_racer");
    PlayAs(racer);
    OfferSampleCourse(test::GameClient::SAMPLE_DOWNHILL);
    const std::shared_ptr<ChallengeData> listed = ListedPrivate("Race Day Cup");
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(Await(mOnline->GetChallengeDetails(id), std::shared_ptr<ChallengeData>()), nullptr);
    Menu.Menu().TransitionTo(typeid(ChallengeDetails), std::make_shared<ChallengeDetails::Parameters>(listed));
    Menu.Flush();
    auto* details = Menu.Find<ChallengeDetails>();
    ASSERT_TRUE(details->IsOpen());
    Click(details->ButtonRequest);
    auto* join = Menu.Menu().GetPopup<menu::JoinPopup>();
    ASSERT_TRUE(join->IsOpen());
    Menu.Drive().Click(*join->CodeInputField->GetGameObject());
    Menu.Drive().Type(code);
    Menu.Flush();
    Click(join->ButtonJoin);
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    ASSERT_TRUE(Menu.RunUntil([&] { return dialog->IsOpen(); }));
    EXPECT_EQ(dialog->MessageText->GetText(), "Code accepted, you can now participate in this challenge.");
    EXPECT_TRUE(listed->Allowed);
    Menu.Menu().ClosePopups();
    Menu.Flush();

    // The racer races the running downhill: the page starts the race for the competition, and the run goes up as
    // the race controller sends it. The creator's slower run is ranked behind it.
    auto* start = Menu.Menu().GetPopup<menu::StartRacePopup>();
    Click(Row(0)->RowButton);
    ASSERT_TRUE(start->IsOpen());
    ASSERT_TRUE(start->Panel1->ButtonRace->IsInteractable());
    Click(start->Panel1->ButtonRace);
    ASSERT_TRUE(Menu.RunUntil([&] { return !Host.RaceStarts.empty(); }));
    const RaceMenuStartParameters started = Host.RaceStarts[0];
    EXPECT_EQ(started.ChallengeId, id);
    EXPECT_EQ(started.Season, 0);
    const test::RpcAnswer raced = UploadRun(racer, started, 61250);
    ASSERT_TRUE(raced.Ok()) << raced.Message;
    EXPECT_EQ(raced.Json.value("rank", ""), "1");
    ASSERT_TRUE(UploadRun(creator, started, 63800).Ok());

    // Back on the page (as after the race, which leaves the menu; the competition still listed) the player's
    // standing is first of two with the winner's points.
    Menu.Menu().TransitionTo(typeid(Challenges));
    Menu.Flush();
    ASSERT_NE(ListedPrivate("Race Day Cup"), nullptr);
    Menu.Menu().TransitionBack();
    ASSERT_TRUE(Menu.RunUntil([&] { return details->IsOpen() && details->RankingPanel() != nullptr; }));
    EXPECT_EQ(details->RankingPanel()->TextRank->GetText(), "1 / 2");
    EXPECT_EQ(details->RankingPanel()->TextScore->GetText(), "100");
    ASSERT_NE(details->RewardsPanel(), nullptr);
    Menu.Snapshot("competition_details_ranked");

    // The course's board in the competition ranks both runs by time.
    Click(Row(0)->RowButton);
    Host.Scoreboards.clear();
    Click(start->Panel1->ButtonScoreboard);
    ASSERT_EQ(Host.Scoreboards.size(), 1u);
    const ScoreboardParameters board = Host.Scoreboards[0];
    EXPECT_EQ(board.ChallengeId, id);
    ScoreboardControllerNakamaV1 boards;
    boards.Init(&mBackend, &StateService::Get());
    std::optional<std::vector<RankingData>> rows;
    bool answered = false;
    engine::Task<void> request = boards.GetRankings(
        board.TrackId, board.ChallengeId, board.Weather, 0, 0, 10,
        [&](std::optional<std::vector<RankingData>> answer, const std::string&)
        {
            rows = std::move(answer);
            answered = true;
        });
    details->StartTask(std::move(request));
    ASSERT_TRUE(Menu.RunUntil([&] { return answered; }));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].PlayerId, racer.Id);
    EXPECT_EQ((*rows)[0].TimeMsec, 61250);
    EXPECT_EQ((*rows)[1].PlayerId, creator.Id);

    // Once the competition has ended, the next look at the lists closes it: the winner gets the gold suit, both
    // finishers their start points, and each the notice of their points and place.
    test::Player winner = racer;
    test::Player second = creator;
    const int suitsBefore = Holds(winner, GOLD_SUIT);
    const int pointsBefore = Holds(winner, START_POINT);
    const int secondSuitsBefore = Holds(second, GOLD_SUIT);
    const int secondPointsBefore = Holds(second, START_POINT);
    AdvanceServerClock(2 * DAY_MS + HOUR_MS);
    // The sessions have expired meanwhile.
    sClient->Relogin(winner);
    sClient->Relogin(second);
    PlayAs(winner);
    ASSERT_TRUE(Await(mOnline->UpdateChallengeList(ChallengeSearchType::Private, false), TIMED_OUT).Success());
    EXPECT_EQ(Holds(winner, GOLD_SUIT) - suitsBefore, 1);
    EXPECT_EQ(Holds(winner, START_POINT) - pointsBefore, 5);
    EXPECT_EQ(Holds(second, GOLD_SUIT) - secondSuitsBefore, 0);
    EXPECT_EQ(Holds(second, START_POINT) - secondPointsBefore, 5);
    EXPECT_TRUE(Told(winner, "Race Day Cup: 100 points, place 1")) << sClient->Notifications(winner).dump();
    EXPECT_TRUE(Told(second, "Race Day Cup: 80 points, place 2"));
    const std::map<int, int> racerAfter = sClient->Inventory(winner);
    // Closing happens once: a later look hands out nothing more.
    ASSERT_TRUE(Await(mOnline->UpdateChallengeList(ChallengeSearchType::Private, true), TIMED_OUT).Success());
    EXPECT_EQ(sClient->Inventory(winner), racerAfter);
}

} // namespace
} // namespace korveld::menutest
