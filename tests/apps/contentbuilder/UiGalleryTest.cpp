// The gallery as the content builder wrote it: loaded like any scene, driven with scripted mouse, keyboard,
// gamepad and touch input, checked, and pictured (build/<preset>/artifacts/ui/gallery*.png).

#include "apps/contentbuilder/UiGallery.h"

#include "engine/assets/EngineComponents.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/input/Clipboard.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSnapshot.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"
#include "game/core/CoreComponents.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"
#include "tests/support/ui/UiTestHost.h"

#include <gtest/gtest.h>

using namespace korveld;
using namespace korveld::engine;
using uitest::FindByPath;
using uitest::UiDriver;
using uitest::UiTestHost;

namespace
{
// Path of the parent that the columns of widgets share; Widget() puts it in front of the short
// paths used in the test.
constexpr const char* COLUMNS = "Gallery/Safe Area/Columns/";

// Loads the built gallery and the dress logo scene into a 1280 × 720 test host and offers lookups
// by path. The sprite library and the theme are shared by the whole process, so they are reset
// before and after each test.
class UiGalleryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is set before the libraries are reset, so that what they load afterwards comes
        // from the built content.
        Resources::SetRoot(std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin");
        SpriteLibrary::Reset();
        Theme::Reset();
        // The component types have to be known before a scene that uses them is read.
        RegisterEngineComponents();
        RegisterUiComponents();
        RegisterCoreComponents();
        SceneLoader::SetBuiltInScenes({content::gallery::SCENE, "DressLogo"});
        for (const char* name : {content::gallery::SCENE, "DressLogo"})
        {
            auto scene = SceneLoader::ReadScene(name);
            ASSERT_TRUE(scene) << scene.Error();
            // Scenes are noted one by one as they load. If the second cannot be read, TearDown
            // still runs and unloads just the first.
            mScenes.push_back(&host.Loop().GetScenes().LoadScene(std::move(scene).Value()));
        }
        // Relies on the gallery being the first name in the loop above.
        gallery = mScenes[0];
        // One frame runs before a test begins to aim at widgets.
        host.Frame();
    }
    void TearDown() override
    {
        for (Scene* scene : mScenes)
        {
            host.Loop().GetScenes().UnloadScene(*scene);
        }
        // Reset after the scenes are gone, since their widgets may still use sprites and theme
        // colours until then.
        SpriteLibrary::Reset();
        Theme::Reset();
    }

    // Returns null both when the path leads nowhere and when the object lacks the component, but
    // reports a failure just for the first, so callers check the pointer too. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    template <class T> T* Find(const std::string& path)
    {
        GameObject* object = FindByPath(*gallery, path);
        EXPECT_NE(object, nullptr) << path;
        return object != nullptr ? object->GetComponent<T>() : nullptr;
    }
    template <class T> T* Widget(const std::string& path) { return Find<T>(std::string(COLUMNS) + path); }
    GameObject* Selected() const { return EventSystem::Current()->GetCurrentSelectedGameObject(); }
    // A failed ASSERT in here leaves this helper but not the test that called it; the failure is
    // still recorded.
    void Picture(const std::string& name)
    {
        Canvas* canvas = Find<Canvas>(content::gallery::CANVAS);
        ASSERT_NE(canvas, nullptr);
        const Color background = Theme::Get().GetColor("background.page");
        auto written = UiSnapshot::WritePng(*canvas, uitest::ArtifactFolder() / name, 1280, 720, background);
        ASSERT_TRUE(written) << written.Error();
    }

    // The host must be declared before the driver, which is constructed from it.
    UiTestHost host{1280, 720};
    UiDriver drive{host};
    Scene* gallery = nullptr;
    std::vector<Scene*> mScenes;
};
} // namespace

// One long run through a single gallery, where later steps build on earlier ones: the password is
// pasted from what the name field copied, and the gamepad part starts from the buttons looked up
// for the mouse. Each group of input is flushed before its effect is checked.
TEST_F(UiGalleryTest, EveryControlWorksWithMouseKeyboardGamepadAndTouch)
{
    // Declared first so that the counts at the end cover the whole run.
    LogCapture log;
    // Run-time parts: malformed UTF-8 and the dress logo rendered into its texture.
    Text* bad = Find<Text>(content::gallery::BAD_BYTES_LABEL);
    ASSERT_NE(bad, nullptr);
    bad->SetText(content::gallery::BAD_BYTES);
    // The logo and its renderer are searched for across the loaded scenes, because Find() looks in
    // the gallery alone.
    auto* logo = host.Loop().GetScenes().FindFirst<RtDressLogo>();
    auto* renderer = host.Loop().GetScenes().FindFirst<TextureRenderer>();
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(renderer, nullptr);
    // Held in a local until the end of the test, because the logo is given just the raw pointer.
    auto flag = SpriteLibrary::Get("ui/flags/at");
    logo->Set(7, "Zoë Ødegård", flag.get());
    std::shared_ptr<Texture2D> dress = renderer->RenderToTexture(128, 128, false, true, false);
    ASSERT_NE(dress, nullptr);
    EXPECT_GT(dress->GetPixel(64, 100).a, 0.9f); // the bib is opaque where the flag is
    auto* picture = Find<RawImage>(content::gallery::DRESS_LOGO_IMAGE);
    ASSERT_NE(picture, nullptr);
    picture->SetTexture(dress);
    picture->SetColor(Color::White());
    (void)UiSnapshot::WritePixels(dress->GetPixels(), 128, 128, uitest::ArtifactFolder() / "dresslogo.png");

    // Mouse: hover, click, toggles, slider drag, dropdown.
    Button* start = Widget<Button>("Buttons/Start");
    Button* settings = Widget<Button>("Buttons/Settings");
    Button* locked = Widget<Button>("Buttons/Locked");
    ASSERT_TRUE(start && settings && locked);
    // The listeners capture these counters by reference, so no click may reach the buttons once
    // the test body has ended.
    int startClicks = 0, settingsClicks = 0, lockedClicks = 0;
    start->OnClick().AddListener([&] { ++startClicks; });
    settings->OnClick().AddListener([&] { ++settingsClicks; });
    locked->OnClick().AddListener([&] { ++lockedClicks; });
    // Both clicks go out together; the disabled button must swallow its own without disturbing the
    // count of the other.
    drive.Click(*start->GetGameObject()).Click(*locked->GetGameObject());
    host.Flush(1);
    EXPECT_EQ(startClicks, 1);
    EXPECT_EQ(lockedClicks, 0);
    EXPECT_EQ(locked->GetSelectionState(), Selectable::SelectionState::Disabled);

    Toggle* invert = Widget<Toggle>("Buttons/Invert Steering");
    Toggle* vibration = Widget<Toggle>("Buttons/Vibration");
    ASSERT_TRUE(invert && vibration);
    std::vector<bool> invertChanges;
    invert->OnValueChanged().AddListener([&](bool on) { invertChanges.push_back(on); });
    // The two switches start in opposite states, so one click each covers turning on as well as
    // turning off.
    drive.Click(*invert->GetGameObject()).Click(*vibration->GetGameObject());
    host.Flush();
    EXPECT_TRUE(invert->IsOn());
    // Exactly one entry: the click must not report the change twice.
    EXPECT_EQ(invertChanges, std::vector<bool>{true});
    EXPECT_FALSE(vibration->IsOn());

    Slider* volume = Widget<Slider>("Values/Volume");
    Slider* laps = Widget<Slider>("Values/Laps");
    ASSERT_TRUE(volume && laps);
    // Corners 0 and 2 lie opposite each other, so the mean of their y values is the middle of the
    // slider and the x of corner 2 its right edge.
    const auto corners = volume->GetRectTransform()->GetWorldCorners();
    // The pull to the left has to end at exactly 0, the low end of the slider, and not below it.
    drive.Drag(UiDriver::CenterOf(*volume->GetHandleRect()), Vector2(-400.0f, 0.0f), 6);
    host.Flush();
    EXPECT_FLOAT_EQ(volume->GetValue(), 0.0f);
    // Two units inside the right edge, so that the click still hits the slider. That may fall just
    // short of the end, hence the bound of 0.95 instead of 1.
    drive.Click(Vector2(corners[2].x - 2.0f, (corners[0].y + corners[2].y) * 0.5f));
    host.Flush();
    EXPECT_GT(volume->GetValue(), 0.95f);

    Dropdown* discipline = Widget<Dropdown>("Values/Discipline");
    ASSERT_NE(discipline, nullptr);
    std::vector<int> chosen;
    discipline->OnValueChanged().AddListener([&](int value) { chosen.push_back(value); });
    drive.Click(*discipline->GetGameObject());
    host.Flush();
    // Must hold before going on, because the open list is dereferenced on the next line.
    ASSERT_TRUE(discipline->IsExpanded());
    GameObject* slalom = FindByPath(*discipline->GetOpenList(), "Viewport/Content/Item 2: Slalom");
    ASSERT_NE(slalom, nullptr);
    // Taken now, because choosing an item closes the list.
    Picture("gallery_dropdown.png");
    drive.Click(*slalom);
    host.Flush(1);
    EXPECT_FALSE(discipline->IsExpanded());
    // The number in the item's name, 2, is the value that the listener receives, and it arrives
    // once.
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(Widget<Text>("Values/Discipline/Label")->GetText(), "Slalom");
    // Open again and leave it with Escape: nothing changes.
    drive.Click(*discipline->GetGameObject()).Key(KeyCode::Escape);
    host.Flush(1);
    EXPECT_FALSE(discipline->IsExpanded());
    EXPECT_EQ(discipline->GetValue(), 2);

    // Keyboard: fields with validation, masks, limits, caret keys and the clipboard.
    InputField* name = Widget<InputField>("Text/Name");
    InputField* email = Widget<InputField>("Text/Email");
    InputField* password = Widget<InputField>("Text/Password");
    InputField* number = Widget<InputField>("Text/Start Number");
    ASSERT_TRUE(name && email && password && number);
    drive.Click(*name->GetGameObject());
    host.Flush();
    ASSERT_TRUE(name->IsFocused());
    // The field starts as "Zoë Ødegård". Typing " jr" gives " Jr", Backspace takes the r away, and
    // of "r." the r is kept while the dot is refused.
    drive.Key(KeyCode::End).Type(" jr").Key(KeyCode::Backspace).Type("r.");
    host.Flush();
    EXPECT_EQ(name->GetText(), "Zoë Ødegård Jr"); // names: capital after a space, no dot
    drive.KeyWith(KeyCode::LeftControl, KeyCode::A).KeyWith(KeyCode::LeftControl, KeyCode::C);
    host.Flush();
    EXPECT_EQ(Clipboard::GetText(), "Zoë Ødegård Jr");
    // Four presses remove "Zoë " with its space. The ë takes two bytes in UTF-8, so Delete has to
    // work by characters, not bytes.
    drive.Key(KeyCode::Home).Key(KeyCode::Delete).Key(KeyCode::Delete).Key(KeyCode::Delete).Key(KeyCode::Delete);
    host.Flush();
    EXPECT_EQ(name->GetText(), "Ødegård Jr");

    // Tab moves on in hierarchy order and focuses the next field.
    drive.Key(KeyCode::Tab);
    host.Flush();
    EXPECT_TRUE(email->IsFocused());
    EXPECT_FALSE(name->IsFocused());
    drive.Type("anna@@ski..at");
    host.Flush();
    // The second @ and the second of two dots in a row are dropped while typing.
    EXPECT_EQ(email->GetText(), "anna@ski.at");
    drive.Key(KeyCode::Tab);
    host.Flush();
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->GetName(), "Password");
    // The clipboard still holds the full name copied earlier; deleting characters in the name
    // field did not touch it.
    drive.KeyWith(KeyCode::LeftControl, KeyCode::V);
    host.Flush();
    EXPECT_TRUE(password->IsFocused());
    EXPECT_EQ(password->GetText(), "Zoë Ødegård Jr"); // pasted over the selected old password
    // One bullet per character: the pasted name has 14 characters but 17 bytes, so counting bytes
    // would show three too many.
    EXPECT_EQ(password->GetDisplayText(), Utf8::Encode(std::u32string(Utf8::Length(password->GetText()), U'\u2022')));
    // Forward and back again has to end in the same field.
    drive.Key(KeyCode::Tab).KeyWith(KeyCode::LeftShift, KeyCode::Tab);
    host.Flush();
    EXPECT_TRUE(password->IsFocused());
    drive.Key(KeyCode::Tab).Type("9x8-76");
    host.Flush();
    EXPECT_TRUE(number->IsFocused());
    EXPECT_EQ(number->GetText(), "987"); // digits only, at most three, replacing the selected "42"
    // Escape gives the field back the text it had when editing began.
    drive.Key(KeyCode::Escape);
    host.Flush();
    EXPECT_EQ(number->GetText(), "42");
    EXPECT_TRUE(number->WasCanceled());

    // Gamepad: the stick moves through the buttons (the disabled one is skipped), A presses.
    EventSystem::Current()->SetSelectedGameObject(start->GetGameObject());
    drive.Axis("Y1A2", 0.9f, 1);
    host.Flush();
    EXPECT_EQ(Selected(), settings->GetGameObject());
    drive.GamepadButton(0);
    host.Flush();
    EXPECT_EQ(settingsClicks, 1);
    // Two more steps down. The check asks for a button other than the disabled one, not for a
    // certain button, so it does not depend on what follows in the column.
    drive.Axis("Y1A2", 0.9f, 1).Axis("Y1A2", 0.9f, 1);
    host.Flush();
    ASSERT_NE(Selected(), nullptr);
    EXPECT_NE(Selected(), locked->GetGameObject());
    EXPECT_NE(Selected()->GetComponent<Button>(), nullptr);

    // Touch: tap the music switch off, drag the ranking list, wheel it back.
    Toggle* music = Widget<Toggle>("Buttons/Music");
    ScrollRect* list = Widget<ScrollRect>("List/Ranking List");
    ASSERT_TRUE(music && list);
    drive.Tap(*music->GetGameObject());
    host.Flush();
    EXPECT_FALSE(music->IsOn());
    // 1 is the top of the list and 0 the bottom.
    const float top = list->GetVerticalNormalizedPosition();
    EXPECT_NEAR(top, 1.0f, 0.01f);
    // The same finger number runs through down, move and up, so that the events belong to one
    // touch.
    host.Script().AddFrame().FingerDown(5, UiDriver::CenterOf(*list->GetGameObject()));
    for (int i = 1; i <= 6; ++i)
    {
        // Moves 20 units a frame, 120 in total, measured from the centre each time rather than
        // from the last position.
        host.Script().AddFrame().FingerMove(5, UiDriver::CenterOf(*list->GetGameObject()) + Vector2(0.0f, 20.0f * i));
    }
    // Lifted where the last move ended, so that letting go adds no movement of its own.
    host.Script().AddFrame().FingerUp(5, UiDriver::CenterOf(*list->GetGameObject()) + Vector2(0.0f, 120.0f));
    host.Flush();
    host.Wait(1.0f); // inertia settles
    const float dragged = list->GetVerticalNormalizedPosition();
    EXPECT_LT(dragged, top - 0.1f);
    drive.Scroll(UiDriver::CenterOf(*list->GetGameObject()), 10.0f);
    host.Flush();
    host.Wait(1.0f);
    // Back at the top and held there, even if the wheel asked for more than the dragged distance.
    EXPECT_NEAR(list->GetVerticalNormalizedPosition(), 1.0f, 0.01f);

    // Nothing went wrong on the way: every sprite and font was found.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

    // The picture: a hovered button, a focused field with its caret, the lists and the dress logo.
    drive.Click(*name->GetGameObject()).MoveTo(*start->GetGameObject());
    host.Flush(1);
    Picture("gallery.png");
}
