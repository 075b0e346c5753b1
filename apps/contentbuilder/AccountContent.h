#pragma once

// Layout of the account screens: the login page and the welcome, terms, registration, password-reset and
// password-change popups, and the count badge. Each builder answers the members its screen binds.

#include "game/menu/ChangePasswordPopup.h"
#include "game/menu/CountCircle.h"
#include "game/menu/GuestLicensePopup.h"
#include "game/menu/LoginPage.h"
#include "game/menu/RegisterPopup.h"
#include "game/menu/ResetPasswordPopup.h"
#include "game/menu/SettingsPopup.h"
#include "game/menu/WelcomePopup.h"

#include <string>
#include <vector>

namespace korveld::engine
{
class RectTransform;
}

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

class UiLayout;

namespace account
{
/// The server entries' names listed in the developer panel.
menu::LoginPage::Widgets BuildLoginPage(UiLayout& ui, engine::RectTransform& parent,
                                        const std::vector<std::string>& servers);
menu::WelcomePopup::Widgets BuildWelcomePopup(UiLayout& ui, engine::RectTransform& parent);
menu::GuestLicensePopup::Widgets BuildGuestLicensePopup(UiLayout& ui, engine::RectTransform& parent);
menu::RegisterPopup::Widgets BuildRegisterPopup(UiLayout& ui, engine::RectTransform& parent);
menu::ResetPasswordPopup::Widgets BuildResetPasswordPopup(UiLayout& ui, engine::RectTransform& parent);
menu::ChangePasswordPopup::Widgets BuildChangePasswordPopup(UiLayout& ui, engine::RectTransform& parent);
menu::SettingsPopup::Widgets BuildSettingsPopup(UiLayout& ui, engine::RectTransform& parent);
/// A badge of `diameter` at the upper-right corner of `parent` (a button).
menu::CountCircle::Widgets BuildCountCircle(UiLayout& ui, engine::RectTransform& parent, float diameter = 30.0f);
/// The login page (the menu's start page from now on) and the account and settings popups as the menu's pages and
/// popups, added to the manager's lists.
void AddAccountScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                       MenuManager& manager);
} // namespace account

} // namespace korveld::content
