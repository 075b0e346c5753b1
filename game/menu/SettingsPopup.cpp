/*
 * Edits the live configuration in place through four tabs and copies the old values back on
 * cancel. Open takes that copy, closes every tab and shows the input tab; a tab is filled before
 * its mTabOpen flag is set, and handlers that test the flag ignore changes until then. Dialog
 * choices and key captures are written at once, while the graphics sliders and switches are read
 * back in CloseTab, so save and cancel both close the tabs first. A ticker drives the key capture
 * and the previews, and Finish drops the copy, closes the popup and reports the result.
 */
#include "game/menu/SettingsPopup.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ConfigService.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/ScreenTicker.h"
#include "game/race/KeyboardSteeringV2.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{

// The position is the stored value: a dialog answer is cast straight to EQualityLevel, and NameOf
// looks the name up again by that value. The order must therefore follow the enum.
const std::vector<std::string>& QualityNames()
{
    static const std::vector<std::string> names{"Lowest", "Low", "Medium", "High", "Epic", "Custom"};
    return names;
}

// Ordered by the value of ETargetFrameRate: answer 2 is stored as value 2 and shown as Target60.
const std::vector<std::string>& FrameRateNames()
{
    static const std::vector<std::string> names{"UseVSync", "Target30", "Target60", "Target90", "Unlimited"};
    return names;
}

const std::vector<std::string>& ResolutionNames()
{
    // Names the values of MobileResolution, used where the service cannot set a screen resolution.
    // Otherwise the texts come from GetSupportedResolutions.
    static const std::vector<std::string> names{"Auto", "High", "Low"};
    return names;
}

const std::vector<std::string>& TextureQualityNames()
{
    static const std::vector<std::string> names{"High", "Medium", "Low"};
    return names;
}

/// Whether `index` is an answer among `count` options (a dialog closed without a choice answers -1).
bool IsChoice(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// A value outside the list is shown as its number, so a stored 7 among five names reads "7"
// instead of indexing past the end.
std::string NameOf(const std::vector<std::string>& names, int value)
{
    return value >= 0 && static_cast<std::size_t>(value) < names.size()
               ? TranslationDB::Get(names[static_cast<std::size_t>(value)])
               : std::to_string(value);
}

/// The input methods' names by their value.
const std::vector<std::string>& InputMethodNames()
{
    static const std::vector<std::string> names{"Motion", "Touch", "Keyboard", "Gamepad"};
    return names;
}

/// What the gamepad axis capture's title names for each axis.
constexpr std::array<const char*, SettingsPopup::GAMEPAD_AXIS_COUNT> AXIS_FUNCTION_NAMES{"Hocke and Brake",
                                                                                           "Steering"};

// Cutting off the negative half lets one signed value drive two bars. For -0.4 the left bar gets
// Clamp01(0.4) = 0.4 and the right bar Clamp01(-0.4) = 0.
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

/// A value as a whole number of `unit` (truncated), with a small allowance so 0.3 reads 30 and not 29.
int Whole(float value, float unit)
{
    // The allowance lifts only a shortfall of about 0.0001; real fractions are still cut, so 0.256
    // with unit 100 gives 25.6 and reads 25.
    return static_cast<int>(value * unit + 1e-4f);
}

// Maps a row of the keyboard panel to its function: entry i belongs to KeyButtons[i] and
// KeyTexts[i]. The enum value, not i, indexes the stored keys, so the rows can be in another order
// than the configuration.
constexpr std::array<ConfigData::EKeyboardKey, SettingsPopup::KEY_COUNT> KEY_FUNCTIONS{
    ConfigData::EKeyboardKey::Hocke, ConfigData::EKeyboardKey::Brake,     ConfigData::EKeyboardKey::Left,
    ConfigData::EKeyboardKey::Right, ConfigData::EKeyboardKey::PressJump, ConfigData::EKeyboardKey::Restart};

} // namespace

SettingsPopup::SettingsPopup(Widgets widgets, ScreenHost* host, ConfigService* config, std::string versionText,
                             InfoServices info)
    : MenuPopup(widgets.Root, host), mWidgets(std::move(widgets)), mConfig(config),
      mVersionText(std::move(versionText)), mInfo(std::move(info))
{
    for (int tab = 0; tab < 4; ++tab)
    {
        // Changing tabs can flip two toggles, one off and one on. Only the one going on switches,
        // and the lambda holds its own copy of the tab number.
        mListeners.Add(mWidgets.TabButtons[static_cast<std::size_t>(tab)]->OnValueChanged(), [this, tab](bool on) {
            if (on)
            {
                SwitchTab(tab);
            }
        });
    }
    mListeners.Add(mWidgets.SaveButton->OnClick(), [this] { OnSaveClick(); });
    mListeners.Add(mWidgets.CancelButton->OnClick(), [this] { OnCancelClick(); });
    mListeners.Add(mWidgets.InputMethodButton->OnClick(), [this] { OnInputMethodClick(); });
    mListeners.Add(mWidgets.CamdistSlider->OnValueChanged(), [this](float) { OnCamDistChange(); });
    for (engine::Slider* slider : {mWidgets.DeflectSlider, mWidgets.RecenterSlider, mWidgets.SmoothingSlider})
    {
        mListeners.Add(slider->OnValueChanged(), [this](float) { OnKeyboardSliderChanged(); });
    }
    for (std::size_t i = 0; i < KEY_COUNT; ++i)
    {
        const ConfigData::EKeyboardKey function = KEY_FUNCTIONS[i];
        mListeners.Add(mWidgets.KeyButtons[i]->OnClick(), [this, function] { AssignKey(function); });
    }
    // Unlike the keyboard rows there is no mapping table here: the button's position is the enum
    // value, so the widgets must be listed in the order of EGamepadKey.
    for (std::size_t i = 0; i < GAMEPAD_KEY_COUNT; ++i)
    {
        const auto function = static_cast<ConfigData::EGamepadKey>(i);
        mListeners.Add(mWidgets.GamepadKeyButtons[i]->OnClick(), [this, function] { AssignKey(function); });
    }
    for (std::size_t i = 0; i < GAMEPAD_AXIS_COUNT; ++i)
    {
        const auto axis = static_cast<ConfigData::EGamepadAxis>(i);
        mListeners.Add(mWidgets.GamepadAxisButtons[i]->OnClick(), [this, axis] { AssignAxis(axis); });
        mListeners.Add(mWidgets.GamepadInvertToggles[i]->OnValueChanged(), [this, axis](bool) { OnInvertToggle(axis); });
    }
    mListeners.Add(mWidgets.QualityButton->OnClick(), [this] { OnQualityOptionClick(); });
    mListeners.Add(mWidgets.TargetFpsButton->OnClick(), [this] { OnTargetFpsOptionClick(); });
    mListeners.Add(mWidgets.ResolutionButton->OnClick(), [this] { OnResolutionClick(); });
    mListeners.Add(mWidgets.TextureQualityButton->OnClick(), [this] { OnTextureQualityOptionClick(); });
    mListeners.Add(mWidgets.FullscreenToggle->OnValueChanged(), [this](bool) { OnFullscreenToggle(); });
    mListeners.Add(mWidgets.SoundToggle->OnValueChanged(), [this](bool) { OnSoundToggle(); });
    mListeners.Add(mWidgets.EffectsVolumeSlider->OnValueChanged(), [this](float) { OnEffectsVolumeChange(); });
    mListeners.Add(mWidgets.MusicVolumeSlider->OnValueChanged(), [this](float) { OnMusicVolumeChange(); });
    mListeners.Add(mWidgets.ToggleDebugUi->OnValueChanged(), [this](bool) { OnDebugUiToggle(); });
    mListeners.Add(mWidgets.BackofficeUiToggle->OnValueChanged(), [this](bool) { OnBoUiToggle(); });
    mListeners.Add(mWidgets.SysInfoButton->OnClick(), [this] { OnViewSysInfoClick(); });
    mListeners.Add(mWidgets.CacheButton->OnClick(), [this] { OnEmergencyButtonClick(); });
    mMotion = std::make_unique<ConfigSettingsMotion>(mWidgets.Motion, host);
    mTouch = std::make_unique<ConfigSettingsTouch>(mWidgets.Touch, host);
    mListeners.Add(mWidgets.HelpButton->OnClick(), [this] { OnHelpClick(); });
    mListeners.Add(mWidgets.WebsiteButton->OnClick(), [this] { OnWebsiteClick(); });
    mListeners.Add(mWidgets.PrivacyButton->OnClick(), [this] { OnDPAgreementClick(); });
    mListeners.Add(mWidgets.TermsButton->OnClick(), [this] { OnEulaTosClick(); });
    mTicker = mRoot->AddComponent<ScreenTicker>();
    // The capture goes first, so a binding assigned in this frame already counts for the preview
    // drawn in the same frame.
    mTicker->Step = [this](float) {
        PollCapture();
        UpdatePreviews();
    };
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    SetRootActive(false);
}

// The ticker is a component of the root object and may outlive this popup. Its Step captures this,
// so it is emptied here; the test covers a component that is already gone.
SettingsPopup::~SettingsPopup()
{
    if (ScreenTicker* ticker = mTicker.Get())
    {
        ticker->Step = nullptr;
    }
}

// Returns a reference, so an edit changes the service's data before SaveConfig is called. The copy
// in mBefore is what takes it back.
ConfigData& SettingsPopup::Config()
{
    return mConfig->GetConfigData();
}

void SettingsPopup::Open(std::function<void(const Result&)> closed)
{
    mClosedResult = std::move(closed);
    // Taken before any tab is touched, as both the tabs and the dialogs write into the live
    // configuration.
    mBefore = std::make_unique<ConfigData>(Config());
    // Rebuilt at each opening: the preview uses the deflect time stored now and reads the smoothing live.
    mKeyboardPreview = std::make_unique<KeyboardSteeringV2>(Config());
    mCapture.reset();
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    // The base popup's callback takes just a bool. The fuller Result goes out through
    // mClosedResult in Finish, so this one has nothing to do.
    Show([](bool) {});
    mTabOpen.fill(true); // every tab object is closed below
    for (int tab = 0; tab < 4; ++tab)
    {
        CloseTab(tab);
    }
    // No tab has the number -1, so SwitchTab cannot return early as unchanged, and the input tab
    // is filled afresh even if it was the last one open.
    mTab = -1;
    SwitchTab(TabInput);
}

void SettingsPopup::SwitchTab(int tab)
{
    // Choosing the current tab again must not refill it.
    if (tab == mTab)
    {
        return;
    }
    mTab = tab;
    for (int i = 0; i < 4; ++i)
    {
        if (i == tab)
        {
            OpenTab(i);
        }
        else
        {
            // Closing the tab being left is also what stores the graphics controls, so their edits
            // survive a change of tab.
            CloseTab(i);
        }
    }
    // The selected one first: the tab group refuses to leave none on.
    mWidgets.TabButtons[static_cast<std::size_t>(tab)]->SetIsOnWithoutNotify(true);
    for (int i = 0; i < 4; ++i)
    {
        mWidgets.TabButtons[static_cast<std::size_t>(i)]->SetIsOnWithoutNotify(i == tab);
    }
}

void SettingsPopup::OpenTab(int tab)
{
    switch (tab)
    {
    case TabInput:
        FillInput();
        break;
    case TabGraphics:
        FillGraphics();
        mWasChanged = false;
        break;
    case TabSound:
        FillSound();
        break;
    default:
        FillInfo();
        break;
    }
    // Controls are filled before the tab is active, so filling writes nothing back.
    mTabOpen[static_cast<std::size_t>(tab)] = true;
    SetObjectActive(mWidgets.Tabs[static_cast<std::size_t>(tab)], true);
}

void SettingsPopup::CloseTab(int tab)
{
    const auto index = static_cast<std::size_t>(tab);
    // The controls are read back only while the tab is flagged open and its object is active. A
    // second CloseTab on the same tab finds the flag cleared and leaves the configuration alone.
    if (tab == TabGraphics && mTabOpen[index] && mWidgets.Tabs[index] != nullptr && mWidgets.Tabs[index]->IsActiveSelf())
    {
        ConfigData& c = Config();
        if (mConfig->IsPostProcessingSupported())
        {
            // Compared before the assignment below, after which both sides would be equal. The or
            // keeps a change that was noted earlier.
            mWasChanged = mWasChanged || c.EnablePostprocessing != mWidgets.PostprocessingToggle->IsOn();
            c.EnablePostprocessing = mWidgets.PostprocessingToggle->IsOn();
        }
        else
        {
            // Without support the setting is stored as off, and this does not count as a change.
            c.EnablePostprocessing = false;
        }
        // One slider sets both distances, one switch both kinds of 3D objects.
        c.CustomHighViewDistance = mWidgets.ViewDistanceSlider->GetValue();
        c.CustomObjectDistance = mWidgets.ViewDistanceSlider->GetValue();
        c.CustomTreeDetails = mWidgets.TreeDensitySlider->GetValue();
        c.CustomUse3dTrees = mWidgets.HighTreesToggle->IsOn();
        c.CustomUse3dSpectators = mWidgets.HighTreesToggle->IsOn();
        c.CustomEnableTrackmarks = mWidgets.TrackmarksToggle->IsOn();
    }
    mTabOpen[index] = false;
    SetObjectActive(mWidgets.Tabs[index], false);
}

void SettingsPopup::CloseTabs()
{
    for (int tab = 0; tab < 4; ++tab)
    {
        CloseTab(tab);
    }
    mTab = -1;
}

void SettingsPopup::OnSaveClick()
{
    // Must come before SaveConfig, or the graphics controls' values would be missing from what is
    // saved.
    CloseTabs();
    mConfig->SaveConfig();
    Finish({true, mWasChanged});
}

void SettingsPopup::OnCancelClick()
{
    // Closing writes the graphics controls into the configuration, so it has to happen before the
    // restore, which then discards those values.
    CloseTabs();
    if (mBefore != nullptr)
    {
        // Worked out before the restore makes both sides equal. If neither the resolution nor the
        // full-screen choice differs, the screen is left alone.
        const bool resolutionChanged = mBefore->DesktopResolution != Config().DesktopResolution ||
                                       mBefore->DesktopFullscreen != Config().DesktopFullscreen;
        // The values are copied into the existing object, so the address given to the tilt and
        // touch panels stays the same.
        Config() = *mBefore;
        // What took effect at once is applied again; nothing else was applied by the popup.
        mConfig->SetEffectsVolume(Config().EffectsVolume);
        mConfig->SetMusicVolume(Config().MusicVolume);
        mConfig->SetAudioEnabled(Config().SoundEnabled);
        if (resolutionChanged)
        {
            mConfig->ApplyResolution(Config().DesktopResolution);
        }
    }
    // Everything is as it was: no restart is needed.
    Finish({false, false});
}

void SettingsPopup::Finish(const Result& result)
{
    mCapture.reset();
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    // The callback is taken out and the member cleared before anything is called. A callback that
    // opens the popup again can then set a new mClosedResult without this function overwriting it.
    std::function<void(const Result&)> closed = std::move(mClosedResult);
    mClosedResult = nullptr;
    mBefore.reset();
    // The value has no effect on the result, because the callback given to Show ignores it.
    Close(true);
    if (closed)
    {
        closed(result);
    }
}

// ---- Input ----

std::string SettingsPopup::CameraDistanceLabel(float value)
{
    // The limit is included: 0.2 reads "FPV", while 0.75 reads "75%".
    if (value <= 0.2f)
    {
        return "FPV";
    }
    return std::to_string(static_cast<int>(value * 100.0f + 1e-4f)) + "%";
}

std::string SettingsPopup::DurationLabel(float seconds)
{
    // Seconds become milliseconds: 0.25 gives 250 and reads "250 ms".
    return std::to_string(Whole(seconds, 1000.0f)) + " ms";
}

std::string SettingsPopup::PercentLabel(float value)
{
    // A fraction becomes a percentage: 0.5 reads "50 %", with a space that the camera label does
    // not have.
    return std::to_string(Whole(value, 100.0f)) + " %";
}

void SettingsPopup::FillInput()
{
    mWidgets.CamdistSlider->SetValueWithoutNotify(Config().CameraDistance);
    mWidgets.CamdistText->SetText(CameraDistanceLabel(Config().CameraDistance));
    FillInputMethod();
    SwitchSettings(Config().InputType);
}

void SettingsPopup::FillInputMethod()
{
    mWidgets.InputMethodText->SetText(NameOf(InputMethodNames(), static_cast<int>(Config().InputType)));
}

void SettingsPopup::SwitchSettings(ConfigData::EInputType type)
{
    // Each panel is filled before it shows, so filling writes nothing back. In the order keyboard, tilt, touch,
    // gamepad: exactly the matching panel opens and the others close (the tilt panel's sensor reader with it).
    mKeyboardOpen = false;
    mGamepadOpen = false;
    if (type == ConfigData::EInputType::Keyboard)
    {
        FillKeyboardPanel();
    }
    else if (type == ConfigData::EInputType::Gamepad)
    {
        FillGamepadPanel();
    }
    mKeyboardOpen = type == ConfigData::EInputType::Keyboard;
    SetObjectActive(mWidgets.KeyboardPanel, mKeyboardOpen);
    // Both panels receive the configuration before either is opened or closed, whatever the input
    // method.
    mMotion->Init(&Config());
    mTouch->Init(&Config());
    if (type == ConfigData::EInputType::Accelerometer)
    {
        mMotion->Open();
    }
    else
    {
        mMotion->Close();
    }
    if (type == ConfigData::EInputType::TouchKeys)
    {
        mTouch->Open();
    }
    else
    {
        mTouch->Close();
    }
    mGamepadOpen = type == ConfigData::EInputType::Gamepad;
    SetObjectActive(mWidgets.GamepadPanel, mGamepadOpen);
}

void SettingsPopup::FillKeyboardPanel()
{
    const ConfigData& c = Config();
    mWidgets.DeflectSlider->SetValueWithoutNotify(c.KeyboardDeflectDuration);
    mWidgets.RecenterSlider->SetValueWithoutNotify(c.KeyboardRecenterDuration);
    mWidgets.SmoothingSlider->SetValueWithoutNotify(c.KeyboardSmoothing);
    mWidgets.DeflectText->SetText(DurationLabel(c.KeyboardDeflectDuration));
    mWidgets.RecenterText->SetText(DurationLabel(c.KeyboardRecenterDuration));
    mWidgets.SmoothingText->SetText(PercentLabel(c.KeyboardSmoothing));
    FillKeyLabels();
}

void SettingsPopup::FillGamepadPanel()
{
    const ConfigData& c = Config();
    for (std::size_t i = 0; i < GAMEPAD_KEY_COUNT; ++i)
    {
        mWidgets.GamepadKeyTexts[i]->SetText(engine::KeyCodeName(static_cast<engine::KeyCode>(c.GamepadKeys[i])));
    }
    for (std::size_t i = 0; i < GAMEPAD_AXIS_COUNT; ++i)
    {
        mWidgets.GamepadAxisTexts[i]->SetText(ReadableAxisName(c.GamepadAxis[i]));
        // Set silently, because OnInvertToggle does not test whether the panel is open and would
        // write at once.
        mWidgets.GamepadInvertToggles[i]->SetIsOnWithoutNotify(c.GamepadInvertAxis[i]);
    }
}

void SettingsPopup::OnInputMethodClick()
{
    mHost->Play(EMenuSound::Click);
    // Shared with the callback, which runs after this function has returned. If Keyboard (2) and
    // Gamepad (3) are offered, answer 1 means Gamepad and not the method with value 1, Touch.
    auto supported = std::make_shared<std::vector<ConfigData::EInputType>>(mConfig->GetSupportedInputs());
    std::vector<std::string> options;
    for (ConfigData::EInputType type : *supported)
    {
        options.push_back(NameOf(InputMethodNames(), static_cast<int>(type)));
    }
    // The answer is an index into the methods offered, which are not all methods.
    mHost->ShowDialog(TranslationDB::Get("Input method"), std::move(options), [this, supported](int index) {
        // The dialog can be answered after the settings were closed. Writing then would change a
        // configuration that was already saved or restored, so a late answer is dropped; the other
        // option dialogs that write settings do the same.
        if (!IsChoice(index, supported->size()) || !IsOpen())
        {
            return;
        }
        Config().InputType = (*supported)[static_cast<std::size_t>(index)];
        FillInputMethod();
        SwitchSettings(Config().InputType);
    });
}

void SettingsPopup::OnKeyboardSliderChanged()
{
    // Both flags are needed: the panel is also refilled when the input method changes, and at that
    // moment the tab itself is already open.
    if (!mTabOpen[TabInput] || !mKeyboardOpen)
    {
        return;
    }
    ConfigData& c = Config();
    // One handler serves all three sliders and stores all three values. The two that did not move
    // just write back what they show.
    c.KeyboardDeflectDuration = mWidgets.DeflectSlider->GetValue();
    c.KeyboardRecenterDuration = mWidgets.RecenterSlider->GetValue();
    c.KeyboardSmoothing = mWidgets.SmoothingSlider->GetValue();
    mWidgets.DeflectText->SetText(DurationLabel(c.KeyboardDeflectDuration));
    mWidgets.RecenterText->SetText(DurationLabel(c.KeyboardRecenterDuration));
    mWidgets.SmoothingText->SetText(PercentLabel(c.KeyboardSmoothing));
}

void SettingsPopup::OnInvertToggle(ConfigData::EGamepadAxis axis)
{
    // Written on every change, as the toggles only ever show the stored value.
    Config().GamepadInvertAxis[static_cast<std::size_t>(axis)] =
        mWidgets.GamepadInvertToggles[static_cast<std::size_t>(axis)]->IsOn();
}

void SettingsPopup::UpdatePreviews()
{
    if (!IsOpen() || !mTabOpen[TabInput])
    {
        return;
    }
    const ConfigData& c = Config();
    if (mKeyboardOpen && c.InputType == ConfigData::EInputType::Keyboard && mKeyboardPreview != nullptr)
    {
        const auto held = [&](ConfigData::EKeyboardKey key) {
            return engine::Input::GetKey(static_cast<engine::KeyCode>(c.KeyboardKeys[static_cast<std::size_t>(key)]));
        };
        // Right wins when both are held.
        const float steering = held(ConfigData::EKeyboardKey::Right)  ? 1.0f
                               : held(ConfigData::EKeyboardKey::Left) ? -1.0f
                                                                      : 0.0f;
        const engine::Time& time = engine::Time::Current();
        // Unscaled time keeps the bars moving when game time is slowed or stopped.
        mKeyboardPreview->ProcessSteering(steering, 0.0f, time.UnscaledTime(), time.UnscaledDeltaTime());
        const float filtered = mKeyboardPreview->FilteredSteering();
        mWidgets.KeyboardBarLeft->SetValueWithoutNotify(Clamp01(-filtered));
        mWidgets.KeyboardBarRight->SetValueWithoutNotify(Clamp01(filtered));
    }
    mMotion->UpdatePreview(engine::Time::Current().UnscaledDeltaTime());
    if (mGamepadOpen)
    {
        // Inversion flips the sign before the value is split over two bars. A raw 0.6 on an
        // inverted forward axis becomes -0.6, so the brake bar shows 0.6 and the hocke bar 0.
        const auto axisValue = [&](ConfigData::EGamepadAxis axis) {
            const auto i = static_cast<std::size_t>(axis);
            const float value = engine::Input::GetAxisRaw(c.GamepadAxis[i]);
            return c.GamepadInvertAxis[i] ? -value : value;
        };
        const float forward = axisValue(ConfigData::EGamepadAxis::Forward);
        const float steering = axisValue(ConfigData::EGamepadAxis::Steering);
        mWidgets.GamepadHockeBar->SetValueWithoutNotify(Clamp01(forward));
        mWidgets.GamepadBrakeBar->SetValueWithoutNotify(Clamp01(-forward));
        mWidgets.GamepadSteerLeftBar->SetValueWithoutNotify(Clamp01(-steering));
        mWidgets.GamepadSteerRightBar->SetValueWithoutNotify(Clamp01(steering));
    }
}

void SettingsPopup::FillKeyLabels()
{
    for (std::size_t i = 0; i < KEY_COUNT; ++i)
    {
        const std::int32_t code = Config().KeyboardKeys[static_cast<std::size_t>(KEY_FUNCTIONS[i])];
        mWidgets.KeyTexts[i]->SetText(engine::KeyCodeName(static_cast<engine::KeyCode>(code)));
    }
}

void SettingsPopup::OnCamDistChange()
{
    if (!mTabOpen[TabInput])
    {
        return;
    }
    Config().CameraDistance = mWidgets.CamdistSlider->GetValue();
    mWidgets.CamdistText->SetText(CameraDistanceLabel(Config().CameraDistance));
}

void SettingsPopup::StartCapture(ECaptureTarget target, std::size_t index, const std::string& title)
{
    // A gamepad's submit button is a key to capture too: pressed while a binding button has the focus, it must not
    // start the capture over.
    if (mCapture != nullptr)
    {
        return;
    }
    mHost->Play(EMenuSound::Click);
    // Target and index wait here until PollCapture has a result. The index is an enum value, and
    // the target tells which enum it is cast back to.
    mCaptureTarget = target;
    mCaptureIndex = index;
    mCapture = std::make_unique<KeyCapture>(target == ECaptureTarget::GamepadAxis);
    mCaptureArmed = false;
    if (mWidgets.KeyCaptureTitle != nullptr)
    {
        mWidgets.KeyCaptureTitle->SetText(title);
    }
    SetObjectActive(mWidgets.KeyCaptureRoot, true);
}

void SettingsPopup::AssignKey(ConfigData::EKeyboardKey function)
{
    StartCapture(ECaptureTarget::KeyboardKey, static_cast<std::size_t>(function),
                 TranslationDB::Get("Press a key for") + " " + KeyboardFunctionName(function));
}

void SettingsPopup::AssignKey(ConfigData::EGamepadKey function)
{
    StartCapture(ECaptureTarget::GamepadKey, static_cast<std::size_t>(function),
                 TranslationDB::Get("Press a key for") + " " + GamepadFunctionName(function));
}

void SettingsPopup::AssignAxis(ConfigData::EGamepadAxis axis)
{
    // The same index picks the name, so AXIS_FUNCTION_NAMES must follow the order of EGamepadAxis.
    const auto index = static_cast<std::size_t>(axis);
    StartCapture(ECaptureTarget::GamepadAxis, index,
                 TranslationDB::Get("Move a gamepad axis for") + " " + TranslationDB::Get(AXIS_FUNCTION_NAMES[index]));
}

void SettingsPopup::PollCapture()
{
    if (mCapture == nullptr)
    {
        return;
    }
    // The first call only arms the capture. The press that opened it may still be reported in that
    // frame and would otherwise be taken as the answer.
    if (!mCaptureArmed)
    {
        mCaptureArmed = true;
        return;
    }
    const std::optional<KeyCapture::Result> result = mCapture->Poll();
    if (!result.has_value())
    {
        return;
    }
    // Any result ends the capture, whether or not it leads to a new binding. From here on
    // StartCapture accepts a new request.
    mCapture.reset();
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    mHost->Play(EMenuSound::Click);
    ConfigData& c = Config();
    EAssignResult assigned = EAssignResult::Unchanged;
    switch (mCaptureTarget)
    {
    case ECaptureTarget::KeyboardKey:
        // A key of 0 binds nothing: assigned stays Unchanged, so the old key remains and no error
        // is shown.
        if (result->Key != 0)
        {
            assigned = AssignKeyboardKey(c, static_cast<ConfigData::EKeyboardKey>(mCaptureIndex), result->Key);
        }
        break;
    case ECaptureTarget::GamepadKey:
        if (result->Key != 0)
        {
            assigned = AssignGamepadKey(c, static_cast<ConfigData::EGamepadKey>(mCaptureIndex), result->Key);
        }
        break;
    case ECaptureTarget::GamepadAxis:
        assigned = AssignGamepadAxis(c, static_cast<ConfigData::EGamepadAxis>(mCaptureIndex), result->Axis);
        break;
    }
    if (assigned == EAssignResult::Refused)
    {
        mHost->ShowErrorMessage(TranslationDB::Get(mCaptureTarget == ECaptureTarget::GamepadAxis ? "Axis already in use"
                                                                                                 : "Key already in use"));
    }
    // The labels are read again from the configuration whatever the outcome, and for the whole
    // panel rather than just the captured row.
    if (mCaptureTarget == ECaptureTarget::KeyboardKey)
    {
        FillKeyLabels();
    }
    else
    {
        FillGamepadPanel();
    }
}

// ---- Graphics ----

void SettingsPopup::FillGraphics()
{
    const ConfigData& c = Config();
    // Must run before the resolution button is set below: it switches that button more generously,
    // and the later call has the last word.
    EnableCustomOptions(c.QualityLevel == ConfigData::EQualityLevel::Custom);
    mWidgets.QualityText->SetText(NameOf(QualityNames(), static_cast<int>(c.QualityLevel)));
    mWidgets.TargetFpsText->SetText(NameOf(FrameRateNames(), static_cast<int>(c.TargetFrameRate)));
    FillResolutionText();
    const bool desktop = mConfig->IsDesktop();
    // On a desktop the button works in full screen at any quality level and is off in a window.
    // Elsewhere it works only at the Custom level.
    mWidgets.ResolutionButton->SetInteractable((desktop && mConfig->IsFullscreen()) ||
                                               (!desktop && c.QualityLevel == ConfigData::EQualityLevel::Custom));
    const bool postSupported = mConfig->IsPostProcessingSupported();
    // Where post-processing is unsupported, a stored "on" is shown as off and locked, which
    // matches what CloseTab then stores.
    mWidgets.PostprocessingToggle->SetIsOnWithoutNotify(c.EnablePostprocessing && postSupported);
    mWidgets.PostprocessingToggle->SetInteractable(postSupported);
    mWidgets.ViewDistanceSlider->SetValueWithoutNotify(c.GetViewDistanceSetting());
    mWidgets.TreeDensitySlider->SetValueWithoutNotify(c.TreeDetailLevel());
    mWidgets.HighTreesToggle->SetIsOnWithoutNotify(c.Tree3dEnabled());
    mWidgets.TrackmarksToggle->SetIsOnWithoutNotify(c.TrackMarksEnabled());
    mWidgets.TextureQualityText->SetText(NameOf(TextureQualityNames(), static_cast<int>(c.GetTextureQualitySetting())));
    SetObjectActive(mWidgets.FullscreenRow, desktop);
    mWidgets.FullscreenToggle->SetIsOnWithoutNotify(mConfig->IsFullscreen());
}

void SettingsPopup::FillResolutionText()
{
    const ConfigData& c = Config();
    // Two settings share this text: the stored resolution string where the service can set one,
    // otherwise the name of the MobileResolution value.
    mWidgets.ResolutionText->SetText(mConfig->IsSetResolutionSupported()
                                         ? c.DesktopResolution
                                         : NameOf(ResolutionNames(), static_cast<int>(c.MobileResolution)));
}

void SettingsPopup::EnableCustomOptions(bool enable)
{
    // Post-processing, frame rate and full screen are not switched here, as they do not depend on
    // the Custom level.
    mWidgets.TextureQualityButton->SetInteractable(enable);
    // On a desktop the resolution does not depend on the level; the filling narrows this down to full screen.
    mWidgets.ResolutionButton->SetInteractable(enable || mConfig->IsDesktop());
    mWidgets.ViewDistanceSlider->SetInteractable(enable);
    mWidgets.TreeDensitySlider->SetInteractable(enable);
    mWidgets.HighTreesToggle->SetInteractable(enable);
    mWidgets.TrackmarksToggle->SetInteractable(enable);
    engine::Color color = mHost->Colors().Default;
    // Only the opacity changes, so the labels keep the menu's default colour and fade to 0.3 while
    // their controls are locked.
    color.a = enable ? 1.0f : 0.3f;
    for (engine::Text* label : mWidgets.CustomLabels)
    {
        label->SetColor(color);
    }
}

void SettingsPopup::OnQualityOptionClick()
{
    mHost->ShowDialog(TranslationDB::Get("Quality"), TranslationDB::Get(QualityNames()), [this](int index) {
        if (!IsChoice(index, QualityNames().size()) || !IsOpen())
        {
            return;
        }
        Config().QualityLevel = static_cast<ConfigData::EQualityLevel>(index);
        // Survives the refill below, because the flag is reset in OpenTab and not in FillGraphics.
        mWasChanged = true;
        // A full refill, as the level decides which controls respond and how the labels are drawn.
        FillGraphics();
    });
}

void SettingsPopup::OnTargetFpsOptionClick()
{
    mHost->ShowDialog(TranslationDB::Get("Frame rate"), TranslationDB::Get(FrameRateNames()), [this](int index) {
        if (!IsChoice(index, FrameRateNames().size()) || !IsOpen())
        {
            return;
        }
        Config().TargetFrameRate = static_cast<ConfigData::ETargetFrameRate>(index);
        mWasChanged = true;
        // No other control follows the frame rate, so one text is enough. The answer can be used
        // directly because it equals the stored value.
        mWidgets.TargetFpsText->SetText(NameOf(FrameRateNames(), index));
    });
}

void SettingsPopup::OnResolutionClick()
{
    if (!mConfig->IsSetResolutionSupported())
    {
        mHost->ShowDialog(TranslationDB::Get("Resolution"), TranslationDB::Get(ResolutionNames()), [this](int index) {
            if (!IsChoice(index, ResolutionNames().size()) || !IsOpen())
            {
                return;
            }
            // The scaling takes effect with the quality settings at the next start; no hint is asked for.
            Config().MobileResolution = static_cast<ConfigData::EResolution>(index);
            FillResolutionText();
        });
        return;
    }
    // The texts are kept: the choice answers an index into the list as it was offered.
    auto resolutions = std::make_shared<std::vector<std::string>>(mConfig->GetSupportedResolutions());
    mHost->ShowDialog(TranslationDB::Get("Resolution"), *resolutions, [this, resolutions](int index) {
        if (!IsChoice(index, resolutions->size()) || !IsOpen())
        {
            return;
        }
        Config().DesktopResolution = (*resolutions)[static_cast<std::size_t>(index)];
        FillResolutionText();
        // Takes effect at once, before saving. OnCancelClick applies the old resolution again if
        // this one differs.
        mConfig->ApplyResolution(Config().DesktopResolution);
    });
}

void SettingsPopup::OnTextureQualityOptionClick()
{
    // Repeats the condition that enables the button, so at any other level a click opens no
    // dialog.
    if (Config().QualityLevel != ConfigData::EQualityLevel::Custom)
    {
        return;
    }
    mHost->ShowDialog(TranslationDB::Get("Texture quality"), TranslationDB::Get(TextureQualityNames()),
                      [this](int index) {
                          if (!IsChoice(index, TextureQualityNames().size()) || !IsOpen())
                          {
                              return;
                          }
                          Config().CustomTextureQuality = static_cast<ConfigData::ETextureQuality>(index);
                          mWidgets.TextureQualityText->SetText(NameOf(TextureQualityNames(), index));
                      });
}

void SettingsPopup::OnFullscreenToggle()
{
    if (!mTabOpen[TabGraphics])
    {
        return;
    }
    // Stored first, because ApplyResolution is handed only the resolution text and not the screen
    // mode.
    Config().DesktopFullscreen = mWidgets.FullscreenToggle->IsOn();
    mConfig->ApplyResolution(Config().DesktopResolution);
    // Whether a resolution can be chosen follows the screen's mode.
    FillGraphics();
}

// ---- Sound ----

void SettingsPopup::FillSound()
{
    mWidgets.SoundToggle->SetIsOnWithoutNotify(Config().SoundEnabled);
    mWidgets.EffectsVolumeSlider->SetValueWithoutNotify(Config().EffectsVolume);
    mWidgets.MusicVolumeSlider->SetValueWithoutNotify(Config().MusicVolume);
}

void SettingsPopup::OnSoundToggle()
{
    if (mTabOpen[TabSound])
    {
        // Sound changes go through the service's setters instead of straight into Config(), so
        // they are heard while the popup is open. OnCancelClick calls the same setters with the
        // old values.
        mConfig->SetAudioEnabled(mWidgets.SoundToggle->IsOn());
    }
}

void SettingsPopup::OnEffectsVolumeChange()
{
    if (mTabOpen[TabSound])
    {
        mConfig->SetEffectsVolume(mWidgets.EffectsVolumeSlider->GetValue());
    }
}

void SettingsPopup::OnMusicVolumeChange()
{
    if (mTabOpen[TabSound])
    {
        mConfig->SetMusicVolume(mWidgets.MusicVolumeSlider->GetValue());
    }
}

// ---- Info ----

void SettingsPopup::FillInfo()
{
    const ConfigData& c = Config();
    // ServerInUse may be unset. It then counts as an empty name, and VersionLine leaves the server
    // out.
    mWidgets.VersionText->SetText(VersionLine(mVersionText, mInfo.ServerInUse ? mInfo.ServerInUse() : ""));
    mWidgets.BackofficeUiToggle->SetIsOnWithoutNotify(c.EnableBoui);
    mWidgets.ToggleDebugUi->SetIsOnWithoutNotify(c.DisplayDebug);
    SetObjectActive(mWidgets.BackofficeOptions, mInfo.DevelopmentBuild);
    // An unset IsTester counts as no. It is asked at each filling, so the row follows a change the
    // next time the tab opens.
    SetObjectActive(mWidgets.DebugOptions, mInfo.IsTester && mInfo.IsTester());
    SetObjectActive(mWidgets.WebsiteButton->GetGameObject(), !mInfo.WebsiteUrl.empty());
}

std::string SettingsPopup::VersionLine(const std::string& applicationVersion, const std::string& server)
{
    // A server named "eu1" adds a second line " Server: eu1", which starts with a space; an empty
    // name leaves one line.
    std::string line = "Client Version: " + applicationVersion;
    if (!server.empty())
    {
        line += "\n Server: " + server;
    }
    return line;
}

void SettingsPopup::OnDebugUiToggle()
{
    if (mTabOpen[TabInfo])
    {
        Config().DisplayDebug = mWidgets.ToggleDebugUi->IsOn();
    }
}

void SettingsPopup::OnBoUiToggle()
{
    if (mTabOpen[TabInfo])
    {
        Config().EnableBoui = mWidgets.BackofficeUiToggle->IsOn();
    }
}

void SettingsPopup::OnViewSysInfoClick()
{
    mHost->Play(EMenuSound::Click);
    mHost->QueueMessage(mConfig->GetSystemInfo());
}

void SettingsPopup::OnHelpClick()
{
    mHost->Play(EMenuSound::Click);
    static constexpr std::array<const char*, 3> TAB_PAGES{"input", "visuals", "sound"};
    // Tab 1 asks for "visuals". The last tab, number 3, has no entry and gives an empty focus, as
    // does -1 when no tab is open.
    const std::string focus =
        mTab >= 0 && static_cast<std::size_t>(mTab) < TAB_PAGES.size() ? TAB_PAGES[static_cast<std::size_t>(mTab)] : "";
    if (mInfo.OpenHelp)
    {
        mInfo.OpenHelp("settings", focus);
    }
}

void SettingsPopup::OnWebsiteClick()
{
    mHost->Play(EMenuSound::Click);
    if (mInfo.WebsiteUrl.empty())
    {
        engine::Log::Warning("settings: this installation names no website");
        return;
    }
    mHost->OpenUrl(mInfo.WebsiteUrl);
}

void SettingsPopup::OnDPAgreementClick()
{
    ShowDocument("privacy_policy");
}

void SettingsPopup::OnEulaTosClick()
{
    ShowDocument("eula_tos");
}

std::string SettingsPopup::LoadDocument(const std::string& baseName)
{
    // The system's language decides, not the translation language the player chose.
    const bool german = engine::Platform::Get().Language() == engine::SystemLanguage::German;
    // "privacy_policy" becomes "privacy_policy_de" on a German system and "privacy_policy_en" on
    // one in any other language.
    const std::string name = baseName + (german ? "_de" : "_en");
    std::shared_ptr<engine::TextAsset> asset = engine::Resources::LoadText(name);
    if (asset == nullptr)
    {
        engine::Log::Error("settings: the document " + name + " is missing");
        return "";
    }
    return asset->GetText();
}

void SettingsPopup::ShowDocument(const std::string& baseName)
{
    mHost->Play(EMenuSound::Click);
    const std::string text = LoadDocument(baseName);
    // LoadDocument returns an empty text for a missing document, so the click is heard and the
    // error logged, but nothing opens.
    if (!text.empty() && mInfo.ShowDocument)
    {
        mInfo.ShowDocument(text);
    }
}

void SettingsPopup::OnEmergencyButtonClick()
{
    mHost->Play(EMenuSound::Click);
    // Downloaded ski areas may be in use while the race start page is open.
    const bool offerAreas = !(mInfo.IsRaceStartOpen && mInfo.IsRaceStartOpen());
    // The positions are the answers: 0 and 1 clear caches, 2 is the ski areas if offered and
    // otherwise Cancel. With the extra entry there are four options, more than the host's standard
    // dialog takes, so the option chooser opens instead.
    std::vector<std::string> options{"Clear Track Cache", "Clear Skisettings Cache"};
    if (offerAreas)
    {
        options.emplace_back("Clear Ski Area Cache");
    }
    options.emplace_back("Cancel");
    // offerAreas is captured by value, so the answer is read against the list as it was shown,
    // even if the race start page has opened or closed since.
    mHost->ShowDialog(TranslationDB::Get("Clear cache"), TranslationDB::Get(options), [this, offerAreas](int index) {
        switch (index)
        {
        case 0:
        case 1:
            // Shared by both caches: without a state there is nothing to clear, and SaveCache is
            // not reached.
            if (mInfo.State == nullptr)
            {
                engine::Log::Error("settings: no state to clear a cache in");
                return;
            }
            if (index == 0)
            {
                mInfo.State->TrackCache.Clear();
            }
            else
            {
                mInfo.State->SkiSettingsCache.Clear();
            }
            // Both files are written, so the cleared cache is gone from the disk too.
            mConfig->SaveCache();
            break;
        case 2:
            // Without the ski-area entry the third option is Cancel.
            if (offerAreas && mInfo.ClearBundleCache)
            {
                mInfo.ClearBundleCache();
            }
            break;
        // Cancel as the fourth option and the -1 of a dialog closed without a choice both end
        // here.
        default:
            break;
        }
    });
}

} // namespace korveld::menu
