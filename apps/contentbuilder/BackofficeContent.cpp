#include "apps/contentbuilder/BackofficeContent.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/backoffice/DevPlayersPopup.h"

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
constexpr float ROW_HEIGHT = 64.0f;

Text& Cell(UiLayout& ui, RectTransform& row, const std::string& name, float width, const std::string& size = "small",
           const std::string& color = "text.primary")
{
    Text& text = ui.Label(row, name, "", size, color, TextAnchor::MiddleLeft);
    text.SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    UiLayout::Size(*text.GetRectTransform(), width, ROW_HEIGHT - 16.0f, width < 0.0f ? 1.0f : 0.0f, -1.0f);
    return text;
}

Button* CellButton(UiLayout& ui, RectTransform& row, const std::string& name, const std::string& label, float width,
                   ButtonStyle style = ButtonStyle::Secondary)
{
    ButtonParts parts = ui.Button(row, name, label, style);
    UiLayout::Size(*parts.button->GetRectTransform(), width, 40.0f, 0.0f, -1.0f);
    return parts.button;
}
} // namespace

DevPlayersPopup& BuildDevPlayersPopup(UiLayout& ui, RectTransform& parent)
{
    RectTransform& root = UiLayout::Rect(parent, "DevPlayersPopup");
    UiLayout::Fill(root);
    // Drawn below its siblings: the confirmations and messages it opens are standard popups.
    root.GetTransform()->SetAsFirstSibling();
    ui.Background(root, "Blocker", "ui/widgets/white", "background.blocker").SetRaycastTarget(true);
    RectTransform& window = ui.Panel(root, "Window");
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(),
                    Vector2(1240.0f, 700.0f));
    RectTransform& column = ui.Column(window, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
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
                                 element->InventoryText = FirstTextIn(*element->ButtonInventory->GetGameObject());
                                 element->ButtonTracks = CellButton(ui, cells, "Tracks", "Tracks (0)", 110.0f);
                                 element->TracksText = FirstTextIn(*element->ButtonTracks->GetGameObject());
                                 element->ButtonReplays = CellButton(ui, cells, "Replays", "Replays (0)", 110.0f);
                                 element->ReplaysText = FirstTextIn(*element->ButtonReplays->GetGameObject());
                                 element->ButtonDelete =
                                     CellButton(ui, cells, "Delete", "Delete", 80.0f, ButtonStyle::Danger);
                             });
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 560.0f, 1.0f, -1.0f);
    popup->Content = list.content;
    popup->PlayerElementTemplate = list.rowTemplate;

    RectTransform& paging = ui.Row(column, "Paging", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(paging, -1.0f, ui.GetTheme().GetSize("button.height"), 1.0f, -1.0f);
    popup->ButtonPrev10 = CellButton(ui, paging, "Prev10", "<< 10", 120.0f);
    popup->ButtonPrev = CellButton(ui, paging, "Prev", "<", 120.0f);
    popup->ButtonNext = CellButton(ui, paging, "Next", ">", 120.0f);
    popup->ButtonNext10 = CellButton(ui, paging, "Next10", "10 >>", 120.0f);
    popup->ButtonClose = CellButton(ui, paging, "Close", "Close", 160.0f, ButtonStyle::Primary);
    return *popup;
}

} // namespace korveld::content
