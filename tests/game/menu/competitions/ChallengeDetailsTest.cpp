// The competition details page, its rows and side panels, the start-race popup and the join popup, against
// controller stand-ins; pictures under build/<preset>/artifacts/ui/.

#include "game/menu/competitions/ChallengeDetails.h"

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "engine/ui/Image.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/CornerGradient.h"
#include "game/menu/competitions/ChallengeTexts.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/competitions/StartRacePopup.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"

namespace korveld::menutest
{
namespace
{

using menu::ChallengeDetails;
using menu::ChallengeEntryElement;
using menu::ChallengeGroupElement;
using menu::JoinPopup;
using menu::RewardElement;
using menu::StartRacePopup;

// Drives the page through real clicks. Open must run before Layout, or before anything else that
// reads page, since it sets the pointer.
class ChallengeDetailsTest : public CompetitionFixture
{
protected:
    void Open(std::shared_ptr<ChallengeData> data)
    {
        Controller->Lists[ChallengeSearchType::Public] = {data};
        Menu.Menu().TransitionTo(typeid(ChallengeDetails), std::make_shared<ChallengeDetails::Parameters>(data));
        Menu.Flush();
        page = Menu.Find<ChallengeDetails>();
        ASSERT_TRUE(page->IsOpen());
    }
    /// What the event list shows: "group <area>" and "row <index> <area text>", groups' rows indented.
    std::vector<std::string> Layout() const
    {
        std::vector<std::string> lines;
        // A lambda cannot name itself, so it receives itself as self in order to descend into
        // groups. The written return type is required, because C++ cannot deduce it from a body
        // that calls itself first.
        auto visit = [&](engine::RectTransform* root, const std::string& indent, auto& self) -> void
        {
            const engine::Transform* transform = root->GetTransform();
            for (std::size_t i = 0; i < transform->ChildCount(); ++i)
            {
                engine::GameObject* child = transform->GetChild(i)->GetGameObject();
                // Rows on their way out can still be children after a rebuild; listing them would
                // mix the old layout with the new.
                if (child->IsPendingDestroy())
                {
                    continue;
                }
                if (auto* group = child->GetComponent<ChallengeGroupElement>())
                {
                    lines.push_back(indent + "group " + group->GroupName->GetText());
                    // The rows of a group hang under its own ListRoot, not under the page's list,
                    // so they are visited from there with two more spaces of indent.
                    self(group->ListRoot, indent + "  ", self);
                }
                else if (auto* row = child->GetComponent<ChallengeEntryElement>())
                {
                    // Rows inside a group leave the area text empty because the heading names it.
                    // Their line therefore ends in a space, as in "  row 0 ".
                    lines.push_back(indent + "row " + std::to_string(row->RaceId()) + " " +
                                    row->TrackAreaText->GetText());
                }
            }
        };
        visit(page->RaceListRoot, "", visit);
        return lines;
    }
    std::shared_ptr<TrackData> Course(const std::string& id, int areaId)
    {
        auto track = std::make_shared<TrackData>();
        track->Id = id;
        track->AreaId = areaId;
        track->IsPublished = true;
        track->Data = TrackDefinition().Serialize(); // a course this build reads
        Tracks->Tracks[id] = track;
        return track;
    }

    ChallengeDetails* page = nullptr;
};

TEST_F(ChallengeDetailsTest, EventsOnOneAreaShareAHeadingAndEventsWithoutRacesAreSkipped)
{
    auto data = Competition("abc1234", ChallengeFlags::None);
    // Only neighbours share a heading. The first two events form a group, the third stands alone
    // with its area in the row, and the fourth does not rejoin the first two although its area is
    // the same.
    for (int area : {AREA_A, AREA_A, AREA_B, AREA_A})
    {
        AddEvent(*data, area, ChallengeState::Active);
    }
    Open(data);
    EXPECT_EQ(Layout(), (std::vector<std::string>{"group Alpenkamm", "  row 0 ", "  row 1 ", "row 2 Blauberg",
                                                  "row 3 Alpenkamm"}));
    Menu.Snapshot("competition_details");

    auto gap = Competition("gap1234", ChallengeFlags::None);
    AddEvent(*gap, AREA_A, ChallengeState::Active);
    // An empty type list makes an event without races. It gets no row, yet it still counts: the
    // row after it keeps index 2 and stays outside the first event's group.
    AddEvent(*gap, AREA_A, ChallengeState::Active, {});
    AddEvent(*gap, AREA_A, ChallengeState::Active);
    Menu.Menu().TransitionBack();
    Menu.Flush();
    Open(gap);
    EXPECT_EQ(Layout(), (std::vector<std::string>{"group Alpenkamm", "  row 0 ", "row 2 Alpenkamm"}));
}

TEST_F(ChallengeDetailsTest, KindLineStandingDescriptionCodeAndJoinButton)
{
    auto data = Competition("priv123", ChallengeFlags::CommunityCup);
    data->Admission = ChallengeAdmissionType::Private;
    data->Code = "K7Q2P9";
    AddEvent(*data, AREA_A, ChallengeState::Active);
    Open(data);
    EXPECT_EQ(page->InfoText->GetText(), "Community Cup by Ben Berg");
    EXPECT_EQ(page->RankingPanel(), nullptr); // no participants, no rank
    ASSERT_NE(page->DescriptionPanel(), nullptr);
    EXPECT_EQ(page->DescriptionPanel()->Text->GetText(), "\nJoin Code: K7Q2P9");
    EXPECT_TRUE(page->JoinButtonObj->IsActiveSelf());
    EXPECT_TRUE(page->ButtonRequest->IsInteractable());
    Menu.Menu().TransitionBack();
    Menu.Flush();

    // The creator needs no admission; a finished competition cannot be joined.
    data->CreatorUserId = *StateService::Get().PlayerState.PlayerId;
    // The standing panel was absent without participants and rank. With 120 and 3 in place it must
    // appear on reopening and read "3 / 120".
    data->Participants = 120;
    data->Rank = 3;
    data->TotalScore = 450;
    Open(data);
    EXPECT_FALSE(page->JoinButtonObj->IsActiveSelf());
    ASSERT_NE(page->RankingPanel(), nullptr);
    EXPECT_EQ(page->RankingPanel()->TextRank->GetText(), "3 / 120");
    EXPECT_EQ(page->RankingPanel()->TextScore->GetText(), "450");
    Menu.Menu().TransitionBack();
    Menu.Flush();
    // Another creator brings the join button back, so the next check can tell the two rules apart:
    // a creator sees no button, while a finished competition shows one that cannot be pressed.
    data->CreatorUserId = "someone else";
    data->State = ChallengeState::Finished;
    Open(data);
    EXPECT_TRUE(page->JoinButtonObj->IsActiveSelf());
    EXPECT_FALSE(page->ButtonRequest->IsInteractable());
}

TEST_F(ChallengeDetailsTest, RowsShowStandingWeatherAndTheUpNextEvent)
{
    auto data = Competition("rows123", ChallengeFlags::None);
    // The weather image must then use the hidden sprite, whatever weather the event carries.
    data->ShowWeather = false;
    const DateTime start = DateTime::FromParts(2026, 3, 5, 9, 5, 0, 0, DateTimeKind::Local).Value();
    ChallengeEvent& first = AddEvent(*data, AREA_A, ChallengeState::Upcoming);
    // Two days after the others, so the first place in the list does not by itself make this event
    // the next one up.
    first.Start = start.AddDays(2);
    // Two different race types in one event are what makes its row read "Combination".
    ChallengeEvent& second = AddEvent(*data, AREA_B, ChallengeState::Upcoming, {TrackRaceType::Downhill,
                                                                               TrackRaceType::SuperG});
    second.Start = start;
    ChallengeEvent& third = AddEvent(*data, AREA_A, ChallengeState::Upcoming);
    third.Start = start; // same start as the second: the earlier in the list is up next
    ChallengeEvent& ranked = AddEvent(*data, AREA_B, ChallengeState::Finished);
    ranked.RaceEntries[0].PlayerRank = 5;
    ranked.EventScore = -1;
    Open(data);
    ChallengeEntryElement* up = Row(1);
    ASSERT_NE(up, nullptr);
    // The row's state is read from the gradient's lower right corner. Event 1 ties with event 2
    // for the earliest start and wins by its place in the list, so event 2 has the colour of
    // future events.
    EXPECT_EQ(up->Gradient->BottomRight, up->ColorUpNext);
    EXPECT_EQ(up->WeatherBackgroundImage->GetSpritePath(), up->SpriteHidden);
    EXPECT_EQ(up->CombiText->GetText(), "Combination");
    // Only the first eight characters are compared. They show that day, month and hour come
    // without a leading zero, while the minute 5 is written with one; what follows is left open.
    EXPECT_EQ(up->DateText->GetText().substr(0, 8), "5.3. 9:0");
    EXPECT_EQ(Row(2)->Gradient->BottomRight, Row(2)->ColorFuture);
    EXPECT_EQ(Row(3)->RankText->GetText(), "Rank: 5");
    EXPECT_EQ(Row(3)->ScoreText->GetText(), ""); // a rank without points
    EXPECT_EQ(Row(0)->RankText->GetText(), "");
}

TEST_F(ChallengeDetailsTest, RewardLinesAndTheirIconsAreCountedOnce)
{
    auto data = Competition("rew1234", ChallengeFlags::OfficialRegular);
    AddEvent(*data, AREA_A, ChallengeState::Active);
    auto reward = [](ERewardType type, int limit, int item, int count)
    {
        ChallengeReward r;
        r.RewardType = type;
        r.Limit = limit;
        r.ItemId = item;
        r.ItemCount = count;
        return r;
    };
    // Four rewards give two lines. The start points are left out although their type has a text of
    // its own, as the table below shows, and the minimum-level reward gets no line on this page
    // either.
    data->Rewards = {reward(ERewardType::ParticipateRaces, 1, 3, 1), reward(ERewardType::Percentage, 10, 4, 3),
                     reward(ERewardType::Absolute, 5, PlayerItemDB::ITEMID_STARTPOINT, 10),
                     reward(ERewardType::OneMinimumLevel, 1, 5, 1)};
    Open(data);
    EXPECT_EQ(page->InfoText->GetText(), "Official Competition");
    ASSERT_NE(page->RewardsPanel(), nullptr);
    std::vector<std::string> lines;
    const engine::Transform* list = page->RewardsPanel()->ListRoot->GetTransform();
    for (std::size_t i = 0; i < list->ChildCount(); ++i)
    {
        auto* line = list->GetChild(i)->GetGameObject()->GetComponent<RewardElement>();
        // The item count appears only when it is above one: a count of 1 reads "Item 3", a count
        // of 3 reads "3x Item 4".
        lines.push_back(line->TextCondition->GetText() + " | " + line->TextItemName->GetText());
        EXPECT_FALSE(line->ImageCheckmark->IsActiveSelf()) << "a competition's rewards are never marked done";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Participation | Item 3", "Top 10% | 3x Item 4"}));

    // For participation the limit is compared with the number of events: 3 of 3 is "All Races" and
    // 2 of 3 is "Any 2 Races". With 1 of 1 both readings would fit, and "Participation" must win.
    // A type without a sentence gives an empty text.
    const struct
    {
        ERewardType type;
        int limit;
        int events;
        const char* text;
    } conditions[] = {{ERewardType::ParticipateRaces, 1, 1, "Participation"},
                      {ERewardType::ParticipateRaces, 3, 3, "All Races"},
                      {ERewardType::ParticipateRaces, 2, 3, "Any 2 Races"},
                      {ERewardType::Absolute, 5, 3, "Top 5 Ranks"},
                      {ERewardType::Timelimit, 5, 3, ""}};
    for (const auto& c : conditions)
    {
        EXPECT_EQ(menu::ChallengeTexts::RewardCondition(reward(c.type, c.limit, 3, 1), c.events), c.text) << c.text;
    }
}

TEST_F(ChallengeDetailsTest, StartRacePopupOffersWhatTheEventsStateAllows)
{
    auto data = Competition("race123", ChallengeFlags::CommunityFeatured);
    AddEvent(*data, AREA_A, ChallengeState::Upcoming);
    AddEvent(*data, AREA_A, ChallengeState::Active, {TrackRaceType::Downhill, TrackRaceType::Downhill});
    AddEvent(*data, AREA_B, ChallengeState::Finished);
    AddEvent(*data, AREA_B, ChallengeState::Closed);
    Open(data);
    // The popup is one object that is opened again for each row, so this pointer serves the whole
    // test, and each round also checks that nothing is left over from the round before.
    auto* popup = Menu.Menu().GetPopup<StartRacePopup>();
    // Training is offered in every state and racing only while the event is active. The scoreboard
    // is there for active and finished events, but not for upcoming or closed ones. The last
    // column marks the one event with two races, which alone shows the second panel and the
    // overall ranking.
    const struct
    {
        int index;
        bool scoreboard, training, race, two;
    } cases[] = {{0, false, true, false, false},
                 {1, true, true, true, true},
                 {2, true, true, false, false},
                 {3, false, true, false, false}};
    for (const auto& c : cases)
    {
        Click(Row(c.index)->RowButton);
        ASSERT_TRUE(popup->IsOpen()) << c.index;
        EXPECT_EQ(popup->Panel1->ButtonScoreboard->IsInteractable(), c.scoreboard) << c.index;
        EXPECT_EQ(popup->Panel1->ButtonTraining->IsInteractable(), c.training) << c.index;
        EXPECT_EQ(popup->Panel1->ButtonRace->IsInteractable(), c.race) << c.index;
        EXPECT_EQ(popup->Panel2->GetGameObject()->IsActiveSelf(), c.two) << c.index;
        EXPECT_EQ(popup->OverallRankingObj->IsActiveSelf(), c.two) << c.index;
        if (c.two)
        {
            // Both races are downhills, so the titles need the run number. In the course ids
            // events count from 1 and races from 0, hence e2-r0 for the first race of the event at
            // index 1.
            EXPECT_EQ(popup->Panel1->TitleText->GetText(), "1st run Downhill at Course race123-e2-r0 is active");
            EXPECT_EQ(popup->Panel2->TitleText->GetText(), "2nd run Downhill at Course race123-e2-r1 is active");
            Menu.Snapshot("popup_startrace");
        }
        Click(popup->ButtonClose);
        // Closing without a choice must leave no result, or a start might follow from it.
        EXPECT_EQ(popup->GetResult(), nullptr);
    }
    // The overall ranking of a two-race event opens the event's board with the area's name.
    Click(Row(1)->RowButton);
    Click(popup->ButtonOverallRanking);
    ASSERT_EQ(Host.Scoreboards.size(), 1u);
    // The event's index in the list, counted from 0, unlike the number in the course ids.
    EXPECT_EQ(Host.Scoreboards[0].EventId, 1);
    EXPECT_EQ(Host.Scoreboards[0].AreaName, "Alpenkamm");
    EXPECT_EQ(Host.Scoreboards[0].ChallengeId, "race123");
}

TEST_F(ChallengeDetailsTest, RacingAndTrainingStartTheRaceWithRunSeasonAndCompetition)
{
    // Set before the page opens. Training starts below must carry this season, while races within
    // the competition must carry 0.
    StateService::Get().AppConfig.Set("CurrentSeason", "4");
    auto data = Competition("run1234", ChallengeFlags::CommunityFeatured);
    AddEvent(*data, AREA_A, ChallengeState::Active, {TrackRaceType::Downhill, TrackRaceType::Downhill});
    AddEvent(*data, AREA_B, ChallengeState::Active, {TrackRaceType::Downhill, TrackRaceType::SuperG});
    AddEvent(*data, AREA_A, ChallengeState::Active, {TrackRaceType::Slalom});
    // Written by index once all events have been added, so no reference is held while the list
    // grows.
    data->Events[0].Weather = WeatherType::Snow;
    for (const auto& event : data->Events)
    {
        for (const auto& entry : event.RaceEntries)
        {
            Course(entry.TrackId, event.AreaId);
        }
    }
    Open(data);
    auto* popup = Menu.Menu().GetPopup<StartRacePopup>();
    // The run number is set only when both races of an event have the same type: 1 for the first
    // panel and 2 for the second. Downhill with super-G gives 0, and so does training, even from
    // the second panel.
    const struct
    {
        int event;
        int panel;
        bool training;
        int run;
    } cases[] = {{0, 1, false, 2}, {0, 0, false, 1}, {1, 0, false, 0}, {0, 1, true, 0}};
    for (const auto& c : cases)
    {
        // Emptied each round so that index 0 is the start of the current case and the size check
        // catches a click that starts nothing or starts twice.
        Host.RaceStarts.clear();
        Click(Row(c.event)->RowButton);
        auto* panel = c.panel == 0 ? popup->Panel1 : popup->Panel2;
        Click(c.training ? panel->ButtonTraining : panel->ButtonRace);
        ASSERT_EQ(Host.RaceStarts.size(), 1u) << c.event << "/" << c.panel;
        const RaceMenuStartParameters& start = Host.RaceStarts[0];
        EXPECT_EQ(start.Run, c.run);
        // Training leaves out the competition's id but keeps its flags, as the check on the flags
        // below holds for both kinds of start.
        EXPECT_EQ(start.ChallengeId, c.training ? "" : "run1234");
        EXPECT_EQ(start.Season, c.training ? 4 : 0);
        EXPECT_EQ(start.ChallengeFlags, ChallengeFlags::CommunityFeatured);
        EXPECT_EQ(start.AreaId, data->Events[static_cast<std::size_t>(c.event)].AreaId);
        EXPECT_TRUE(start.ReplayPlayerId.empty());
    }
    // The list still holds the last case, a training run on event 0, so the event's weather
    // applies to training too.
    EXPECT_EQ(Host.RaceStarts[0].Weather, WeatherType::Snow);

    // A slalom event ends in the message before any course is asked for.
    Tracks->Calls.clear();
    Click(Row(2)->RowButton);
    Click(popup->Panel1->ButtonRace);
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "This Race Mode is not available yet.");
    EXPECT_TRUE(Tracks->Calls.empty());
}

TEST_F(ChallengeDetailsTest, RowClicksAreRefusedWithTheMatchingNotice)
{
    auto data = Competition("deny123", ChallengeFlags::None);
    data->Admission = ChallengeAdmissionType::Private;
    AddEvent(*data, AREA_A, ChallengeState::Active);
    Open(data);
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    auto* popup = Menu.Menu().GetPopup<StartRacePopup>();
    // This must be a reference: the cases below change the shared player state while the page
    // stays open, and a copy would leave the clicks judging the old player.
    PlayerData& player = StateService::Get().PlayerState;
    // The competition is private in all three cases, so the order of the checks shows: an
    // unconfirmed account is named first, then a guest, and the missing admission only when
    // neither applies.
    const struct
    {
        bool confirmed;
        const char* name;
        const char* notice;
    } cases[] = {
        {false, "Anna Alpine", "To participate in a competition, you need to confirm your account email adress."},
        {true, "Guest", "To participate in a competition, you need to create a game account."},
        {true, "Anna Alpine", "This is a private competition. You can request admission by using the Join-Button below."},
    };
    for (const auto& c : cases)
    {
        player.IsConfirmed = c.confirmed;
        player.Name = c.name;
        Click(Row(0)->RowButton);
        ASSERT_TRUE(dialog->IsOpen()) << c.notice;
        EXPECT_EQ(dialog->MessageText->GetText(), c.notice);
        EXPECT_FALSE(popup->IsVisible());
        // The dialog has to go before the next round, or its click would meet the open popup
        // instead of the row.
        Menu.Menu().ClosePopups();
        Menu.Flush();
    }
}

TEST_F(ChallengeDetailsTest, JoiningByCodeAdmitsAndAnInvalidCodeOffersARequest)
{
    auto data = Competition("join123", ChallengeFlags::None);
    data->Admission = ChallengeAdmissionType::RegisterByCode;
    AddEvent(*data, AREA_A, ChallengeState::Active);
    Open(data);
    auto* join = Menu.Menu().GetPopup<JoinPopup>();
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    // Runs one whole attempt from the page's join button to the popup's. The controller's answer
    // must be set beforehand, because the last click already sends the code. A failed assertion in
    // here leaves only the lambda.
    auto typeCode = [&](const std::string& code)
    {
        Click(page->ButtonRequest);
        ASSERT_TRUE(join->IsOpen());
        // The field keeps the last try's code; it is typed over.
        join->CodeInputField->SetText("");
        // The click gives the field the focus; without it the typed characters would not arrive
        // there.
        Menu.Drive().Click(*join->CodeInputField->GetGameObject());
        Menu.Drive().Type(code);
        Menu.Flush();
        Click(join->ButtonJoin);
    };

    Controller->CodeAnswer = EJoinRequestResult::CodeInvalid;
    typeCode("WRONG1");
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "Invalid Code. Send a request to the challenge creator instead?");
    Menu.Snapshot("popup_join");
    // The button is found by its place in the dialog, so this line depends on Yes being the first
    // child.
    Click(dialog->ButtonSpace->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<engine::Button>()); // Yes
    EXPECT_FALSE(join->IsVisible());
    // The empty second argument marks a plain request: the rejected code is not sent along again.
    EXPECT_EQ(Controller->Calls.back(), "RequestParticipation(join123,)");
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(),
              "Join request sent to challenge owner. You will be notified when it is accepted.");
    Click(message->ButtonOk);
    // A request only asks the creator; admission must not be granted until it is accepted.
    EXPECT_FALSE(data->Allowed);

    Controller->CodeAnswer = EJoinRequestResult::CodeAccepted;
    typeCode("K7Q2P9");
    EXPECT_EQ(Controller->Calls.back(), "RequestParticipation(join123,K7Q2P9)");
    // The page works on the very object the test created, so the admission can be read here
    // without opening the page again.
    EXPECT_TRUE(data->Allowed);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "Code accepted, you can now participate in this challenge.");
    Menu.Menu().ClosePopups();
    Menu.Flush();
    // Admitted: the next row click opens the start-race popup.
    Click(Row(0)->RowButton);
    EXPECT_TRUE(Menu.Menu().GetPopup<StartRacePopup>()->IsOpen());
}

} // namespace
} // namespace korveld::menutest
