#pragma once

#include "engine/scene/Handle.h"
#include "game/core/ConfigData.h"
#include "game/menu/InputBindings.h"
#include "game/menu/InputPanels.h"
#include "game/menu/MenuPopup.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class Slider;
class Text;
class Toggle;
} // namespace korveld::engine

namespace korveld
{
class ConfigService;
class KeyboardSteeringV2;
class StateService;
} // namespace korveld

namespace korveld::menu
{

class ScreenTicker;

/// What the info tab asks of the rest of the game; an empty function answers false or does nothing.
struct SettingsInfoServices
{
    /// Whether the player holds the tester token (the debug switch is shown then).
    std::function<bool()> IsTester;
    /// Whether this is a development build (the back-office switch is shown then).
    bool DevelopmentBuild = false;
    /// Whether the race start page is open: the ski-area cache is not offered for clearing then.
    std::function<bool()> IsRaceStartOpen;
    /// Removes the downloaded bundles from the disk cache.
    std::function<void()> ClearBundleCache;
    /// Holds the course and ski-settings caches the cache menu clears (neither is cleared without it).
    StateService* State = nullptr;
    /// The server in use as the info tab names it: the entry's description and the host of the node in use,
    /// "local (127.0.0.1)"; empty when there is none.
    std::function<std::string()> ServerInUse;
    /// The product's website; the website button shows only when there is one.
    std::string WebsiteUrl;
    /// Opens the help popup on top for `category`, on the page named `focus` (empty: the first).
    std::function<void(const std::string& category, const std::string& focus)> OpenHelp;
    /// Shows a document (the privacy policy, the terms of use) in the text popup.
    std::function<void(const std::string& text)> ShowDocument;
};

/// The settings popup: input (camera distance, the input method and its panel: keyboard and gamepad bindings
/// captured from the device, tilt and touch settings), graphics
/// (quality level, frame rate, resolution, full screen, texture quality, post-processing and the custom values,
/// with the restart hint), sound (applied at once) and info (the debug and back-office switches, the device report
/// and the cache menu). It edits the settings in memory; Save stores them, Cancel puts back what was there when
/// the popup opened (sound and resolution applied again).
class SettingsPopup : public MenuPopup<bool>
{
public:
    enum ETab
    {
        TabInput = 0,
        TabGraphics = 1,
        TabSound = 2,
        TabInfo = 3,
    };
    /// The closing result: whether it was saved, and whether a restart is needed for everything to take effect.
    struct Result
    {
        bool DoSave = false;
        bool ShouldRestart = false;
    };
    static constexpr std::size_t KEY_COUNT = 6;
    static constexpr std::size_t GAMEPAD_KEY_COUNT = 2;
    static constexpr std::size_t GAMEPAD_AXIS_COUNT = 2;

    struct Widgets
    {
        engine::GameObject* Root = nullptr;
        std::array<engine::Toggle*, 4> TabButtons{};
        std::array<engine::GameObject*, 4> Tabs{};
        engine::Button* SaveButton = nullptr;
        engine::Button* CancelButton = nullptr;
        engine::Button* HelpButton = nullptr;
        // Input
        engine::Button* InputMethodButton = nullptr;
        engine::Text* InputMethodText = nullptr;
        engine::Slider* CamdistSlider = nullptr;
        engine::Text* CamdistText = nullptr;
        // Keyboard panel
        engine::GameObject* KeyboardPanel = nullptr;
        engine::Slider* DeflectSlider = nullptr;
        engine::Text* DeflectText = nullptr;
        engine::Slider* RecenterSlider = nullptr;
        engine::Text* RecenterText = nullptr;
        engine::Slider* SmoothingSlider = nullptr;
        engine::Text* SmoothingText = nullptr;
        /// The preview of the smoothed steering, one bar per side.
        engine::Slider* KeyboardBarLeft = nullptr;
        engine::Slider* KeyboardBarRight = nullptr;
        std::array<engine::Button*, KEY_COUNT> KeyButtons{};
        std::array<engine::Text*, KEY_COUNT> KeyTexts{};
        // Tilt and touch panels (offered only where the device has the sensors or touch)
        ConfigSettingsMotion::Widgets Motion;
        ConfigSettingsTouch::Widgets Touch;
        // Gamepad panel
        engine::GameObject* GamepadPanel = nullptr;
        std::array<engine::Button*, GAMEPAD_KEY_COUNT> GamepadKeyButtons{};
        std::array<engine::Text*, GAMEPAD_KEY_COUNT> GamepadKeyTexts{};
        std::array<engine::Button*, GAMEPAD_AXIS_COUNT> GamepadAxisButtons{};
        std::array<engine::Text*, GAMEPAD_AXIS_COUNT> GamepadAxisTexts{};
        std::array<engine::Toggle*, GAMEPAD_AXIS_COUNT> GamepadInvertToggles{};
        /// The preview of the two axes: forward as hocke and brake, steering as left and right.
        engine::Slider* GamepadHockeBar = nullptr;
        engine::Slider* GamepadBrakeBar = nullptr;
        engine::Slider* GamepadSteerLeftBar = nullptr;
        engine::Slider* GamepadSteerRightBar = nullptr;
        // Graphics
        engine::Button* QualityButton = nullptr;
        engine::Text* QualityText = nullptr;
        engine::Button* TargetFpsButton = nullptr;
        engine::Text* TargetFpsText = nullptr;
        engine::Button* ResolutionButton = nullptr;
        engine::Text* ResolutionText = nullptr;
        /// The full-screen row, shown on a desktop only.
        engine::GameObject* FullscreenRow = nullptr;
        engine::Toggle* FullscreenToggle = nullptr;
        engine::Button* TextureQualityButton = nullptr;
        engine::Text* TextureQualityText = nullptr;
        engine::Toggle* PostprocessingToggle = nullptr;
        engine::Slider* ViewDistanceSlider = nullptr;
        engine::Slider* TreeDensitySlider = nullptr;
        engine::Toggle* HighTreesToggle = nullptr;
        engine::Toggle* TrackmarksToggle = nullptr;
        std::vector<engine::Text*> CustomLabels;
        // Sound
        engine::Toggle* SoundToggle = nullptr;
        engine::Slider* EffectsVolumeSlider = nullptr;
        engine::Slider* MusicVolumeSlider = nullptr;
        // Info
        engine::Text* VersionText = nullptr;
        engine::Toggle* ToggleDebugUi = nullptr;
        /// Shown to testers only.
        engine::GameObject* DebugOptions = nullptr;
        engine::Toggle* BackofficeUiToggle = nullptr;
        /// Shown in development builds only.
        engine::GameObject* BackofficeOptions = nullptr;
        engine::Button* SysInfoButton = nullptr;
        engine::Button* CacheButton = nullptr;
        engine::Button* WebsiteButton = nullptr;
        engine::Button* PrivacyButton = nullptr;
        engine::Button* TermsButton = nullptr;
        // Key capture popup
        engine::GameObject* KeyCaptureRoot = nullptr;
        engine::Text* KeyCaptureTitle = nullptr;
    };

    using InfoServices = SettingsInfoServices;

    /// `applicationVersion` is the client's version ("1.4.217"), shown on the info tab with the server in use.
    SettingsPopup(Widgets widgets, ScreenHost* host, ConfigService* config, std::string applicationVersion,
                  InfoServices info = {});
    ~SettingsPopup() override;
    SettingsPopup(const SettingsPopup&) = delete;
    SettingsPopup& operator=(const SettingsPopup&) = delete;

    /// Starts on the input tab. `closed` receives the result, or nothing when the popup was closed without Save or
    /// Cancel.
    void Open(std::function<void(const Result&)> closed);
    void SwitchTab(int tab);
    int CurrentTab() const { return mTab; }
    void OnSaveClick();
    void OnCancelClick();
    /// The "settings" help, on the page of the open tab ("input", "visuals", "sound"; the info tab: the first).
    void OnHelpClick();

    // Input tab
    /// Offers the input methods the device supports; the chosen one's panel opens.
    void OnInputMethodClick();
    void OnCamDistChange();
    /// The keyboard panel's deflect, recenter and smoothing sliders.
    void OnKeyboardSliderChanged();
    /// Opens the key capture for `function`; the pressed key is assigned unless another function holds it.
    void AssignKey(ConfigData::EKeyboardKey function);
    /// The same for a gamepad button.
    void AssignKey(ConfigData::EGamepadKey function);
    /// Opens the axis capture for `axis`: the first axis moved by more than half from where it stood is assigned
    /// unless the other axis holds it.
    void AssignAxis(ConfigData::EGamepadAxis axis);
    void OnInvertToggle(ConfigData::EGamepadAxis axis);
    bool IsCapturing() const { return mCapture != nullptr; }
    bool IsKeyboardPanelOpen() const { return mKeyboardOpen; }
    bool IsGamepadPanelOpen() const { return mGamepadOpen; }
    ConfigSettingsMotion& MotionPanel() { return *mMotion; }
    ConfigSettingsTouch& TouchPanel() { return *mTouch; }
    /// "FPV" up to 0.2, else the whole percent.
    static std::string CameraDistanceLabel(float value);
    /// Seconds as whole milliseconds: "500 ms".
    static std::string DurationLabel(float seconds);
    /// A share as its whole percent: "30 %".
    static std::string PercentLabel(float value);

    // Graphics tab
    void OnQualityOptionClick();
    void OnTargetFpsOptionClick();
    /// Offers the screen's resolutions where the desktop resolution can be set, else the mobile scaling levels.
    void OnResolutionClick();
    /// Only while the quality level is Custom.
    void OnTextureQualityOptionClick();
    void OnFullscreenToggle();
    bool OptionWasChanged() const { return mWasChanged; }

    // Sound tab
    void OnSoundToggle();
    void OnEffectsVolumeChange();
    void OnMusicVolumeChange();

    // Info tab
    void OnDebugUiToggle();
    void OnBoUiToggle();
    /// Queues the device report as a message.
    void OnViewSysInfoClick();
    /// The cache menu: the course cache, the ski-settings cache and (away from the race start page) the downloaded
    /// ski areas, each cleared on its own.
    void OnEmergencyButtonClick();
    /// Opens the product's website in the system browser.
    void OnWebsiteClick();
    /// The privacy policy, and the terms of use, in the system's language (German or English).
    void OnDPAgreementClick();
    void OnEulaTosClick();
    /// The info tab's version line: "Client Version: " + the version, then "\n Server: " + the server when known.
    static std::string VersionLine(const std::string& applicationVersion, const std::string& server);
    /// The built-in document `baseName` + "_de" or "_en"; empty (logged) when it is missing.
    static std::string LoadDocument(const std::string& baseName);

private:
    void ShowDocument(const std::string& baseName);
    /// What the running capture assigns: a keyboard key, a gamepad button or a gamepad axis, by index.
    enum class ECaptureTarget
    {
        KeyboardKey,
        GamepadKey,
        GamepadAxis,
    };

    void OpenTab(int tab);
    void CloseTab(int tab);
    void CloseTabs();
    void FillInput();
    void FillKeyLabels();
    void FillInputMethod();
    /// Opens the panel of `type` and closes the others.
    void SwitchSettings(ConfigData::EInputType type);
    void FillKeyboardPanel();
    void FillGamepadPanel();
    /// Opens the capture popup for the binding `index` of `target`'s table (nothing while a capture runs).
    void StartCapture(ECaptureTarget target, std::size_t index, const std::string& title);
    void UpdatePreviews();
    void FillGraphics();
    void EnableCustomOptions(bool enable);
    void FillResolutionText();
    void FillSound();
    void FillInfo();
    void PollCapture();
    void Finish(const Result& result);
    ConfigData& Config();

    Widgets mWidgets;
    ConfigService* mConfig = nullptr;
    std::string mVersionText;
    InfoServices mInfo;
    int mTab = -1;
    std::array<bool, 4> mTabOpen{};
    bool mWasChanged = false;
    /// The settings as they were when the popup opened (put back by Cancel).
    std::unique_ptr<ConfigData> mBefore;
    std::function<void(const Result&)> mClosedResult;
    std::unique_ptr<KeyCapture> mCapture;
    ECaptureTarget mCaptureTarget = ECaptureTarget::KeyboardKey;
    std::size_t mCaptureIndex = 0;
    bool mKeyboardOpen = false;
    bool mGamepadOpen = false;
    std::unique_ptr<ConfigSettingsMotion> mMotion;
    std::unique_ptr<ConfigSettingsTouch> mTouch;
    /// The keyboard preview's smoother, built at each opening from the settings of that moment.
    std::unique_ptr<KeyboardSteeringV2> mKeyboardPreview;
    /// The capture ignores the frame it was opened in (the click or key that opened it).
    bool mCaptureArmed = false;
    /// Weak: in a menu scene the ticker (added after the screen's component) goes first.
    engine::Handle<ScreenTicker> mTicker;
};

} // namespace korveld::menu
