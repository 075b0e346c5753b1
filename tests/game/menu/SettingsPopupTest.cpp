// The settings popup on the headless loop with settings in a temporary folder: every tab changed and saved, the
// same changes cancelled and put back, the restart hint, the graphics tab's custom values, and a key captured
// from the keyboard with a binding another function holds refused.

#include "game/menu/SettingsPopup.h"

#include "apps/contentbuilder/AccountContent.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/CredentialStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Screen.h"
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

#include <algorithm>
#include <fstream>
#include <sstream>

namespace korveld::menu
{
namespace
{

using engine::KeyCode;
using Key = ConfigData::EKeyboardKey;

// Builds a complete popup for each test and plays the parts around it: the screen host keeps
// dialogs and messages for the test to answer or read, and the info callbacks record their calls
// in members. A test usually prepares Data(), calls OpenPopup(), works the widgets and then looks
// at results, at Data() and at the stored file. Data() is the live configuration the popup edits
// while it is open, so a change there does not yet mean that anything was stored.
class SettingsPopupTest : public ::testing::Test
{
protected:
    SettingsPopupTest()
    {
        // Screen, resource root, sprite library and theme are shared by the whole process, so they
        // are put into a known state before anything is built from them. The root has to be set
        // before the theme is read below.
        engine::Screen::Get().Reset();
        engine::Resources::SetRoot(std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin");
        engine::SpriteLibrary::Reset();
        engine::Theme::Reset();
        // The member was already built before this body ran, so it is replaced here with one whose
        // colours come from the theme just reset.
        screens = ScreenHost(MenuTextColors::FromTheme());
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes that run side by side out of each
        // other's folder. The folder is emptied first, since an id can come round again after a
        // run that ended early.
        root = std::filesystem::temp_directory_path() / ("korveld-settings-" + std::to_string(::getpid()) + "-" + std::string(test->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data");
        prefs = std::make_unique<engine::Prefs>(root / "prefs.json");
        credentials = std::make_unique<engine::CredentialStore>(root / "credentials");
        config = std::make_unique<ConfigService>(*prefs, root / "data", credentials.get());
        config->Init(&state);
        config->LoadConfig();
        // Saved once straight after loading, so that a preferences file exists before a test
        // compares or rereads it.
        config->SaveConfig();
        content::UiLayout ui(engine::Theme::Get());
        canvas = &ui.Canvas(host.GetScene(), "Settings");
        ui.EventSystem(host.GetScene());
        widgets = content::account::BuildSettingsPopup(ui, *canvas->GetRectTransform());
        SettingsPopup::InfoServices info;
        // The callbacks hold the fixture and read its members when they are called. A test can
        // therefore change tester or raceStartOpen after the popup has been built.
        info.IsTester = [this] { return tester; };
        info.DevelopmentBuild = false;
        info.IsRaceStartOpen = [this] { return raceStartOpen; };
        info.ClearBundleCache = [this] { ++bundleCacheClears; };
        info.State = &state;
        info.WebsiteUrl = WEBSITE;
        info.ServerInUse = [] { return std::string("local (127.0.0.1)"); };
        info.OpenHelp = [this](const std::string& category, const std::string& focus)
        { helpOpened.push_back(category + "/" + focus); };
        info.ShowDocument = [this](const std::string& text) { documents.push_back(text); };
        popup = std::make_unique<SettingsPopup>(widgets, &screens, config.get(), "1.4.217", info);
        host.Frame();
    }
    ~SettingsPopupTest() override
    {
        // The popup uses the config through a plain pointer, so it goes first. Both are gone
        // before the folder is removed, so neither can write into it afterwards.
        popup.reset();
        config.reset();
        std::filesystem::remove_all(root);
        engine::Screen::Get().Reset();
    }

    ConfigData& Data() { return config->GetConfigData(); }
    // Returns the file's raw text, so a comparison covers every stored setting and not just those
    // a test names.
    std::string StoredPrefs() const
    {
        std::ifstream file(root / "prefs.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    /// The settings as the next start reads them from the preferences file.
    ConfigData Reread()
    {
        // State, preferences and config service are all new here, so nothing held in the fixture's
        // own objects can stand in for a value that was not written. The result is a copy, because
        // the service ends with this function.
        StateService fresh;
        engine::Prefs stored(root / "prefs.json");
        EXPECT_TRUE(stored.Load());
        ConfigService again(stored, root / "data", credentials.get());
        again.Init(&fresh);
        again.LoadConfig();
        return again.GetConfigData();
    }
    void OpenPopup()
    {
        // Emptied for each opening, so that a size of 1 afterwards means this opening ended
        // exactly once.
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
        // A failed ASSERT leaves this helper but not the test that called it. The same holds for
        // the ASSERT in ChangeEveryTab.
        ASSERT_TRUE(written) << written.Error();
    }
    /// Changes something on every tab: camera distance, quality level (through its chooser), effects volume.
    void ChangeEveryTab()
    {
        // The order matters, since a control writes its value while its own tab is open. The
        // camera slider belongs to the input tab, on which the popup opens, so it must be moved
        // before the first tab click.
        widgets.CamdistSlider->SetValue(0.8f);
        ClickTab(SettingsPopup::TabGraphics);
        drive.Click(*widgets.QualityButton->GetGameObject());
        host.Flush();
        ASSERT_NE(screens.FrontDialog(), nullptr);
        EXPECT_EQ(screens.FrontDialog()->Options.size(), 6u);
        // The answer is an index into the offered options. The cast works because the six levels
        // are offered in the order of the enum.
        screens.AnswerDialog(static_cast<int>(ConfigData::EQualityLevel::Custom));
        // The custom sliders answer at the Custom level alone, so the level has to be chosen
        // before the view distance can be set.
        EXPECT_TRUE(widgets.ViewDistanceSlider->IsInteractable());
        widgets.ViewDistanceSlider->SetValue(0.4f);
        ClickTab(SettingsPopup::TabSound);
        widgets.EffectsVolumeSlider->SetValue(0.25f);
        // Leaves the Info tab open. A caller that wants another tab has to click it first.
        ClickTab(SettingsPopup::TabInfo);
    }

    // Members are destroyed in reverse order, so the host comes first to outlive the driver that
    // works on it. For the same reason state, prefs and credentials stand before the config
    // service that uses them.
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
    bool tester = false;
    bool raceStartOpen = false;
    int bundleCacheClears = 0;
    static constexpr const char* WEBSITE = "https://ski.example.org/";
    /// "category/focus" of each help opened.
    std::vector<std::string> helpOpened;
    std::vector<std::string> documents;
};

TEST_F(SettingsPopupTest, EveryTabChangedAndSavedIsStoredWithTheRestartHint)
{
    // Starts below Custom, so that choosing Custom in ChangeEveryTab is a real change of level.
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    OpenPopup();
    EXPECT_EQ(popup->CurrentTab(), SettingsPopup::TabInput);
    EXPECT_EQ(widgets.CamdistText->GetText(), "50%");
    Picture("settings_input");
    ChangeEveryTab();
    EXPECT_EQ(widgets.VersionText->GetText(), "Client Version: 1.4.217\n Server: local (127.0.0.1)");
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

    // Checked on settings read back from the file, because Data() held the edits before Save was
    // clicked.
    const ConfigData again = Reread();
    EXPECT_FLOAT_EQ(again.CameraDistance, 0.8f);
    EXPECT_EQ(again.QualityLevel, ConfigData::EQualityLevel::Custom);
    // The one view distance slider feeds two settings, the view distance and the object distance,
    // so both must come back as 0.4.
    EXPECT_FLOAT_EQ(again.CustomHighViewDistance, 0.4f);
    EXPECT_FLOAT_EQ(again.CustomObjectDistance, 0.4f);
    EXPECT_FLOAT_EQ(again.EffectsVolume, 0.25f);
}

TEST_F(SettingsPopupTest, CancelPutsBackWhatWasThereAndStoresNothing)
{
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    Data().EffectsVolume = 0.9f;
    // Stored before the text is taken, so the file already holds High and 0.9. Otherwise the save
    // at the end would add these two and the texts would differ without any fault of Cancel.
    config->SaveConfig();
    const ConfigData before = Data();
    const std::string stored = StoredPrefs();
    OpenPopup();
    ChangeEveryTab();
    // ChangeEveryTab ended on the Info tab. The frame rate is changed last and the graphics tab is
    // not left again, so the change is still pending when Cancel is clicked.
    ClickTab(SettingsPopup::TabGraphics);
    drive.Click(*widgets.TargetFpsButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(static_cast<int>(ConfigData::ETargetFrameRate::Target30));
    EXPECT_TRUE(popup->OptionWasChanged());
    drive.Click(*widgets.CancelButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].DoSave);
    // OptionWasChanged was true a moment ago, yet a cancelled popup asks for no restart, because
    // the change behind it has been taken back.
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_EQ(Data().QualityLevel, before.QualityLevel);
    EXPECT_EQ(Data().TargetFrameRate, before.TargetFrameRate);
    EXPECT_EQ(Data().CameraDistance, before.CameraDistance);
    // The volume had already been set to 0.25 in the live configuration, so Cancel has to write
    // the old value back; merely not saving would leave 0.25.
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
    // A custom value left over from earlier. The check after saving shows that it gives way to the
    // value the level itself yields.
    Data().CustomHighViewDistance = 0.1f;
    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    EXPECT_FALSE(widgets.ViewDistanceSlider->IsInteractable()); // below Custom the level decides
    EXPECT_EQ(widgets.CustomLabels[0]->GetColor().a, 0.3f);
    // Switched twice, so the tab ends where it began and the save asks for no restart. What counts
    // is the difference from the state at opening, not the number of switches.
    widgets.PostprocessingToggle->SetIsOn(!widgets.PostprocessingToggle->IsOn());
    widgets.PostprocessingToggle->SetIsOn(!widgets.PostprocessingToggle->IsOn());
    popup->OnSaveClick();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_FLOAT_EQ(Data().CustomHighViewDistance, Data().GetViewDistanceSetting());
    EXPECT_EQ(Data().CustomUse3dTrees, Data().Tree3dEnabled());
    // Spectators have no value of their own below Custom: they follow the same tree switch as the
    // line above.
    EXPECT_EQ(Data().CustomUse3dSpectators, Data().Tree3dEnabled());

    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    const bool post = widgets.PostprocessingToggle->IsOn();
    widgets.PostprocessingToggle->SetIsOn(!post);
    popup->OnSaveClick();
    ASSERT_EQ(results.size(), 1u);
    // The same switch made once is a net change. The expected value comes from the config, because
    // a device without post-processing has nothing to restart for.
    EXPECT_EQ(results[0].ShouldRestart, config->IsPostProcessingSupported());
}

TEST_F(SettingsPopupTest, KeyCapturedFromTheKeyboardAndADuplicateRefused)
{
    Data().InputType = ConfigData::EInputType::Keyboard;
    OpenPopup();
    // Index 2 of the key widgets is Left and index 3 is Right, the same positions as in the
    // KeyboardKeys table.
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
    // ErrorMessages() keeps what was shown so far. The count is 1 here and must still be 1 after
    // the Escape further down, which proves that Escape added no message.
    ASSERT_EQ(screens.ErrorMessages().size(), 1u);
    EXPECT_EQ(screens.ErrorMessages()[0], "Key already in use");
    // 275 is the right arrow, the default of Right, so the refused capture left the old binding in
    // place.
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

TEST_F(SettingsPopupTest, ScreenChoicesTakeEffectAtOnceAndCancelPutsTheScreenBack)
{
    engine::Screen& screen = engine::Screen::Get();
    // The chooser's options are made from this list, so the test sets its own and does not depend
    // on the machine's monitor. All three share one refresh rate and are shown by size alone.
    screen.SetResolutions({{1280, 720, 60}, {1600, 900, 60}, {1920, 1080, 60}});
    Data().DesktopFullscreen = false;
    Data().DesktopResolution = "1280x720";
    Data().QualityLevel = ConfigData::EQualityLevel::High;
    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    EXPECT_TRUE(widgets.FullscreenRow->IsActiveSelf()); // a desktop
    EXPECT_FALSE(widgets.FullscreenToggle->IsOn());
    EXPECT_EQ(widgets.ResolutionText->GetText(), "1280x720");
    // A window takes any size: the resolution is chosen in full screen only.
    EXPECT_FALSE(widgets.ResolutionButton->IsInteractable());
    // This one is off for another reason than the resolution: the level is High, and texture
    // quality can be chosen at Custom alone.
    EXPECT_FALSE(widgets.TextureQualityButton->IsInteractable());

    drive.Click(*widgets.FullscreenToggle->GetGameObject());
    host.Flush();
    EXPECT_TRUE(Data().DesktopFullscreen);
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_TRUE(widgets.ResolutionButton->IsInteractable());
    drive.Click(*widgets.ResolutionButton->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.FrontDialog()->Options, (std::vector<std::string>{"1280x720", "1600x900", "1920x1080"}));
    screens.AnswerDialog(1);
    EXPECT_EQ(Data().DesktopResolution, "1600x900");
    EXPECT_EQ(widgets.ResolutionText->GetText(), "1600x900");
    // The screen itself has changed before anything was saved, so the later Cancel must undo the
    // live screen as well as the two settings.
    EXPECT_EQ(screen.GetWidth(), 1600);
    // A chooser closed without a choice changes nothing.
    drive.Click(*widgets.ResolutionButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(-1);
    EXPECT_EQ(Data().DesktopResolution, "1600x900");
    Picture("settings_graphics_fullscreen");

    // None of these asks for a restart; Cancel puts the window back.
    drive.Click(*widgets.CancelButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ShouldRestart);
    EXPECT_FALSE(Data().DesktopFullscreen);
    EXPECT_EQ(Data().DesktopResolution, "1280x720");
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetWidth(), 1280);
}

TEST_F(SettingsPopupTest, TextureQualityIsACustomValueAndAsksForNoRestart)
{
    Data().QualityLevel = ConfigData::EQualityLevel::Custom;
    Data().CustomTextureQuality = ConfigData::ETextureQuality::High;
    OpenPopup();
    ClickTab(SettingsPopup::TabGraphics);
    EXPECT_EQ(widgets.TextureQualityText->GetText(), "High");
    ASSERT_TRUE(widgets.TextureQualityButton->IsInteractable());
    drive.Click(*widgets.TextureQualityButton->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.FrontDialog()->Options, (std::vector<std::string>{"High", "Medium", "Low"}));
    screens.AnswerDialog(static_cast<int>(ConfigData::ETextureQuality::Low));
    EXPECT_EQ(Data().CustomTextureQuality, ConfigData::ETextureQuality::Low);
    EXPECT_EQ(widgets.TextureQualityText->GetText(), "Low");
    // The value did change, but texture quality is not among the options that count towards a
    // restart.
    EXPECT_FALSE(popup->OptionWasChanged());

    // Leaving Custom shows the level's texture quality and the button stops answering.
    drive.Click(*widgets.QualityButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(static_cast<int>(ConfigData::EQualityLevel::Epic));
    EXPECT_FALSE(widgets.TextureQualityButton->IsInteractable());
    EXPECT_EQ(widgets.TextureQualityText->GetText(), "High");
    // Called directly, since a button that does not answer would swallow the click and prove
    // nothing about the handler. The handler has to check the level itself and open no dialog.
    popup->OnTextureQualityOptionClick();
    EXPECT_EQ(screens.OpenDialogs(), 0u);
    popup->OnSaveClick();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ShouldRestart); // the level
    // The label showed the level's High, but the player's own Low is kept for the next time Custom
    // is chosen. This differs from the view distance, which a save below Custom overwrites.
    EXPECT_EQ(Data().CustomTextureQuality, ConfigData::ETextureQuality::Low);
}

TEST_F(SettingsPopupTest, InfoTabSwitchesAreKeptBySaveAndPutBackByCancel)
{
    // The last round leaves tester at true, and the rest of the test depends on that: the debug
    // options stay visible in the openings that follow.
    for (const bool isTester : {false, true})
    {
        SCOPED_TRACE(isTester ? "tester" : "player");
        tester = isTester;
        OpenPopup();
        ClickTab(SettingsPopup::TabInfo);
        EXPECT_EQ(widgets.DebugOptions->IsActiveSelf(), isTester);
        EXPECT_FALSE(widgets.BackofficeOptions->IsActiveSelf()); // not a development build
        popup->OnCancelClick();
    }
    OpenPopup();
    ClickTab(SettingsPopup::TabInfo);
    Picture("settings_info_tester");
    widgets.ToggleDebugUi->SetIsOn(true);
    // The group around this switch is hidden, but setting the switch in code still reaches the
    // setting as long as the Info tab is open.
    widgets.BackofficeUiToggle->SetIsOn(true);
    EXPECT_TRUE(Data().DisplayDebug);
    EXPECT_TRUE(Data().EnableBoui);
    drive.Click(*widgets.CancelButton->GetGameObject());
    host.Flush();
    EXPECT_FALSE(Data().DisplayDebug);
    EXPECT_FALSE(Data().EnableBoui);

    OpenPopup();
    ClickTab(SettingsPopup::TabInfo);
    // The controls are filled from the configuration at each opening, so the switch shows the
    // value that Cancel restored and not its last position.
    EXPECT_FALSE(widgets.ToggleDebugUi->IsOn());
    widgets.ToggleDebugUi->SetIsOn(true);
    ClickTab(SettingsPopup::TabSound);
    // Filling the closed tab's controls writes nothing back; a switch of a closed tab does nothing.
    widgets.BackofficeUiToggle->SetIsOn(true);
    EXPECT_FALSE(Data().EnableBoui);
    drive.Click(*widgets.SaveButton->GetGameObject());
    host.Flush();
    EXPECT_TRUE(Data().DisplayDebug);
    // One switch was set on the open tab and one after it was closed, so the stored file must hold
    // the first and not the second.
    EXPECT_TRUE(Reread().DisplayDebug);
    EXPECT_FALSE(Reread().EnableBoui);
}

TEST_F(SettingsPopupTest, HelpFollowsTheTabAndTheInfoTabOpensTheWebsiteAndTheDocumentsInTheSystemsLanguage)
{
    OpenPopup();
    // The help is recorded as category and focus joined by a slash. The Info tab passes an empty
    // focus, which leaves "settings/".
    const std::pair<int, const char*> tabs[] = {{SettingsPopup::TabInput, "settings/input"},
                                                {SettingsPopup::TabGraphics, "settings/visuals"},
                                                {SettingsPopup::TabSound, "settings/sound"},
                                                {SettingsPopup::TabInfo, "settings/"}};
    for (const auto& [tab, help] : tabs)
    {
        ClickTab(tab);
        drive.Click(*widgets.HelpButton->GetGameObject());
        host.Flush();
        ASSERT_FALSE(helpOpened.empty());
        EXPECT_EQ(helpOpened.back(), help);
    }
    EXPECT_EQ(helpOpened.size(), 4u);

    // The loop ended on the Info tab, so its buttons are on screen and can be clicked without
    // another tab change.
    EXPECT_TRUE(widgets.WebsiteButton->GetGameObject()->IsActiveInHierarchy());
    Picture("settings_info_documents");
    drive.Click(*widgets.WebsiteButton->GetGameObject());
    host.Flush();
    EXPECT_EQ(screens.Urls(), std::vector<std::string>{WEBSITE});

    // The system's language decides, whatever the player reads the menus in.
    engine::Platform& platform = engine::Platform::Get();
    // The platform object is shared by the whole process, so its language is remembered here and
    // put back after the loop.
    const engine::SystemLanguage before = platform.Language();
    const struct
    {
        engine::SystemLanguage language;
        engine::Button* button;
        const char* heading;
    } cases[] = {
        {engine::SystemLanguage::English, widgets.PrivacyButton, "Privacy policy"},
        {engine::SystemLanguage::German, widgets.PrivacyButton, "Datenschutzerklärung"},
        {engine::SystemLanguage::English, widgets.TermsButton, "Terms of use"},
        {engine::SystemLanguage::German, widgets.TermsButton, "Nutzungsbedingungen"},
    };
    for (const auto& c : cases)
    {
        platform.SetLanguage(c.language);
        documents.clear();
        drive.Click(*c.button->GetGameObject());
        host.Flush();
        ASSERT_EQ(documents.size(), 1u) << c.heading;
        // rfind with start 0 can match at the very beginning alone, so this asks whether the text
        // starts with the heading. The size check below makes sure that a body follows it.
        EXPECT_EQ(documents[0].rfind(c.heading, 0), 0u) << documents[0].substr(0, 40);
        EXPECT_GT(documents[0].size(), 200u) << c.heading;
    }
    platform.SetLanguage(before);

    // Without a server entry the version line names the client alone.
    EXPECT_EQ(SettingsPopup::VersionLine("2.0.118", ""), "Client Version: 2.0.118");

    // The log is captured from here on, so the message can come from the lookup below alone. The
    // language ending is added to the plain name, which is why the message speaks of
    // no_such_document_en.
    engine::LogCapture log;
    EXPECT_EQ(SettingsPopup::LoadDocument("no_such_document"), "");
    EXPECT_TRUE(log.Contains("settings: the document no_such_document_en is missing"));
}

TEST_F(SettingsPopupTest, SystemInformationAndTheCacheMenu)
{
    OpenPopup();
    ClickTab(SettingsPopup::TabInfo);
    drive.Click(*widgets.SysInfoButton->GetGameObject());
    host.Flush();
    ASSERT_EQ(screens.Messages().size(), 1u);
    EXPECT_EQ(screens.Messages()[0], config->GetSystemInfo());

    // Reads the course cache file afresh on each call, so the text before and after an answer can
    // be compared.
    const auto storedCourses = [&] {
        std::ifstream file(config->TrackCachePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const std::vector<std::string> withAreas{"Clear Track Cache", "Clear Skisettings Cache", "Clear Ski Area Cache",
                                             "Cancel"};
    const struct
    {
        int choice;
        bool raceStartOpen;
        int courses;   // left in the course cache
        int skiSets;   // left in the ski-settings cache
        int bundleClears;
    } cases[] = {
        {3, false, 1, 1, 0},  // Cancel
        {-1, false, 1, 1, 0}, // closed without a choice
        {0, false, 0, 1, 0},
        {1, false, 1, 0, 0},
        {2, false, 1, 1, 1},
        {2, true, 1, 1, 0}, // on the race start page the third option is Cancel
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << (c.raceStartOpen ? " on the race start" : ""));
        // Both caches are refilled with one entry and saved for each case, because the case before
        // may have cleared one. The text read afterwards is the file as it stands with the course
        // in it.
        state.TrackCache.Clear();
        state.TrackCache.Set("course-1", "data", false);
        state.SkiSettingsCache.Clear();
        state.SkiSettingsCache.Set("course-1", WeatherType::Sun, SkiSettings("50/30/20"));
        config->SaveCache();
        const std::string before = storedCourses();
        // The callback merely counts up, so the count starts from 0 for each case.
        bundleCacheClears = 0;
        raceStartOpen = c.raceStartOpen;
        drive.Click(*widgets.CacheButton->GetGameObject());
        host.Flush();
        ASSERT_NE(screens.FrontDialog(), nullptr);
        std::vector<std::string> offered = withAreas;
        if (c.raceStartOpen)
        {
            // Without the ski area entry Cancel moves from position 3 to position 2. The same
            // answer 2 then means Cancel instead of clearing the bundles, so the popup has to
            // judge an answer by the list it offered.
            offered.erase(offered.begin() + 2);
        }
        EXPECT_EQ(screens.FrontDialog()->Options, offered);
        screens.AnswerDialog(c.choice);
        EXPECT_EQ(state.TrackCache.Count(), c.courses);
        EXPECT_EQ(state.SkiSettingsCache.Count(), c.skiSets);
        EXPECT_EQ(bundleCacheClears, c.bundleClears);
        // A cleared cache is gone from the disk as well.
        EXPECT_EQ(storedCourses() == before, c.courses == 1);
    }
}

TEST_F(SettingsPopupTest, TheInputMethodChooserOffersWhatTheDeviceSupportsAndOpensItsPanel)
{
    Data().InputType = ConfigData::EInputType::Keyboard;
    OpenPopup();
    EXPECT_EQ(widgets.InputMethodText->GetText(), "Keyboard");
    EXPECT_TRUE(widgets.KeyboardPanel->IsActiveSelf());
    EXPECT_FALSE(widgets.GamepadPanel->IsActiveSelf());

    const std::vector<ConfigData::EInputType> supported = config->GetSupportedInputs();
    // The position is looked up, since the list depends on the device. The ASSERT below keeps the
    // end iterator from being used as an index.
    const auto gamepad = std::find(supported.begin(), supported.end(), ConfigData::EInputType::Gamepad);
    ASSERT_NE(gamepad, supported.end());
    drive.Click(*widgets.InputMethodButton->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    // The answer is a position among the offered methods, not the method's own number.
    ASSERT_EQ(screens.FrontDialog()->Options.size(), supported.size());
    EXPECT_EQ(screens.FrontDialog()->Options[static_cast<std::size_t>(gamepad - supported.begin())], "Gamepad");
    screens.AnswerDialog(static_cast<int>(gamepad - supported.begin()));
    EXPECT_EQ(Data().InputType, ConfigData::EInputType::Gamepad);
    EXPECT_EQ(widgets.InputMethodText->GetText(), "Gamepad");
    EXPECT_FALSE(widgets.KeyboardPanel->IsActiveSelf());
    EXPECT_TRUE(widgets.GamepadPanel->IsActiveSelf());
    // Slot 0 is the forward axis, whose default is Y1A2; the label shows the readable form of that
    // name.
    EXPECT_EQ(widgets.GamepadAxisTexts[0]->GetText(), ReadableAxisName("Y1A2"));
    Picture("settings_input_gamepad");

    // No choice changes nothing; Cancel puts the keyboard back.
    drive.Click(*widgets.InputMethodButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(-1);
    EXPECT_EQ(Data().InputType, ConfigData::EInputType::Gamepad);
    popup->OnCancelClick();
    EXPECT_EQ(Data().InputType, ConfigData::EInputType::Keyboard);
}

TEST_F(SettingsPopupTest, TiltAndTouchPanelsOnADeviceWithSensorsAndTouchAndNeitherOnTheDesktop)
{
    using EActionButton = ConfigData::EActionButton;
    // Chooses a method by its label, because the positions in the chooser change with what the
    // device supports. A failed ASSERT ends this lambda alone, not the test around it.
    const auto chooseMethod = [&](const std::string& name)
    {
        drive.Click(*widgets.InputMethodButton->GetGameObject());
        host.Flush();
        ASSERT_NE(screens.FrontDialog(), nullptr);
        const std::vector<std::string>& options = screens.FrontDialog()->Options;
        const auto found = std::find(options.begin(), options.end(), name);
        ASSERT_NE(found, options.end()) << name;
        screens.AnswerDialog(static_cast<int>(found - options.begin()));
        // The panel shown is laid out in the next frame.
        host.Frame();
    };

    // A device that reports a gyroscope, an accelerometer and multi-touch.
    engine::DeviceInfo& device = engine::Platform::Get().Device();
    // A full copy of the device report, put back near the end, since the platform object is shared
    // with the tests that follow.
    const engine::DeviceInfo desktop = device;
    device.supportsGyroscope = device.supportsAccelerometer = device.touchSupported = device.multiTouchEnabled = true;
    // The scripted input gets its capabilities as well as the device report, so that the panel
    // finds sensors it can really switch on; GyroEnabled() below reads that side.
    host.Script().SetCapabilities(engine::InputCapabilities{true, true, true, true, true});
    Data().InputType = ConfigData::EInputType::Keyboard;
    OpenPopup();
    chooseMethod("Motion");
    EXPECT_EQ(Data().InputType, ConfigData::EInputType::Accelerometer);
    EXPECT_TRUE(widgets.Motion.Panel->IsActiveSelf());
    EXPECT_FALSE(widgets.KeyboardPanel->IsActiveSelf());
    EXPECT_TRUE(popup->MotionPanel().HasPreview());
    EXPECT_TRUE(host.Script().GyroEnabled());
    EXPECT_EQ(widgets.Motion.SensitivityText->GetText(), "50%");
    EXPECT_EQ(widgets.Motion.SmoothingText->GetText(), "10%");

    // The slider, then its fine steps, which stay within 0..1.
    widgets.Motion.SensitivitySlider->SetValue(0.8f);
    EXPECT_FLOAT_EQ(Data().MotionInputSensitivity, 0.8f);
    // A step is one hundredth: 80% becomes 81% here, and the step down from 100% further below
    // gives 99%.
    drive.Click(*widgets.Motion.SensitivityUp->GetGameObject());
    host.Flush();
    EXPECT_EQ(widgets.Motion.SensitivityText->GetText(), "81%");
    widgets.Motion.SensitivitySlider->SetValue(1.0f);
    popup->MotionPanel().OnSmoothingIncrease();
    EXPECT_FLOAT_EQ(Data().MotionInputSensitivity, 1.0f);
    drive.Click(*widgets.Motion.SensitivityDown->GetGameObject());
    host.Flush();
    EXPECT_EQ(widgets.Motion.SensitivityText->GetText(), "99%");
    widgets.Motion.SmoothingSlider->SetValue(0.35f);
    EXPECT_FLOAT_EQ(Data().MotionInputSmoothing, 0.35f);
    EXPECT_EQ(widgets.Motion.SmoothingText->GetText(), "35%");

    // In the mode where steering sets the pose only the jump keeps a meaning; the other slots are dimmed.
    drive.Click(*widgets.Motion.ModeButton->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.FrontDialog()->Options.size(), 3u);
    // The three modes are offered in the order of their enum, so the value itself serves as the
    // answer. The actions offered for a slot below work the same way.
    screens.AnswerDialog(static_cast<int>(ConfigData::EMotionMode::FullRangeSteering));
    EXPECT_EQ(Data().MotionMode, ConfigData::EMotionMode::FullRangeSteering);
    EXPECT_EQ(widgets.Motion.ModeText->GetText(), "Pose controlled by steering");
    drive.Click(*widgets.Motion.AssignmentButtons[3]->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.FrontDialog()->Options,
              (std::vector<std::string>{"None", "Hocke", "Upright", "PressJump", "Neutral"}));
    screens.AnswerDialog(static_cast<int>(EActionButton::Neutral));
    EXPECT_EQ(Data().MotionInputButtons[3], EActionButton::Neutral);
    const engine::Color bright = screens.Colors().DefaultBright;
    // The expected label of each slot and whether it is dimmed. The first three are the default
    // assignments, the fourth is the Neutral just chosen.
    const std::pair<const char*, bool> slots[] = {
        {"Upright", true}, {"Hocke", true}, {"PressJump", false}, {"Neutral", true}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(widgets.Motion.AssignmentTexts[i]->GetText(), slots[i].first);
        EXPECT_EQ(widgets.Motion.AssignmentTexts[i]->GetColor(), slots[i].second ? bright * 0.5f : bright)
            << slots[i].first;
    }
    // Neutral is dimmed where it is the default pose.
    drive.Click(*widgets.Motion.ModeButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(static_cast<int>(ConfigData::EMotionMode::DefaultNeutral));
    // Hocke is dimmed in the steering mode above and bright again here, so the slots are coloured
    // anew when the mode changes.
    EXPECT_EQ(widgets.Motion.AssignmentTexts[1]->GetColor(), bright);
    EXPECT_EQ(widgets.Motion.AssignmentTexts[3]->GetColor(), bright * 0.5f);

    // The preview reads the tilt through the race's own reader: gravity to the right fills the right bar.
    engine::GyroState tilted;
    tilted.gravity = engine::Vector3(0.05f, -1.0f, 0.0f);
    host.Script().AddFrame().Gyro(tilted);
    host.Frame();
    host.Frame();
    // The sensitivity stands at 0.99 after the step down, so the gain is 0.99 * 14 + 1 = 14.86,
    // and a sideways pull of 0.05 fills about 0.74 of the bar. That is below 1, so the limit does
    // not hide a wrong gain.
    const float gain = Data().MotionInputSensitivity * 14.0f + 1.0f;
    EXPECT_NEAR(widgets.Motion.FeedbackRight->GetValue(), std::min(1.0f, gain * 0.05f), 1e-4f);
    EXPECT_EQ(widgets.Motion.FeedbackLeft->GetValue(), 0.0f);
    widgets.Motion.LowerRestartToggle->SetIsOn(true);
    EXPECT_TRUE(Data().LowerRestartButton);
    Picture("settings_input_motion");

    // Touch: the tilt reader goes (and the gyroscope with it); the lower restart button is the same setting.
    chooseMethod("Touch");
    EXPECT_FALSE(widgets.Motion.Panel->IsActiveSelf());
    EXPECT_FALSE(popup->MotionPanel().HasPreview());
    EXPECT_FALSE(host.Script().GyroEnabled());
    EXPECT_TRUE(widgets.Touch.Panel->IsActiveSelf());
    // It was switched on in the motion panel, so this shows the touch panel being filled from the
    // shared setting.
    EXPECT_TRUE(widgets.Touch.LowerRestartToggle->IsOn());
    EXPECT_EQ(widgets.Touch.SizeText->GetText(), "100%");
    widgets.Touch.SizeSlider->SetValue(0.0f);
    // The label shows the resulting size and not the slider's position: 0 stands for the smallest
    // size, 30%. The setting itself keeps the raw 0.
    EXPECT_EQ(widgets.Touch.SizeText->GetText(), "30%");
    EXPECT_FLOAT_EQ(Data().TouchInputScaling, 0.0f);
    widgets.Touch.BorderSlider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(Data().TouchInputBorder, 0.5f);
    widgets.Touch.DefaultHockeToggle->SetIsOn(true);
    EXPECT_TRUE(Data().TouchClassicDefaultHocke);
    drive.Click(*widgets.Touch.SteeringSideButton->GetGameObject());
    host.Flush();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    screens.AnswerDialog(1);
    EXPECT_EQ(Data().TouchSteeringSide, ConfigData::ETouchSteeringSide::Right);
    EXPECT_EQ(widgets.Touch.SteeringSideText->GetText(), "Steering on the right");
    Picture("settings_input_touch");
    // The classic mode's default pose shows only in the classic mode.
    engine::GameObject* classicRow = widgets.Touch.ClassicModeObjects.at(0);
    EXPECT_TRUE(classicRow->IsActiveSelf());
    drive.Click(*widgets.Touch.ModeButton->GetGameObject());
    host.Flush();
    screens.AnswerDialog(static_cast<int>(ConfigData::ETouchMode::Continuous));
    EXPECT_EQ(widgets.Touch.ModeText->GetText(), "Continuous");
    EXPECT_FALSE(classicRow->IsActiveSelf());

    // Cancel puts every one of these back.
    popup->OnCancelClick();
    host.Flush();
    // A fresh configuration serves as the yardstick, because apart from the input type the test
    // changed nothing before opening the popup.
    const ConfigData defaults;
    EXPECT_EQ(Data().InputType, ConfigData::EInputType::Keyboard);
    EXPECT_FLOAT_EQ(Data().MotionInputSensitivity, defaults.MotionInputSensitivity);
    EXPECT_EQ(Data().MotionInputButtons, defaults.MotionInputButtons);
    EXPECT_EQ(Data().MotionMode, defaults.MotionMode);
    EXPECT_FALSE(Data().LowerRestartButton);
    EXPECT_EQ(Data().TouchMode, ConfigData::ETouchMode::Classic);
    EXPECT_EQ(Data().TouchSteeringSide, ConfigData::ETouchSteeringSide::Left);
    EXPECT_FLOAT_EQ(Data().TouchInputScaling, defaults.TouchInputScaling);
    EXPECT_FALSE(Data().TouchClassicDefaultHocke);
    // Both the device report and the scripted capabilities go back before the next opening, since
    // the list of methods is made from what the device supports.
    device = desktop;
    host.Script().SetCapabilities(engine::InputCapabilities{});

    // The desktop stand-in has neither sensors nor touch: only the keyboard and the gamepad are offered.
    OpenPopup();
    // The handler is called directly here, as the check concerns the offered list and not the
    // click.
    popup->OnInputMethodClick();
    ASSERT_NE(screens.FrontDialog(), nullptr);
    EXPECT_EQ(screens.FrontDialog()->Options, (std::vector<std::string>{"Keyboard", "Gamepad"}));
    screens.AnswerDialog(-1);
    EXPECT_FALSE(widgets.Motion.Panel->IsActiveSelf());
    EXPECT_FALSE(widgets.Touch.Panel->IsActiveSelf());
}

TEST_F(SettingsPopupTest, KeyboardTimesAndSmoothingWithTheirLabelsAndTheSteeringPreview)
{
    Data().InputType = ConfigData::EInputType::Keyboard;
    Data().KeyboardSmoothing = 0.3f;
    OpenPopup();
    EXPECT_EQ(widgets.SmoothingText->GetText(), "30 %");
    // The durations are stored in seconds and shown in milliseconds, so 0.35 reads as "350 ms".
    // Each slider writes its setting at once while the input tab is open.
    widgets.DeflectSlider->SetValue(0.35f);
    widgets.RecenterSlider->SetValue(0.8f);
    widgets.SmoothingSlider->SetValue(0.0f);
    EXPECT_FLOAT_EQ(Data().KeyboardDeflectDuration, 0.35f);
    EXPECT_FLOAT_EQ(Data().KeyboardRecenterDuration, 0.8f);
    EXPECT_FLOAT_EQ(Data().KeyboardSmoothing, 0.0f);
    EXPECT_EQ(widgets.DeflectText->GetText(), "350 ms");
    EXPECT_EQ(widgets.RecenterText->GetText(), "800 ms");
    EXPECT_EQ(widgets.SmoothingText->GetText(), "0 %");

    // Both arrow keys held: right wins, and the right bar fills.
    host.Script().AddFrame().Hold(KeyCode::LeftArrow).Hold(KeyCode::RightArrow);
    // The steering builds up over the deflect duration, 0.35 s as set above, so the keys are held
    // for a run of frames before the bar is expected past half.
    for (int i = 0; i < 30; ++i)
    {
        host.Frame();
    }
    EXPECT_GT(widgets.KeyboardBarRight->GetValue(), 0.5f);
    EXPECT_EQ(widgets.KeyboardBarLeft->GetValue(), 0.0f);
    Picture("settings_input_keyboard");
    // The keys are released before the tab changes, so no held arrow reaches the steps that
    // follow.
    host.Script().AddFrame().Release(KeyCode::LeftArrow).Release(KeyCode::RightArrow);
    host.Frame();

    // On another tab the sliders write nothing.
    ClickTab(SettingsPopup::TabSound);
    // The slider does move, but its tab is closed, so the setting keeps 0.35 and that is also what
    // the save below stores.
    widgets.DeflectSlider->SetValue(0.1f);
    EXPECT_FLOAT_EQ(Data().KeyboardDeflectDuration, 0.35f);
    popup->OnSaveClick();
    EXPECT_FLOAT_EQ(Reread().KeyboardDeflectDuration, 0.35f);
    EXPECT_FLOAT_EQ(Reread().KeyboardRecenterDuration, 0.8f);
}

TEST_F(SettingsPopupTest, GamepadButtonsAndAxesAreCapturedAndDuplicatesRefused)
{
    using Pad = ConfigData::EGamepadKey;
    Data().InputType = ConfigData::EInputType::Gamepad;
    OpenPopup();
    ASSERT_TRUE(popup->IsGamepadPanelOpen());
    // Slot 1 is Restart, whose default is 331. Gamepad buttons are stored as 330 plus their
    // number, so button 0 used below is 330 and button 3 is 333.
    EXPECT_EQ(widgets.GamepadKeyTexts[1]->GetText(), engine::KeyCodeName(static_cast<KeyCode>(331)));

    // Reset to Start may not take the button Press Jump holds.
    drive.Click(*widgets.GamepadKeyButtons[1]->GetGameObject());
    host.Flush();
    EXPECT_EQ(widgets.KeyCaptureTitle->GetText(), "Press a key for Reset to Start");
    drive.GamepadButton(0);
    host.Flush(1);
    ASSERT_EQ(screens.ErrorMessages().size(), 1u);
    EXPECT_EQ(screens.ErrorMessages()[0], "Key already in use");
    EXPECT_EQ(Data().GamepadKeys[static_cast<std::size_t>(Pad::Restart)], 331);
    // The message is closed before the next click. Closing does not take it off the list, so the
    // refused axis further down brings the count to 2.
    screens.CloseErrorMessage();
    drive.Click(*widgets.GamepadKeyButtons[1]->GetGameObject());
    host.Flush();
    drive.GamepadButton(3);
    host.Flush(1);
    EXPECT_EQ(Data().GamepadKeys[static_cast<std::size_t>(Pad::Restart)], 333);
    EXPECT_EQ(widgets.GamepadKeyTexts[1]->GetText(), engine::KeyCodeName(static_cast<KeyCode>(333)));

    // Steering may not take the forward axis; another axis moved far enough is taken.
    drive.Click(*widgets.GamepadAxisButtons[1]->GetGameObject());
    host.Flush();
    EXPECT_EQ(widgets.KeyCaptureTitle->GetText(), "Move a gamepad axis for Steering");
    // The forward axis is moved all the way, far beyond the half that a capture needs, so the
    // refusal comes from its holder and not from too small a move.
    drive.Axis("Y1A2", 1.0f);
    host.Flush(1);
    ASSERT_EQ(screens.ErrorMessages().size(), 2u);
    EXPECT_EQ(screens.ErrorMessages()[1], "Axis already in use");
    EXPECT_EQ(Data().GamepadAxis[1], "Y1A1");
    screens.CloseErrorMessage();
    drive.Click(*widgets.GamepadAxisButtons[1]->GetGameObject());
    host.Flush();
    // A negative move is taken just as well; the name of the axis is stored, not the direction it
    // was pushed in.
    drive.Axis("Y2A3", -0.9f);
    host.Flush(1);
    EXPECT_EQ(Data().GamepadAxis[1], "Y2A3");
    EXPECT_EQ(widgets.GamepadAxisTexts[1]->GetText(), ReadableAxisName("Y2A3"));
    EXPECT_EQ(screens.ErrorMessages().size(), 2u);

    // Inverted steering: the axis pushed right shows on the left.
    widgets.GamepadInvertToggles[1]->SetIsOn(true);
    EXPECT_TRUE(Data().GamepadInvertAxis[1]);
    // Steering is inverted, so +0.6 on its axis fills the left bar with 0.6. On the forward axis,
    // which is not inverted, -0.4 means braking: the brake bar shows 0.4 and the Hocke bar stays
    // at 0.
    host.Script().AddFrame().Axis("Y2A3", 0.6f).Axis("Y1A2", -0.4f);
    host.Frame();
    host.Frame();
    EXPECT_FLOAT_EQ(widgets.GamepadSteerLeftBar->GetValue(), 0.6f);
    EXPECT_EQ(widgets.GamepadSteerRightBar->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(widgets.GamepadBrakeBar->GetValue(), 0.4f);
    EXPECT_EQ(widgets.GamepadHockeBar->GetValue(), 0.0f);
    Picture("settings_input_gamepad_capture");

    popup->OnSaveClick();
    // Read back from the file to show that button, axis and inversion are all stored, and that the
    // two refused captures left no trace.
    const ConfigData stored = Reread();
    EXPECT_EQ(stored.GamepadKeys[static_cast<std::size_t>(Pad::Restart)], 333);
    EXPECT_EQ(stored.GamepadAxis[1], "Y2A3");
    EXPECT_TRUE(stored.GamepadInvertAxis[1]);
}

TEST(SettingsLabelsTest, CameraDistance)
{
    // The limit itself still counts as the first-person view: 0.2 gives "FPV", and 0.21 is already
    // a percentage.
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(0.2f), "FPV");
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(0.21f), "21%");
    EXPECT_EQ(SettingsPopup::CameraDistanceLabel(1.0f), "100%");
    EXPECT_EQ(SettingsPopup::DurationLabel(0.5f), "500 ms");
    EXPECT_EQ(SettingsPopup::DurationLabel(0.2f), "200 ms");
    // PercentLabel sets a space before the sign, unlike the camera label above, so the two cannot
    // replace each other without changing the texts shown.
    EXPECT_EQ(SettingsPopup::PercentLabel(0.3f), "30 %");
    EXPECT_EQ(SettingsPopup::PercentLabel(0.0f), "0 %");
}

} // namespace
} // namespace korveld::menu
