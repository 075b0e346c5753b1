/*
 * Connects the account popups, the settings popup and the login page to the controls placed in the
 * menu scene. Registration gives the archive a function that fills each component's Widgets by
 * name, cloning redirects those pointers to the copy, and Setup then builds the screen object that
 * holds the behaviour. That object is created only when the needed controls and services exist, so
 * an empty mScreen means the screen is off. The screens share one ScreenHost. The login page takes
 * pointers to the screens of five popups during its own Setup, so those popups must be set up
 * first.
 */
#include "game/menu/AccountScreenComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IBackendService.h"
#include "game/backend/api/ILoginController.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpPopup.h"
#include "game/core/InstallationSettings.h"
#include "game/core/LicensePopup.h"
#include "game/core/MenuDevPage.h"
#include "game/core/MenuManager.h"
#include "game/core/ResourceService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/menu/MainScreenBase.h"

namespace korveld::menu
{

using engine::CloneContext;
using engine::SceneArchive;

namespace
{
/// The scene-file name of an indexed control ("KeyButtons3").
std::string Indexed(const char* name, std::size_t index)
{
    // The index is written as it stands and counting starts at zero, so the first tab button is
    // stored as "TabButtons0".
    return std::string(name) + std::to_string(index);
}

// Each screen's controls, visited by name: the scene file reads and writes them, a copy remaps them.
template <class V> void Visit(WelcomePopup::Widgets& w, V&& v)
{
    // These strings are the keys under which the scene stores its references, so renaming one here
    // without changing the scene leaves that control unbound. The visiting order also matters a
    // little: Complete reports the first unbound name it meets.
    v("Root", w.Root);
    v("WelcomeText", w.WelcomeText);
    v("RegisterButton", w.RegisterButton);
    v("LoginButton", w.LoginButton);
}

template <class V> void Visit(GuestLicensePopup::Widgets& w, V&& v)
{
    v("Root", w.Root);
    v("ToggleDP", w.ToggleDP);
    v("ToggleTOS", w.ToggleTOS);
    v("ButtonContinue", w.ButtonContinue);
    v("ButtonCancel", w.ButtonCancel);
}

template <class V> void Visit(RegisterPopup::Widgets& w, V&& v)
{
    v("Root", w.Root);
    v("Username", w.Username);
    v("Password", w.Password);
    // The key is spelled "EMailAdress" here but "EmailAdress" on the login and password reset
    // screens. Each spelling has to match its own scene data, so they cannot be unified in the
    // code alone.
    v("EMailAdress", w.EMailAdress);
    v("ToggleDP", w.ToggleDP);
    v("ToggleTOS", w.ToggleTOS);
    v("ButtonRegister", w.ButtonRegister);
    v("ButtonCancel", w.ButtonCancel);
    v("UsernameInfoText", w.UsernameInfoText);
    v("UpdatingImageRect", w.UpdatingImageRect);
}

template <class V> void Visit(ResetPasswordPopup::Widgets& w, V&& v)
{
    v("Root", w.Root);
    v("EmailAdress", w.EmailAdress);
    v("ResetButton", w.ResetButton);
    v("CancelButton", w.CancelButton);
}

template <class V> void Visit(ChangePasswordPopup::Widgets& w, V&& v)
{
    v("Root", w.Root);
    v("InputOldPassword", w.InputOldPassword);
    v("InputNewPassword", w.InputNewPassword);
    v("ChangeButton", w.ChangeButton);
    v("CancelButton", w.CancelButton);
}

// A control added here becomes mandatory. Complete walks this same list, so a single unbound
// entry, even one on the touch or gamepad panel, keeps the whole settings screen from being built.
template <class V> void Visit(SettingsPopup::Widgets& w, V&& v)
{
    v("Root", w.Root);
    // The size of TabButtons drives the loop for both lists, so Tabs must hold at least as many
    // entries. Button i and tab i form a pair.
    for (std::size_t i = 0; i < w.TabButtons.size(); ++i)
    {
        v(Indexed("TabButtons", i).c_str(), w.TabButtons[i]);
        v(Indexed("Tabs", i).c_str(), w.Tabs[i]);
    }
    v("SaveButton", w.SaveButton);
    v("CancelButton", w.CancelButton);
    v("InputMethodButton", w.InputMethodButton);
    v("InputMethodText", w.InputMethodText);
    v("CamdistSlider", w.CamdistSlider);
    v("CamdistText", w.CamdistText);
    v("KeyboardPanel", w.KeyboardPanel);
    v("DeflectSlider", w.DeflectSlider);
    v("DeflectText", w.DeflectText);
    v("RecenterSlider", w.RecenterSlider);
    v("RecenterText", w.RecenterText);
    v("SmoothingSlider", w.SmoothingSlider);
    v("SmoothingText", w.SmoothingText);
    v("KeyboardBarLeft", w.KeyboardBarLeft);
    v("KeyboardBarRight", w.KeyboardBarRight);
    // Button and text of one key share an index, so "KeyButtons3" and "KeyTexts3" belong to the
    // same key.
    for (std::size_t i = 0; i < SettingsPopup::KEY_COUNT; ++i)
    {
        v(Indexed("KeyButtons", i).c_str(), w.KeyButtons[i]);
        v(Indexed("KeyTexts", i).c_str(), w.KeyTexts[i]);
    }
    // Controls of the nested Motion and Touch groups are stored flat, with the group name as a
    // prefix. Without it, names such as "Panel", "ModeButton" or "SmoothingSlider" would clash in
    // the scene data.
    v("MotionPanel", w.Motion.Panel);
    v("MotionSensitivitySlider", w.Motion.SensitivitySlider);
    v("MotionSensitivityText", w.Motion.SensitivityText);
    v("MotionSensitivityDown", w.Motion.SensitivityDown);
    v("MotionSensitivityUp", w.Motion.SensitivityUp);
    v("MotionSmoothingSlider", w.Motion.SmoothingSlider);
    v("MotionSmoothingText", w.Motion.SmoothingText);
    v("MotionModeButton", w.Motion.ModeButton);
    v("MotionModeText", w.Motion.ModeText);
    for (std::size_t i = 0; i < ConfigSettingsMotion::SLOT_COUNT; ++i)
    {
        v(Indexed("MotionAssignmentButtons", i).c_str(), w.Motion.AssignmentButtons[i]);
        v(Indexed("MotionAssignmentTexts", i).c_str(), w.Motion.AssignmentTexts[i]);
    }
    v("MotionFeedbackLeft", w.Motion.FeedbackLeft);
    v("MotionFeedbackRight", w.Motion.FeedbackRight);
    v("MotionLowerRestartToggle", w.Motion.LowerRestartToggle);
    v("TouchPanel", w.Touch.Panel);
    v("TouchModeButton", w.Touch.ModeButton);
    v("TouchModeText", w.Touch.ModeText);
    v("TouchSteeringSideButton", w.Touch.SteeringSideButton);
    v("TouchSteeringSideText", w.Touch.SteeringSideText);
    v("TouchDefaultHockeToggle", w.Touch.DefaultHockeToggle);
    v("TouchSizeSlider", w.Touch.SizeSlider);
    v("TouchSizeText", w.Touch.SizeText);
    v("TouchBorderSlider", w.Touch.BorderSlider);
    v("TouchLowerRestartToggle", w.Touch.LowerRestartToggle);
    v("GamepadPanel", w.GamepadPanel);
    for (std::size_t i = 0; i < SettingsPopup::GAMEPAD_KEY_COUNT; ++i)
    {
        v(Indexed("GamepadKeyButtons", i).c_str(), w.GamepadKeyButtons[i]);
        v(Indexed("GamepadKeyTexts", i).c_str(), w.GamepadKeyTexts[i]);
    }
    // An axis has three controls under one index: its button, its text and its invert toggle. The
    // gamepad keys above have no toggle and a count of their own.
    for (std::size_t i = 0; i < SettingsPopup::GAMEPAD_AXIS_COUNT; ++i)
    {
        v(Indexed("GamepadAxisButtons", i).c_str(), w.GamepadAxisButtons[i]);
        v(Indexed("GamepadAxisTexts", i).c_str(), w.GamepadAxisTexts[i]);
        v(Indexed("GamepadInvertToggles", i).c_str(), w.GamepadInvertToggles[i]);
    }
    v("GamepadHockeBar", w.GamepadHockeBar);
    v("GamepadBrakeBar", w.GamepadBrakeBar);
    v("GamepadSteerLeftBar", w.GamepadSteerLeftBar);
    v("GamepadSteerRightBar", w.GamepadSteerRightBar);
    v("QualityButton", w.QualityButton);
    v("QualityText", w.QualityText);
    v("TargetFpsButton", w.TargetFpsButton);
    v("TargetFpsText", w.TargetFpsText);
    v("ResolutionButton", w.ResolutionButton);
    v("ResolutionText", w.ResolutionText);
    v("FullscreenRow", w.FullscreenRow);
    v("FullscreenToggle", w.FullscreenToggle);
    v("TextureQualityButton", w.TextureQualityButton);
    v("TextureQualityText", w.TextureQualityText);
    v("PostprocessingToggle", w.PostprocessingToggle);
    v("ViewDistanceSlider", w.ViewDistanceSlider);
    v("TreeDensitySlider", w.TreeDensitySlider);
    v("HighTreesToggle", w.HighTreesToggle);
    v("TrackmarksToggle", w.TrackmarksToggle);
    v("SoundToggle", w.SoundToggle);
    v("EffectsVolumeSlider", w.EffectsVolumeSlider);
    v("MusicVolumeSlider", w.MusicVolumeSlider);
    v("VersionText", w.VersionText);
    v("ToggleDebugUi", w.ToggleDebugUi);
    v("DebugOptions", w.DebugOptions);
    v("BackofficeUiToggle", w.BackofficeUiToggle);
    v("BackofficeOptions", w.BackofficeOptions);
    v("SysInfoButton", w.SysInfoButton);
    v("CacheButton", w.CacheButton);
    v("WebsiteButton", w.WebsiteButton);
    v("PrivacyButton", w.PrivacyButton);
    v("TermsButton", w.TermsButton);
    v("HelpButton", w.HelpButton);
    v("KeyCaptureRoot", w.KeyCaptureRoot);
    v("KeyCaptureTitle", w.KeyCaptureTitle);
}

template <class V> void Visit(LoginPage::Widgets& w, V&& v)
{
    v("Root", w.Root);
    v("EmailAdress", w.EmailAdress);
    v("Password", w.Password);
    v("VersionText", w.VersionText);
    v("ToggleRememberLogin", w.ToggleRememberLogin);
    v("DevUI", w.DevUI);
    v("ServerDropdown", w.ServerDropdown);
    v("LoggedInText", w.LoggedInText);
    v("LoggedInUI", w.LoggedInUI);
    v("LoggedOutUI", w.LoggedOutUI);
    // The one control that Complete lets pass unbound; it is exempted there by this exact name, so
    // both strings must change together.
    v("ChangePasswordObj", w.ChangePasswordObj);
    v("LoginButton", w.LoginButton);
    v("GuestButton", w.GuestButton);
    v("RegisterButton", w.RegisterButton);
    v("ResetPasswordButton", w.ResetPasswordButton);
    v("ChangePasswordButton", w.ChangePasswordButton);
    v("LogoutButton", w.LogoutButton);
    v("ToGameButton", w.ToGameButton);
}

/// The lists of controls a screen binds (none but the settings popup's labels of the custom graphics values).
template <class W, class V> void VisitLists(W&, V&&) {}
// Overload resolution prefers this version for the settings widgets because it is more
// specialised; other widget sets fall back to the empty one above. Lists are visited apart from
// single controls because the visitors passed to Visit accept only a pointer. Complete does not
// look at them, so an empty list never keeps the settings screen off.
template <class V> void VisitLists(SettingsPopup::Widgets& w, V&& v)
{
    v("CustomLabels", w.CustomLabels);
    v("TouchClassicModeObjects", w.Touch.ClassicModeObjects);
}

// After a component is cloned, its widget pointers still refer to the source's objects. Each field
// is handed over by reference so that the context can replace it in place with the counterpart in
// the copy.
template <class W> void Remap(W& widgets, const CloneContext& context)
{
    Visit(widgets, [&](const char*, auto*& field) { context.Remap(field); });
    VisitLists(widgets, [&](const char*, auto& list) {
        for (auto*& field : list)
        {
            // List entries are rewritten one by one, and the list keeps its length and order.
            context.Remap(field);
        }
    });
}

// Uses the same visitors as Remap and Complete, so a control added to Visit is stored, remapped
// and checked without further code.
template <class W> void Archive(W& widgets, SceneArchive& a)
{
    Visit(widgets, [&](const char* name, auto*& field) { a.Ref(name, field); });
    VisitLists(widgets, [&](const char* name, auto& list) { a.Refs(name, list); });
}

/// True when the scene bound every control the screen needs; otherwise logs which one is missing.
template <class W> bool Complete(W& widgets, const char* screen)
{
    // Holds only the first unbound name. With "Username" and "Password" both unbound in the
    // registration popup, the log names "Username", and "Password" shows up once that one is
    // bound.
    std::string missing;
    Visit(widgets,
          [&](const char* name, auto*& field)
          {
              // Kept as a string_view so that the comparison below is by text; comparing two
              // character pointers would compare addresses instead.
              const std::string_view optional = "ChangePasswordObj";
              if (field == nullptr && missing.empty() && name != optional)
              {
                  missing = name;
              }
          });
    if (!missing.empty())
    {
        engine::Log::Error(std::string(screen) + ": the menu scene binds no " + missing + "; the screen stays off");
    }
    return missing.empty();
}

/// Registers one account popup: its cancel flag and its controls.
template <class T> void RegisterPopupComponent(const char* name)
{
    // T needs an AllowCancel flag and a Widgets member with a matching Visit overload; anything
    // else fails to compile here.
    engine::ComponentRegistry::Get().Register<T>(name,
                                                 [](T& c, SceneArchive& a)
                                                 {
                                                     // The scene's value does not last: each popup
                                                     // registered through this function sets the flag to
                                                     // false in its Setup.
                                                     a.Field("AllowCancel", c.AllowCancel);
                                                     Archive(c.Widgets, a);
                                                 });
}

// May return null, for instance in a menu running without account services. The callers test the
// result before they build a screen from it.
ILoginController* LoginController()
{
    return ControllerManager::TryGetController<ILoginController>();
}

std::string Version()
{
    return InstallationSettings::Current().ApplicationVersion;
}

std::string SupportEmail()
{
    return MenuManager::SupportAddress();
}

/// The screen of the menu's popup of class T; null without one.
template <class T> auto ScreenOf(MenuManager* menu)
{
    // The menu must not be null. The screen pointer is read at the moment of the call, so a screen
    // that its popup builds later is not picked up by whoever stored this result.
    T* popup = menu->GetPopup<T>();
    return popup != nullptr ? popup->Screen() : nullptr;
}

/// The screens' popups keep their own buttons for leaving; Escape does not close them behind the screen's back.
void KeepOpenOnEscape(Popup& popup)
{
    popup.AllowCancel = false;
}
} // namespace

// The host is created on the first call and lives until the program ends, so screens may keep its
// address. When a different menu arrives, the same host is attached to it, which means screens
// built for an earlier menu then share the new one too.
ScreenHost& SharedScreenHost(MenuManager* menu)
{
    static ScreenHost host(MenuTextColors{});
    if (host.Menu() != menu)
    {
        host.AttachMenu(menu);
        // Registered by base class type, so the login page can ask for the main screen by its key
        // without knowing the concrete page. This is repeated for each newly attached menu.
        host.RegisterPage(LoginPage::MAIN_SCREEN, typeid(MainScreenBase));
    }
    return host;
}

// ---- Popups ----

void WelcomeScreen::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    // Has to come before Complete, which also checks Root. The component's own object replaces
    // whatever the scene stored under that name.
    Widgets.Root = GetGameObject();
    if (Complete(Widgets, "welcome popup"))
    {
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager));
    }
}

// Only the widget pointers are remapped. A screen built from pointers that were not yet remapped
// would drive the controls of the original, so a copy needs this before its Setup.
void WelcomeScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

void GuestLicenseScreen::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    Widgets.Root = GetGameObject();
    if (Complete(Widgets, "guest terms popup"))
    {
        // The screen receives the address of the shared ConfigState, so it works on the state
        // service's own data and not on a snapshot.
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager), &StateService::Get().ConfigState);
    }
}

void GuestLicenseScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

void RegisterScreen::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    Widgets.Root = GetGameObject();
    ILoginController* login = LoginController();
    // The login controller is tested first, so without one Complete is skipped and no unbound
    // control is logged. In both cases mScreen stays empty.
    if (login != nullptr && Complete(Widgets, "registration popup"))
    {
        // The clock is passed as a function, so the screen reads the current real time whenever it
        // asks and not the time of Setup.
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager), login,
                        [] { return engine::Time::Current().FrameRealtime(); }, SupportEmail());
    }
}

void RegisterScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

void ResetPasswordScreen::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    Widgets.Root = GetGameObject();
    ILoginController* login = LoginController();
    if (login != nullptr && Complete(Widgets, "password reset popup"))
    {
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager), login);
    }
}

void ResetPasswordScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

void ChangePasswordScreen::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    Widgets.Root = GetGameObject();
    ILoginController* login = LoginController();
    // As in the other account popups, a missing login controller leaves the screen unbuilt without
    // a log entry from here.
    if (login != nullptr && Complete(Widgets, "password change popup"))
    {
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager), login, nullptr);
    }
}

void ChangePasswordScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

// Needs the settings service instead of the login controller. Facts that can change while the menu
// runs are handed to the screen as functions and asked at the time of use; the build type, version
// and website address are read once here.
void ConfigPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    KeepOpenOnEscape(*this);
    Widgets.Root = GetGameObject();
    ConfigService* config = ServiceManager::TryGet<ConfigService>();
    if (config != nullptr && Complete(Widgets, "settings popup"))
    {
        SettingsPopup::InfoServices info;
        // The player controller is looked up on every call, so the answer follows the current
        // player. Without a controller the player does not count as a tester.
        info.IsTester = [] {
            IPlayerController* player = ControllerManager::TryGetController<IPlayerController>();
            return player != nullptr && player->IsTester();
        };
        info.DevelopmentBuild = engine::Platform::Get().IsDevelopmentBuild();
        // The page is recognised by its type name as text, so renaming that type makes this answer
        // false without any compile error. The menu pointer is captured and must outlive the
        // screen.
        info.IsRaceStartOpen = [menuManager] {
            const MenuPage* page = menuManager != nullptr ? menuManager->GetActivePage() : nullptr;
            return page != nullptr && page->TypeName() == "RaceMenuStart";
        };
        info.ClearBundleCache = [] {
            if (ResourceService* resources = ResourceService::Instance())
            {
                resources->ClearBundleCache();
            }
        };
        info.State = &StateService::Get();
        // Gives the server's description with the host in brackets. For a server described as
        // "Test" with hosts "a" and "b", node 1 gives "Test (b)" and node 2, being out of range,
        // gives "Test ()". Without a current server the text is empty.
        info.ServerInUse = []
        {
            const ServerDB::ServerConfig* server = StateService::Get().CurrentServerConfig();
            if (server == nullptr)
            {
                return std::string();
            }
            const IBackendService* backend = ControllerManager::Instance().GetBackendService();
            // Without a backend service the first host is assumed.
            const std::int32_t node = backend != nullptr ? backend->GetServerNode() : 0;
            const std::string host = node >= 0 && static_cast<std::size_t>(node) < server->Hostnames.size()
                                         ? server->Hostnames[static_cast<std::size_t>(node)]
                                         : std::string();
            return server->Description + " (" + host + ")";
        };
        info.WebsiteUrl = InstallationSettings::Current().WebsiteUrl;
        // This callback and the next capture the popup component itself, because OpenPopup is its
        // member. They must not be called after the component is gone.
        info.OpenHelp = [this](const std::string& category, const std::string& focus)
        { OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>(category, focus)); };
        info.ShowDocument = [this](const std::string& text)
        { OpenPopup(typeid(LicensePopup), std::make_shared<LicensePopup::Parameters>(text)); };
        mScreen.Emplace(Widgets, &SharedScreenHost(menuManager), config, Version(), std::move(info));
    }
}

void ConfigPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // Clears the answer of the previous opening first, so a caller that reads the result before
    // the player has answered finds none.
    mResult.reset();
    Popup::Open(std::move(parameters));
    // The screen is empty when Setup found no settings service or an unbound control. No answer
    // callback is installed then, and the result stays empty.
    if (!mScreen)
    {
        engine::Log::Error("settings: no settings service");
        return;
    }
    mScreen->Open(
        [this](const SettingsPopup::Result& answer)
        {
            // The screen's answer is copied into the popup's own result type. The new object is
            // filled before it is stored, so mResult is either empty or complete.
            auto result = std::make_shared<Result>();
            result->DoSave = answer.DoSave;
            result->ShouldRestart = answer.ShouldRestart;
            mResult = std::move(result);
        });
}

void ConfigPopup::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

// ---- Login page ----

void LoginScreen::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    Widgets.Root = GetGameObject();
    const InstallationSettings& settings = InstallationSettings::Current();
    // Built before the services because they take a pointer to it. It is a member and not a local,
    // since the page's screen still uses that pointer after Setup returns.
    mEncryption.Emplace(
        StringEncryptionSettings{settings.EncryptionPassword, settings.EncryptionSalt, settings.EncryptionIv});
    LoginPage::Services services;
    services.Host = &SharedScreenHost(menuManager);
    services.Login = LoginController();
    services.Config = ServiceManager::TryGet<ConfigService>();
    services.Player = &StateService::Get().PlayerState;
    services.Encryption = mEncryption.Get();
    // Each of these five is null when the menu lacks the popup or the popup has built no screen.
    // One null is enough to keep the login page's screen from being built.
    services.Register = ScreenOf<RegisterScreen>(menuManager);
    services.Reset = ScreenOf<ResetPasswordScreen>(menuManager);
    services.Change = ScreenOf<ChangePasswordScreen>(menuManager);
    services.Welcome = ScreenOf<WelcomeScreen>(menuManager);
    services.License = ScreenOf<GuestLicenseScreen>(menuManager);
    services.Version = Version();
    services.SupportEmail = SupportEmail();
    // A menu without the account services (a test's) keeps the page empty; opening it says so.
    if (Complete(Widgets, "login page") && services.Login != nullptr && services.Config != nullptr &&
        services.Register != nullptr &&
        services.Reset != nullptr && services.Change != nullptr && services.Welcome != nullptr &&
        services.License != nullptr)
    {
        // The services are moved from here, so every test on them has to come before this line.
        mScreen.Emplace(Widgets, std::move(services));
    }
    else
    {
        // Without its services the page shows only its form.
        for (engine::GameObject* panel : {Widgets.LoggedInUI, Widgets.DevUI})
        {
            // This branch also runs when Complete failed, so either panel may itself be the
            // unbound control.
            if (panel != nullptr)
            {
                panel->SetActive(false);
            }
        }
    }
}

// The base page is opened and awaited first, and the screen follows only after that. The loading
// result is passed on unchanged even when there is no screen, so the caller cannot tell that case
// from it; only the log does.
engine::Task<ResourceService::LoadingResult> LoginScreen::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    if (mScreen)
    {
        mScreen->Open(back);
    }
    else
    {
        engine::Log::Error("login page: the login controller, the settings or one of its popups is missing");
    }
    co_return result;
}

void LoginScreen::OnBackClick()
{
    // Back clicks are ignored while the page is closed or has no screen; otherwise the screen
    // alone decides what going back means.
    if (IsOpen() && mScreen)
    {
        mScreen->OnBackClick();
    }
}

void LoginScreen::Update()
{
    MenuPage::Update();
    // The shortcut works only while this page holds the input focus, and it does not depend on the
    // screen having been built.
    if (engine::Input::GetKeyDown(engine::KeyCode::F12) && HasInputFocus())
    {
        TransitionTo<MenuDevPage>();
    }
}

void LoginScreen::RemapReferences(const CloneContext& context)
{
    Remap(Widgets, context);
}

// The names are the component types as the scene data spells them, and they differ from the class
// names: "WelcomePopup" creates a WelcomeScreen. This must run before a scene that uses these
// components is loaded.
void RegisterAccountScreenComponents()
{
    RegisterPopupComponent<WelcomeScreen>("WelcomePopup");
    RegisterPopupComponent<GuestLicenseScreen>("GuestLicensePopup");
    RegisterPopupComponent<RegisterScreen>("RegisterPopup");
    RegisterPopupComponent<ResetPasswordScreen>("ResetPasswordPopup");
    RegisterPopupComponent<ChangePasswordScreen>("ChangePasswordPopup");
    RegisterPopupComponent<ConfigPopup>("ConfigPopup");
    // Registered separately because a page stores its scene location and page id where a popup
    // stores its cancel flag.
    engine::ComponentRegistry::Get().Register<LoginScreen>("LoginPage",
                                                           [](LoginScreen& c, SceneArchive& a)
                                                           {
                                                               a.Field("SceneLocation", c.SceneLocation);
                                                               a.Field("PageId", c.PageId);
                                                               Archive(c.Widgets, a);
                                                           });
}

} // namespace korveld::menu
