/*
 * Builds the shared frames and strips that menu screens are filled into, as objects under a given
 * parent. The page and popup builders return pointers to the parts a screen binds or fills, and
 * the rest hand back the new element itself. Nothing is kept between calls: the scene tree holds
 * what is made, and the caller adds its rows to the returned body, column or content.
 */
#include "apps/contentbuilder/ScreensKit.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/core/UiTransitionScale.h"

#include <algorithm>

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
constexpr float BAR_HEIGHT = 64.0f;
constexpr float POPUP_GROW_SECONDS = 0.18f;
} // namespace

// With `opaque` false no backdrop is made, so whatever lies behind the page shows between its
// panels. The page is switched off once it is complete, and showing it is left to the caller.
PageFrame ScreenPage(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& title,
                     bool opaque)
{
    PageFrame frame;
    RectTransform& root = UiLayout::Rect(parent, name);
    UiLayout::Fill(root);
    if (opaque)
    {
        ui.Background(root, "Backdrop", "ui/widgets/white", "background.page");
    }
    RectTransform& bar = ui.Panel(root, "TitleBar", "background.panelLight");
    UiLayout::Place(bar, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -8.0f),
                    Vector2(-16.0f, BAR_HEIGHT));
    RectTransform& row = ui.Row(bar, "Row", 12.0f, TextAnchor::MiddleLeft);
    UiLayout::Fill(row);
    UiLayout::Pad(row, 12.0f, 12.0f, 8.0f, 8.0f);
    ButtonParts back = ui.Button(row, "Back", "Back", ButtonStyle::Secondary, "ui/icons/chevron-left");
    UiLayout::Size(*back.button->GetRectTransform(), 140.0f, 48.0f);
    Text& heading = ui.Label(row, "Title", title, "heading", "text.accent", TextAnchor::MiddleLeft);
    // The title alone has a flexible width, so it takes what the 140 wide back button and the 420
    // wide right end leave over and pushes that end to the edge.
    UiLayout::Size(*heading.GetRectTransform(), -1.0f, 48.0f, 1.0f, -1.0f);
    RectTransform& right = ui.Row(row, "Right", 8.0f, TextAnchor::MiddleRight);
    UiLayout::Size(right, 420.0f, 48.0f);
    RectTransform& body = UiLayout::Rect(root, "Body");
    // The bar ends 72 below the top (8 margin and 64 height). A body 88 shorter than the page and
    // moved down by 36 starts 80 below the top and ends 8 above the bottom, which leaves a gap of
    // 8 on both sides. Changing the bar's offset means changing these sums too.
    UiLayout::Place(body, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f),
                    Vector2(0.0f, -(BAR_HEIGHT + 8.0f) / 2.0f), Vector2(-16.0f, -(BAR_HEIGHT + 24.0f)));
    root.GetGameObject()->SetActive(false);
    frame.root = &root;
    frame.body = &body;
    frame.title = &heading;
    frame.back = back.button;
    frame.bar = &right;
    return frame;
}

PopupFrame ScreenPopup(UiLayout& ui, RectTransform& parent, const std::string& name, const Vector2& size)
{
    PopupFrame frame;
    RectTransform& root = UiLayout::Rect(parent, name);
    UiLayout::Fill(root);
    ui.Background(root, "Blocker", "ui/widgets/white", "background.blocker").SetRaycastTarget(true);
    RectTransform& window = ui.Panel(root, "Window");
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), size);
    RectTransform& column = ui.Column(window, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 20.0f, 20.0f, 20.0f, 20.0f);
    auto* grow = root.GetGameObject()->AddComponent<UiTransitionScale>();
    // The window is scaled and not the root, so the blocker covers the whole screen while the
    // popup grows.
    grow->Target = window.GetTransform();
    grow->Duration = POPUP_GROW_SECONDS;
    grow->OutScale = Vector3(0.85f, 0.85f, 1.0f);
    grow->TweenFunction = TweenMethods::TweenType::easeOutCubic;
    frame.root = &root;
    frame.window = &window;
    frame.column = &column;
    return frame;
}

Text& TextLine(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& text, float height,
               const std::string& size, const std::string& color, TextAnchor alignment)
{
    Text& label = ui.Label(parent, name, text, size, color, alignment);
    UiLayout::Size(*label.GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    label.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    return label;
}

Text& FittedLine(UiLayout& ui, RectTransform& parent, const std::string& name, float height, const std::string& size,
                 const std::string& color)
{
    Text& label = TextLine(ui, parent, name, "", height, size, color);
    const int full = ui.GetTheme().GetFontSize(size);
    label.SetBestFit(true);
    // The lower limit must not exceed the upper one: a 24 point style shrinks down to 16, while a
    // 14 point style stays at 14.
    label.SetBestFitSizes(std::min(16, full), full);
    return label;
}

RectTransform& TopBand(RectTransform& parent, const std::string& name, float height)
{
    RectTransform& band = UiLayout::Rect(parent, name);
    UiLayout::Place(band, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(),
                    Vector2(0.0f, height));
    return band;
}

RectTransform& BelowBand(RectTransform& parent, const std::string& name, float height)
{
    constexpr float GAP = 10.0f;
    RectTransform& rest = UiLayout::Rect(parent, name);
    // The pivot sits on the lower edge, so the lost height comes off the top: in a parent 500 high
    // a band of 52 leaves 438, starting 10 below the band.
    UiLayout::Place(rest, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.0f), Vector2(),
                    Vector2(0.0f, -(height + GAP)));
    return rest;
}

RectTransform& TemplateShelf(RectTransform& parent)
{
    // The shelf is switched off and not the templates in it, so a template keeps its own active
    // state.
    RectTransform& shelf = UiLayout::Rect(parent, "Templates");
    shelf.GetGameObject()->SetActive(false);
    return shelf;
}

RectTransform& ScrollColumn(UiLayout& ui, RectTransform& parent, const std::string& name, float spacing,
                            ScrollRect** scroll)
{
    RectTransform& view = UiLayout::Rect(parent, name);
    UiLayout::Fill(view);
    auto* rect = view.GetGameObject()->AddComponent<ScrollRect>();
    view.GetGameObject()->AddComponent<RectMask2D>();
    RectTransform& content = ui.Column(view, "Content", spacing, TextAnchor::UpperLeft);
    // The content hangs from the top edge with no height of its own; the fitter below sets the
    // height from the rows, so the column grows downwards.
    UiLayout::Place(content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(),
                    Vector2(0.0f, 0.0f));
    auto* fitter = content.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    rect->SetContent(&content);
    rect->SetViewport(&view);
    rect->SetHorizontal(false);
    // The scroll view is handed out just to callers that asked for it; a null `scroll` is allowed.
    if (scroll != nullptr)
    {
        *scroll = rect;
    }
    return content;
}

} // namespace korveld::content
