/*
 * Builds the widget trees of the player page and the item chooser popup and wires their widgets
 * into the components that drive them. BuildProfileScreens runs both builders and appends the
 * results to the menu manager's lists. Each builder hangs a framed root under the parent it is
 * given, adds its component to that root and fills in the component's pointers as the widgets come
 * into being. Those pointers are the link between layout and behaviour; no click handlers are
 * attached here, and texts, icons and slider values are only starting values.
 */
#include "apps/contentbuilder/ProfileScreensContent.h"

#include "apps/contentbuilder/ScreensKit.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/MenuManager.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/menu/profile/Player.h"

namespace korveld::content
{

using namespace korveld::engine;
using menu::ItemElement;
using menu::ItemSelectionPopup;
using menu::Player;

namespace
{
// The icon is 12 smaller than the slot, which leaves 6 on each side when it is centred.
constexpr float SLOT_SIZE = 112.0f;
/// The item icon fills the slot but for a margin.
constexpr float SLOT_ICON_SIZE = 100.0f;
/// The item chooser's buttons and their icons.
constexpr float CHOICE_SIZE = 130.0f;
// 130 - 116 leaves 7 on each side of a centred icon.
constexpr float CHOICE_ICON_SIZE = 116.0f;

/// An outfit slot: a square button whose picture is the worn item's icon.
Image* Slot(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& caption)
{
    // Button, gap and caption add up to 112 + 4 + 24 = 140, exactly the height of a grid cell in
    // BuildPlayerPage, so a larger slot or caption needs a taller cell there.
    RectTransform& cell = ui.Column(parent, name, 4.0f, TextAnchor::UpperCenter);
    ButtonParts button = ui.Button(cell, "Button", "", ButtonStyle::Secondary, "ui/icons/skier");
    UiLayout::Size(*button.button->GetRectTransform(), SLOT_SIZE, SLOT_SIZE);
    UiLayout::Size(*button.icon->GetRectTransform(), SLOT_ICON_SIZE, SLOT_ICON_SIZE);
    TextLine(ui, cell, "Caption", caption, 24.0f, "small", "text.secondary", TextAnchor::MiddleCenter);
    // The page binds the slot's picture and finds the button around it.
    return button.icon;
}

// Lays out two panels on the frame's body, the outfit at the left edge and the details at the
// right, and stores each control in the Player component as it is made. The returned reference is
// to the component on the page's own object.
Player& BuildPlayerPage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "Player", "Player", false);
    auto* page = frame.root->GetGameObject()->AddComponent<Player>();
    page->SceneLocation = MenuSceneManager::EPage::Player;
    page->ButtonBack = frame.back;
    // The frame's title also serves as the player's name, so no separate name label is built.
    page->PlayerNameText = frame.title;
    page->ButtonHelp = ui.Button(*frame.bar, "Help", "Help", ButtonStyle::Flat, "ui/icons/info").button;
    UiLayout::Size(*page->ButtonHelp->GetRectTransform(), 120.0f, 48.0f);

    RectTransform& outfit = ui.Panel(*frame.body, "Outfit");
    // Anchored along the left edge: the width of 400 is absolute, while the height of -16 is added
    // to the body's height and leaves 8 free above and below.
    UiLayout::Place(outfit, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(8.0f, 0.0f),
                    Vector2(400.0f, -16.0f));
    RectTransform& column = ui.Column(outfit, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 12.0f, 12.0f, 12.0f, 12.0f);
    TextLine(ui, column, "Heading", "Outfit", 32.0f, "heading", "text.accent");
    // Three cells need 3 * 120 + 2 * 6 = 372 of the 376 left inside the padding. Seven slots make
    // three rows, 3 * 140 + 2 * 6 = 432, within the height of 440 set below.
    RectTransform& grid = ui.Grid(column, "Slots", Vector2(120.0f, 140.0f), Vector2(6.0f, 6.0f), 3);
    UiLayout::Size(grid, -1.0f, 440.0f, 1.0f, -1.0f);
    page->ImageHelmet = Slot(ui, grid, "Helmet", "Helmet");
    page->ImageGlasses = Slot(ui, grid, "Goggles", "Goggles");
    page->ImageDress = Slot(ui, grid, "Dress", "Dress");
    page->ImageGloves = Slot(ui, grid, "Gloves", "Gloves");
    page->ImageBoots = Slot(ui, grid, "Boots", "Boots");
    page->ImageSki = Slot(ui, grid, "Ski", "Ski");
    page->ImageSticks = Slot(ui, grid, "Sticks", "Sticks");

    RectTransform& details = ui.Panel(*frame.body, "Details");
    UiLayout::Place(details, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(-8.0f, 0.0f),
                    Vector2(420.0f, -16.0f));
    RectTransform& right = ui.Column(details, "Column", 8.0f, TextAnchor::UpperLeft);
    UiLayout::Fill(right);
    UiLayout::Pad(right, 16.0f, 16.0f, 12.0f, 12.0f);
    TextLine(ui, right, "ColorHeading", "Colour", 28.0f, "body", "text.secondary");
    // The hue row comes first, then the brightness row, with one layout for both. The index picks
    // the row's name and, at the end, the fields that receive the pointers; every index but 0 goes
    // to the brightness fields, so a third pass would overwrite them.
    for (int i = 0; i < 2; ++i)
    {
        RectTransform& row = ui.Row(right, i == 0 ? "Hue" : "Brightness", 10.0f);
        UiLayout::Size(row, -1.0f, 36.0f, 1.0f, -1.0f);
        RectTransform& swatch = UiLayout::Rect(row, "Swatch");
        UiLayout::Size(swatch, 36.0f, 36.0f);
        Image& colour = ui.Background(swatch, "Colour", "ui/widgets/knob", "text.primary");
        SliderParts slider = ui.Slider(row, "Slider", 0.0f, 1.0f, 0.5f);
        // -1 leaves the preferred width unset and the flexible width of 1 takes what the swatch
        // and the gap leave.
        UiLayout::Size(*slider.slider->GetRectTransform(), -1.0f, 32.0f, 1.0f, -1.0f);
        (i == 0 ? page->HueColorImage : page->BrightnessColorImage) = &colour;
        (i == 0 ? page->HueSlider : page->BrightnessSlider) = slider.slider;
    }
    TextLine(ui, right, "CountryHeading", "Country", 28.0f, "body", "text.secondary");
    // One button serves three fields: the click target, the country text and the flag picture.
    ButtonParts country = ui.Button(right, "Country", "AT", ButtonStyle::Secondary, "ui/icons/flag");
    page->ButtonCountry = country.button;
    page->TextCountry = country.label;
    page->ImageCountry = country.icon;
    TextLine(ui, right, "NumberHeading", "Start number", 28.0f, "body", "text.secondary");
    RectTransform& number = ui.Row(right, "StartNumber", 8.0f);
    UiLayout::Size(number, -1.0f, 44.0f, 1.0f, -1.0f);
    page->ButtonStartnumberDown = ui.Button(number, "Down", "", ButtonStyle::Secondary, "ui/icons/minus").button;
    UiLayout::Size(*page->ButtonStartnumberDown->GetRectTransform(), 56.0f, 44.0f);
    FieldParts field = ui.Field(number, "Field", "1", InputField::ContentType::IntegerNumber, 3);
    UiLayout::Size(*field.field->GetRectTransform(), -1.0f, 44.0f, 1.0f, -1.0f);
    page->StartnumberInputField = field.field;
    page->ButtonStartnumberUp = ui.Button(number, "Up", "", ButtonStyle::Secondary, "ui/icons/plus").button;
    UiLayout::Size(*page->ButtonStartnumberUp->GetRectTransform(), 56.0f, 44.0f);
    // The order of the captions fixes the indices used below: swapping them would swap ToggleMale
    // and ToggleFemale without any error.
    TabParts sex = ui.Tabs(right, "Sex", {"Male", "Female"});
    // A pair of whole buttons of one height (not tabs on a band: the column would stretch them and cut them
    // off at the bottom edge of the tab shape).
    UiLayout::Size(*sex.group->GetGameObject()->GetComponent<RectTransform>(), -1.0f, 48.0f, 1.0f, 0.0f);
    // Background and graphic get the same sprite, so both layers of a tab share one outline.
    for (const ToggleParts& tab : sex.tabs)
    {
        tab.background->SetSpritePath("ui/widgets/button");
        tab.graphic->SetSpritePath("ui/widgets/button");
    }
    page->ToggleGroupSex = sex.group->GetGameObject();
    page->ToggleMale = sex.tabs[0].toggle;
    page->ToggleFemale = sex.tabs[1].toggle;
    page->ButtonRedeem = ui.Button(right, "Redeem", "Redeem Item Code").button;
    page->ButtonStatistics = ui.Button(right, "Statistics", "Statistics", ButtonStyle::Secondary).button;
    RectTransform& tools = ui.Row(right, "BackOffice", 8.0f);
    UiLayout::Size(tools, -1.0f, 44.0f, 1.0f, -1.0f);
    // These two are stored as game objects, not as buttons, so the page can switch them on or off
    // directly but has to look up the Button component for anything else.
    page->ButtonPlayers = ui.Button(tools, "Players", "Players", ButtonStyle::Flat).button->GetGameObject();
    page->ButtonShowCodes = ui.Button(tools, "Codes", "Codes", ButtonStyle::Flat).button->GetGameObject();
    return *page;
}

// Content stays empty here. The single cell built below is a template kept apart from the grid,
// with an ItemElement that already points at its own icon, button and name.
ItemSelectionPopup& BuildItemSelectionPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = ScreenPopup(ui, popups, "ItemSelectionPopup", Vector2(760.0f, 520.0f));
    auto* popup = frame.root->GetGameObject()->AddComponent<ItemSelectionPopup>();
    TextLine(ui, *frame.column, "Title", "Choose an item", 36.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    RectTransform& area = UiLayout::Rect(*frame.column, "Items");
    UiLayout::Size(area, -1.0f, 360.0f, 1.0f, -1.0f);
    // Four columns take 4 * 160 + 3 * 8 = 664 of the 760 wide window, and two rows take 2 * 170 +
    // 8 = 348 of the 360 high area.
    RectTransform& grid = ui.Grid(area, "Grid", Vector2(160.0f, 170.0f), Vector2(8.0f, 8.0f), 4);
    UiLayout::Fill(grid);
    popup->Content = &grid;
    RectTransform& shelf = TemplateShelf(*frame.window);
    RectTransform& cell = ui.Column(shelf, "Item", 4.0f, TextAnchor::UpperCenter);
    // Matches the grid's cell size, so the template is laid out as it will look in the grid: 130 +
    // 4 + 30 = 164 of the 170 are used.
    UiLayout::Size(cell, 160.0f, 170.0f);
    ButtonParts button = ui.Button(cell, "Button", "", ButtonStyle::Secondary, "ui/icons/skier");
    UiLayout::Size(*button.button->GetRectTransform(), CHOICE_SIZE, CHOICE_SIZE);
    UiLayout::Size(*button.icon->GetRectTransform(), CHOICE_ICON_SIZE, CHOICE_ICON_SIZE);
    auto* element = cell.GetGameObject()->AddComponent<ItemElement>();
    element->Image = button.icon;
    element->Button = button.button;
    element->ItemName = &TextLine(ui, cell, "Name", "", 30.0f, "small", "text.primary", TextAnchor::MiddleCenter);
    popup->ItemElementTemplate = cell.GetGameObject();
    popup->ButtonCancel = ui.Button(*frame.column, "Cancel", "Cancel", ButtonStyle::Secondary).button;
    return *popup;
}
} // namespace

// Both lists are appended to, so a second call would build and register a second page and popup.
void BuildProfileScreens(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager)
{
    manager.MenuPages.push_back(&BuildPlayerPage(ui, pages));
    manager.Popups.push_back(&BuildItemSelectionPopup(ui, popups));
}

} // namespace korveld::content
