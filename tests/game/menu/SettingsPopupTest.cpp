// The settings popup on the headless loop with settings in a temporary folder: every tab changed and saved, the
// same changes cancelled and put back, the restart hint, the graphics tab's custom values, and a key captured
// from the keyboard with a binding another function holds refused.

#include "game/menu/SettingsPopup.h"

#include "apps/contentbuilder/AccountContent.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/assets/Resources.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSnapshot.h"
#include "game/core/ConfigService.h"
#include "game/core/StateService.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace korveld::menu
{
namespace
{

using engine::KeyCode;
using Key = ConfigData::EKeyboardKey;

class SettingsPopupTest : public ::testing::Test
{
protected:
    SettingsPopupTest()
    {
        engine::Resources::SetRoot(std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin");
        engine::SpriteLibrary::Reset();
        engine::Theme::Reset();
        screens = ScreenHost(MenuTextColors::FromTheme());
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() / ("korveld-settings-" + std::to_string(::getpid()) + "-" + std::string(test->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data");
        prefs = std::make_unique<engine::Prefs>(root / "prefs.json");
        credentials = std::make_unique<engine::CredentialStore>(root / "credentials");
        config = std::make_unique<ConfigService>(*prefs, root / "data", credentials.get());
        config->Init(&state);
        config->LoadConfig();
        config->SaveConfig();
        content::UiLayout ui(engine::Theme::Get());
        canvas = &ui.Canvas(host.GetScene(), "Settings");
        ui.EventSystem(host.GetScene());
        widgets = content::account::BuildSettingsPopup(ui, *canvas->GetRectTransform());
        popup = std::make_unique<SettingsPopup>(widgets, &screens, config.get(), "Client Version: 1.4.217");
        host.Frame();
    }
    ~SettingsPopupTest() override
    {
        popup.reset();
        config.reset();
        std::filesystem::remove_all(root);
    }

    ConfigData& Data() { return config->GetConfigData(); }
    std::string StoredPrefs() const
    {
        std::ifstream file(root / "prefs.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void OpenPopup()
    {
        results.clear();
        popup->Open([this](const SettingsPopup::Result& result) { results.push_back(result); });
        host.Frame();
    }
    void ClickTab(int tab)
    {
        drive.Click(*widgets.TabButtons[static_cast<std::size_t>(tab)]->GetGameObject());
        host.Flush();
    }
    void Picture(const std::string& name)
    {
        host.Frame();
        auto written = engine::UiSnapshot::WritePng(*canvas, uitest::ArtifactFolder() / (name + ".png"), 1280, 720,
                                                    engine::Theme::Get().GetColor("background.page"));
        ASSERT_TRUE(written) << written.Error();
    }
    /// Changes something on every tab: camera distance, quality level (through its chooser), effects volume.
    void ChangeEveryTab()
    {
        widgets.CamdistSlider->SetValue(0.8f);
        ClickTab(SettingsPopup::TabGraphics);
        drive.Click(*widgets.QualityButton->GetGameObject());
        host.Flush();
        ASSERT_NE(screens.FrontDialog(), nullptr);
        EXPECT_EQ(screens.FrontDialog()->Options.size(), 6u);
        screens.AnswerDialog(static_cast<int>(ConfigData::EQualityLevel::Custom));
        EXPECT_TRUE(widgets.ViewDistanceSlider->IsInteractable());
        widgets.ViewDistanceSlider->SetValue(0.4f);
        ClickTab(SettingsPopup::TabSound);
        widgets.EffectsVolumeSlider->SetValue(0.25f);
        ClickTab(SettingsPopup::TabInfo);
    }

    uitest::UiTestHost host{1280, 720};
    uitest::UiDriver drive{host};
    ScreenHost screens;
    std::filesystem::path root;
    StateService state;
    std::unique_ptr<engine::Prefs> prefs;
    std::unique_ptr<engine::CredentialStore> credentials;
    std::unique_ptr<ConfigService> config;
    engine::Canvas* canvas = nullptr;
    SettingsPopup::Widgets widgets;
    std::unique_ptr<SettingsPopup> popup;
    std::vector<SettingsPopup::Result> results;
};

TEST_F(SettingsPopupTest, EveryTabChangedAndSavedIsStoredWithTheRestartHint)
{
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    OpenPopup();
    EXPECT_EQ(popup->CurrentTab(), SettingsPopup::TabInput);
    EXPECT_EQ(widgets.CamdistText->GetText(), "50%");
    Picture("settings_input");
    ChangeEveryTab();
    EXPECT_EQ(widgets.VersionText->GetText(), "Client Version: 1.4.217");
    EXPECT_EQ(Data().EffectsVolume, 0.25f); // sound takes effect at once
    ClickTab(SettingsPopup::TabGraphics);
    Picture("settings_graphics");
    ClickTab(SettingsPopup::TabSound);
    Picture("settings_sound");
    ClickTab(SettingsPopup::TabInfo);
    Picture("settings_info");

    drive.Click(*widgets.SaveButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].DoSave);
    // The quality choice was made on a graphics tab opened again afterwards: the hint was cleared with it.
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_FALSE(popup->IsOpen());

    // Read back as on the next start.
    StateService fresh;
    engine::Prefs reread(root / "prefs.json");
    ASSERT_TRUE(reread.Load());
    ConfigService again(reread, root / "data", credentials.get());
    again.Init(&fresh);
    again.LoadConfig();
    EXPECT_FLOAT_EQ(again.GetConfigData().CameraDistance, 0.8f);
    EXPECT_EQ(again.GetConfigData().QualityLevel, ConfigData::EQualityLevel::Custom);
    EXPECT_FLOAT_EQ(again.GetConfigData().CustomHighViewDistance, 0.4f);
    EXPECT_FLOAT_EQ(again.GetConfigData().CustomObjectDistance, 0.4f);
    EXPECT_FLOAT_EQ(again.GetConfigData().EffectsVolume, 0.25f);
}

TEST_F(SettingsPopupTest, CancelPutsBackWhatWasThereAndStoresNothing)
{
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    Data().EffectsVolume = 0.9f;
    config->SaveConfig();
    const ConfigData before = Data();
    const std::string stored = StoredPrefs();
    OpenPopup();
    ChangeEveryTab();
    ClickTab(SettingsPopup::TabGraphics);
    drive.Click(*widgets.TargetFpsButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(static_cast<int>(ConfigData::ETargetFrameRate::Target30));
    EXPECT_TRUE(popup->OptionWasChanged());
    drive.Click(*widgets.CancelButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].DoSave);
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_EQ(Data().QualityLevel, before.QualityLevel);
    EXPECT_EQ(Data().TargetFrameRate, before.TargetFrameRate);
    EXPECT_EQ(Data().CameraDistance, before.CameraDistance);
    EXPECT_EQ(Data().EffectsVolume, 0.9f);
    EXPECT_EQ(Data().CustomHighViewDistance, before.CustomHighViewDistance);
    EXPECT_EQ(StoredPrefs(), stored);

    // A save by anybody afterwards stores what was there, not the cancelled edits.
    config->SaveConfig();
    EXPECT_EQ(StoredPrefs(), stored);
}

TEST_F(SettingsPopupTest, GraphicsTabWritesTheLevelsValuesAndOnlyANetSwitchChangeAsksForARestart)
{
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    Data().CustomHighViewDistance = 0.1f;
    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    EXPECT_FALSE(widgets.ViewDistanceSlider->IsInteractable()); // below Custom the level decides
    EXPECT_EQ(widgets.CustomLabels[0]->GetColor().a, 0.3f);
    widgets.PostprocessingToggle->SetIsOn(!widgets.PostprocessingToggle->IsOn());
    widgets.PostprocessingToggle->SetIsOn(!widgets.PostprocessingToggle->IsOn());
    popup->OnSaveClick();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_FLOAT_EQ(Data().CustomHighViewDistance, Data().GetViewDistanceSetting());
    EXPECT_EQ(Data().CustomUse3dTrees, Data().Tree3dEnabled());
    EXPECT_EQ(Data().CustomUse3dSpectators, Data().Tree3dEnabled());

    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    const bool post = widgets.PostprocessingToggle->IsOn();
    widgets.PostprocessingToggle->SetIsOn(!post);
    popup->OnSaveClick();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ShouldRestart, config->IsPostProcessingSupported());
}

TEST_F(SettingsPopupTest, KeyCapturedFromTheKeyboardAndADuplicateRefused)
{
    OpenPopup();
    EXPECT_EQ(widgets.KeyTexts[2]->GetText(), "LeftArrow");
    // Left gets A.
    drive.Click(*widgets.KeyButtons[2]->GetGameObject());
    host.Flush();
    EXPECT_TRUE(popup->IsCapturing());
    EXPECT_TRUE(widgets.KeyCaptureRoot->IsActiveSelf());
    EXPECT_EQ(widgets.KeyCaptureTitle->GetText(), "Press a key for Left");
    Picture("settings_key_capture");
    drive.Key(KeyCode::A);
    host.Flush(1);
    EXPECT_FALSE(popup->IsCapturing());
    EXPECT_EQ(Data().KeyboardKeys[static_cast<std::size_t>(Key::Left)], static_cast<std::int32_t>(KeyCode::A));
    EXPECT_EQ(widgets.KeyTexts[2]->GetText(), "A");
    EXPECT_TRUE(screens.ErrorMessages().empty());

    // Right may not take A: refused with the message, nothing changes.
    drive.Click(*widgets.KeyButtons[3]->GetGameObject());
    host.Flush();
    drive.Key(KeyCode::A);
    host.Flush(1);
    ASSERT_EQ(screens.ErrorMessages().size(), 1u);
    EXPECT_EQ(screens.ErrorMessages()[0], "Key already in use");
    EXPECT_EQ(Data().KeyboardKeys[static_cast<std::size_t>(Key::Right)], 275);

    // Escape keeps the binding and shows nothing.
    drive.Click(*widgets.KeyButtons[3]->GetGameObject());
    host.Flush();
    drive.Key(KeyCode::Escape);
    host.Flush(1);
    EXPECT_FALSE(popup->IsCapturing());
    EXPECT_EQ(Data().KeyboardKeys[static_cast<std::size_t>(Key::Right)], 275);
    EXPECT_EQ(screens.ErrorMessages().size(), 1u);
    // The popup is still open: the capture's Escape did not close it.
    EXPECT_TRUE(popup->IsOpen());
}

TEST(SettingsLabelsTest, CameraDistance)
{
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(0.2f), "FPV");
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(0.21f), "21%");
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(1.0f), "100%");
}

} // namespace
} // namespace korveld::menu
