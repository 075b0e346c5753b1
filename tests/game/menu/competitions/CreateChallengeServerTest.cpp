// The competition editor with the competitions controller on the local game server: a competition of two events
// (one course, and two courses) composed on the page, refused by the controller's own date rules while its events
// start and end now, then published and found on the server with its events, and joined by its code from a second
// account.

#include "game/menu/competitions/CreateChallenge.h"

#include "engine/ui/Button.h"
#include "engine/ui/DatePicker.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/controllers/ChallengesControllerNakamaV1.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/competitions/Challenges.h"
#include "game/model/TrackData.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"
#include "tests/support/ServerRpcBackend.h"
#include "tests/support/server/GameClient.h"
#include "tests/support/server/ServerProcess.h"

#include <algorithm>

namespace korveld::menutest
{
namespace
{

using menu::ChallengeOptionsPopup;
using menu::Challenges;
using menu::CreateChallenge;

const BackendReply TIMED_OUT{false, "did not end"};
/// The seed's sample courses are in the test area (id 0).
constexpr int SAMPLE_AREA = 0;

std::shared_ptr<TrackData> Course(const std::string& id, const std::string& name, TrackRaceType type)
{
    auto track = std::make_shared<TrackData>();
    track->Id = id;
    track->TrackName = name;
    track->AreaId = SAMPLE_AREA;
    track->RaceType = type;
    return track;
}

class CreateChallengeServerTest : public CompetitionFixture
{
protected:
    static void SetUpTestSuite()
    {
        sServer = new test::ServerProcess();
        if (!sServer->IsRunning())
        {
            sError = "the game server did not start: " + sServer->Log();
            return;
        }
        sClient = new test::GameClient(*sServer);
    }
    static void TearDownTestSuite()
    {
        delete sClient;
        sClient = nullptr;
        delete sServer;
        sServer = nullptr;
    }

    std::unique_ptr<IChallengesController> MakeChallengesController() override
    {
        auto online = std::make_unique<ChallengesControllerNakamaV1>();
        mOnline = online.get();
        return online;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sError.empty()) << sError;
        CompetitionFixture::SetUp();
        mBackend.Client = sClient;
        mBackend.Player = sClient->Register("competition_maker");
        PlayerData& player = StateService::Get().PlayerState;
        player.PlayerId = mBackend.Player.Id;
        player.Name = mBackend.Player.Name;
        mOnline->Init(&mBackend, &StateService::Get());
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
    /// Runs a task of the online controller on the menu's loop to its end; `none` when it does not end.
    template <class T> T Await(engine::Task<T> task, T none)
    {
        std::optional<T> answer;
        auto run = [](engine::Task<T> inner, std::optional<T>& out) -> engine::Task<void>
        { out.emplace(co_await std::move(inner)); };
        engine::Task<void> runner = run(std::move(task), answer);
        page->StartTask(std::move(runner));
        EXPECT_TRUE(Menu.RunUntil([&] { return answer.has_value(); }));
        return answer.has_value() ? std::move(*answer) : none;
    }

    static test::ServerProcess* sServer;
    static test::GameClient* sClient;
    static std::string sError;

    test::ServerRpcBackend mBackend;
    ChallengesControllerNakamaV1* mOnline = nullptr;
    CreateChallenge* page = nullptr;
};

test::ServerProcess* CreateChallengeServerTest::sServer = nullptr;
test::GameClient* CreateChallengeServerTest::sClient = nullptr;
std::string CreateChallengeServerTest::sError;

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
    ASSERT_TRUE(Await(mOnline->UpdateChallengeList(ChallengeSearchType::Private, false), TIMED_OUT).Success());
    ChallengeList& list = StateService::Get().GameStateData->ChallengeList;
    ASSERT_TRUE(Await(mOnline->GetChallenges(0, list.Count()), TIMED_OUT).Success());
    std::string id;
    for (int i = 0; i < list.Count(); ++i)
    {
        const ChallengeList::Entry* entry = list.Get(i);
        if (entry->ChallengeData != nullptr && entry->ChallengeData->Name == "Two Event Cup")
        {
            id = entry->Id;
        }
    }
    ASSERT_FALSE(id.empty()) << "listed among the private competitions";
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

} // namespace
} // namespace korveld::menutest
