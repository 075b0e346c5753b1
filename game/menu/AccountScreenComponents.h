#pragma once

// The account and settings screens as pages and popups of the menu: each component carries its screen's controls
// (bound in the menu scene) and, once the menu manager sets it up, builds the screen on them with the running
// application's controllers and settings. The screens reach the menu through a ScreenHost attached to the manager.

#include "game/core/MenuPage.h"
#include "game/core/Popup.h"
#include "game/menu/ChangePasswordPopup.h"
#include "game/menu/GuestLicensePopup.h"
#include "game/menu/LoginPage.h"
#include "game/menu/RegisterPopup.h"
#include "game/menu/ResetPasswordPopup.h"
#include "game/menu/ScreenHost.h"
#include "game/menu/SettingsPopup.h"
#include "game/menu/WelcomePopup.h"
#include "game/model/util/StringEncryption.h"

#include <memory>
#include <optional>
#include <string>

namespace korveld::menu
{

/// Run-time state of a component that a copy of the component does not share: a copy starts empty.
template <class T> class RuntimeSlot
{
public:
    RuntimeSlot() = default;
    RuntimeSlot(const RuntimeSlot&) {}
    RuntimeSlot& operator=(const RuntimeSlot&) { return *this; }
    RuntimeSlot(RuntimeSlot&&) = delete;
    RuntimeSlot& operator=(RuntimeSlot&&) = delete;

    template <class... Args> T& Emplace(Args&&... args)
    {
        mValue = std::make_unique<T>(std::forward<Args>(args)...);
        return *mValue;
    }
    void Reset() { mValue.reset(); }
    T* Get() const { return mValue.get(); }
    T* operator->() const { return mValue.get(); }
    explicit operator bool() const { return mValue != nullptr; }

private:
    std::unique_ptr<T> mValue;
};

/// The host every screen of one menu shares: attached to the menu manager, page names registered.
ScreenHost& SharedScreenHost(MenuManager* menu);

/// The account popups: the popup component on the screen's root, the screen itself built at set-up.
template <class TScreen> class AccountPopup : public Popup
{
public:
    typename TScreen::Widgets Widgets;

    TScreen* Screen() const { return mScreen.Get(); }

protected:
    RuntimeSlot<TScreen> mScreen;
};

class WelcomeScreen : public AccountPopup<WelcomePopup>
{
public:
    KV_COMPONENT_CLONE(WelcomeScreen)
    std::string TypeName() const override { return "WelcomePopup"; }
    void Setup(MenuManager* menuManager) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

class GuestLicenseScreen : public AccountPopup<GuestLicensePopup>
{
public:
    KV_COMPONENT_CLONE(GuestLicenseScreen)
    std::string TypeName() const override { return "GuestLicensePopup"; }
    void Setup(MenuManager* menuManager) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

class RegisterScreen : public AccountPopup<RegisterPopup>
{
public:
    KV_COMPONENT_CLONE(RegisterScreen)
    std::string TypeName() const override { return "RegisterPopup"; }
    void Setup(MenuManager* menuManager) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

class ResetPasswordScreen : public AccountPopup<ResetPasswordPopup>
{
public:
    KV_COMPONENT_CLONE(ResetPasswordScreen)
    std::string TypeName() const override { return "ResetPasswordPopup"; }
    void Setup(MenuManager* menuManager) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

class ChangePasswordScreen : public AccountPopup<ChangePasswordPopup>
{
public:
    KV_COMPONENT_CLONE(ChangePasswordScreen)
    std::string TypeName() const override { return "ChangePasswordPopup"; }
    void Setup(MenuManager* menuManager) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

/// The settings popup. Openers show it modally and read a Result once it closes.
class ConfigPopup : public AccountPopup<SettingsPopup>
{
public:
    struct Result : IResult
    {
        bool DoSave = false;
        bool ShouldRestart = false;
    };

    KV_COMPONENT_CLONE(ConfigPopup)
    std::string TypeName() const override { return "ConfigPopup"; }
    void Setup(MenuManager* menuManager) override;
    /// Opens the settings screen; its answer becomes this popup's Result.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void RemapReferences(const engine::CloneContext& context) override;
};

/// The menu's start page: the login form. F12 while it has the input focus opens the menu's development page.
class LoginScreen : public MenuPage
{
public:
    KV_COMPONENT_CLONE(LoginScreen)
    std::string TypeName() const override { return "LoginPage"; }

    LoginPage::Widgets Widgets;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    /// Back quits (after storing the form while logged out).
    void OnBackClick() override;
    LoginPage* Screen() const { return mScreen.Get(); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    RuntimeSlot<StringEncryption> mEncryption;
    RuntimeSlot<LoginPage> mScreen;
};

/// Registers the components above with their scene-file fields.
void RegisterAccountScreenComponents();

} // namespace korveld::menu
