/*
 * Builds the widget trees of the developer back-office popups in code and wires each created
 * control into the public fields of its popup component. The entry point at the end runs one
 * builder per popup and appends the results to the menu manager's list. A builder opens a window,
 * adds the popup component to its root object, fills the column from top to bottom and returns the
 * component. List popups also receive a content area and a row template whose element component
 * already points at its own cells. Children are created in drawing order, so a background has to
 * come before the content that lies on it.
 */
#include "apps/contentbuilder/BackofficeContent.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "apps/contentbuilder/CompetitionScreensContent.h"
#include "apps/contentbuilder/ScreensKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/PopupTemplates.h"
#include "game/core/MenuManager.h"
#include "game/menu/competitions/ChallengeDevOptionsPopup.h"
#include "game/menu/backoffice/DevCodePopups.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/menu/backoffice/DevListPopups.h"
#include "game/menu/backoffice/DevPlayersPopup.h"

#include <type_traits>

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
// Row height of the player list, whose first cell stacks two lines of text. Cell takes 16 off it
// for a text height of 48.
constexpr float ROW_HEIGHT = 64.0f;
// Row height of the item, code and event lists. With 4 of padding above and below, 40 remains,
// exactly the fixed height CellButton gives its buttons.
constexpr float ITEM_ROW_HEIGHT = 48.0f;
// Height of a single form line. The sums of the fixed-height columns below depend on it, so check
// them when it changes.
constexpr float LINE_HEIGHT = 44.0f;

// Adds one text column to a list row and returns it so that the caller can store it in the row's
// element. A negative width makes the column flexible. Rows lower than ROW_HEIGHT must pass their
// own height: the default gives 48 high text, more than the 40 left inside a padded
// ITEM_ROW_HEIGHT row.
Text& Cell(UiLayout& ui, RectTransform& row, const std::string& name, float width, const std::string& size = "small",
           const std::string& color = "text.primary", float rowHeight = ROW_HEIGHT)
{
    // The text starts empty, as this row is only a template and the values belong to its copies.
    Text& text = ui.Label(row, name, "", size, color, TextAnchor::MiddleLeft);
    // Long values run on past the cell on one line instead of wrapping onto a second line that the
    // row has no height for.
    text.SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    // For a width of -1 the flexible weight becomes 1 and the cell takes what the fixed cells
    // leave over; for 200 the weight is 0 and the cell stays 200 wide.
    UiLayout::Size(*text.GetRectTransform(), width, rowHeight - 16.0f, width < 0.0f ? 1.0f : 0.0f, -1.0f);
    return text;
}

// Adds a button of fixed width and height to a row. Only the button itself is returned, so a
// caller that wants to change the label later has to look up the text inside it, as the player
// rows do with FirstTextIn.
Button* CellButton(UiLayout& ui, RectTransform& row, const std::string& name, const std::string& label, float width,
                   ButtonStyle style = ButtonStyle::Secondary)
{
    ButtonParts parts = ui.Button(row, name, label, style);
    UiLayout::Size(*parts.button->GetRectTransform(), width, 40.0f, 0.0f, -1.0f);
    return parts.button;
}
/// A row of buttons along the bottom of a popup's column.
RectTransform& ButtonBar(UiLayout& ui, RectTransform& column)
{
    // The bar spans the column and takes its height from the theme, while the buttons that
    // CellButton puts in it stay 40 high.
    RectTransform& bar = ui.Row(column, "Buttons", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(bar, -1.0f, ui.GetTheme().GetSize("button.height"), 1.0f, -1.0f);
    return bar;
}

/// A popup window with its title line; the list popups are shown at once, the others grow in.
PopupFrame Window(UiLayout& ui, RectTransform& popups, const std::string& name, const Vector2& size,
                  const std::string& title, Text** titleText = nullptr)
{
    PopupFrame frame = ScreenPopup(ui, popups, name, size);
    // The title is the first child of the column, so everything a builder adds afterwards is laid
    // out below it.
    Text& line = TextLine(ui, *frame.column, "Title", title, 36.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    if (titleText != nullptr)
    {
        *titleText = &line;
    }
    // Callers use three parts of the frame: the root carries the popup component, the column takes
    // the visible content, and the window can hold a template shelf outside that column.
    return frame;
}

/// A list of item rows (name, type, count and a delete button), `height` high.
ListParts ItemList(UiLayout& ui, RectTransform& column, float height)
{
    // The callback furnishes the list's row template, not a row of data. The element component
    // goes on the row object itself and its pointers refer to cells below that object.
    ListParts list = ui.List(column, "List", ITEM_ROW_HEIGHT,
                             [&](RectTransform& row)
                             {
                                 // Created before the cells so that it is drawn behind them.
                                 ui.Background(row, "Background", "ui/widgets/panel", "background.panelLight");
                                 auto* element = row.GetGameObject()->AddComponent<InventoryElement>();
                                 RectTransform& cells = ui.Row(row, "Cells", 8.0f, TextAnchor::MiddleLeft);
                                 UiLayout::Fill(cells);
                                 UiLayout::Pad(cells, 10.0f, 10.0f, 4.0f, 4.0f);
                                 // The name is the one flexible column. The fixed cells take 200 +
                                 // 70 + 90 = 360, the three gaps 24 and the side padding 20, so
                                 // the name gets the list's width less 404.
                                 element->TextItemName =
                                     &Cell(ui, cells, "Name", -1.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->TextItemType =
                                     &Cell(ui, cells, "Type", 200.0f, "small", "text.secondary", ITEM_ROW_HEIGHT);
                                 element->TextItemCount =
                                     &Cell(ui, cells, "Count", 70.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->ButtonDelete =
                                     CellButton(ui, cells, "Delete", "Delete", 90.0f, ButtonStyle::Danger);
                             });
    // The scroll view gets the fixed height, so more rows make the content scroll instead of
    // making the popup grow.
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    return list;
}

/// A full-width line holding a control of the theme's height.
void Line(RectTransform& control)
{
    UiLayout::Size(control, -1.0f, LINE_HEIGHT, 1.0f, -1.0f);
}

/// The catalogue dropdown and the count field of the item choosers, then their Cancel and confirm buttons.
template <class T> void ItemChoice(UiLayout& ui, RectTransform& column, T& popup)
{
    // T can be any popup with a DropdownItem and an InputCount member; nothing else ties the
    // popups that use this together. The dropdown starts with the single entry "-" as a
    // placeholder for the catalogue.
    popup.DropdownItem = ui.Dropdown(column, "Item", {"-"}).dropdown;
    Line(*popup.DropdownItem->GetRectTransform());
    popup.InputCount = ui.Field(column, "Count", "Count", InputField::ContentType::IntegerNumber, 10).field;
    Line(*popup.InputCount->GetRectTransform());
}
// Takes the popup's button fields by reference and fills them in directly, since the confirming
// field is called ButtonOk in some popups and ButtonGenerate in another. The objects are named
// "Cancel" and "Confirm" in each case, whatever the label says.
void ConfirmBar(UiLayout& ui, RectTransform& column, Button*& cancel, Button*& confirm, const std::string& label)
{
    RectTransform& bar = ButtonBar(ui, column);
    cancel = CellButton(ui, bar, "Cancel", "Cancel", 160.0f);
    confirm = CellButton(ui, bar, "Confirm", label, 160.0f, ButtonStyle::Primary);
}

// The smallest item form: the shared item and count lines followed by the shared confirm bar. The
// order of the two calls is the order on screen.
DevPutItemPopup& BuildDevPutItemPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = Window(ui, popups, "DevPutItemPopup", Vector2(560.0f, 300.0f), "Give item");
    auto* popup = frame.root->GetGameObject()->AddComponent<DevPutItemPopup>();
    ItemChoice(ui, *frame.column, *popup);
    ConfirmBar(ui, *frame.column, popup->ButtonCancel, popup->ButtonOk, "OK");
    return *popup;
}

// Lists item codes with a row layout of its own, because CodeListElement has more columns than the
// rows ItemList makes.
DevCodeListPopup& BuildDevCodeListPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = Window(ui, popups, "DevCodeListPopup", Vector2(980.0f, 620.0f), "Item codes");
    auto* popup = frame.root->GetGameObject()->AddComponent<DevCodeListPopup>();
    ListParts list = ui.List(*frame.column, "List", ITEM_ROW_HEIGHT,
                             [&](RectTransform& row)
                             {
                                 ui.Background(row, "Background", "ui/widgets/panel", "background.panelLight");
                                 auto* element = row.GetGameObject()->AddComponent<CodeListElement>();
                                 RectTransform& cells = ui.Row(row, "Cells", 8.0f, TextAnchor::MiddleLeft);
                                 UiLayout::Fill(cells);
                                 UiLayout::Pad(cells, 10.0f, 10.0f, 4.0f, 4.0f);
                                 // Five cells are fixed at 200 + 120 + 70 + 70 + 90 = 550; five
                                 // gaps of 8 and 20 of padding bring that to 610. The item name
                                 // gets the rest, less than 370 in a popup 980 wide.
                                 element->TextCode =
                                     &Cell(ui, cells, "Code", 200.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->TextType =
                                     &Cell(ui, cells, "Type", 120.0f, "small", "text.secondary", ITEM_ROW_HEIGHT);
                                 // This count belongs to the code; the one after the item name is
                                 // the item's own count. Both are 70 wide, so keep their pointers
                                 // apart when moving columns.
                                 element->TextCount =
                                     &Cell(ui, cells, "Count", 70.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->TextItem =
                                     &Cell(ui, cells, "Item", -1.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->TextItemCount =
                                     &Cell(ui, cells, "ItemCount", 70.0f, "body", "text.primary", ITEM_ROW_HEIGHT);
                                 element->ButtonDelete =
                                     CellButton(ui, cells, "Delete", "Delete", 90.0f, ButtonStyle::Danger);
                             });
    // At 48 a row, at most nine whole rows are visible in 440 before the list scrolls.
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 440.0f, 1.0f, -1.0f);
    // The popup needs both: the template to copy and the content object to put the copies under.
    popup->Content = list.content;
    popup->ElementTemplate = list.rowTemplate;
    RectTransform& bar = ButtonBar(ui, *frame.column);
    popup->ButtonNewCode = CellButton(ui, bar, "NewCode", "New code", 180.0f);
    popup->ButtonClose = CellButton(ui, bar, "Close", "Close", 160.0f, ButtonStyle::Primary);
    return *popup;
}

DevCodePopup& BuildDevCodePopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = Window(ui, popups, "DevCodePopup", Vector2(560.0f, 360.0f), "New item code");
    auto* popup = frame.root->GetGameObject()->AddComponent<DevCodePopup>();
    // The order of the options fixes their indices, 0 for "Single Use" and 1 for "Unlimited Use".
    // Code that reads the selection by index depends on it, so append new kinds at the end.
    popup->DropdownCodeType = ui.Dropdown(*frame.column, "CodeType", {"Single Use", "Unlimited Use"}).dropdown;
    Line(*popup->DropdownCodeType->GetRectTransform());
    ItemChoice(ui, *frame.column, *popup);
    ConfirmBar(ui, *frame.column, popup->ButtonCancel, popup->ButtonGenerate, "Generate");
    return *popup;
}

// A single text line with a confirm bar. The field is given no content type or length here, unlike
// the count fields, so it keeps the defaults of UiLayout's Field.
DevTextInputPopup& BuildDevTextInputPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = Window(ui, popups, "DevTextInputPopup", Vector2(760.0f, 260.0f), "Paste text");
    auto* popup = frame.root->GetGameObject()->AddComponent<DevTextInputPopup>();
    popup->DataInput = ui.Field(*frame.column, "Data", "Paste here").field;
    Line(*popup->DataInput->GetRectTransform());
    ConfirmBar(ui, *frame.column, popup->ButtonCancel, popup->ButtonOk, "OK");
    return *popup;
}

/// A titled, scrolling column of rows `width` wide (flexible when negative) and `height` high.
RectTransform& ListColumn(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& title,
                          float width, float height)
{
    // The result is the scroll content inside this column, not the column itself, so rows added to
    // it scroll while the title stays in place.
    RectTransform& column = ui.Column(parent, name, 6.0f, TextAnchor::UpperLeft);
    UiLayout::Size(column, width, height, width < 0.0f ? 1.0f : 0.0f, -1.0f);
    TextLine(ui, column, "Title", title, 28.0f, "body", "text.accent");
    RectTransform& area = UiLayout::Rect(column, "Area");
    // The 34 is the title's 28 plus the column's gap of 6. For a height of 370 the area gets 336,
    // and 28 + 6 + 336 fills the column exactly; changing the title height or the gap means
    // changing this too.
    UiLayout::Size(area, -1.0f, height - 34.0f, 1.0f, -1.0f);
    ui.Background(area, "Background", "ui/widgets/panel", "background.panelLight");
    return ScrollColumn(ui, area, "Scroll", 4.0f);
}

// Builds the widest form: a line of general options, then the rewards on the left beside the
// events on the right, then the button bar. Sizes are fixed by hand, so each side's parts have to
// add up to no more than the body's height.
menu::ChallengeDevOptionsPopup& BuildChallengeDevOptionsPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = Window(ui, popups, "ChallengeDevOptionsPopup", Vector2(1240.0f, 690.0f), "Competition options");
    auto* popup = frame.root->GetGameObject()->AddComponent<menu::ChallengeDevOptionsPopup>();

    RectTransform& head = ui.Row(*frame.column, "Head", 12.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(head, -1.0f, LINE_HEIGHT, 1.0f, -1.0f);
    popup->DropdownFlags = ui.Dropdown(head, "Flags", {"None"}).dropdown;
    // Flags and highlight are fixed at 240 and 180; the description is flexible and takes the rest
    // of the line.
    UiLayout::Size(*popup->DropdownFlags->GetRectTransform(), 240.0f, LINE_HEIGHT, 0.0f, -1.0f);
    ToggleParts highlight = ui.Checkbox(head, "Highlight", "Highlighted", false);
    UiLayout::Size(*highlight.toggle->GetRectTransform(), 180.0f, LINE_HEIGHT, 0.0f, -1.0f);
    popup->ToggleHighlight = highlight.toggle;
    popup->InputDescription = ui.Field(head, "Description", "Description").field;
    UiLayout::Size(*popup->InputDescription->GetRectTransform(), -1.0f, LINE_HEIGHT, 1.0f, -1.0f);

    RectTransform& body = ui.Row(*frame.column, "Body", 16.0f, TextAnchor::UpperLeft);
    UiLayout::Size(body, -1.0f, 480.0f, 1.0f, -1.0f);
    RectTransform& rewardSide = ui.Column(body, "RewardSide", 8.0f, TextAnchor::UpperLeft);
    // The stack on this side is 370 for the list, two lines of 44 and two gaps of 8, 474 of the
    // 480 available.
    UiLayout::Size(rewardSide, 440.0f, 480.0f, 0.0f, -1.0f);
    popup->RewardsContent = &ListColumn(ui, rewardSide, "Rewards", "Rewards", -1.0f, 370.0f);
    // This template is built inside the rewards content itself, unlike the event templates below,
    // so the content has a child even before any reward is shown.
    popup->RewardElementTemplate = &BuildRewardRow(ui, *popup->RewardsContent);
    RectTransform& add = ui.Row(rewardSide, "AddReward", 6.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(add, -1.0f, LINE_HEIGHT, 1.0f, -1.0f);
    popup->DropdownRewardType = ui.Dropdown(add, "RewardType", {"Percentage"}).dropdown;
    // The line holds 200 + 100 + 100 and two gaps of 6, 412 within the side's 440.
    UiLayout::Size(*popup->DropdownRewardType->GetRectTransform(), 200.0f, LINE_HEIGHT, 0.0f, -1.0f);
    popup->InputLimit = ui.Field(add, "Limit", "Limit", InputField::ContentType::IntegerNumber, 10).field;
    UiLayout::Size(*popup->InputLimit->GetRectTransform(), 100.0f, LINE_HEIGHT, 0.0f, -1.0f);
    popup->ButtonAddReward = CellButton(ui, add, "Add", "Add", 100.0f);
    // The item and its count have a line of their own, as 300 + 6 + 100 = 406 would not fit beside
    // the reward type. The fields are not those ItemChoice expects, since the count is called
    // InputAmount here.
    RectTransform& item = ui.Row(rewardSide, "RewardItem", 6.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(item, -1.0f, LINE_HEIGHT, 1.0f, -1.0f);
    popup->DropdownItem = ui.Dropdown(item, "Item", {"-"}).dropdown;
    UiLayout::Size(*popup->DropdownItem->GetRectTransform(), 300.0f, LINE_HEIGHT, 0.0f, -1.0f);
    popup->InputAmount = ui.Field(item, "Amount", "Count", InputField::ContentType::IntegerNumber, 10).field;
    UiLayout::Size(*popup->InputAmount->GetRectTransform(), 100.0f, LINE_HEIGHT, 0.0f, -1.0f);

    RectTransform& eventSide = ui.Column(body, "EventSide", 8.0f, TextAnchor::UpperLeft);
    UiLayout::Size(eventSide, -1.0f, 480.0f, 1.0f, -1.0f);
    // The list's 420, a gap of 8 and the button's 40 make 468 of the 480 available.
    popup->RacesContent = &ListColumn(ui, eventSide, "Events", "Events", -1.0f, 420.0f);
    popup->ButtonNewRace = CellButton(ui, eventSide, "NewRace", "New event", 180.0f);
    // Two kinds of row share the one events list, so their templates are kept on a shelf in the
    // window, away from the list's content and the column's layout.
    RectTransform& shelf = TemplateShelf(*frame.window);
    popup->RaceElementTemplate = &BuildChallengeCreationRow(ui, shelf, "Race", false, ITEM_ROW_HEIGHT, 120.0f, 130.0f);
    popup->CombiElementTemplate = &BuildChallengeCreationRow(ui, shelf, "Combi", true, ITEM_ROW_HEIGHT, 120.0f, 130.0f);

    RectTransform& bar = ButtonBar(ui, *frame.column);
    // Delete is set apart by its style and stands first, with Cancel between it and OK.
    popup->ButtonDelete = CellButton(ui, bar, "Delete", "Delete", 160.0f, ButtonStyle::Danger);
    popup->ButtonCancel = CellButton(ui, bar, "Cancel", "Cancel", 160.0f);
    popup->ButtonOk = CellButton(ui, bar, "Ok", "OK", 160.0f, ButtonStyle::Primary);
    return *popup;
}

// One layout for the three popups that list what a player has. T must offer TitleText, Content,
// ElementTemplate and ButtonClose, and its rows are the InventoryElement rows of ItemList
// whichever popup it is.
template <class T> T& BuildPlayerListPopup(UiLayout& ui, RectTransform& popups, const std::string& name)
{
    Text* title = nullptr;
    // The title is created empty and its text handed to the popup, which can then set it at run
    // time.
    PopupFrame frame = Window(ui, popups, name, Vector2(820.0f, 620.0f), "", &title);
    auto* popup = frame.root->GetGameObject()->template AddComponent<T>();
    popup->TitleText = title;
    ListParts list = ItemList(ui, *frame.column, 440.0f);
    popup->Content = list.content;
    popup->ElementTemplate = list.rowTemplate;
    RectTransform& bar = ButtonBar(ui, *frame.column);
    // The branch is discarded at compile time for other types, so those popups need no
    // ButtonGiveItem member. A plain if would not compile without it.
    if constexpr (std::is_same_v<T, DevInventoryPopup>)
    {
        popup->ButtonGiveItem = CellButton(ui, bar, "GiveItem", "Give item", 180.0f);
    }
    popup->ButtonClose = CellButton(ui, bar, "Close", "Close", 160.0f, ButtonStyle::Primary);
    return *popup;
}
} // namespace

// Builds its window by hand instead of through Window, because it needs its own place among its
// siblings and its own blocker. It is outside the unnamed namespace and takes any parent, so it
// can also be built on its own.
DevPlayersPopup& BuildDevPlayersPopup(UiLayout& ui, RectTransform& parent)
{
    RectTransform& root = UiLayout::Rect(parent, "DevPlayersPopup");
    UiLayout::Fill(root);
    // Drawn below its siblings: the confirmations and messages it opens are standard popups.
    root.GetTransform()->SetAsFirstSibling();
    // Fills the root and takes the pointer's hits, so that controls behind the popup cannot be
    // clicked. It is created before the window and therefore lies behind it.
    ui.Background(root, "Blocker", "ui/widgets/white", "background.blocker").SetRaycastTarget(true);
    RectTransform& window = ui.Panel(root, "Window");
    // Anchors and pivot are all at the middle, so the window stays centred at a fixed size
    // whatever the parent's size.
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(),
                    Vector2(1240.0f, 700.0f));
    RectTransform& column = ui.Column(window, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    // The padding leaves 1208 by 676 for the content. The title's 36, the list's 560 and two gaps
    // of 8 use 612, so the theme's button height can be at most 64 before the paging bar no longer
    // fits.
    UiLayout::Pad(column, 16.0f, 16.0f, 12.0f, 12.0f);
    auto* popup = root.GetGameObject()->AddComponent<DevPlayersPopup>();

    Text& title = ui.Label(column, "Title", "Players", "heading", "text.accent", TextAnchor::MiddleCenter);
    UiLayout::Size(*title.GetRectTransform(), -1.0f, 36.0f, 1.0f, -1.0f);
    ListParts list = ui.List(column, "List", ROW_HEIGHT,
                             [&](RectTransform& row)
                             {
                                 ui.Background(row, "Background", "ui/widgets/panel", "background.panelLight");
                                 auto* element = row.GetGameObject()->AddComponent<PlayerElement>();
                                 RectTransform& cells = ui.Row(row, "Cells", 8.0f, TextAnchor::MiddleLeft);
                                 UiLayout::Fill(cells);
                                 UiLayout::Pad(cells, 10.0f, 10.0f, 4.0f, 4.0f);
                                 RectTransform& who = ui.Column(cells, "Who", 0.0f);
                                 // The name column prefers 180 and may grow. The other nine cells
                                 // take 890, their gaps 72 and the padding 20, which leaves about
                                 // 226 of the 1208 for it, less anything the scroll view keeps for
                                 // itself.
                                 UiLayout::Size(who, 180.0f, ROW_HEIGHT - 8.0f, 1.0f, -1.0f);
                                 element->TextPlayerName = &ui.Label(who, "Name", "", "body", "text.primary",
                                                                     TextAnchor::MiddleLeft);
                                 element->TextPlayerEmail = &ui.Label(who, "Email", "", "small", "text.secondary",
                                                                      TextAnchor::MiddleLeft);
                                 element->TextPlayerId = &Cell(ui, cells, "Id", 80.0f, "small", "text.secondary");
                                 element->TextAvgScore = &Cell(ui, cells, "Score", 70.0f, "body");
                                 element->TextCreationDate = &Cell(ui, cells, "Created", 90.0f);
                                 element->ButtonValidated = CellButton(ui, cells, "Validated", "validated", 140.0f);
                                 element->ButtonBanned = CellButton(ui, cells, "Banned", "active", 100.0f);
                                 element->ButtonInventory = CellButton(ui, cells, "Inventory", "Inventory", 110.0f);
                                 // CellButton hands back only the button, so its label is looked
                                 // up here and stored. The same is done for tracks and replays,
                                 // whose labels carry a count that changes with the player.
                                 element->InventoryText = FirstTextIn(*element->ButtonInventory->GetGameObject());
                                 element->ButtonTracks = CellButton(ui, cells, "Tracks", "Tracks (0)", 110.0f);
                                 element->TracksText = FirstTextIn(*element->ButtonTracks->GetGameObject());
                                 element->ButtonReplays = CellButton(ui, cells, "Replays", "Replays (0)", 110.0f);
                                 element->ReplaysText = FirstTextIn(*element->ButtonReplays->GetGameObject());
                                 element->ButtonDelete =
                                     CellButton(ui, cells, "Delete", "Delete", 80.0f, ButtonStyle::Danger);
                             });
    // At 64 a row, at most eight whole rows fit, so longer pages scroll.
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 560.0f, 1.0f, -1.0f);
    popup->Content = list.content;
    popup->PlayerElementTemplate = list.rowTemplate;

    RectTransform& paging = ui.Row(column, "Paging", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(paging, -1.0f, ui.GetTheme().GetSize("button.height"), 1.0f, -1.0f);
    // Four buttons of 120, one of 160 and four gaps of 12 make 688, centred in the column. The
    // step back and forward by ten sit at the outer ends of the paging buttons.
    popup->ButtonPrev10 = CellButton(ui, paging, "Prev10", "<< 10", 120.0f);
    popup->ButtonPrev = CellButton(ui, paging, "Prev", "<", 120.0f);
    popup->ButtonNext = CellButton(ui, paging, "Next", ">", 120.0f);
    popup->ButtonNext10 = CellButton(ui, paging, "Next10", "10 >>", 120.0f);
    popup->ButtonClose = CellButton(ui, paging, "Close", "Close", 160.0f, ButtonStyle::Primary);
    return *popup;
}

// Creates the popups under one parent and registers them with the manager as plain pointers to
// components owned by their game objects. Call it once per manager: each call builds and appends a
// whole new set. A new popup needs a builder and a line here.
void BuildBackofficePopups(UiLayout& ui, RectTransform& popups, MenuManager& manager)
{
    // Being created first is not what keeps this popup lowest; its builder moves it to the front
    // of the sibling list, below any popups already there.
    manager.Popups.push_back(&BuildDevPlayersPopup(ui, popups));
    manager.Popups.push_back(&BuildPlayerListPopup<DevInventoryPopup>(ui, popups, "DevInventoryPopup"));
    manager.Popups.push_back(&BuildDevPutItemPopup(ui, popups));
    manager.Popups.push_back(&BuildDevCodeListPopup(ui, popups));
    manager.Popups.push_back(&BuildDevCodePopup(ui, popups));
    manager.Popups.push_back(&BuildDevTextInputPopup(ui, popups));
    manager.Popups.push_back(&BuildPlayerListPopup<DevTracksPopup>(ui, popups, "DevTracksPopup"));
    manager.Popups.push_back(&BuildPlayerListPopup<DevReplaysPopup>(ui, popups, "DevReplaysPopup"));
    manager.Popups.push_back(&BuildChallengeDevOptionsPopup(ui, popups));
}

} // namespace korveld::content
