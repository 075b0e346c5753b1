/*
 * Runs the competitions page with its official, featured and community tabs. Setup finds the
 * controller and binds the handlers, so it has to come first. Open fills the counters and picks
 * the first tab, ShowPanel activates the matching panel, Reload has the controller update the
 * shared list, and RebuildActivePanel hands that list to the panel. mActivePanel and mSortOrder
 * carry the current choice through these steps. The click and toggle handlers do nothing while the
 * page is not open.
 */
#include "game/menu/competitions/Challenges.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IChallengesController.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/CountBadge.h"
#include "game/menu/competitions/CreateChallenge.h"
#include "game/menu/competitions/ScreenScene.h"

namespace korveld::menu
{

namespace
{
// The tab numbers are also indexes into Panels, so the panels must be assigned in this order.
constexpr int TAB_OFFICIAL = 0;
constexpr int TAB_FEATURED = 1;
constexpr int TAB_COMMUNITY = 2;

void SwitchOn(engine::Toggle* toggle, bool on)
{
    if (toggle != nullptr)
    {
        toggle->SetIsOn(on);
    }
}
} // namespace

void Challenges::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mChallengesController = ControllerManager::GetController<IChallengesController>();
    for (ChallengePanelElementBase* panel : Panels)
    {
        if (panel != nullptr)
        {
            // Every panel reports a chosen row through the same handler, which needs only the
            // competition id.
            panel->SetSelectCallback([this](const std::string& id) { OnChallengeSelect(id); });
        }
    }
    const std::pair<engine::Toggle*, int> tabs[] = {
        {OfficalButton, TAB_OFFICIAL}, {FeaturedButton, TAB_FEATURED}, {CommunityButton, TAB_COMMUNITY}};
    for (const auto& [toggle, index] : tabs)
    {
        if (toggle != nullptr)
        {
            // A tab change notifies both the toggle going off and the one coming on; only the
            // latter may select a panel. The init-capture copies the index, because a C++17 lambda
            // cannot capture a structured binding directly.
            toggle->OnValueChanged().AddListener([this, index = index](bool on) { if (on) OnTopClick(index); });
        }
    }
    if (PublicButton != nullptr)
    {
        PublicButton->OnValueChanged().AddListener([this](bool on) { OnPublicClick(on); });
    }
    if (PrivateButton != nullptr)
    {
        PrivateButton->OnValueChanged().AddListener([this](bool on) { OnPrivateClick(on); });
    }
    BindClick(ButtonCreate, [this] { OnCreateChallengeClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
}

// Opens the page in one of two ways. A fresh visit chooses a tab from the parameters and loads its
// list; a return keeps the tab and sort order and at most repeats the creation check.
engine::Task<ResourceService::LoadingResult> Challenges::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    // Kept for OnOpen, which is not told whether the page was reached by going back.
    mWasBack = back;
    SetInteractable(ButtonCreate, true);
    const ChallengeOverview& overview = StateService::Get().ChallengeOverview;
    const int official = static_cast<int>(overview.Official.size());
    const int featured = static_cast<int>(overview.Featured.size());
    const int community = static_cast<int>(overview.Community.size());
    if (CounterOfficial != nullptr)
    {
        CounterOfficial->SetCounter(official);
    }
    if (CounterFeatured != nullptr)
    {
        CounterFeatured->SetCounter(featured);
    }
    if (CounterCommunity != nullptr)
    {
        // The community counter includes the featured competitions: 5 community and 2 featured
        // ones show 7.
        CounterCommunity->SetCounter(community + featured);
    }
    if (!back)
    {
        // No panel counts as active now, so ShowPanel cannot take the tab for the current one and
        // skip the load when the page is visited again.
        mActivePanel = -1;
        int tab = TAB_OFFICIAL;
        mSortOrder = ChallengeSearchType::Official;
        // Missing parameters or ones of another type leave the official tab chosen, as do flags
        // not handled below.
        if (const auto* own = dynamic_cast<const Parameters*>(parameters.get()))
        {
            switch (own->Flags)
            {
            case ChallengeFlags::CommunityFeatured:
            case ChallengeFlags::CommunityCup:
                mSortOrder = ChallengeSearchType::Featured;
                tab = TAB_FEATURED;
                break;
            case ChallengeFlags::None:
                mSortOrder = ChallengeSearchType::Public;
                tab = TAB_COMMUNITY;
                break;
            default:
                break;
            }
        }
        SetPanel(tab);
        // This notifies OnPublicClick, which reloads only when the order is Private. The order
        // here is Official, Featured or Public, so the list is not requested a second time.
        SwitchOn(PublicButton, true);
    }
    else if (mActivePanel == TAB_COMMUNITY || (CommunityButton != nullptr && CommunityButton->IsOn()))
    {
        if (mChallengesController != nullptr)
        {
            // The answer may have changed while another page was open, for instance after a
            // competition was created.
            mChallengesController->CheckIfChallengeCreationIsAllowed(
                [this](bool allowed, const std::string& message) { CreateCheckCallback(allowed, message); });
        }
    }
    result.Combine(co_await SwitchToMenu2d());
    co_return result;
}

engine::Task<void> Challenges::OnOpen()
{
    co_await MenuPage::OnOpen();
    // The rating check runs only when the player returns to this page, not on a fresh visit.
    if (mWasBack)
    {
        CheckForAppRating();
    }
}

void Challenges::OnBackClick()
{
    if (IsOpen())
    {
        MenuPage::OnBackClick();
    }
}

void Challenges::OnTopClick(int panelIdx)
{
    if (IsOpen())
    {
        SetPanel(panelIdx);
    }
}

// Answers from the toggle itself, not from mActivePanel. An index that belongs to no tab gives
// false.
bool Challenges::IsPanelActive(int panelIdx) const
{
    const engine::Toggle* toggle = panelIdx == TAB_OFFICIAL    ? OfficalButton
                                   : panelIdx == TAB_FEATURED  ? FeaturedButton
                                   : panelIdx == TAB_COMMUNITY ? CommunityButton
                                                               : nullptr;
    return toggle != nullptr && toggle->IsOn();
}

void Challenges::SetPanel(int idx)
{
    // Starts the switch without waiting, so callers go on before the list has been loaded.
    StartTask(ShowPanel(idx));
}

// Makes a tab current: toggles first, then panel visibility, sort order and finally the list.
// Choosing the current tab again only restores the toggles.
engine::Task<void> Challenges::ShowPanel(int idx)
{
    // Setting a tab on from code calls OnTopClick again; the active-panel check below makes that a no-op.
    const std::pair<engine::Toggle*, int> tabs[] = {
        {OfficalButton, TAB_OFFICIAL}, {FeaturedButton, TAB_FEATURED}, {CommunityButton, TAB_COMMUNITY}};
    // The old index is saved before being overwritten, since the comparison below needs both.
    const int previous = mActivePanel;
    mActivePanel = idx;
    for (const auto& [toggle, index] : tabs)
    {
        if (toggle != nullptr)
        {
            // Exactly the chosen tab is lit, even when the player clicked the one that was already
            // on. The silent setter raises no tab clicks.
            toggle->SetIsOnWithoutNotify(index == idx);
        }
    }
    if (previous == idx)
    {
        co_return;
    }
    for (int i = 0; i < static_cast<int>(Panels.size()); ++i)
    {
        if (Panels[static_cast<std::size_t>(i)] != nullptr)
        {
            Panels[static_cast<std::size_t>(i)]->SetActive(i == idx);
        }
    }
    if (idx == TAB_OFFICIAL)
    {
        mSortOrder = ChallengeSearchType::Official;
    }
    else if (idx == TAB_FEATURED)
    {
        mSortOrder = ChallengeSearchType::Featured;
    }
    else if (idx == TAB_COMMUNITY)
    {
        mSortOrder = ChallengeSearchType::Public;
        if (mChallengesController != nullptr)
        {
            mChallengesController->CheckIfChallengeCreationIsAllowed(
                [this](bool allowed, const std::string& message) { CreateCheckCallback(allowed, message); });
        }
        if (CreateCounter != nullptr)
        {
            auto* player = ControllerManager::GetController<IPlayerController>();
            // Without a player controller the badge shows 0.
            CreateCounter->SetCounter(player != nullptr ? player->Creationpoints() : 0);
        }
        if (PublicButton != nullptr)
        {
            // The community tab starts on its public list. mSortOrder is already Public at this
            // point, so OnPublicClick ignores the notification and only the Reload below runs.
            PublicButton->SetIsOn(true);
        }
    }
    co_await Reload(mSortOrder);
}

engine::Task<void> Challenges::Reload(ChallengeSearchType order)
{
    if (mChallengesController == nullptr)
    {
        co_return;
    }
    // The reply is not read: after a failure the panel shows the shared list as it stands.
    (void)co_await mChallengesController->UpdateChallengeList(order, false);
    // The panel is looked up after the wait, so the one rebuilt is the one active when the reply
    // arrives, even if the player has changed tabs meanwhile.
    RebuildActivePanel();
}

void Challenges::RebuildActivePanel()
{
    // Covers both the -1 of a page without a chosen tab and a Panels list shorter than the number
    // of tabs.
    if (mActivePanel < 0 || mActivePanel >= static_cast<int>(Panels.size()))
    {
        return;
    }
    ChallengePanelElementBase* panel = Panels[static_cast<std::size_t>(mActivePanel)];
    if (panel != nullptr)
    {
        // The task is started on the panel, not on the page. The panel receives a pointer to the
        // shared list in the game state, not a copy.
        panel->StartTask(panel->UpdateList(&StateService::Get().GameStateData->ChallengeList));
    }
}

void Challenges::OnPublicClick(bool on)
{
    // Reloads only on a real change from Private to Public. Notifications caused by code, or
    // arriving under the Official or Featured order, fall through.
    if (IsOpen() && on && mSortOrder == ChallengeSearchType::Private)
    {
        mSortOrder = ChallengeSearchType::Public;
        StartTask(Reload(mSortOrder));
    }
}

void Challenges::OnPrivateClick(bool on)
{
    // The private list can be reached only from the public one, so this toggle has no effect on
    // the order of the other two tabs.
    if (IsOpen() && on && mSortOrder == ChallengeSearchType::Public)
    {
        mSortOrder = ChallengeSearchType::Private;
        StartTask(Reload(mSortOrder));
    }
}

// Checks the local conditions first and asks the controller last. The order decides which message
// appears: an unconfirmed guest is told about the email address, not about the account.
void Challenges::OnCreateChallengeClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    const PlayerData& player = StateService::Get().PlayerState;
    if (!player.IsConfirmed)
    {
        OpenPopup(typeid(DialogPopup), std::make_shared<DialogPopup::Parameters>(
                                           TranslationDB::Get("To create a new competition, you need to confirm your "
                                                              "email adress."),
                                           TranslationDB::Get("Ok"), nullptr));
        return;
    }
    if (player.IsGuest())
    {
        OpenPopup(typeid(DialogPopup),
                  std::make_shared<DialogPopup::Parameters>(
                      TranslationDB::Get("To create a new competition, you need create a game account."),
                      TranslationDB::Get("Ok"), nullptr));
        return;
    }
    auto* players = ControllerManager::GetController<IPlayerController>();
    // A missing player controller is treated like having no points left.
    if (players == nullptr || players->Creationpoints() == 0)
    {
        QueueMessage(
            TranslationDB::Get("You have no Build-Points. Participate in official competitions to own more."));
        return;
    }
    if (mChallengesController != nullptr)
    {
        // The answer arrives through OnCreateAllowed, which either opens the creation page or
        // queues a message.
        mChallengesController->CheckIfChallengeCreationIsAllowed(
            [this](bool allowed, const std::string& message) { OnCreateAllowed(allowed, message); });
    }
}

void Challenges::OnCreateAllowed(bool allowed, const std::string& /*message*/)
{
    if (allowed)
    {
        // The null argument means that no existing competition is passed to the creation page.
        TransitionTo(typeid(CreateChallenge), std::make_shared<CreateChallenge::Parameters>(nullptr));
        return;
    }
    QueueMessage(TranslationDB::Get("You can only have one active competition at a time. A new one can be created "
                                    "after the current one is finished."));
}

// Only the counter badge follows the permission. ButtonCreate stays usable, so a click still leads
// to the message that tells the player why nothing opens.
void Challenges::CreateCheckCallback(bool allowed, const std::string& /*message*/)
{
    if (CreateCounter != nullptr)
    {
        CreateCounter->SetInteractable(allowed);
    }
}

void Challenges::OnChallengeSelect(const std::string& challengeId)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(OpenDetails(challengeId));
}

// Takes the id by value: the coroutine may outlive the string the row passed in, and its frame
// keeps its own copy across the wait.
engine::Task<void> Challenges::OpenDetails(std::string challengeId)
{
    if (mChallengesController == nullptr)
    {
        co_return;
    }
    std::shared_ptr<ChallengeData> data = co_await mChallengesController->GetChallengeDetails(challengeId);
    // A null reply leaves the player on this page with a message; the details page is opened only
    // with data.
    if (data == nullptr)
    {
        QueueMessage("Competition data request failed");
        co_return;
    }
    TransitionTo(typeid(ChallengeDetails), std::make_shared<ChallengeDetails::Parameters>(data));
}

void Challenges::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ButtonCreate);
    context.Remap(ButtonBack);
    context.Remap(CreateCounter);
    for (ChallengePanelElementBase*& panel : Panels)
    {
        context.Remap(panel);
    }
    // The lists hold addresses of the members, so Remap changes the fields themselves and not
    // temporary copies. A new toggle or counter has to be added to its list.
    for (auto* field : {&OfficalButton, &FeaturedButton, &CommunityButton, &PublicButton, &PrivateButton})
    {
        context.Remap(*field);
    }
    for (auto* field : {&CounterOfficial, &CounterFeatured, &CounterCommunity})
    {
        context.Remap(*field);
    }
}

} // namespace korveld::menu
