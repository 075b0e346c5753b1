// The competitions overview and its list panels on the menu interface the content builder writes, against
// controller stand-ins; pictures under build/<preset>/artifacts/ui/.

#include "game/menu/competitions/Challenges.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/CountBadge.h"
#include "tests/game/menu/competitions/CompetitionFixture.h"

namespace korveld::menutest
{
namespace
{

using menu::ChallengeDetails;
using menu::ChallengeListElement;
using menu::ChallengePanelElementFeatured;
using menu::ChallengePanelElementOfficial;
using menu::ChallengePanelElementPublic;
using menu::Challenges;

class ChallengesTest : public CompetitionFixture
{
protected:
    // Goes to the competitions page and looks it up again, so page is valid only after the first
    // call. Null parameters stand for a caller that names no competition.
    void Open(std::shared_ptr<MenuPage::IParameters> parameters = nullptr)
    {
        Menu.Menu().TransitionTo(typeid(Challenges), std::move(parameters));
        Menu.Flush();
        page = Menu.Find<Challenges>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->IsOpen());
    }
    // Index is the tab: 0 official, 1 featured, 2 public. The cast gives null when the panel at
    // that place is of another type; Open must have run before.
    template <class T> T* Panel(int index) { return dynamic_cast<T*>(page->Panels[static_cast<std::size_t>(index)]); }
    // Counts exact matches, arguments included, over the whole log since the test began, so a
    // repeated request shows as 2.
    int Requests(const std::string& call) const
    {
        return static_cast<int>(std::count(Controller->Calls.begin(), Controller->Calls.end(), call));
    }
    /// The texts of the rows under a container, in order.
    static std::vector<std::string> Names(engine::RectTransform* root)
    {
        std::vector<std::string> names;
        const engine::Transform* transform = root->GetTransform();
        for (std::size_t i = 0; i < transform->ChildCount(); ++i)
        {
            engine::GameObject* row = transform->GetChild(i)->GetGameObject();
            // Rows marked for destruction can still hang under the container after a redraw and
            // would be counted twice. Each remaining child must carry a ChallengeListElement.
            if (!row->IsPendingDestroy())
            {
                names.push_back(row->GetComponent<ChallengeListElement>()->ChallengeNameText->GetText());
            }
        }
        return names;
    }

    Challenges* page = nullptr;
};

// The flags of the competition the caller came from choose the tab: CommunityCup opens the second,
// None the third, and the other kinds tried here, like no parameters, the first.
TEST_F(ChallengesTest, FirstTabFollowsTheCallersCompetitionKind)
{
    const struct
    {
        const char* name;
        std::shared_ptr<MenuPage::IParameters> parameters;
        int tab;
        ChallengeSearchType order;
    } cases[] = {
        {"none", nullptr, 0, ChallengeSearchType::Official},
        {"community cup", std::make_shared<Challenges::Parameters>("x", ChallengeFlags::CommunityCup), 1,
         ChallengeSearchType::Featured},
        {"community", std::make_shared<Challenges::Parameters>("x", ChallengeFlags::None), 2,
         ChallengeSearchType::Public},
        {"tutorial", std::make_shared<Challenges::Parameters>("x", ChallengeFlags::Tutorial), 0,
         ChallengeSearchType::Official},
        {"collection", std::make_shared<Challenges::Parameters>("x", ChallengeFlags::Collection), 0,
         ChallengeSearchType::Official},
    };
    for (const auto& c : cases)
    {
        Open(c.parameters);
        EXPECT_EQ(page->ActivePanel(), c.tab) << c.name;
        EXPECT_EQ(page->SortOrder(), c.order) << c.name;
        EXPECT_TRUE(page->IsPanelActive(c.tab)) << c.name;
        EXPECT_TRUE(page->Panels[static_cast<std::size_t>(c.tab)]->GetGameObject()->IsActiveSelf()) << c.name;
        // The tab's list was asked for (an empty list asks for no page).
        EXPECT_EQ(Controller->Calls.back(), "UpdateChallengeList(" + std::to_string(static_cast<int>(c.order)) + ")")
            << c.name;
        // Leaves the page so that the next case enters it afresh with its own parameters.
        Menu.Menu().TransitionBack();
        Menu.Flush();
    }
}

TEST_F(ChallengesTest, CountersTabsAndThePublicPrivateSwitch)
{
    // Filled before Open, as the counters are read right after it. Just the sizes matter here, so
    // resizing is enough.
    ChallengeOverview& overview = StateService::Get().ChallengeOverview;
    overview.Official.resize(2);
    overview.Featured.resize(3);
    overview.Community.resize(4);
    Open();
    EXPECT_EQ(page->CounterOfficial->Counter(), 2);
    EXPECT_EQ(page->CounterFeatured->Counter(), 3);
    EXPECT_EQ(page->CounterCommunity->Counter(), 7); // community plus featured

    // The tab already shown reloads nothing.
    const auto before = Controller->Calls.size();
    // Calls the handler for tab 0, which is the one showing after Open without parameters; the log
    // must not grow.
    page->OnTopClick(0);
    Menu.Flush();
    EXPECT_EQ(Controller->Calls.size(), before);

    // Set before the tab is clicked, because the create counter is expected to show these points
    // once the tab is open.
    Players->CreationPoints = 4;
    Click(page->CommunityButton);
    EXPECT_EQ(page->SortOrder(), ChallengeSearchType::Public);
    // The argument is the number of the search type: 2 for Public, 3 for Private.
    EXPECT_EQ(Requests("UpdateChallengeList(2)"), 1);
    EXPECT_EQ(Requests("CheckIfChallengeCreationIsAllowed"), 1);
    EXPECT_EQ(page->CreateCounter->Counter(), 4);
    Click(page->PrivateButton);
    EXPECT_EQ(page->SortOrder(), ChallengeSearchType::Private);
    EXPECT_EQ(Requests("UpdateChallengeList(3)"), 1);
    Click(page->PublicButton);
    // Going back to public asks a second time: a switch between the two lists loads anew instead
    // of showing rows kept from before.
    EXPECT_EQ(Requests("UpdateChallengeList(2)"), 2);
    Menu.Snapshot("competitions_community");
}

TEST_F(ChallengesTest, PanelsPageThroughTheListAndPlaceRowsByKindAndState)
{
    // Four records for three containers: the first cup goes to CupRoot, the second cup and the
    // upcoming competition to ChallengeRoot, the finished one to FinishedRoot. The fixture names
    // each record "Cup " plus its id, hence "Cup reg" for one that is no cup.
    auto& official = Controller->Lists[ChallengeSearchType::Official];
    official = {Competition("cup1", ChallengeFlags::OfficialCup), Competition("cup2", ChallengeFlags::OfficialCup),
                Competition("reg", ChallengeFlags::OfficialRegular, ChallengeState::Upcoming),
                Competition("old", ChallengeFlags::OfficialRegular, ChallengeState::Finished)};
    auto& featured = Controller->Lists[ChallengeSearchType::Featured];
    // Nine running competitions, one more than the eight tiles allowed, so that the limit takes
    // effect.
    for (int i = 0; i < 9; ++i)
    {
        featured.push_back(Competition("f" + std::to_string(i), ChallengeFlags::CommunityFeatured));
    }
    Open();
    auto* officialPanel = Panel<ChallengePanelElementOfficial>(0);
    // A list shorter than the first page ends the list at once.
    EXPECT_TRUE(officialPanel->ReachedEnd());
    EXPECT_EQ(Names(officialPanel->CupRoot), (std::vector<std::string>{"Cup cup1"}));
    EXPECT_EQ(Names(officialPanel->ChallengeRoot), (std::vector<std::string>{"Cup cup2", "Cup reg"}));
    EXPECT_EQ(Names(officialPanel->FinishedRoot), (std::vector<std::string>{"Cup old"}));
    Menu.Snapshot("competitions_official");

    Click(page->FeaturedButton);
    auto* featuredPanel = Panel<ChallengePanelElementFeatured>(1);
    // Paged until the end: the first page, then 7 more; only eight running competitions get a tile.
    Menu.Flush();
    EXPECT_TRUE(featuredPanel->ReachedEnd());
    EXPECT_EQ(featuredPanel->CupCount(), ChallengePanelElementFeatured::MAX_CURRENT);
    // f0 to f7 fill the eight tiles; f8 is loaded but gets none, so f7 is the last.
    EXPECT_EQ(Names(featuredPanel->CurrentRoot).back(), "Cup f7");
    EXPECT_FALSE(featuredPanel->TextNotAvailable->IsActiveSelf());
    // The finished view is empty: the not-available text shows; back on the current view it hides.
    Click(featuredPanel->ViewButton);
    EXPECT_TRUE(featuredPanel->TextNotAvailable->IsActiveSelf());
    // The button names the view it leads to, not the one on show.
    EXPECT_EQ(featuredPanel->ButtonPrevText->GetText(), "Active Competitions");
    Click(featuredPanel->ViewButton);
    EXPECT_FALSE(featuredPanel->TextNotAvailable->IsActiveSelf());
    Menu.Snapshot("competitions_featured");
}

TEST_F(ChallengesTest, AListOfExactlyOnePageEndsOnTheNextEmptyPage)
{
    // Still empty when the page opens. The records are added afterwards, because the page size
    // they have to match is read from the panel.
    auto& community = Controller->Lists[ChallengeSearchType::Public];
    Open();
    const int visible = Panel<ChallengePanelElementPublic>(2)->VisibleElementCount;
    for (int i = 0; i < visible; ++i)
    {
        community.push_back(Competition("c" + std::to_string(i), ChallengeFlags::None));
    }
    // Only the first record is changed; its row is checked at the end for the icon of a private
    // competition the player has been admitted to.
    community[0]->Admission = ChallengeAdmissionType::RegisterByCode;
    community[0]->Allowed = true;
    // The list is complete by now, and this click is what makes the panel load it.
    Click(page->CommunityButton);
    auto* panel = Panel<ChallengePanelElementPublic>(2);
    EXPECT_EQ(panel->RowTotal(), visible);
    // The first page filled the screen without ending the list; the next one, asked for once the list is
    // scrolled to its end (a list that fits its view is there already), adds nothing and ends it.
    EXPECT_EQ(Requests("GetChallenges(0," + std::to_string(visible) + ")"), 1);
    // Position 0 is the bottom of the list, where the next page is asked for.
    panel->ListScroll->SetVerticalNormalizedPosition(0.0f);
    Menu.Flush();
    // The second request starts behind the rows already loaded and asks for 7 more. Getting none
    // is what tells the panel that the list has ended, since a full first page cannot.
    EXPECT_EQ(Requests("GetChallenges(" + std::to_string(visible) + ",7)"), 1);
    EXPECT_TRUE(panel->ReachedEnd());
    auto* first = panel->ListRoot->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<ChallengeListElement>();
    EXPECT_EQ(first->PublicPrivateIcon->GetSpritePath(), first->ImagePrivateJoined); // admitted by code
    EXPECT_EQ(first->CreatorText->GetText(), "by Ben Berg");
}

TEST_F(ChallengesTest, AnEmptyListShowsItsNotice)
{
    Open();
    auto* panel = Panel<ChallengePanelElementOfficial>(0);
    EXPECT_TRUE(panel->TextNotAvailable->IsActiveSelf());
    // The list was found empty, so not even the first page is requested.
    EXPECT_EQ(Requests("GetChallenges(0," + std::to_string(panel->VisibleElementCount) + ")"), 0);
}

// Removes one obstacle at a time and expects the next message, which fixes the order of the
// checks: confirmation, account, points, then the server's permission.
TEST_F(ChallengesTest, CreatingAskInTurnForConfirmationAccountPointsAndTheServer)
{
    Open();
    auto* dialog = Menu.Menu().GetPopup<DialogPopup>();
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    PlayerData& player = StateService::Get().PlayerState;
    // Two conditions fail at once here, so the message shows which of them is checked first.
    player.IsConfirmed = false;
    player.Name = std::string(PlayerData::GUEST_NAME); // an unconfirmed guest hears about the confirmation first
    Click(page->ButtonCreate);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "To create a new competition, you need to confirm your email adress.");
    Menu.Menu().ClosePopups();
    Menu.Flush();

    // The name is still the guest name, so the missing account is now the first obstacle.
    player.IsConfirmed = true;
    Click(page->ButtonCreate);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->MessageText->GetText(), "To create a new competition, you need create a game account.");
    Menu.Menu().ClosePopups();
    Menu.Flush();

    player.Name = "Anna Alpine";
    Click(page->ButtonCreate);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(),
              "You have no Build-Points. Participate in official competitions to own more.");
    Click(message->ButtonOk);

    // The points now suffice, which leaves the refusal of the controller as the only reason to
    // stop.
    Players->CreationPoints = 2;
    Controller->CreationAllowed = false;
    Click(page->ButtonCreate);
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "You can only have one active competition at a time. A new one can be "
                                               "created after the current one is finished.");
}

TEST_F(ChallengesTest, ChoosingACompetitionOpensItsDetailsAndGoingBackKeepsTheTab)
{
    Controller->Lists[ChallengeSearchType::Official] = {Competition("cup1", ChallengeFlags::OfficialCup)};
    Open();
    auto* panel = Panel<ChallengePanelElementOfficial>(0);
    // The same row is clicked twice, after a failed request and again after a working one, so a
    // failure must leave the list standing.
    auto* row = panel->CupRoot->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<ChallengeListElement>();

    Controller->DetailsFail = true;
    Click(row->ElementSelectButton);
    auto* message = Menu.Menu().GetPopup<ErrorMessagePopup>();
    ASSERT_TRUE(message->IsOpen());
    EXPECT_EQ(message->MessageText->GetText(), "Competition data request failed");
    Click(message->ButtonOk);
    EXPECT_TRUE(page->IsOpen());

    Controller->DetailsFail = false;
    Click(row->ElementSelectButton);
    auto* details = Menu.Find<ChallengeDetails>();
    ASSERT_TRUE(details->IsOpen());
    EXPECT_EQ(details->Data()->Id, "cup1");

    // Taken once the details are open, so the comparison covers only the way back.
    const auto before = Controller->Calls.size();
    Click(details->ButtonBack);
    ASSERT_TRUE(page->IsOpen());
    EXPECT_EQ(page->ActivePanel(), 0);
    EXPECT_EQ(Controller->Calls.size(), before); // nothing reloaded
    // The row from the first visit is still there, although nothing was requested again.
    EXPECT_EQ(panel->CupCount(), 1);
}

} // namespace
} // namespace korveld::menutest
