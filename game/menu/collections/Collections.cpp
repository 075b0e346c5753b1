/*
 * Shows the tutorials and collections tabs and opens the details of the entry the player picks. A
 * tab click or a fresh opening runs ShowPanel, which switches the panels, awaits the list requests
 * and has the active panel rebuild itself from the shared list in the game state. A click on an
 * entry comes back through the panel's select callback, and OpenDetails fetches the full record
 * before it moves on to the details page. mActivePanel ties these steps together and is -1 until a
 * tab has been shown.
 */
#include "game/menu/collections/Collections.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/collections/CollectionDetails.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/ScreenScene.h"

namespace korveld::menu
{

namespace
{
// These values are also the indices into Panels, so the panels have to be in this order in the
// scene.
constexpr int TAB_TUTORIALS = 0;
constexpr int TAB_COLLECTIONS = 1;
} // namespace

void Collections::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    mChallengesController = ControllerManager::GetController<IChallengesController>();
    for (ChallengePanelElementBase* panel : Panels)
    {
        if (panel != nullptr)
        {
            // The panels pass this callback on to their rows, so it has to be set before any list
            // is built.
            panel->SetSelectCallback([this](const std::string& id) { OnChallengeSelect(id); });
        }
    }
    if (TutorialButton != nullptr)
    {
        // A toggle also reports being switched off; only switching on selects the tab.
        TutorialButton->OnValueChanged().AddListener([this](bool on) { if (on) OnTopClick(TAB_TUTORIALS); });
    }
    if (ChallengesButton != nullptr)
    {
        ChallengesButton->OnValueChanged().AddListener([this](bool on) { if (on) OnTopClick(TAB_COLLECTIONS); });
    }
    BindClick(ButtonHelp, [this] { OnHelpClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
}

engine::Task<ResourceService::LoadingResult> Collections::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, parameters);
    SetText(Description, GetDescriptionText());
    if (!back)
    {
        // Without this reset, ShowPanel would take the tab for already shown and return before
        // loading its list. Coming back skips it and keeps the tab as it was.
        mActivePanel = -1;
        const auto* own = dynamic_cast<const Parameters*>(parameters.get());
        // Missing parameters, or any other flags, open the tutorials tab.
        if (own != nullptr && own->Flags == ChallengeFlags::Collection)
        {
            mSortOrder = ChallengeSearchType::Challenges;
            SetPanel(TAB_COLLECTIONS);
        }
        else
        {
            mSortOrder = ChallengeSearchType::Tutorials;
            SetPanel(TAB_TUTORIALS);
        }
    }
    result.Combine(co_await SwitchToMenu2d());
    co_return result;
}

void Collections::OnBackClick()
{
    if (IsOpen())
    {
        MenuPage::OnBackClick();
    }
}

void Collections::OnHelpClick()
{
    // The help text depends on the active tab, so there is none to show before a tab is set.
    if (!IsOpen() || mActivePanel < 0)
    {
        return;
    }
    OpenPopup(typeid(HelpPopup),
              std::make_shared<HelpPopup::Parameters>(mActivePanel == TAB_COLLECTIONS ? "collections" : "tutorials", ""));
}

void Collections::OnTopClick(int panelIdx)
{
    if (IsOpen())
    {
        SetPanel(panelIdx);
    }
}

// Answers from the toggle and not from mActivePanel; an index other than the two tabs gives false.
bool Collections::IsPanelActive(int panelIdx) const
{
    const engine::Toggle* toggle = panelIdx == TAB_TUTORIALS     ? TutorialButton
                                   : panelIdx == TAB_COLLECTIONS ? ChallengesButton
                                                                 : nullptr;
    return toggle != nullptr && toggle->IsOn();
}

// Any language but German gets the English text, as does a missing translation database.
std::string Collections::GetDescriptionText()
{
    const TranslationDB* translations = TranslationDB::Get();
    if (translations != nullptr && translations->Language() == TranslationDB::ELanguage::German)
    {
        return "Klicke auf ein Tutorial um zu beginnen!\nTutorials verbrauchen keine Startpunkte. Skigebiete sind "
               "frei verfügbar.";
    }
    return "Click on a tutorial to begin!\nPlaying tutorials does not consume start-points.Ski areas are open for "
           "everyone.";
}

void Collections::SetPanel(int idx)
{
    StartTask(ShowPanel(idx));
}

// Marks the tab, swaps the panels and reloads the list; for the tab already shown only the toggles
// are set.
engine::Task<void> Collections::ShowPanel(int idx)
{
    if (TutorialButton != nullptr)
    {
        // Set without notice, since a normal change would call OnTopClick and start this task
        // again. It also comes before the early return, so a second click on the active tab leaves
        // its toggle on.
        TutorialButton->SetIsOnWithoutNotify(idx == TAB_TUTORIALS);
    }
    if (ChallengesButton != nullptr)
    {
        ChallengesButton->SetIsOnWithoutNotify(idx == TAB_COLLECTIONS);
    }
    if (mActivePanel == idx)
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
    // Set before the requests are awaited, so a repeated click meanwhile returns early and does
    // not load the list twice.
    mActivePanel = idx;
    if (idx == TAB_TUTORIALS)
    {
        mSortOrder = ChallengeSearchType::Tutorials;
    }
    else if (idx == TAB_COLLECTIONS)
    {
        mSortOrder = ChallengeSearchType::Challenges;
    }
    if (mChallengesController != nullptr)
    {
        // Replies are not read: the panel shows the shared list as it stands.
        (void)co_await mChallengesController->UpdateChallengeList(mSortOrder, false);
        (void)co_await mChallengesController->GetChallenges(0, ListItemCount);
    }
    // The tab may have changed while the requests were awaited, so mActivePanel is read again here
    // and not idx. It also guards against a tab without a panel.
    if (mActivePanel >= 0 && mActivePanel < static_cast<int>(Panels.size()) &&
        Panels[static_cast<std::size_t>(mActivePanel)] != nullptr)
    {
        ChallengePanelElementBase* panel = Panels[static_cast<std::size_t>(mActivePanel)];
        // The task belongs to the panel and not to this page, and reads the shared list in place.
        panel->StartTask(panel->UpdateList(&StateService::Get().GameStateData->ChallengeList));
    }
    if (mMenuManager != nullptr)
    {
        mMenuManager->OpenPageHelpOnFirstVisit(idx == TAB_TUTORIALS ? ConfigData::EMenuPageId::Tutorials
                                                                    : ConfigData::EMenuPageId::Collections);
    }
}

void Collections::OnChallengeSelect(const std::string& challengeId)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(OpenDetails(challengeId));
}

// The id is taken by value because the task may outlive the string the click handler refers to.
engine::Task<void> Collections::OpenDetails(std::string challengeId)
{
    if (mChallengesController == nullptr)
    {
        co_return;
    }
    std::shared_ptr<ChallengeData> data = co_await mChallengesController->GetChallengeDetails(challengeId);
    // A null record is the sign of failure; the player stays on this page and sees a message.
    if (data == nullptr)
    {
        QueueMessage("Challenge data request failed");
        co_return;
    }
    TransitionTo(typeid(CollectionDetails), std::make_shared<CollectionDetails::Parameters>(data));
}

void Collections::RemapReferences(const engine::CloneContext& context)
{
    // The loop variable is a reference to the pointer, so Remap changes the entry in Panels
    // itself.
    for (ChallengePanelElementBase*& panel : Panels)
    {
        context.Remap(panel);
    }
    context.Remap(TutorialButton);
    context.Remap(ChallengesButton);
    context.Remap(Description);
    context.Remap(ButtonHelp);
    context.Remap(ButtonBack);
}

} // namespace korveld::menu
