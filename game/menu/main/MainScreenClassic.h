#pragma once

#include "game/menu/CountCircle.h"
#include "game/menu/MainScreenBase.h"
#include "game/menu/main/MainScreenShared.h"
#include "game/model/ModelEnums.h"

#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
} // namespace korveld::engine

namespace korveld
{
class ChallengeOverview;
class IMainScreenController;
} // namespace korveld

namespace korveld::menu
{

class NewsTickerPanelElement;

/// One listed competition, collection or tutorial of the main screen's competitions tab.
class MainscreenChallengeElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(MainscreenChallengeElement)
    std::string TypeName() const override { return "MainscreenChallengeElement"; }
    using Callback = std::function<void(const std::string&, ChallengeFlags)>;

    // Sprite paths below the built-in resources.
    engine::Image* ChallengeTypeImage = nullptr;
    engine::Image* ParticipationImage = nullptr;
    engine::Text* DescriptionText = nullptr;
    std::string SpriteOfficialCup;
    std::string SpriteOfficialCompetition;
    std::string SpriteFeaturedCup;
    std::string SpriteFeaturedCompetition;
    std::string SpriteCommunity;
    std::string SpriteTutorial;
    std::string SpriteChallenge;
    std::string SpriteActive;
    std::string SpriteUpcoming;

    /// Text, type icon and participation icon by the flags (`status` changes nothing).
    void Setup(const std::string& id, const std::string& description, ChallengeFlags flags, bool active,
               std::int32_t status, Callback callback);
    void OnClick();
    const std::string& Id() const { return mId; }
    ChallengeFlags Flags() const { return mFlags; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::string mId;
    ChallengeFlags mFlags = ChallengeFlags::None;
    Callback mCallback;
};

/// The entries the competitions tab lists: tutorials then collections on the left, official, featured and then
/// community competitions on the right, each side cut at its maximum.
struct CompetitionsTabEntries
{
    struct Item
    {
        std::string Id;
        std::string Name;
        ChallengeFlags Flags = ChallengeFlags::None;
        bool Active = true;
        std::int32_t Status = 0;
    };
    std::vector<Item> Left;
    std::vector<Item> Right;
    /// Official and featured competitions, listed or not (the tab's title count).
    int CompetitionCount = 0;

    static CompetitionsTabEntries Select(const ChallengeOverview& overview, int tutorialsMax, int competitionsMax);
};

/// The competitions tab: its two lists filled from the challenge overview.
class MainscreenTabCompetitions : public engine::Component
{
public:
    KV_COMPONENT_CLONE(MainscreenTabCompetitions)
    std::string TypeName() const override { return "MainscreenTabCompetitions"; }

    engine::GameObject* OldTabText = nullptr;
    engine::GameObject* TutorialsBox = nullptr;
    engine::GameObject* CompetitionsBox = nullptr;
    engine::Text* CompetitionsText = nullptr;
    engine::RectTransform* ChallengesRoot = nullptr;
    engine::RectTransform* CompetitionsRoot = nullptr;
    engine::GameObject* ChallengesElementTemplate = nullptr;
    int TutorialsMaxCount = 4;
    int CompetitionsMaxCount = 5;

    void Setup(bool enableNewUi, MainscreenChallengeElement::Callback challengeCallback,
               MainscreenChallengeElement::Callback competitionCallback);
    void UpdateChallenges();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    MainscreenChallengeElement::Callback mChallengeCallback;
    MainscreenChallengeElement::Callback mCompetitionCallback;
};

/// The main screen in front of the 3D menu scene: badges for notifications, news, competitions and shop sales,
/// the competitions tab, the creation points, and the ways to the course browser, the competitions, the
/// collections, the profile, the settings, the notifications, the news, the community links and the shop.
class MainScreenClassic : public MainScreenBase
{
public:
    KV_COMPONENT_CLONE(MainScreenClassic)
    std::string TypeName() const override { return "MainScreenClassic"; }

    /// Seconds between a click and the opening of the course browser, competitions or collections.
    static constexpr float PAGE_DELAY = 0.4f;

    CountCircle::Widgets NotificationsCount;
    CountCircle::Widgets ShopCount;
    CountCircle::Widgets NewsCount;
    /// Optional.
    CountCircle::Widgets ChallengesCount;
    engine::Button* NotificationsButton = nullptr;
    engine::Text* CreationpointsText = nullptr;
    engine::GameObject* RacestartsButton = nullptr;
    /// Optional; replaced by the 3D scene's panel when that scene registers.
    engine::GameObject* NewsTicker = nullptr;
    engine::GameObject* FrameTimer = nullptr;
    /// Optional.
    MainscreenTabCompetitions* CompetitionsTab = nullptr;
    MainScreenButtons Buttons;

    void Setup(MenuManager* menuManager) override;
    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnClosed(std::type_index nextPageType) override;
    void On3dSceneRegistered() override;
    void On3dSceneUnregistered() override;
    void OnRemoteConfigUpdate() override;
    void OnWorldTriggerClick(MenuSceneManager::EPage pageTrigger) override;

    // ---- Actions (each acts only while the page is open, after the click sound) ----
    void OnTracksClick();
    void OnCompetitionsClick();
    void OnChallengesClick();
    void OnPlayerClick();
    void OnChallengeClick(const std::string& id, ChallengeFlags flags);
    void OnCompetitionClick(const std::string& id, ChallengeFlags flags);
    void OnLogoutClick();
    void OnConfigClick();
    void OnNotificationsClick();
    void OnNewsButtonClick();
    void OnWebButtonClick();
    void OnShopClick();
    void OnCreationpointsButtonClick();
    void OnNewsTickerItemClick(int index);
    void OnNewsUrlClick(int index, const std::string& url);

    CountCircle& NotificationsBadge() { return mBadges.Notifications; }
    CountCircle& ShopBadge() { return mBadges.Shop; }
    CountCircle& NewsBadge() { return mBadges.News; }
    CountCircle& ChallengesBadge() { return mBadges.Challenges; }
    bool CheckedForUpdates() const { return mVersionCheck.Checked(); }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    /// True while the page is open; plays the click sound then.
    bool Act();
    // The target pages (an empty id: without parameters).
    void OpenCourseBrowser(float delay);
    void OpenCompetitions(const std::string& id, ChallengeFlags flags, float delay);
    void OpenCollections(const std::string& id, ChallengeFlags flags, float delay);
    void OpenProfile();
    void OpenAreaPreview(int areaId);
    bool IsProfilePage(std::type_index pageType) const;
    /// The news popup from `firstItem`; the modal form completes when it closes.
    engine::Task<void> OpenNewsModal(int firstItem);
    std::shared_ptr<Popup::IParameters> NewsParameters(int firstItem);
    void OpenNews(int firstItem, bool modal);
    void MarkNewsRead();
    void NewsCallback(bool success, const std::string& message);
    void ImageCallback();
    void UpdatePointsUI();
    void UpdateShopCounter();
    void UpdateNewsCount();
    void RefreshTicker();
    void SetupTicker();
    NewsTickerPanelElement* Ticker() const;
    engine::Task<void> ShowConfig();
    engine::Task<void> ShowNews();
    engine::Task<void> ShowWebLinks();
    engine::Task<void> ShowShop();

    struct Badges
    {
        CountCircle Notifications;
        CountCircle Shop;
        CountCircle News;
        CountCircle Challenges;
    };
    Badges mBadges;
    MenuTextColors mColors;
    VersionCheck mVersionCheck;
    NotificationsControl mNotifications;
    IMainScreenController* mMainScreenController = nullptr;
};

} // namespace korveld::menu
