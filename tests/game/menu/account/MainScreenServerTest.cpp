// The classic main screen reached by a login on the local game server: its badges and competitions from the
// server's lists, the server's news read in the news popup (and still read on the next start), and the shop,
// which only registered players may open.
#include "tests/game/menu/account/AccountServerFixture.h"

#include "game/menu/main/IAPPopup.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/menu/main/NewsPopup.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace korveld::menutest
