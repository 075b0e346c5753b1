#pragma once

// What both main-screen layouts share: their buttons, the once-per-run version check, the first-start frame-time
// measurement and the settings and notifications popups they open.

#include "engine/async/Task.h"

#include <functional>
#include <string>

namespace korveld::engine
{
class Button;
class GameObject;
} // namespace korveld::engine

namespace korveld::menu
{
class CountCircle;
}

namespace korveld
{
class MenuPage;
} // namespace korveld

namespace korveld::menu
{

/// The main screen's buttons, each bound to one action of the page (any may be missing in a layout).
struct MainScreenButtons
{
    engine::Button* Tracks = nullptr;
    engine::Button* Competitions = nullptr;
    engine::Button* Challenges = nullptr;
    engine::Button* Player = nullptr;
    engine::Button* Logout = nullptr;
    engine::Button* Config = nullptr;
    engine::Button* Notifications = nullptr;
    engine::Button* News = nullptr;
    engine::Button* Web = nullptr;
    engine::Button* Shop = nullptr;
    engine::Button* Creationpoints = nullptr;
    engine::Button* Weather = nullptr;
    engine::Button* PlayerSettings = nullptr;
};

/// Visits the buttons by their scene-file names.
template <class V> void VisitButtons(MainScreenButtons& b, V&& v)
{
    v("ButtonTracks", b.Tracks);
    v("ButtonCompetitions", b.Competitions);
    v("ButtonChallenges", b.Challenges);
    v("ButtonPlayer", b.Player);
    v("ButtonLogout", b.Logout);
    v("ButtonConfig", b.Config);
    v("ButtonNotifications", b.Notifications);
    v("ButtonNews", b.News);
    v("ButtonWeb", b.Web);
    v("ButtonShop", b.Shop);
    v("ButtonCreationpoints", b.Creationpoints);
    v("ButtonWeather", b.Weather);
    v("ButtonPlayerSettings", b.PlayerSettings);
}

/// Adds `action` to the button's clicks (a missing button is skipped).
void BindButton(engine::Button* button, std::function<void()> action);

/// The version check of the main screens: runs its body once per page (the first call only); an error message on
/// screen at that moment means no version message at all.
class VersionCheck
{
public:
    void Run(MenuPage& page);
    bool Checked() const { return mChecked; }

private:
    bool mChecked = false;
};

/// Measures the frame time on the first start (0 without a frame timer) and lets the settings pick the quality.
engine::Task<void> FirstStartFrameTiming(engine::GameObject* frameTimer);

/// The settings popup shown modally; afterwards the 3D scene's camera follows the post-processing setting and a
/// change that needs a restart is announced.
engine::Task<void> ShowSettingsModal(MenuPage& page);
/// The notifications badge and button of a main screen: the badge counts the player's notifications and the
/// button opens them while there are any.
class NotificationsControl
{
public:
    /// Either may be null.
    void Bind(CountCircle* badge, engine::Button* button);
    /// The badge shows the number of notifications; the button is interactable exactly when there are any.
    void Refresh();
    /// Turns the button off and asks the notifications controller for the list: success refreshes, a failure
    /// queues its message on `page`. `page` must outlive the answer (it owns this control).
    void Request(MenuPage& page);
    /// The notifications popup shown modally, refreshing when it closes and once more afterwards.
    engine::Task<void> Show(MenuPage& page);

private:
    CountCircle* mBadge = nullptr;
    engine::Button* mButton = nullptr;
};

/// Logs that the page a main-screen button leads to is not part of the menu yet.
void LogMissingPage(const std::string& page);

} // namespace korveld::menu
