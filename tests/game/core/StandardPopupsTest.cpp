// The standard popups with scripted input on the menu interface the content builder writes, each pictured
// (build/<preset>/artifacts/ui/popup_*.png), and the UI transitions they use.

#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuDevPage.h"
#include "game/core/TypeNames.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/UiTransitionMove.h"
#include "game/core/UiTransitionScale.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

using engine::KeyCode;
using EValidation = StringValidation::EValidationType;

// Each test gets its own menu host. A failed assertion in SetUp keeps gtest from running the test
// body on a menu that never settled.
class StandardPopupsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(menu.Settle()); }

    MenuTestHost menu;
    // Declared after menu because its initializer calls menu.Menu(), and members are built in the
    // order of declaration.
    MenuManager& manager = menu.Menu();
};

TEST_F(StandardPopupsTest, TextEntryInfoLineNamesLimitsAndRule)
{
    struct Case
    {
        int min;
        int max;
        EValidation type;
        const char* expected;
    };
    // A limit of 0 means that side is open. With both limits set, 5 and 20 give a range and 12 and
    // 12 give "Exactly"; with only one set, the text names a maximum or a minimum; with neither,
    // just the character rule is left.
    for (const Case& c : {
             Case{5, 20, EValidation::LetterDigitSpaceDash,
                  "Between 5 and 20 characters, only letters, numbers, space and '-' allowed"},
             Case{12, 12, EValidation::LetterDigit, "Exactly 12 characters, only letters and numbers allowed"},
             Case{0, 10, EValidation::Digit, "Maximum of 10 characters, only numbers allowed"},
             Case{3, 0, EValidation::Digit, "At least 3 characters, only numbers allowed"},
             Case{0, 0, EValidation::LetterDigit, "only letters and numbers allowed"},
         })
    {
        EXPECT_EQ(InputFieldPopup::InfoTextFor(c.min, c.max, c.type), c.expected);
    }
}

// The confirm button follows the validity of the text, here 5 to 20 characters under the
// LetterDigitSpaceDash rule. The callback and the result are separate answers: the result exists
// only after a confirm, the callback runs on closing either way.
TEST_F(StandardPopupsTest, TextEntryConfirmsOnlyValidTextAndHandsTheTextToItsCallbackAnyway)
{
    std::vector<std::string> called;
    // The callback refers to the called vector by reference, so the vector has to outlive every
    // popup opened through this lambda.
    auto open = [&](const std::string& initial)
    {
        manager.OpenPopup(typeid(InputFieldPopup),
                          std::make_shared<InputFieldPopup::Parameters>(
                              "Name your course", initial, "Course name", "Save", 5, 20,
                              EValidation::LetterDigitSpaceDash, [&](const std::string& text) { called.push_back(text); }));
        menu.Flush();
    };
    open("");
    // The same popup object serves the later openings too, so this pointer stays in use and
    // GetResult answers for the latest one.
    auto* popup = manager.GetPopup<InputFieldPopup>();
    EXPECT_FALSE(popup->Button->IsInteractable()); // empty is too short
    EXPECT_EQ(popup->ButtonText->GetText(), "Save");
    // Each text breaks one rule. "two  spaces" has 11 characters, within the limits, but two
    // spaces in a row; "under_score" also has 11 but contains an underscore; "abc" has allowed
    // characters but only 3 of the 5 needed.
    for (const char* bad : {"two  spaces", "under_score", "abc"})
    {
        popup->InputField->SetText(bad);
        EXPECT_FALSE(popup->Button->IsInteractable()) << bad;
        EXPECT_EQ(popup->InputField->GetTextComponent()->GetColor(), manager.TextColorWarning) << bad;
    }
    // Clears the "abc" left by the loop, so that the field ends up with the typed text alone. The
    // typing goes through click and key input, unlike SetText above, and so also covers focus.
    popup->InputField->SetText("");
    menu.Drive().Click(*popup->InputField->GetGameObject());
    menu.Drive().Type("Streif Run");
    menu.Flush();
    EXPECT_EQ(popup->InputField->GetText(), "Streif Run");
    EXPECT_TRUE(popup->Button->IsInteractable());
    menu.Snapshot("popup_textentry");
    menu.Drive().Click(*popup->Button->GetGameObject());
    menu.Flush();
    auto* entry = dynamic_cast<InputFieldPopup::Result*>(popup->GetResult().get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Text, "Streif Run");
    EXPECT_EQ(called, (std::vector<std::string>{"Streif Run"}));

    // Cancelled: no result, yet the callback still gets the field's text (callers act on a Result only).
    open("Half typed");
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    // The confirmed entry from the first opening must be gone, or a caller would take it for the
    // answer to this one.
    EXPECT_EQ(popup->GetResult(), nullptr);
    EXPECT_EQ(called.back(), "Half typed");

    // Wrong parameters: logged, stays closed.
    manager.OpenPopup(typeid(InputFieldPopup), std::make_shared<DialogPopup::Parameters>("x", "y", nullptr));
    menu.Flush();
    EXPECT_FALSE(popup->IsVisible());
}

TEST_F(StandardPopupsTest, ChoosersSizeTheirWindowAndAnswerTheChoice)
{
    // The second argument is the largest extent allowed. Three rows need 314 and two icon buttons
    // need 612, both below 1000, so they come out as they are; nine rows need more than the 500
    // offered and are held at 500.
    EXPECT_FLOAT_EQ(ConfigOptionPopup::WindowExtent(3, 1000.0f, ConfigOptionPopup::ROW_HEIGHT), 314.0f);
    EXPECT_FLOAT_EQ(ConfigOptionPopup::WindowExtent(2, 1000.0f, VisualOptionPopup::BUTTON_WIDTH), 612.0f);
    EXPECT_FLOAT_EQ(ConfigOptionPopup::WindowExtent(9, 500.0f, ConfigOptionPopup::ROW_HEIGHT), 500.0f);

    int chosen = -1;
    manager.OpenPopup(typeid(ConfigOptionPopup),
                      std::make_shared<ConfigOptionPopup::Parameters>(std::vector<std::string>{"Low", "Medium", "High"},
                                                                      [&](int i) { chosen = i; }));
    menu.Flush();
    auto* texts = manager.GetPopup<ConfigOptionPopup>();
    // Rows are stacked, so the option count sets the height here; the icon chooser further down
    // lays its buttons side by side and is checked by its width.
    EXPECT_FLOAT_EQ(texts->Window->GetSize().y, 314.0f);
    std::vector<engine::GameObject*> rows;
    // The children of Content stand in option order, so child 2 is "High" and a click on it has to
    // answer 2.
    for (std::size_t i = 0; i < texts->Content->GetTransform()->ChildCount(); ++i)
    {
        rows.push_back(texts->Content->GetTransform()->GetChild(i)->GetGameObject());
    }
    // Fatal on purpose: the click below indexes rows[2].
    ASSERT_EQ(rows.size(), 3u);
    menu.Snapshot("popup_textchooser");
    menu.Drive().Click(*rows[2]);
    menu.Flush();
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(dynamic_cast<ConfigOptionPopup::Result*>(texts->GetResult().get())->SelectedOption, 2);

    // Reopened with fewer options: the old rows are gone.
    manager.OpenPopup(typeid(ConfigOptionPopup),
                      std::make_shared<ConfigOptionPopup::Parameters>(std::vector<std::string>{"On", "Off"}, nullptr));
    menu.Flush();
    EXPECT_EQ(texts->Content->GetTransform()->ChildCount(), 2u);
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    // The choice of 2 from the first opening must not survive a cancelled second one.
    EXPECT_EQ(texts->GetResult(), nullptr);

    manager.OpenPopup(typeid(VisualOptionPopup),
                      std::make_shared<VisualOptionPopup::Parameters>(std::vector<std::string>{"Sun", "Snow"},
                                                                      std::vector<engine::Sprite*>{nullptr, nullptr},
                                                                      [&](int i) { chosen = i; }));
    menu.Flush();
    auto* icons = manager.GetPopup<VisualOptionPopup>();
    EXPECT_FLOAT_EQ(icons->Window->GetSize().x, 612.0f);
    engine::GameObject* first = icons->Content->GetTransform()->GetChild(0)->GetGameObject();
    EXPECT_EQ(first->GetComponent<OptionButtonElement>()->Icon->GetColor().a, 0.0f); // no icon: transparent
    menu.Snapshot("popup_iconchooser");
    menu.Drive().Click(*first);
    menu.Flush();
    // The variable still held 2 from the text chooser, so 0 can only come from this popup's
    // callback.
    EXPECT_EQ(chosen, 0);
}

TEST_F(StandardPopupsTest, DialogAndLoadingPictures)
{
    manager.OpenPopup(typeid(DialogPopup),
                      std::make_shared<DialogPopup::Parameters>("Start the race now?", "Start", "Later", "Never", nullptr));
    menu.Flush();
    auto* dialog = manager.GetPopup<DialogPopup>();
    // One button for each of the three labels "Start", "Later" and "Never".
    EXPECT_EQ(dialog->ButtonSpace->GetTransform()->ChildCount(), 3u);
    menu.Snapshot("popup_dialog");
    // A dialog opened with the wrong record logs and keeps its previous content.
    manager.ClosePopups();
    manager.OpenPopup(typeid(DialogPopup), std::make_shared<LoadingPopup::Parameters>("x"));
    menu.Flush();
    EXPECT_EQ(dialog->MessageText->GetText(), "Start the race now?");
    manager.ClosePopups();

    manager.OpenPopup(typeid(LoadingPopup), std::make_shared<LoadingPopup::Parameters>("Loading the course"));
    menu.Flush();
    auto* loading = manager.GetPopup<LoadingPopup>();
    loading->OnProgress(0.999f);
    // The percentage is cut, not rounded: 0.999 is 99.9 percent and shows as 99%, so 100% does not
    // appear before the work is complete.
    EXPECT_EQ(loading->TextProgress->GetText(), "99%");
    menu.Drive().Key(KeyCode::Escape);
    menu.Flush();
    // Escape closes the other popups here, but a loading popup has to stay until its work ends.
    EXPECT_TRUE(loading->IsOpen());
    menu.Snapshot("popup_loading");
}

// ChoosePages takes a request by menu page, by category and entry name, or by a list of paths. An
// empty entry name selects the whole category, so "settings" gives its three pages.
TEST_F(StandardPopupsTest, HelpChoosesPagesFromTheCatalogue)
{
    HelpDB catalogue;
    catalogue.Categories = {
        {"settings", "Settings", ConfigData::EMenuPageId::None,
         {{"graphics", "", "help/a", ""}, {"sound", "", "help/b", ""}, {"input", "", "help/c", ""}}},
        {"race", "Race", ConfigData::EMenuPageId::Race, {{"start", "", "help/d", ""}}},
    };
    auto names = [](const std::vector<HelpDB::Entry>& pages)
    {
        std::vector<std::string> out;
        for (const HelpDB::Entry& e : pages)
        {
            out.push_back(e.Name);
        }
        return out;
    };
    using P = HelpPopup::Parameters;
    EXPECT_EQ(names(HelpPopup::ChoosePages(&catalogue, P(ConfigData::EMenuPageId::Race))), (std::vector<std::string>{"start"}));
    EXPECT_EQ(names(HelpPopup::ChoosePages(&catalogue, P("settings", ""))).size(), 3u);
    // The result follows the order of the request: "settings/sound,input" gives two pages of one
    // category and "race" gives all of its pages, here just "start". "nope" and "a/b/c" match
    // nothing and are passed over without losing the rest.
    EXPECT_EQ(names(HelpPopup::ChoosePages(&catalogue, P(std::vector<std::string>{"settings/sound,input", "race", "nope",
                                                                                  "a/b/c"},
                                                         ""))),
              (std::vector<std::string>{"sound", "input", "start"}));
    EXPECT_TRUE(HelpPopup::ChoosePages(&catalogue, P("unknown", "")).empty());

    // The first line becomes the title. Every body line is given a line break, so the body ends
    // with one although the input does not; with no second line the body is empty.
    EXPECT_EQ(HelpPopup::SplitText("Title\nline one\nline two"), std::make_pair(std::string("Title"),
                                                                                  std::string("line one\nline two\n")));
    EXPECT_EQ(HelpPopup::SplitText("Only a title"), std::make_pair(std::string("Only a title"), std::string()));
}

TEST_F(StandardPopupsTest, HelpFlipsThroughItsPagesAndWraps)
{
    // The built content's catalogue is not in this scene: give the viewer one with missing text files.
    auto* catalogue = menu.MenuScene().CreateGameObject("HelpDB")->AddComponent<HelpDB>();
    catalogue->Categories = {{"tour", "Tour", ConfigData::EMenuPageId::None,
                              {{"one", "", "help/none1", ""}, {"two", "", "help/none2", ""},
                               {"three", "", "help/none3", ""}, {"four", "", "help/none4", ""}}}};
    // Has to come after the new catalogue is in place and before the popup opens, so that the
    // popup looks the catalogue up afresh and finds this one.
    HelpDB::ResetInstance();
    manager.OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("tour", "three"));
    menu.Flush();
    auto* help = manager.GetPopup<HelpPopup>();
    ASSERT_EQ(help->Elements().size(), 4u);
    // "three" is the third of the four pages, so the index counts from 0.
    EXPECT_EQ(help->FocusedIndex(), 2);
    EXPECT_TRUE(help->ButtonNext->GetGameObject()->IsActiveSelf());
    help->OnNextClick();
    EXPECT_EQ(help->FocusedIndex(), 3);
    help->OnNextClick();
    EXPECT_EQ(help->FocusedIndex(), 0);
    // Positions run from 0 at the first page to 1 at the last. The target changes at once with the
    // click, while the visible move takes FLIP_DURATION, so no waiting is needed for these checks.
    EXPECT_FLOAT_EQ(help->TargetPosition(), 0.0f);
    help->OnPrevClick();
    EXPECT_EQ(help->FocusedIndex(), 3);
    EXPECT_FLOAT_EQ(help->TargetPosition(), 1.0f);
    // Waits a little longer than the flip, so the picture shows a page at rest.
    menu.Host().Wait(HelpPopup::FLIP_DURATION + 0.1f);
    menu.Snapshot("popup_help");
    help->Cancel();
    menu.Flush();
    // Closing throws the page elements away, so the next opening starts from an empty list.
    EXPECT_TRUE(help->Elements().empty());
    EXPECT_FALSE(manager.IsPopupOpen(typeid(HelpPopup)));
}

// Clicks every button in the list and checks the type of popup it opens. Each popup has to be
// closed before the next click, because one left open would still be on the stack and in front of
// the page.
TEST(MenuDevPageTest, OpensEveryPopup)
{
    // The content builder's pages only, with the development page as the start page.
    MenuTestHost dev([](engine::GameObject&, MenuManager& m) { m.StartPage = m.MenuPages.front(); });
    ASSERT_TRUE(dev.Settle());
    MenuManager& m = dev.Menu();
    auto* page = m.GetPage<MenuDevPage>();
    ASSERT_EQ(m.GetActivePage(), page);
    dev.Snapshot("menu_devpage");
    struct Case
    {
        engine::Button* button;
        std::type_index popup;
    };
    for (const Case& c : {Case{page->ButtonDialog, typeid(DialogPopup)}, Case{page->ButtonTextEntry, typeid(InputFieldPopup)},
                          Case{page->ButtonTextChooser, typeid(ConfigOptionPopup)},
                          Case{page->ButtonIconChooser, typeid(VisualOptionPopup)}, Case{page->ButtonHelp, typeid(HelpPopup)},
                          Case{page->ButtonMessage, typeid(ErrorMessagePopup)}, Case{page->ButtonLoading, typeid(LoadingPopup)},
                          Case{page->ButtonDateTime, typeid(DateTimePopup)}, Case{page->ButtonLicense, typeid(LicensePopup)}})
    {
        dev.Drive().Click(*c.button->GetGameObject());
        dev.Flush();
        EXPECT_TRUE(m.IsPopupOpen(c.popup)) << FullTypeName(c.popup);
        // The loading popup ignores Escape, so it is left to close by itself after
        // LOADING_SECONDS, with 0.1 s to spare.
        if (c.popup == std::type_index(typeid(LoadingPopup)))
        {
            dev.Host().Wait(static_cast<float>(MenuDevPage::LOADING_SECONDS) + 0.1f);
            dev.Flush();
        }
        else
        {
            dev.Drive().Key(KeyCode::Escape);
            dev.Flush();
        }
        EXPECT_TRUE(m.PopupStack().empty()) << FullTypeName(c.popup);
    }
}

// Durations are held between 0.1 and 10 seconds: 0 runs as 0.1, 60 runs as 10, and 1 stays as it
// is. The second number of each case is the duration that should really apply.
TEST(UiTransitionTest, MovesWithinItsClampedDurationAndCallsBackOnce)
{
    uitest::UiTestHost host;
    engine::GameObject* object = host.GetScene().CreateGameObject("Panel");
    auto* scale = object->AddComponent<UiTransitionScale>();
    host.Frame();
    struct Case
    {
        float duration;
        float seconds;
    };
    for (const Case& c : {Case{0.0f, 0.1f}, Case{60.0f, 10.0f}, Case{1.0f, 1.0f}})
    {
        scale->Duration = c.duration;
        // Puts the object back at the start, since the case before left it fully in.
        scale->SetToOut();
        int calls = 0;
        scale->TransitionIn([&] { ++calls; });
        // Looks at three quarters of the expected time and again just after its end. For a
        // duration of 0 that is 0.075 s, still moving, and 0.15 s, finished; a transition that ran
        // too fast or too slow fails one of the two checks.
        host.Wait(c.seconds * 0.75f);
        EXPECT_FALSE(scale->IsIn()) << c.duration;
        host.Wait(c.seconds * 0.25f + 0.05f);
        EXPECT_TRUE(scale->IsIn()) << c.duration;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(object->GetTransform()->GetLocalScale(), engine::Vector3(1.0f, 1.0f, 1.0f));
    }

    // Reversed half-way: back at 0 after half the duration, and only the new callback runs.
    scale->Duration = 1.0f;
    scale->SetToOut();
    int first = 0;
    int second = 0;
    scale->TransitionIn([&] { ++first; });
    host.Wait(0.5f);
    scale->TransitionOut([&] { ++second; });
    // 0.52 s is enough for the half that is left but not for a full second, so this fails if the
    // reversed move starts over from the in position.
    host.Wait(0.52f);
    EXPECT_TRUE(scale->IsOut());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The out-to-in move waits its delay; a snap in cancels the pending callback.
    scale->Delay = 0.5f;
    int delayed = 0;
    scale->TransitionOutToIn([&] { ++delayed; });
    // After 0.45 s the 0.5 s delay still holds the object out. The next wait reaches 0.75 s, a
    // quarter of a second into the move.
    host.Wait(0.45f);
    EXPECT_TRUE(scale->IsOut());
    host.Wait(0.3f);
    EXPECT_FALSE(scale->IsOut());
    scale->SetToIn();
    // Together with the waits above this makes 2.25 s, well past the 1.5 s of delay and duration
    // at which the callback would have been due.
    host.Wait(1.5f);
    EXPECT_EQ(delayed, 0);
}

// The offsets are added to the panel's own position (10, 20), which has to come back exactly at
// the end. Out is 20 - 200 = -180 in y.
TEST(UiTransitionTest, MoveFollowsTheEasedValueOnInterfaceElements)
{
    uitest::UiTestHost host;
    engine::Canvas& canvas = host.MakeCanvas();
    engine::RectTransform& panel = host.MakeRect(*canvas.GetGameObject(), "Panel", engine::Vector2(100.0f, 100.0f),
                                                 engine::Vector2(10.0f, 20.0f));
    auto* move = panel.GetGameObject()->AddComponent<UiTransitionMove>();
    move->StartOffset = engine::Vector3(0.0f, -200.0f, 0.0f);
    move->EndOffset = engine::Vector3(0.0f, 0.0f, 0.0f);
    move->Duration = 1.0f;
    host.Frame();
    move->SetToOut();
    EXPECT_EQ(panel.GetAnchoredPosition(), engine::Vector2(10.0f, -180.0f));
    move->TransitionIn(nullptr);
    host.Wait(0.5f);
    // Half of the offset is left after 0.5 s: 20 - 100 = -80. The move covers 200 units per
    // second, so the tolerance of 5 allows for 0.025 s of frame timing.
    EXPECT_NEAR(panel.GetAnchoredPosition().y, -80.0f, 5.0f); // linear
    host.Wait(0.6f);
    EXPECT_EQ(panel.GetAnchoredPosition(), engine::Vector2(10.0f, 20.0f));
}

} // namespace
} // namespace korveld::menutest
