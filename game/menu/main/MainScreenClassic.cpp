/*
 * Runs the start page of the menu: badges, news ticker, challenge lists, and the buttons leading
 * to other pages and popups. Setup binds the widgets and buttons once; Open then refills badges,
 * lists and points from StateService and the controllers each time the page is shown. Button
 * handlers pass through Act and then call one of the Open… helpers or start a coroutine that
 * awaits a popup. The 3D scene lends the page its ticker and frame timer between
 * On3dSceneRegistered and On3dSceneUnregistered, so those pointers can be null at other times.
 */
#include "game/menu/main/MainScreenClassic.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IMainScreenController.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPurchaseController.h"
#include "game/core/AreaDB.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/collections/Collections.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/main/IAPPopup.h"
#include "game/menu/main/NewsPopup.h"
#include "game/menu/profile/Player.h"
#include "game/model/ChallengeOverview.h"

#include <algorithm>

namespace korveld::menu
{

// ---- MainscreenChallengeElement ----

void MainscreenChallengeElement::Setup(const std::string& id, const std::string& description, ChallengeFlags flags,
                                       bool active, std::int32_t /*status*/, Callback callback)
{
    mId = id;
    mFlags = flags;
    mCallback = std::move(callback);
    if (DescriptionText != nullptr)
    {
        DescriptionText->SetText(description);
    }
    // Stays null for a flag value the switch doesn't name; the type image then keeps the sprite it
    // has, while the participation mark is still shown.
    const std::string* type = nullptr;
    bool showParticipation = true;
    switch (flags)
    {
    case ChallengeFlags::None:
        type = &SpriteCommunity;
        break;
    case ChallengeFlags::CommunityFeatured:
        type = &SpriteFeaturedCompetition;
        break;
    case ChallengeFlags::CommunityCup:
        type = &SpriteFeaturedCup;
        break;
    case ChallengeFlags::OfficialRegular:
        type = &SpriteOfficialCompetition;
        break;
    case ChallengeFlags::OfficialCup:
        type = &SpriteOfficialCup;
        break;
    case ChallengeFlags::Collection:
        type = &SpriteChallenge;
        // Tutorials and collections have no participation mark, so for them the active argument
        // has no visible effect.
        showParticipation = false;
        break;
    case ChallengeFlags::Tutorial:
        type = &SpriteTutorial;
        showParticipation = false;
        break;
    }
    if (ChallengeTypeImage != nullptr && type != nullptr)
    {
        ChallengeTypeImage->SetSpritePath(*type);
    }
    if (ParticipationImage != nullptr)
    {
        ParticipationImage->GetGameObject()->SetActive(showParticipation);
        if (showParticipation)
        {
            ParticipationImage->SetSpritePath(active ? SpriteActive : SpriteUpcoming);
        }
    }
}

void MainscreenChallengeElement::OnClick()
{
    // Calling an empty std::function would throw, so an element set up without a callback ignores
    // clicks.
    if (mCallback)
    {
        mCallback(mId, mFlags);
    }
}

void MainscreenChallengeElement::RemapReferences(const engine::CloneContext& context)
{
    // Template elements are cloned for each list row. Object pointers have to be remapped, or a
    // copy would go on writing to the widgets of its source; ids and sprite paths are plain values
    // and need nothing.
    context.Remap(ChallengeTypeImage);
    context.Remap(ParticipationImage);
    context.Remap(DescriptionText);
}

// ---- The competitions tab ----

CompetitionsTabEntries CompetitionsTabEntries::Select(const ChallengeOverview& overview, int tutorialsMax,
                                                      int competitionsMax)
{
    // Fills two lists in a fixed order of priority, where earlier groups can crowd out later ones.
    // With tutorialsMax 3, two tutorials and four collections, the left list gets both tutorials
    // and one collection.
    CompetitionsTabEntries entries;
    const auto take = [](std::vector<Item>& list, const std::vector<ChallengeOverview::Entry>& group, int max,
                         bool useActive)
    {
        for (const ChallengeOverview::Entry& entry : group)
        {
            // The limit applies to the whole list and not to the group, because successive calls
            // append to the same list. The cast keeps the comparison signed, so a zero or negative
            // limit gives an empty list.
            if (static_cast<int>(list.size()) >= max)
            {
                return;
            }
            // The left list passes useActive as false and its entries count as active whatever the
            // overview says; the right list carries over the real state.
            list.push_back({entry.Id, entry.Name, entry.Flags, useActive ? entry.Active : true, entry.Status});
        }
    };
    take(entries.Left, overview.Tutorials, tutorialsMax, false);
    take(entries.Left, overview.Collections, tutorialsMax, false);
    take(entries.Right, overview.Official, competitionsMax, true);
    take(entries.Right, overview.Featured, competitionsMax, true);
    take(entries.Right, overview.Community, competitionsMax, true);
    // Taken from the full groups before any limit, and without community entries. Two official,
    // three featured and ten community entries give 5, however many rows are listed.
    entries.CompetitionCount = static_cast<int>(overview.Official.size() + overview.Featured.size());
    return entries;
}

void MainscreenTabCompetitions::Setup(bool enableNewUi, MainscreenChallengeElement::Callback challengeCallback,
                                      MainscreenChallengeElement::Callback competitionCallback)
{
    // Stored before UpdateChallenges runs below, since that hands copies of them to the new
    // elements.
    mChallengeCallback = std::move(challengeCallback);
    mCompetitionCallback = std::move(competitionCallback);
    if (OldTabText != nullptr)
    {
        OldTabText->SetActive(!enableNewUi);
    }
    for (engine::GameObject* box : {TutorialsBox, CompetitionsBox})
    {
        if (box != nullptr)
        {
            box->SetActive(enableNewUi);
        }
    }
    if (enableNewUi)
    {
        UpdateChallenges();
    }
}

void MainscreenTabCompetitions::UpdateChallenges()
{
    // Both lists are rebuilt together or not at all: if either root is missing, the other keeps
    // its present rows.
    if (ChallengesRoot == nullptr || CompetitionsRoot == nullptr)
    {
        return;
    }
    // The page sets this tab up again on each opening, so old rows must go first or the lists
    // would grow with every visit.
    ClearChildren(*ChallengesRoot, ChallengesElementTemplate);
    ClearChildren(*CompetitionsRoot, ChallengesElementTemplate);
    const CompetitionsTabEntries entries = CompetitionsTabEntries::Select(StateService::Get().ChallengeOverview,
                                                                          TutorialsMaxCount, CompetitionsMaxCount);
    const auto fill = [this](engine::RectTransform& root, const std::vector<CompetitionsTabEntries::Item>& items,
                             const MainscreenChallengeElement::Callback& callback)
    {
        if (ChallengesElementTemplate == nullptr)
        {
            return;
        }
        for (const CompetitionsTabEntries::Item& item : items)
        {
            engine::GameObject* object = InstantiateFromTemplate(*ChallengesElementTemplate, root);
            auto* element = object->GetComponent<MainscreenChallengeElement>();
            if (element == nullptr)
            {
                continue;
            }
            element->Setup(item.Id, item.Name, item.Flags, item.Active, item.Status, callback);
            if (auto* button = object->GetComponent<engine::Button>())
            {
                // The raw pointer is enough here because the button and the element are components
                // of the same object. The id and flags are read from the element at the time of
                // the click.
                button->OnClick().AddListener([element] { element->OnClick(); });
            }
        }
    };
    fill(*ChallengesRoot, entries.Left, mChallengeCallback);
    // The two columns differ only in their callback: the left one leads to the collections page,
    // the right one to the challenges page.
    fill(*CompetitionsRoot, entries.Right, mCompetitionCallback);
    if (CompetitionsText != nullptr)
    {
        CompetitionsText->SetText(TranslationDB::Get("Competitions") + " (" +
                                  std::to_string(entries.CompetitionCount) + ")");
    }
}

void MainscreenTabCompetitions::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(OldTabText);
    context.Remap(TutorialsBox);
    context.Remap(CompetitionsBox);
    context.Remap(CompetitionsText);
    context.Remap(ChallengesRoot);
    context.Remap(CompetitionsRoot);
    context.Remap(ChallengesElementTemplate);
}

// ---- MainScreenClassic ----

void MainScreenClassic::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    // Must be filled before the badges are made, as each of them is given the address of this
    // member.
    mColors = {menuManager->TextColorDefault, menuManager->TextColorDefaultBright, menuManager->TextColorWarning};
    mBadges.Notifications = CountCircle(NotificationsCount, &mColors);
    mBadges.Shop = CountCircle(ShopCount, &mColors);
    mBadges.News = CountCircle(NewsCount, &mColors);
    mBadges.Challenges = CountCircle(ChallengesCount, &mColors);
    mNotifications.Bind(&mBadges.Notifications, NotificationsButton);
    // Nothing to count until the lists arrive.
    for (CountCircle* badge : {&mBadges.Notifications, &mBadges.News, &mBadges.Challenges})
    {
        // The shop badge is left out because it shows no number; UpdateShopCounter only switches
        // its visibility.
        badge->SetCounter(0);
    }
    // May be null, so each later use in this class checks it first.
    mMainScreenController = ControllerManager::TryGetController<IMainScreenController>();
    mVersionCheck = VersionCheck();
    // Both ticker calls do nothing while there is no ticker object. On3dSceneRegistered repeats
    // them when the scene brings one.
    SetupTicker();
    RefreshTicker();
    // The handlers capture this page, so a cloned page needs its own Setup call to have its
    // buttons act on itself.
    BindButton(Buttons.Tracks, [this] { OnTracksClick(); });
    BindButton(Buttons.Competitions, [this] { OnCompetitionsClick(); });
    BindButton(Buttons.Challenges, [this] { OnChallengesClick(); });
    BindButton(Buttons.Player, [this] { OnPlayerClick(); });
    BindButton(Buttons.Logout, [this] { OnLogoutClick(); });
    BindButton(Buttons.Config, [this] { OnConfigClick(); });
    BindButton(NotificationsButton, [this] { OnNotificationsClick(); });
    BindButton(Buttons.News, [this] { OnNewsButtonClick(); });
    BindButton(Buttons.Web, [this] { OnWebButtonClick(); });
    BindButton(Buttons.Shop, [this] { OnShopClick(); });
    BindButton(Buttons.Creationpoints, [this] { OnCreationpointsButtonClick(); });
}

engine::Task<void> MainScreenClassic::Prepare()
{
    co_await MenuPage::Prepare();
    // The scene service is optional; without it the page is prepared with no scene switch.
    if (SceneService* scenes = ServiceManager::TryGet<SceneService>())
    {
        (void)co_await scenes->SwitchScenes(ESceneState::Menu3d, true, -1);
    }
}

engine::Task<ResourceService::LoadingResult> MainScreenClassic::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    // The base page opens first, and its loading result is what the caller gets at the end;
    // nothing below changes it.
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    // Clears the previous count. The real one comes from UpdateNewsCount, either further down or
    // when the news request answers.
    mBadges.News.SetCounter(0);
    if (ChallengesCount.Object != nullptr)
    {
        const ChallengeOverview& overview = StateService::Get().ChallengeOverview;
        // Community entries count here, unlike in the heading of the competitions tab. With two
        // official, three featured and ten community entries the badge says 15 and the heading 5.
        mBadges.Challenges.SetCounter(
            static_cast<int>(overview.Official.size() + overview.Featured.size() + overview.Community.size()));
    }
    if (CompetitionsTab != nullptr)
    {
        CompetitionsTab->Setup(
            true, [this](const std::string& id, ChallengeFlags flags) { OnChallengeClick(id, flags); },
            [this](const std::string& id, ChallengeFlags flags) { OnCompetitionClick(id, flags); });
    }
    mNotifications.Request(*this);
    // News is requested only when the page is entered forwards. Coming back from another page
    // shows the news already held by the controller.
    if (!back && mMainScreenController != nullptr)
    {
        mMainScreenController->UpdateNews([this](bool success, const std::string& message)
                                          { NewsCallback(success, message); },
                                          [this] { ImageCallback(); });
    }
    UpdatePointsUI();
    UpdateShopCounter();
    // A missing scene manager is logged but doesn't stop the page from opening; only the news
    // count and the player model are skipped.
    if (mMenuManager->GetMenuSceneManager() == nullptr)
    {
        engine::Log::Error("error, scene manager not found");
    }
    else if (mMainScreenController != nullptr)
    {
        UpdateNewsCount();
        // Awaited, so the steps below and the end of Open wait until the model load has finished.
        co_await mMainScreenController->LoadPlayerModel();
    }
    if (StateService::Get().ConfigState.FirstStart)
    {
        // Started as a separate task so that the measurement doesn't hold up Open. FrameTimer is
        // null here if no scene has supplied one.
        StartTask(FirstStartFrameTiming(FrameTimer));
    }
    mVersionCheck.Run(*this);
    co_return result;
}

engine::Task<void> MainScreenClassic::OnClosed(std::type_index nextPageType)
{
    co_await MenuPage::OnClosed(nextPageType);
    // The profile shows the same skier; every other page lets it go.
    if (mMainScreenController != nullptr && !IsProfilePage(nextPageType))
    {
        // Runs for each next page except the profile. Open loads the model again when the player
        // returns.
        mMainScreenController->ReleasePlayerModel();
    }
}

void MainScreenClassic::On3dSceneRegistered()
{
    korveld::MenuSceneManager* scene = mMenuManager != nullptr ? mMenuManager->GetMenuSceneManager() : nullptr;
    if (scene == nullptr)
    {
        return;
    }
    if (scene->GetNewsTickerElement() != nullptr)
    {
        // A scene without a ticker leaves the current one in place, whereas the frame timer below
        // is replaced in any case, even by null.
        NewsTicker = scene->GetNewsTickerElement();
        SetupTicker();
        RefreshTicker();
    }
    FrameTimer = scene->GetFrameTimer();
}

void MainScreenClassic::On3dSceneUnregistered()
{
    // Both objects come from the scene that is going away. With the pointers cleared, the ticker
    // methods become no-ops until the next scene registers.
    NewsTicker = nullptr;
    FrameTimer = nullptr;
}

void MainScreenClassic::OnRemoteConfigUpdate()
{
    // Repeats two checks made by Open, so a configuration arriving while the page is already
    // showing still takes effect.
    UpdateShopCounter();
    mVersionCheck.Run(*this);
}

void MainScreenClassic::OnWorldTriggerClick(MenuSceneManager::EPage pageTrigger)
{
    // Clicks in the 3D world skip Act: they make no click sound from here, and the course and
    // competition pages open with a delay of zero instead of PAGE_DELAY.
    if (!IsOpen())
    {
        return;
    }
    switch (pageTrigger)
    {
    case MenuSceneManager::EPage::Player:
        OpenProfile();
        break;
    case MenuSceneManager::EPage::Tracks:
        OpenCourseBrowser(0.0f);
        break;
    case MenuSceneManager::EPage::Challenges:
        OpenCompetitions("", ChallengeFlags::None, 0.0f);
        break;
    default:
        break;
    }
}

// Gate for the button handlers: it plays the click sound and returns true only while the page is
// open. A handler must return without doing anything on false, otherwise a click during a page
// change could start a second transition.
bool MainScreenClassic::Act()
{
    if (!IsOpen())
    {
        return false;
    }
    PlayClick();
    return true;
}

// The ways to the other pages. Each target page wires itself in here when it joins the menu; an empty id opens
// the page without parameters.

void MainScreenClassic::OpenCourseBrowser(float delay)
{
    TransitionTo(typeid(Tracks), nullptr, delay);
}

void MainScreenClassic::OpenCompetitions(const std::string& id, ChallengeFlags flags, float delay)
{
    // The flags travel only together with an id; with an empty id they are dropped.
    TransitionTo(typeid(Challenges), id.empty() ? nullptr : std::make_shared<Challenges::Parameters>(id, flags), delay);
}

void MainScreenClassic::OpenCollections(const std::string& id, ChallengeFlags flags, float delay)
{
    TransitionTo(typeid(Collections), id.empty() ? nullptr : std::make_shared<Collections::Parameters>(id, flags),
                 delay);
}

void MainScreenClassic::OpenProfile()
{
    TransitionTo(typeid(Player));
}

void MainScreenClassic::OpenAreaPreview(int areaId)
{
    TransitionTo(typeid(AreaPreview), std::make_shared<AreaPreview::Parameters>(areaId, WeatherType::Sun));
}

bool MainScreenClassic::IsProfilePage(std::type_index pageType) const
{
    // Compares exact types, so a page class derived from Player would not match and the model
    // would be released.
    return pageType == typeid(Player);
}

void MainScreenClassic::OnTracksClick()
{
    if (Act())
    {
        OpenCourseBrowser(PAGE_DELAY);
    }
}

void MainScreenClassic::OnCompetitionsClick()
{
    if (Act())
    {
        // The button and page names cross over: the competitions button leads to the Challenges
        // page, and the challenges button below to Collections.
        OpenCompetitions("", ChallengeFlags::None, PAGE_DELAY);
    }
}

void MainScreenClassic::OnChallengesClick()
{
    if (Act())
    {
        OpenCollections("", ChallengeFlags::None, PAGE_DELAY);
    }
}

void MainScreenClassic::OnPlayerClick()
{
    if (Act())
    {
        OpenProfile();
    }
}

void MainScreenClassic::OnChallengeClick(const std::string& id, ChallengeFlags flags)
{
    if (Act())
    {
        OpenCollections(id, flags, PAGE_DELAY);
    }
}

void MainScreenClassic::OnCompetitionClick(const std::string& id, ChallengeFlags flags)
{
    if (Act())
    {
        OpenCompetitions(id, flags, PAGE_DELAY);
    }
}

void MainScreenClassic::OnLogoutClick()
{
    if (Act())
    {
        // The handler itself does no more than go back one page.
        TransitionBack();
    }
}

void MainScreenClassic::OnConfigClick()
{
    if (Act())
    {
        // Showing a popup is a coroutine that waits for the answer; starting it as a task lets the
        // click handler return at once.
        StartTask(ShowSettingsModal(*this));
    }
}

void MainScreenClassic::OnNotificationsClick()
{
    if (Act())
    {
        StartTask(mNotifications.Show(*this));
    }
}

void MainScreenClassic::OnNewsButtonClick()
{
    if (Act())
    {
        StartTask(ShowNews());
    }
}

void MainScreenClassic::OnWebButtonClick()
{
    if (Act())
    {
        StartTask(ShowWebLinks());
    }
}

void MainScreenClassic::OnShopClick()
{
    if (Act())
    {
        StartTask(ShowShop());
    }
}

void MainScreenClassic::OnCreationpointsButtonClick()
{
    if (!Act())
    {
        return;
    }
    auto* player = ControllerManager::GetController<IPlayerController>();
    std::string text = TranslationDB::Get("You currently have {0} creation points. Use these to publish new tracks or "
                                          "challenges. You can earn additional points by participating in challenges.");
    // Replaces the first placeholder only; 3 is the length of "{0}". With 12 points the text reads
    // "You currently have 12 creation points." A translation without the placeholder is shown
    // unchanged.
    if (const std::size_t at = text.find("{0}"); at != std::string::npos)
    {
        text.replace(at, 3, std::to_string(player != nullptr ? player->Creationpoints() : 0));
    }
    QueueMessage(text);
}

void MainScreenClassic::OnNewsTickerItemClick(int index)
{
    // The clicked ticker index becomes the first item shown in the news popup.
    OpenNews(index, false);
}

void MainScreenClassic::OnNewsUrlClick(int /*index*/, const std::string& url)
{
    if (IsOpen() && mMainScreenController != nullptr)
    {
        // The callback for internal links is empty, so such a link opens no other menu page from
        // here.
        mMainScreenController->FollowLink(url, [](EInternalLink, const std::string&, const std::string&) {});
    }
}

engine::Task<void> MainScreenClassic::ShowNews()
{
    // Waits until the popup is closed before marking the news as read; OpenNews marks it right
    // after opening.
    co_await OpenNewsModal(0);
    MarkNewsRead();
}

void MainScreenClassic::MarkNewsRead()
{
    if (mMainScreenController != nullptr)
    {
        mMainScreenController->SetNewsAsRead();
    }
    // Has to follow SetNewsAsRead, since it reads the unread count back from the controller.
    UpdateNewsCount();
}

std::shared_ptr<Popup::IParameters> MainScreenClassic::NewsParameters(int firstItem)
{
    return std::make_shared<NewsPopup::Parameters>([this](int index, const std::string& url)
                                                   { OnNewsUrlClick(index, url); },
                                                   firstItem);
}

engine::Task<void> MainScreenClassic::OpenNewsModal(int firstItem)
{
    (void)co_await DisplayPopupModal(typeid(NewsPopup), NewsParameters(firstItem));
}

void MainScreenClassic::OpenNews(int firstItem, bool /*modal*/)
{
    OpenPopup(typeid(NewsPopup), NewsParameters(firstItem));
    MarkNewsRead();
}

engine::Task<void> MainScreenClassic::ShowWebLinks()
{
    // The order of the options matters: the answer is an index, with 0 for the forum, 1 for
    // Discord and 2 for cancel.
    auto parameters = std::make_shared<ConfigOptionPopup::Parameters>(
        std::vector<std::string>{"Forum", "Discord", TranslationDB::Get("Cancel")}, nullptr);
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(ConfigOptionPopup), parameters);
    // Casting a null pointer gives null, so a popup closed without a result ends in the same
    // branch as cancel.
    const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(result.get());
    if (choice == nullptr || (choice->SelectedOption != 0 && choice->SelectedOption != 1))
    {
        co_return;
    }
    const std::optional<std::string> url =
        StateService::Get().AppConfig.Get(choice->SelectedOption == 0 ? "ForumURL" : "DiscordURL");
    // Covers both a key that is absent and one that is present but empty.
    if (!url || url->empty())
    {
        engine::Log::Warning("no community address configured");
        co_return;
    }
    if (auto opened = engine::Platform::Get().OpenUrl(*url); !opened)
    {
        engine::Log::Warning("could not open " + *url + ": " + opened.Error());
    }
}

engine::Task<void> MainScreenClassic::ShowShop()
{
    // Guests get a message instead of the shop, before any popup is created.
    if (StateService::Get().PlayerState.IsGuest())
    {
        QueueMessage(TranslationDB::Get("Please register to use the ingame shop."));
        co_return;
    }
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(IAPPopup));
    // Comes before the answer is examined, so the points are refreshed however the shop was
    // closed.
    UpdatePointsUI();
    // Points into result, which must stay alive for as long as answer is used.
    const auto* answer = dynamic_cast<const IAPPopup::Result*>(result.get());
    if (answer == nullptr || answer->Status != IAPPopup::Result::EStatus::Preview)
    {
        co_return;
    }
    // The answer holds a player item id, not an area id; the lookup gives null if the item stands
    // for no area. Areas that are neither released nor in testing are passed over without a
    // message.
    const AreaData* area = ShopPreviewArea(answer->ItemId);
    if (area != nullptr && (area->Availability == AreaData::EAvailability::Released ||
                            area->Availability == AreaData::EAvailability::Testing))
    {
        OpenAreaPreview(area->Id);
    }
}

void MainScreenClassic::NewsCallback(bool success, const std::string& message)
{
    if (!success)
    {
        // After a failed update the ticker and the badge keep what they showed before.
        engine::Log::Error("could not update news: " + message);
        return;
    }
    RefreshTicker();
    UpdateNewsCount();
}

void MainScreenClassic::ImageCallback()
{
    // The popup is told about new pictures only while it is visible; the ticker is refreshed
    // either way.
    if (auto* news = mMenuManager != nullptr ? mMenuManager->GetPopup<NewsPopup>() : nullptr; news != nullptr && news->IsVisible())
    {
        news->ImageUpdate();
    }
    RefreshTicker();
}

void MainScreenClassic::UpdatePointsUI()
{
    if (RacestartsButton != nullptr)
    {
        // Nothing in this class shows this button again; it is hidden on every refresh of the
        // points.
        RacestartsButton->SetActive(false);
    }
    if (CreationpointsText == nullptr)
    {
        return;
    }
    auto* player = ControllerManager::GetController<IPlayerController>();
    const int points = player != nullptr ? player->Creationpoints() : 0;
    CreationpointsText->SetText(std::to_string(points));
    // Zero points already use the warning colour, and one point is enough for the bright one.
    // Without a player controller the text is 0 in the warning colour.
    CreationpointsText->SetColor(points <= 0 ? mColors.Warning : mColors.DefaultBright);
}

void MainScreenClassic::UpdateShopCounter()
{
    auto* purchases = ControllerManager::TryGetController<IPurchaseController>();
    const int sales = purchases != nullptr ? purchases->GetSaleCount() : 0;
    // One sale or twenty look the same: the badge is merely on or off, and it stays off without a
    // purchase controller.
    mBadges.Shop.SetVisible(sales > 0);
}

void MainScreenClassic::UpdateNewsCount()
{
    mBadges.News.SetCounter(mMainScreenController != nullptr ? mMainScreenController->GetUnreadNewsCount() : 0);
}

NewsTickerPanelElement* MainScreenClassic::Ticker() const
{
    // Looked up afresh on each call, so no component pointer can outlive NewsTicker. Null means
    // either no object or an object without the component.
    return NewsTicker != nullptr ? NewsTicker->GetComponent<NewsTickerPanelElement>() : nullptr;
}

void MainScreenClassic::SetupTicker()
{
    if (NewsTickerPanelElement* ticker = Ticker())
    {
        ticker->Setup([this](int index) { OnNewsTickerItemClick(index); });
    }
}

void MainScreenClassic::RefreshTicker()
{
    if (NewsTickerPanelElement* ticker = Ticker())
    {
        ticker->Refresh();
    }
}

void MainScreenClassic::RemapReferences(const engine::CloneContext& context)
{
    // The badge widgets are nested in structs, so their three pointers are remapped one by one.
    // Setup builds the badges from them and must therefore run on a clone after this.
    for (CountCircle::Widgets* badge : {&NotificationsCount, &ShopCount, &NewsCount, &ChallengesCount})
    {
        context.Remap(badge->Object);
        context.Remap(badge->Background);
        context.Remap(badge->Text);
    }
    context.Remap(NotificationsButton);
    context.Remap(CreationpointsText);
    context.Remap(RacestartsButton);
    context.Remap(NewsTicker);
    context.Remap(FrameTimer);
    context.Remap(CompetitionsTab);
    // The button is taken by reference to its pointer, so that Remap changes the member itself and
    // not a copy.
    VisitButtons(Buttons, [&](const char*, engine::Button*& button) { context.Remap(button); });
}

} // namespace korveld::menu
