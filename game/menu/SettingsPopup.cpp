#include "game/menu/SettingsPopup.h"

#include "engine/core/Log.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/ConfigService.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/ScreenTicker.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{

const std::vector<std::string>& QualityNames()
{
    static const std::vector<std::string> names{"Lowest", "Low", "Medium", "High", "Epic", "Custom"};
    return names;
}

const std::vector<std::string>& FrameRateNames()
{
    static const std::vector<std::string> names{"UseVSync", "Target30", "Target60", "Target90", "Unlimited"};
    return names;
}

const std::vector<std::string>& ResolutionNames()
{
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

std::string NameOf(const std::vector<std::string>& names, int value)
{
    return value >= 0 && static_cast<std::size_t>(value) < names.size()
               ? TranslationDB::Get(names[static_cast<std::size_t>(value)])
               : std::to_string(value);
}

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
        mListeners.Add(mWidgets.TabButtons[static_cast<std::size_t>(tab)]->OnValueChanged(), [this, tab](bool on) {
            if (on)
            {
                SwitchTab(tab);
            }
        });
    }
    mListeners.Add(mWidgets.SaveButton->OnClick(), [this] { OnSaveClick(); });
    mListeners.Add(mWidgets.CancelButton->OnClick(), [this] { OnCancelClick(); });
    mListeners.Add(mWidgets.CamdistSlider->OnValueChanged(), [this](float) { OnCamDistChange(); });
    for (std::size_t i = 0; i < KEY_COUNT; ++i)
    {
        const ConfigData::EKeyboardKey function = KEY_FUNCTIONS[i];
        mListeners.Add(mWidgets.KeyButtons[i]->OnClick(), [this, function] { AssignKey(function); });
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
    mTicker = mRoot->AddComponent<ScreenTicker>();
    mTicker->Step = [this](float) { PollCapture(); };
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    SetRootActive(false);
}

SettingsPopup::~SettingsPopup()
{
    if (ScreenTicker* ticker = mTicker.Get())
    {
        ticker->Step = nullptr;
    }
}

ConfigData& SettingsPopup::Config()
{
    return mConfig->GetConfigData();
}

void SettingsPopup::Open(std::function<void(const Result&)> closed)
{
    mClosedResult = std::move(closed);
    mBefore = std::make_unique<ConfigData>(Config());
    mCapture.reset();
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    Show([](bool) {});
    mTabOpen.fill(true); // every tab object is closed below
    for (int tab = 0; tab < 4; ++tab)
    {
        CloseTab(tab);
    }
    mTab = -1;
    SwitchTab(TabInput);
}

void SettingsPopup::SwitchTab(int tab)
{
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
    if (tab == TabGraphics && mTabOpen[index] && mWidgets.Tabs[index] != nullptr && mWidgets.Tabs[index]->IsActiveSelf())
    {
        ConfigData& c = Config();
        if (mConfig->IsPostProcessingSupported())
        {
            mWasChanged = mWasChanged || c.EnablePostprocessing != mWidgets.PostprocessingToggle->IsOn();
            c.EnablePostprocessing = mWidgets.PostprocessingToggle->IsOn();
        }
        else
        {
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
    CloseTabs();
    mConfig->SaveConfig();
    Finish({true, mWasChanged});
}

void SettingsPopup::OnCancelClick()
{
    CloseTabs();
    if (mBefore != nullptr)
    {
        const bool resolutionChanged = mBefore->DesktopResolution != Config().DesktopResolution ||
                                       mBefore->DesktopFullscreen != Config().DesktopFullscreen;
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
    std::function<void(const Result&)> closed = std::move(mClosedResult);
    mClosedResult = nullptr;
    mBefore.reset();
    Close(true);
    if (closed)
    {
        closed(result);
    }
}

// ---- Input ----

std::string SettingsPopup::CameraDistanceLabel(float value)
{
    if (value <= 0.2f)
    {
        return "FPV";
    }
    return std::to_string(static_cast<int>(value * 100.0f + 1e-4f)) + "%";
}

void SettingsPopup::FillInput()
{
    mWidgets.CamdistSlider->SetValueWithoutNotify(Config().CameraDistance);
    mWidgets.CamdistText->SetText(CameraDistanceLabel(Config().CameraDistance));
    FillKeyLabels();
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

void SettingsPopup::AssignKey(ConfigData::EKeyboardKey function)
{
    mHost->Play(EMenuSound::Click);
    mCaptureFunction = function;
    mCapture = std::make_unique<KeyCapture>(false);
    mCaptureArmed = false;
    if (mWidgets.KeyCaptureTitle != nullptr)
    {
        mWidgets.KeyCaptureTitle->SetText(TranslationDB::Get("Press a key for") + " " + KeyboardFunctionName(function));
    }
    SetObjectActive(mWidgets.KeyCaptureRoot, true);
}

void SettingsPopup::PollCapture()
{
    if (mCapture == nullptr)
    {
        return;
    }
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
    mCapture.reset();
    SetObjectActive(mWidgets.KeyCaptureRoot, false);
    mHost->Play(EMenuSound::Click);
    if (result->Key != 0 && AssignKeyboardKey(Config(), mCaptureFunction, result->Key) == EAssignResult::Refused)
    {
        mHost->ShowErrorMessage(TranslationDB::Get("Key already in use"));
    }
    FillKeyLabels();
}

// ---- Graphics ----

void SettingsPopup::FillGraphics()
{
    const ConfigData& c = Config();
    EnableCustomOptions(c.QualityLevel == ConfigData::EQualityLevel::Custom);
    mWidgets.QualityText->SetText(NameOf(QualityNames(), static_cast<int>(c.QualityLevel)));
    mWidgets.TargetFpsText->SetText(NameOf(FrameRateNames(), static_cast<int>(c.TargetFrameRate)));
    FillResolutionText();
    const bool desktop = mConfig->IsDesktop();
    mWidgets.ResolutionButton->SetInteractable((desktop && mConfig->IsFullscreen()) ||
                                               (!desktop && c.QualityLevel == ConfigData::EQualityLevel::Custom));
    const bool postSupported = mConfig->IsPostProcessingSupported();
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
    mWidgets.ResolutionText->SetText(mConfig->IsSetResolutionSupported()
                                         ? c.DesktopResolution
                                         : NameOf(ResolutionNames(), static_cast<int>(c.MobileResolution)));
}

void SettingsPopup::EnableCustomOptions(bool enable)
{
    mWidgets.TextureQualityButton->SetInteractable(enable);
    // On a desktop the resolution does not depend on the level; the filling narrows this down to full screen.
    mWidgets.ResolutionButton->SetInteractable(enable || mConfig->IsDesktop());
    mWidgets.ViewDistanceSlider->SetInteractable(enable);
    mWidgets.TreeDensitySlider->SetInteractable(enable);
    mWidgets.HighTreesToggle->SetInteractable(enable);
    mWidgets.TrackmarksToggle->SetInteractable(enable);
    engine::Color color = mHost->Colors().Default;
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
        mWasChanged = true;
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
        mConfig->ApplyResolution(Config().DesktopResolution);
    });
}

void SettingsPopup::OnTextureQualityOptionClick()
{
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
    mWidgets.VersionText->SetText(mVersionText);
    mWidgets.BackofficeUiToggle->SetIsOnWithoutNotify(c.EnableBoui);
    mWidgets.ToggleDebugUi->SetIsOnWithoutNotify(c.DisplayDebug);
    SetObjectActive(mWidgets.BackofficeOptions, mInfo.DevelopmentBuild);
    SetObjectActive(mWidgets.DebugOptions, mInfo.IsTester && mInfo.IsTester());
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

void SettingsPopup::OnEmergencyButtonClick()
{
    mHost->Play(EMenuSound::Click);
    // Downloaded ski areas may be in use while the race start page is open.
    const bool offerAreas = !(mInfo.IsRaceStartOpen && mInfo.IsRaceStartOpen());
    std::vector<std::string> options{"Clear Track Cache", "Clear Skisettings Cache"};
    if (offerAreas)
    {
        options.emplace_back("Clear Ski Area Cache");
    }
    options.emplace_back("Cancel");
    mHost->ShowDialog(TranslationDB::Get("Clear cache"), TranslationDB::Get(options), [this, offerAreas](int index) {
        switch (index)
        {
        case 0:
        case 1:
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
        default:
            break;
        }
    });
}

} // namespace korveld::menu
