// The classic main screen reached by a login on the local game server: its badges and competitions from the
// server's lists, the server's news read in the news popup (and still read on the next start), the shop, which
// only registered players may open, and a private competition joined with its code.
#include "tests/game/menu/account/AccountServerFixture.h"

#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/main/IAPPopup.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/menu/main/NewsPopup.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korveld::menutest
{
namespace
{

using menu::MainScreenClassic;

class MainScreenServerTest : public AccountServerFixture
{
protected:
    /// Starts the game and logs in (remembered) on the form, as `player` or as the guest.
    MainScreenClassic* LogInToMain(const test::Player* player)
    {
        Start();
        Menu().ClosePopups(); // the first start's welcome
        mMenu->Flush();
        if (player != nullptr)
        {
            LogIn(player->Email, player->Password, true);
        }
        else
        {
            Config().LicenseAccepted = true;
            Click(Form().GuestButton);
        }
        EXPECT_TRUE(ArrivesAt<MainScreenClassic>());
        return dynamic_cast<MainScreenClassic*>(Menu().GetActivePage());
    }
};

TEST_F(MainScreenServerTest, TheServersNewsAreCountedUntilReadAndStayReadOnTheNextStart)
{
    const test::Player skier = sClient->Register("reading_skier");
    MainScreenClassic* main = LogInToMain(&skier);
    ASSERT_NE(main, nullptr);
    const std::vector<NewsBlock>& news = StateService::Get().NewsState.Items;
    ASSERT_TRUE(WaitFor([&] { return !news.empty() && main->NewsBadge().Counter() > 0; }));
    EXPECT_EQ(main->NewsBadge().Counter(), static_cast<int>(news.size()));
    // The seed's competitions: the opening cup among them, counted on the competitions button.
    ASSERT_NE(main->CompetitionsTab, nullptr);
    EXPECT_GE(main->ChallengesBadge().Counter(), 1);
    EXPECT_EQ(main->CompetitionsTab->CompetitionsText->GetText(),
              "Competitions (" + std::to_string(main->ChallengesBadge().Counter()) + ")");
    mMenu->Snapshot("main_screen_server_news_unread");

    Click(main->Buttons.News);
    auto* popup = Menu().GetPopup<menu::NewsPopup>();
    ASSERT_TRUE(WaitFor([&] { return popup->IsOpen(); }));
    EXPECT_EQ(popup->PageCount(), static_cast<int>(news.size()));
    mMenu->Snapshot("main_screen_server_news_popup");
    Click(popup->ButtonClose);
    ASSERT_TRUE(WaitFor([&] { return !popup->IsOpeningOrOpen(); }));
    mMenu->Flush();
    EXPECT_EQ(main->NewsBadge().Counter(), 0);

    // The next start logs in by itself and fetches the same news: none of them is new.
    Quit();
    Start();
    ASSERT_TRUE(ArrivesAt<MainScreenClassic>());
    main = dynamic_cast<MainScreenClassic*>(Menu().GetActivePage());
    ASSERT_TRUE(WaitFor([&] { return !StateService::Get().NewsState.Items.empty(); }));
    mMenu->Flush();
    EXPECT_EQ(main->NewsBadge().Counter(), 0);
}

TEST_F(MainScreenServerTest, TheShopOpensForARegisteredPlayerAndAsksTheGuestToRegister)
{
    const test::Player skier = sClient->Register("shopping_skier");
    struct Case
    {
        const char* name;
        const test::Player* player;
        bool opens;
    };
    const Case cases[] = {{"registered", &skier, true}, {"guest", nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainScreenClassic* main = LogInToMain(c.player);
        ASSERT_NE(main, nullptr);
        Click(main->Buttons.Shop);
        auto* shop = Menu().GetPopup<menu::IAPPopup>();
        if (c.opens)
        {
            ASSERT_TRUE(WaitFor([&] { return shop->IsOpen(); }));
            mMenu->Snapshot("main_screen_server_shop");
            Menu().ClosePopups();
            mMenu->Flush();
        }
        else
        {
            EXPECT_EQ(Message(), "Please register to use the ingame shop.");
            EXPECT_FALSE(shop->IsOpeningOrOpen());
        }
        QuitAndForget();
    }
}

TEST_F(MainScreenServerTest, APrivateCompetitionIsJoinedWithItsCodeFromTheMainScreen)
{
    // Another player's private competition, open to whoever has its code, running now on the sample downhill.
    const test::Player creator = sClient->Register("privatecreator");
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    constexpr std::int64_t DAY_MS = 24LL * 3600 * 1000;
    const nlohmann::json races = nlohmann::json::array({nlohmann::json{{"eventid", "0"},
                                                                       {"trackid", test::GameClient::SAMPLE_DOWNHILL},
                                                                       {"racecount", "1"},
                                                                       {"weather", "0"},
                                                                       {"starttime", std::to_string(now - 60000)},
                                                                       {"endtime", std::to_string(now + 2 * DAY_MS)}}});
    const test::RpcAnswer created = sClient->Call(
        creator, "challenge_create", {{"flags", "0"}, {"accepttype", "1"}, {"name", "Club Cup"}, {"races", races}});
    ASSERT_TRUE(created.Ok()) << created.Message;
    const std::string id = created.Json.value("id", "");
    const std::string code = created.Json.value("code", "");
    ASSERT_FALSE(code.empty());

    const test::Player skier = sClient->Register("joiningskier");
    MainScreenClassic* main = LogInToMain(&skier);
    ASSERT_NE(main, nullptr);
    Click(main->Buttons.Competitions);
    auto* competitions = Menu().GetPage<menu::Challenges>();
    ASSERT_TRUE(WaitFor([&] { return competitions->IsOpen(); }));
    mMenu->Flush();
    Click(competitions->CommunityButton);
    Click(competitions->PrivateButton);
    // The competition's row among the private ones.
    menu::ChallengeListElement* row = nullptr;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::vector<menu::ChallengeListElement*> rows;
            mMenu->MenuScene().FindAll(rows);
            for (menu::ChallengeListElement* candidate : rows)
            {
                if (candidate->ChallengeId() == id && candidate->GetGameObject()->IsActiveInHierarchy())
                {
                    row = candidate;
                }
            }
            return row != nullptr;
        }));
    EXPECT_EQ(row->ChallengeNameText->GetText(), "Club Cup");
    Click(row->ElementSelectButton);
    auto* details = Menu().GetPage<menu::ChallengeDetails>();
    ASSERT_TRUE(WaitFor([&] { return details->IsOpen(); }));
    mMenu->Flush();

    // A wrong code is refused and offers the join request instead; the right one admits the player.
    Click(details->ButtonRequest);
    auto* join = Menu().GetPopup<menu::JoinPopup>();
    ASSERT_TRUE(WaitFor([&] { return join->IsOpen(); }));
    TypeInto(join->CodeInputField, "ZZZZZZ");
    Click(join->ButtonJoin);
    EXPECT_EQ(DialogText(), "Invalid Code. Send a request to the challenge creator instead?");
    AnswerDialog(1);
    ASSERT_TRUE(join->IsOpen());
    TypeInto(join->CodeInputField, code);
    mMenu->Snapshot("main_screen_server_join_code");
    Click(join->ButtonJoin);
    EXPECT_EQ(DialogText(), "Code accepted, you can now participate in this challenge.");
    // The server admits the player.
    const test::RpcAnswer admitted = sClient->Call(skier, "challenge_getlistdata", {{"ids", nlohmann::json::array({id})}});
    ASSERT_TRUE(admitted.Ok()) << admitted.Message;
    ASSERT_EQ(admitted.Json.size(), 1u) << admitted.Payload;
    EXPECT_EQ(admitted.Json[0].value("confirmed", ""), "1") << admitted.Payload;
}

} // namespace
} // namespace korveld::menutest
