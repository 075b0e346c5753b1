// The news viewer and the news strip of the main screen, in the menu the content builder writes.
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/HelpPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/menu/main/NewsPopup.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menu
{
namespace
{

// Runs the news viewer and the news strip on a complete menu that each test builds anew. SetNews
// fills the news list in StateService, and both the viewer and the strip show what that list
// holds, so it has to be filled before the viewer opens or the strip refreshes. OpenViewer starts
// the viewer at a chosen item and records a followed link in the fixture. Time moves only through
// the frames the tests ask for, which makes the automatic page turns repeatable.
class NewsPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMenu.Settle());
        SharedScreenHost(&mMenu.Menu()).ShowPage(LoginPage::MAIN_SCREEN);
        ASSERT_TRUE(mMenu.Settle());
        // The cast gives null when another page is active, so a wrong start page stops the set-up
        // here.
        mMain = dynamic_cast<MainScreenClassic*>(mMenu.Menu().GetActivePage());
        ASSERT_NE(mMain, nullptr);
    }
    // The news list belongs to a singleton that outlives the fixture; items left in it would show
    // up in the next test.
    void TearDown() override { StateService::Get().NewsState.Items.clear(); }

    // Replaces the whole list. Items with an even index get a link text and the odd ones none, so
    // two items already cover both cases. Link and content address differ, which lets a test tell
    // which of them was handed on.
    static void SetNews(int count, bool withPictures)
    {
        auto& items = StateService::Get().NewsState.Items;
        items.clear();
        for (int i = 0; i < count; ++i)
        {
            NewsBlock item;
            item.Title = "Season news " + std::to_string(i);
            item.Text = "The lifts of the north face open on Saturday; the downhill of the week is raced there. "
                        "Item " + std::to_string(i) + ".";
            item.LinkText = i % 2 == 0 ? "Read more" : "";
            item.LinkUrl = "https://news.example/" + std::to_string(i);
            item.ContentUrl = "korveld://track/" + std::to_string(i);
            if (withPictures)
            {
                item.ImageUrl = "https://news.example/picture" + std::to_string(i) + ".png";
                item.Image = std::make_shared<engine::Texture2D>(32, 16);
                // Red rises by 0.1 per item, from 0.35 for item 0 to 0.75 for item 4, so the pages
                // can be told apart in a snapshot.
                item.Image->Fill(engine::Color(0.35f + 0.1f * static_cast<float>(i), 0.6f, 0.85f, 1.0f));
                item.Image->Apply();
            }
            items.push_back(item);
        }
    }

    // The callback writes into the fixture, so a test reads the followed link from mLinkIndex and
    // mLinkUrl after the viewer has closed. The reference is to the menu's own popup object and is
    // still usable then.
    NewsPopup& OpenViewer(int firstItem)
    {
        auto* popup = mMenu.Menu().GetPopup<NewsPopup>();
        EXPECT_NE(popup, nullptr);
        mMenu.Menu().OpenPopup(typeid(NewsPopup),
                               std::make_shared<NewsPopup::Parameters>(
                                   [this](int index, const std::string& url)
                                   {
                                       mLinkIndex = index;
                                       mLinkUrl = url;
                                   },
                                   firstItem));
        mMenu.Flush();
        return *popup;
    }

    /// The dot colours as a string, 'x' for the focused (black) dot and '.' for the others.
    static std::string Dots(NewsPopup& popup)
    {
        std::string dots;
        for (engine::GameObject* dot : LiveChildren(*popup.DotRoot))
        {
            // Red alone decides, as black has none of it.
            dots += dot->GetComponent<DotElement>()->DotImage->GetColor().r < 0.5f ? 'x' : '.';
        }
        return dots;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            mMenu.Host().Frame();
        }
    }

    // Steps in whole frames until the sum reaches the wanted time, so it can run over by a part of
    // one frame but does not stop short.
    void Wait(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += uitest::UiTestHost::FRAME_SECONDS)
        {
            mMenu.Host().Frame();
        }
    }

    menutest::MenuTestHost mMenu{[](engine::GameObject&, MenuManager&) {}};
    MainScreenClassic* mMain = nullptr;
    // -1 stands for no link followed, because 0 is a valid item index.
    int mLinkIndex = -1;
    std::string mLinkUrl;
};

TEST_F(NewsPopupTest, OpensOnTheWantedPageAndTurnsOnByItselfAndByTheButtons)
{
    SetNews(5, true);
    NewsPopup& popup = OpenViewer(3);
    ASSERT_TRUE(popup.IsOpeningOrOpen());
    EXPECT_EQ(popup.PageCount(), 5);
    // With five pages the last one sits at position 1, so page 3 belongs at 3 / (5 - 1) = 0.75.
    EXPECT_EQ(popup.FocusedIndex(), 3);
    EXPECT_EQ(Dots(popup), "...x.");
    // At once on page 3: no scroll from the start.
    EXPECT_NEAR(popup.ScrollRect->GetHorizontalNormalizedPosition(), 0.75f, 0.01f);
    mMenu.Snapshot("popup_news");

    Wait(10.8f); // the turn at 10 s and its 0.7 s scroll
    EXPECT_EQ(popup.FocusedIndex(), 4);
    EXPECT_EQ(Dots(popup), "....x");
    EXPECT_NEAR(popup.ScrollRect->GetHorizontalNormalizedPosition(), 1.0f, 0.01f);
    // 15.8 s after the opening the viewer has turned once more. A turn that follows an automatic
    // one thus comes sooner than the first, which took 10 s.
    Wait(5.0f);
    EXPECT_EQ(popup.FocusedIndex(), 0) << "the automatic turn wraps to the first page";

    // A manual turn postpones the next automatic one to 10 s.
    popup.OnPrevClick();
    EXPECT_EQ(popup.FocusedIndex(), 4) << "previous on the first page goes to the last";
    // 6 s is more than the 5 s that just sufficed for a turn and less than 10 s, so staying on
    // page 4 shows that the click restarted the longer wait.
    Wait(6.0f);
    EXPECT_EQ(popup.FocusedIndex(), 4);
    popup.OnNextClick();
    EXPECT_EQ(popup.FocusedIndex(), 0) << "next on the last page goes to the first";
    EXPECT_EQ(Dots(popup), "x....");
}

TEST_F(NewsPopupTest, PagesShowTextBesideThePictureOrAcrossAndALinkOnlyWithItsText)
{
    SetNews(2, true);
    // Only the address is cleared while the texture stays set: the address decides whether a page
    // shows its picture.
    StateService::Get().NewsState.Items[1].ImageUrl.clear();
    NewsPopup& popup = OpenViewer(0);
    const auto pages = LiveChildren(*popup.Content);
    ASSERT_EQ(pages.size(), 2u);
    auto* withPicture = pages[0]->GetComponent<NewsElement>();
    auto* without = pages[1]->GetComponent<NewsElement>();
    EXPECT_TRUE(withPicture->ImageCustom->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(withPicture->TextMainImage->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(withPicture->TextMainLarge->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(withPicture->ButtonUrl->GetGameObject()->IsActiveSelf());
    EXPECT_EQ(withPicture->TextTitle->GetText(), "Season news 0");
    EXPECT_FALSE(without->ImageCustom->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(without->TextMainLarge->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(without->ButtonUrl->GetGameObject()->IsActiveSelf()) << "no link text, no link";
}

TEST_F(NewsPopupTest, FollowingALinkClosesWithTheLinkAndHandsTheContentAddressOn)
{
    SetNews(3, false);
    NewsPopup& popup = OpenViewer(0);
    // The viewer is focused on page 0, so the index 2 expected below has to come from the clicked
    // page and not from the focus.
    auto* page = LiveChildren(*popup.Content)[2]->GetComponent<NewsElement>();
    page->OnClick();
    mMenu.Flush();
    EXPECT_FALSE(popup.IsOpeningOrOpen());
    EXPECT_EQ(mLinkIndex, 2);
    EXPECT_EQ(mLinkUrl, "korveld://track/2");
    EXPECT_TRUE(LiveChildren(*popup.Content).empty()) << "pages are destroyed when the viewer closes";
    EXPECT_TRUE(LiveChildren(*popup.DotRoot).empty());
}

TEST_F(NewsPopupTest, ASinglePageStaysAtTheStartAndTheViewerOpensFromTheMainScreen)
{
    SetNews(1, false);
    mMain->OnNewsButtonClick();
    Frames(30);
    auto* popup = mMenu.Menu().GetPopup<NewsPopup>();
    ASSERT_TRUE(popup->IsOpeningOrOpen());
    EXPECT_EQ(popup->PageCount(), 1);
    // A position taken as index / (pages - 1) would divide by zero for a single page; the start is
    // expected instead.
    EXPECT_FLOAT_EQ(popup->PagePosition(0), 0.0f);
    // Long enough to pass the automatic turn at 10 s, which has no other page to go to.
    Wait(10.5f);
    EXPECT_EQ(popup->FocusedIndex(), 0);
    popup->Cancel();
    Frames(30);
    EXPECT_FALSE(popup->IsOpeningOrOpen());
}

TEST_F(NewsPopupTest, TheStripRepeatsTheFirstItemAndPassesEachInThreeSeconds)
{
    ASSERT_NE(mMain->NewsTicker, nullptr);
    auto* ticker = mMain->NewsTicker->GetComponent<NewsTickerPanelElement>();
    ASSERT_NE(ticker, nullptr);
    struct Case
    {
        int items;
        int elements;
        float speed;
    };
    // Four items need 4 * 3 = 12 s for one round, hence a speed of 1/12, and the repeated first
    // item makes five elements. A single item neither repeats nor moves. The empty case has to
    // come last, because the click after the loop relies on an empty strip.
    for (const Case& c : {Case{4, 5, 1.0f / 12.0f}, Case{1, 1, 0.0f}, Case{0, 0, 0.0f}})
    {
        SetNews(c.items, false);
        ticker->Refresh();
        EXPECT_EQ(ticker->Count(), c.elements) << c.items << " items";
        EXPECT_FLOAT_EQ(ticker->ScrollSpeed(), c.speed) << c.items << " items";
    }

    // With no news a click on the strip opens nothing; with news it opens the viewer at the item.
    ticker->OnElementClick(0);
    Frames(10);
    EXPECT_FALSE(mMenu.Menu().GetPopup<NewsPopup>()->IsOpeningOrOpen());
    SetNews(4, false);
    ticker->Refresh();
    Frames(5);
    mMenu.Snapshot("main_screen_news_strip");
    ticker->OnElementClick(2);
    Frames(30);
    auto* popup = mMenu.Menu().GetPopup<NewsPopup>();
    EXPECT_TRUE(popup->IsOpeningOrOpen());
    EXPECT_EQ(popup->FocusedIndex(), 2);
}

} // namespace
} // namespace korveld::menu
