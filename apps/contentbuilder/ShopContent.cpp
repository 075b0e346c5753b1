/*
 * Lays out the shop popup inside the common popup frame and binds its controls to the popup
 * component. A title line, the category tabs, a sale line and a scrolling list are stacked in the
 * frame's column, in that order. One entry is built as a template on a hidden shelf beside the
 * window, with its own component bound to its picture, texts and buy button. The finished popup is
 * added to the manager's list last, when its members are set.
 */
#include "apps/contentbuilder/ShopContent.h"

#include "apps/contentbuilder/ScreensKit.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/MenuManager.h"
#include "game/menu/main/IAPPopup.h"

namespace korveld::content
{

using namespace engine;

namespace
{
// The heights here depend on one another: the row's 120 less 12 padding above and below leaves 96,
// which is the picture's size. The list's height is worked out from the window's, so a new line in
// the column has to be taken off there as well.
constexpr Vector2 WINDOW(1000.0f, 660.0f);
constexpr float ROW_HEIGHT = 120.0f;
constexpr float PICTURE = 96.0f;
constexpr float PRICE_WIDTH = 200.0f;
constexpr float BAND_HEIGHT = 52.0f;

/// The template of one entry: picture, title over description, and the price button with the sale mark.
GameObject& ElementTemplate(UiLayout& ui, RectTransform& shelf)
{
    RectTransform& row = ui.Panel(shelf, "IAPElement", "background.panelLight");
    // The height is fixed and the width flexible, so an entry stretches across the list's column
    // whatever the window's width.
    UiLayout::Size(row, -1.0f, ROW_HEIGHT, 1.0f, -1.0f);
    auto* element = row.GetGameObject()->AddComponent<menu::IAPElement>();
    RectTransform& line = ui.Row(row, "Line", 16.0f, TextAnchor::MiddleLeft);
    UiLayout::Fill(line);
    UiLayout::Pad(line, 12.0f, 12.0f, 12.0f, 12.0f);
    // Without forced expansion the spare width goes to the flexible texts column, and the picture
    // and the price button keep their sizes.
    line.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    element->ItemImage = &ui.Icon(line, "Image", "ui/icons/star", PICTURE, "text.primary");
    RectTransform& texts = ui.Column(line, "Texts", 4.0f, TextAnchor::UpperLeft);
    // The title's 34, the spacing of 4 and the description's 58 add up to the picture's 96, so
    // both columns of the entry are equally high.
    UiLayout::Size(texts, -1.0f, PICTURE, 1.0f, -1.0f);
    element->TextTitle = &TextLine(ui, texts, "Title", "", 34.0f, "body", "text.accent");
    element->TextDescription =
        &TextLine(ui, texts, "Description", "", 58.0f, "small", "text.secondary", TextAnchor::UpperLeft);
    element->TextDescription->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    ButtonParts buy = ui.Button(line, "Buy", "Price", ButtonStyle::Secondary);
    UiLayout::Size(*buy.button->GetRectTransform(), PRICE_WIDTH, 56.0f);
    element->ButtonBuy = buy.button;
    element->TextPrice = buy.label;
    // The sale mark sits on the price button's top right corner.
    Image& sale = ui.Icon(*buy.button->GetRectTransform(), "OnSale", "ui/icons/star", 30.0f, "danger");
    // The mark is a child of the button, so it is anchored to the button's corner, with its centre
    // 4 inside both edges.
    UiLayout::Place(*sale.GetRectTransform(), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f),
                    Vector2(-4.0f, -4.0f), Vector2(30.0f, 30.0f));
    element->OnSaleImage = &sale;
    const Theme& theme = ui.GetTheme();
    // The colours are read from the theme once, here, and stored in the template; a change of
    // theme needs the content built again.
    element->ColorDefault = theme.GetColor("text.primary");
    element->ColorSale = theme.GetColor("danger");
    element->ColorPurchased = theme.GetColor("success");
    element->ColorDisabled = theme.GetColor("text.disabled");
    return *row.GetGameObject();
}
} // namespace

void AddShopPopup(UiLayout& ui, RectTransform& popups, MenuManager& manager)
{
    PopupFrame frame = ScreenPopup(ui, popups, "IAPPopup", WINDOW);
    // The component comes before the controls because they are bound to it as they are made, the
    // scroll view even through a pointer to its member.
    auto* popup = frame.root->GetGameObject()->AddComponent<menu::IAPPopup>();

    // The title line: the shop's name, the help and the log control (it answers testers only) and close.
    RectTransform& head = ui.Row(*frame.column, "Head", 10.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(head, -1.0f, BAND_HEIGHT, 1.0f, -1.0f);
    head.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    Text& title = ui.Label(head, "Title", "Shop", "heading", "text.accent", TextAnchor::MiddleLeft, "bold");
    UiLayout::Size(*title.GetRectTransform(), 160.0f, BAND_HEIGHT);
    // The log control is the shop's own icon beside the title, as quiet as the title itself.
    ButtonParts log = ui.Button(head, "ShowLog", "", ButtonStyle::Flat, "ui/icons/star");
    UiLayout::Size(*log.button->GetRectTransform(), BAND_HEIGHT, BAND_HEIGHT);
    popup->ButtonShowLog = log.button;
    // The spacer takes the free width, which keeps the title and the log control on the left and
    // help and close on the right.
    ui.Spacer(head);
    ButtonParts help = ui.Button(head, "Help", "Help", ButtonStyle::Flat, "ui/icons/info");
    UiLayout::Size(*help.button->GetRectTransform(), 120.0f, BAND_HEIGHT);
    popup->ButtonHelp = help.button;
    ButtonParts close = ui.Button(head, "Close", "", ButtonStyle::Flat, "ui/icons/close");
    UiLayout::Size(*close.button->GetRectTransform(), BAND_HEIGHT, BAND_HEIGHT);
    popup->ButtonClose = close.button;

    TabParts tabs = ui.Tabs(*frame.column, "Categories", {"Packages", "Ski areas"});
    UiLayout::Size(*tabs.group->GetGameObject()->GetComponent<RectTransform>(), -1.0f, BAND_HEIGHT, 1.0f, -1.0f);
    // The toggles are bound by position, so this must follow the order of the names given to Tabs.
    popup->TogglePackages = tabs.tabs[0].toggle;
    popup->ToggleSkiareas = tabs.tabs[1].toggle;
    popup->SaleText = &TextLine(ui, *frame.column, "SaleText", "", 32.0f, "body", "danger", TextAnchor::MiddleCenter);

    RectTransform& holder = UiLayout::Rect(*frame.column, "List");
    // 660 less 40 of column padding, three bands of 52 and three gaps of 10 gives 434. The sale
    // line is counted as a full band though it is 32 high, which leaves 20 spare.
    UiLayout::Size(holder, -1.0f, WINDOW.y - 40.0f - 3.0f * BAND_HEIGHT - 30.0f, 1.0f, -1.0f);
    popup->Content = &ScrollColumn(ui, holder, "Scroll", 8.0f, &popup->ScrollRect);
    // The shelf hangs under the root and not in the column, so it takes no room in the layout.
    RectTransform& shelf = TemplateShelf(*frame.root);
    popup->IAPElementTemplate = &ElementTemplate(ui, shelf);

    manager.Popups.push_back(popup);
}

} // namespace korveld::content
