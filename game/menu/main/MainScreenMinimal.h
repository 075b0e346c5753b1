#pragma once

#include "game/menu/CountCircle.h"
#include "game/menu/MainScreenBase.h"
#include "game/menu/main/MainScreenShared.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace korveld::engine

namespace korveld
{
class IMainScreenController;
} // namespace korveld

namespace korveld::menu
{

/// One race of the minimal main screen's race series: its background picture, name and dates.
class MainscreenRaceElement : public engine::Component
{
public:
    using Callback = std::function<void(int id)>;

    KV_COMPONENT_CLONE(MainscreenRaceElement)
    std::string TypeName() const override { return "MainscreenRaceElement"; }

    engine::Image* BackgroundImage = nullptr;
    engine::Text* RaceName = nullptr;
    engine::Text* InfoText = nullptr;
    /// Optional; its clicks call OnClick.
    engine::Button* Button = nullptr;

    /// `backgroundImgFile` is a built-in resource path; its sprite is held (one reference) until the element is
    /// destroyed or set up again. `released` does not change the element.
    void Setup(int id, const std::string& backgroundImgFile, const std::string& raceName, const std::string& infoText,
               bool released, Callback callback);
    /// Hands the id to the callback when there is one.
    void OnClick();
    int Id() const { return mId; }

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneContext& context) override;

private:
    void ReleaseBackground();

    int mId = 0;
    std::string mBackgroundImgFile;
    /// Whether a reference of the background is held.
    bool mHoldsBackground = false;
    Callback mCallback;
};

/// The main screen without the 3D menu scene: the races of the scheduled offline race series with their
/// qualification and race dates, the weather choice, the settings, the notifications and the way back to the
/// login page.
class MainScreenMinimal : public MainScreenBase
{
public:
    KV_COMPONENT_CLONE(MainScreenMinimal)
    std::string TypeName() const override { return "MainScreenMinimal"; }

    CountCircle::Widgets NotificationsCount;
    engine::Button* NotificationsButton = nullptr;
    engine::GameObject* FrameTimer = nullptr;
    engine::GameObject* RaceElementTemplate = nullptr;
    engine::RectTransform* RaceListRoot = nullptr;
    /// Sprite paths below the built-in resources, one per weather in the weather's value order.
    std::vector<std::string> WeatherIcons;
    engine::Image* WeatherButtonIcon = nullptr;
    MainScreenButtons Buttons;

    void Setup(MenuManager* menuManager) override;
    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    void OnRemoteConfigUpdate() override;

    // ---- Actions (each acts only while the page is open, after the click sound) ----
    void OnConfigClick();
    void OnNotificationsClick();
    void OnLogoutClick();
    void OnWeatherClick();
    void OnPlayerSettingsClick();
    void OnRaceClick(int id);

    /// "Qualification\n3.7. - 10.7.\nRace\n..." from the four dates, as local days and months without leading
    /// zeros.
    static std::string RaceInfoText(const DateTime& qualiStart, const DateTime& qualiEnd, const DateTime& compStart,
                                    const DateTime& compEnd);

    CountCircle& NotificationsBadge() { return mNotificationsBadge; }
    WeatherType Weather() const { return mWeather; }
    bool CheckedForUpdates() const { return mVersionCheck.Checked(); }
    /// The race elements listed, in order.
    std::vector<MainscreenRaceElement*> RaceElements() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    /// True while the page is open; plays the click sound then.
    bool Act();
    engine::Task<void> UpdateRaces();
    void UpdateWeather();
    engine::Task<void> ChooseWeather();

    MenuTextColors mColors;
    CountCircle mNotificationsBadge;
    NotificationsControl mNotifications;
    VersionCheck mVersionCheck;
    IMainScreenController* mMainScreenController = nullptr;
    WeatherType mWeather = WeatherType::Sun;
};

} // namespace korveld::menu
