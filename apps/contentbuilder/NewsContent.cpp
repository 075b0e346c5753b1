/*
 * Builds two pieces of news interface out of scene objects: a popup that shows news one page at a
 * time, and a strip that scrolls news titles sideways. Both builders follow the same path: they
 * add the controlling component, build its templates on a shelf apart from the visible layout,
 * then create the scroll view and store the pointers to its parts in the component. No news is
 * filled in here, so the titles and texts start out empty.
 */
#include "apps/contentbuilder/NewsContent.h"

#include "apps/contentbuilder/ScreensKit.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/HelpPopup.h"
#include "game/core/MenuManager.h"
#include "game/menu/main/NewsPopup.h"

namespace korveld::content
{

using namespace engine;

namespace
{

// The column inside takes 852 of these 900 units, which leaves 24 on each side if it is centred.
constexpr Vector2 WINDOW(900.0f, 560.0f);
/// The width of one page: the window's content column.
constexpr float PAGE_WIDTH = 852.0f;
// The fixed offsets in NewsPage add up to this height: the texts end 320 below the top and the
// link button starts at 400 - 20 - 48 = 332. Changing the height moves only the link, because the
// rest hangs from the top edge.
constexpr float PAGE_HEIGHT = 400.0f;

/// A scroll view filling `parent` whose content row grows sideways with its children.
RectTransform& SidewaysView(RectTransform& parent, const std::string& name, ScrollRect*& scroll)
{
    // The view gets no placement here. Both callers stretch it over its parent afterwards,
    // reaching it through the pointer returned in `scroll`.
    RectTransform& view = UiLayout::Rect(parent, name);
    view.GetGameObject()->AddComponent<RectMask2D>();
    scroll = view.GetGameObject()->AddComponent<ScrollRect>();
    RectTransform& content = UiLayout::Rect(view, "Content");
    // The content is pinned to the left edge at full height with zero width. With the pivot on the
    // left, the width the fitter gives it grows to the right only, so the first child stays at the
    // start.
    UiLayout::Place(content, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(),
                    Vector2(0.0f, 0.0f));
    auto* row = content.GetGameObject()->AddComponent<HorizontalLayoutGroup>();
    // Without gaps, child n starts at exactly n times the child width: the third news page begins
    // at 2 * 852 = 1704.
    row->SetSpacing(0.0f);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(true);
    auto* fitter = content.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    scroll->SetContent(&content);
    scroll->SetViewport(&view);
    scroll->SetVertical(false);
    // Movement ends with the drag, and clamping keeps the row from being pulled past its first or
    // last child.
    scroll->SetInertia(false);
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    return content;
}

// Builds the template for one news page and binds its parts to the NewsElement component. The page
// has two alternative layouts in the same space, a picture with text beside it or text over the
// full width, and both are created here.
GameObject& NewsPage(UiLayout& ui, RectTransform& shelf)
{
    RectTransform& page = UiLayout::Rect(shelf, "NewsElement");
    UiLayout::Size(page, PAGE_WIDTH, PAGE_HEIGHT);
    auto* element = page.GetGameObject()->AddComponent<menu::NewsElement>();
    element->ImageBackground = &ui.Background(page, "Background", "ui/widgets/panel", "background.panelLight");

    element->TextTitle = &ui.Label(page, "Title", "", "heading", "text.accent", TextAnchor::UpperLeft, "bold");
    // The negative width is relative to the page: 852 - 40 = 812, a margin of 20 on each side.
    UiLayout::Place(*element->TextTitle->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(0.5f, 1.0f), Vector2(0.0f, -16.0f), Vector2(-40.0f, 40.0f));

    RectTransform& picture = UiLayout::Rect(page, "Picture");
    UiLayout::Place(picture, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(20.0f, -70.0f),
                    Vector2(360.0f, 240.0f));
    element->ImageCustom = &ui.Background(picture, "Image", "ui/widgets/white", "text.primary");
    // A picture of another shape is fitted into the 360 by 240 box undistorted; one of 16:9 comes
    // out 360 by 202.5.
    element->ImageCustom->SetPreserveAspect(true);

    element->TextMainImage = &ui.Label(page, "TextBeside", "", "body", "text.primary", TextAnchor::UpperLeft);
    // The picture ends at 20 + 360 = 380, so this text starts 20 further on and is 852 - 420 = 432
    // wide, ending 20 before the right edge. It overlaps TextLarge, so the two can't be read at
    // the same time.
    UiLayout::Place(*element->TextMainImage->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(0.0f, 1.0f), Vector2(400.0f, -70.0f), Vector2(-420.0f, 250.0f));
    element->TextMainLarge = &ui.Label(page, "TextLarge", "", "body", "text.primary", TextAnchor::UpperLeft);
    UiLayout::Place(*element->TextMainLarge->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(0.5f, 1.0f), Vector2(0.0f, -70.0f), Vector2(-40.0f, 250.0f));
    for (Text* text : {element->TextMainImage, element->TextMainLarge})
    {
        // Long text wraps at the box's width and is cut at its lower edge, which keeps it off the
        // link button below.
        text->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
        text->SetVerticalOverflow(VerticalWrapMode::Truncate);
    }

    ButtonParts link = ui.Button(page, "Link", "More", ButtonStyle::Secondary, "ui/icons/chevron-right");
    UiLayout::Place(*link.button->GetRectTransform(), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f),
                    Vector2(-20.0f, 20.0f), Vector2(240.0f, 48.0f));
    element->ButtonUrl = link.button;
    return *page.GetGameObject();
}

// Builds the template for one page dot, with its image bound to the DotElement.
GameObject& Dot(UiLayout& ui, RectTransform& shelf)
{
    RectTransform& dot = UiLayout::Rect(shelf, "Dot");
    UiLayout::Size(dot, 14.0f, 14.0f);
    auto* element = dot.GetGameObject()->AddComponent<DotElement>();
    element->DotImage = &ui.Background(dot, "Image", "ui/widgets/knob", "knob");
    return *dot.GetGameObject();
}

/// Smallest size a news title in the strip is set in, canvas units.
constexpr int NEWS_TITLE_MIN_SIZE = 13;

} // namespace

void AddNewsPopup(UiLayout& ui, RectTransform& popups, MenuManager& manager)
{
    PopupFrame frame = ScreenPopup(ui, popups, "NewsPopup", WINDOW);
    auto* popup = frame.root->GetGameObject()->AddComponent<menu::NewsPopup>();
    // The templates hang on a shelf in the window, not in the scrolled row, where the layout group
    // would give them room as if they were pages.
    RectTransform& shelf = TemplateShelf(*frame.window);
    popup->NewsElementTemplate = &NewsPage(ui, shelf);
    popup->DotElementTemplate = &Dot(ui, shelf);

    TextLine(ui, *frame.column, "Heading", "News", 40.0f, "heading", "text.primary");
    RectTransform& pages = UiLayout::Rect(*frame.column, "Pages");
    // The visible area is exactly as large as one page, so a page at rest fills it and its
    // neighbours are outside.
    UiLayout::Size(pages, PAGE_WIDTH, PAGE_HEIGHT, -1.0f, -1.0f);
    popup->Content = &SidewaysView(pages, "View", popup->ScrollRect);
    UiLayout::Fill(*popup->ScrollRect->GetGameObject()->GetComponent<RectTransform>());

    RectTransform& controls = ui.Row(*frame.column, "Controls", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(controls, -1.0f, 48.0f);
    // The buttons keep their own widths. With four gaps of 12 they take 60 + 300 + 60 + 180 + 48 =
    // 648 of the 852 units, and the spacer before Close gets the other 204. The lookup relies on
    // Row having added the layout group.
    controls.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    ButtonParts prev = ui.Button(controls, "Prev", "", ButtonStyle::Secondary, "ui/icons/chevron-left");
    UiLayout::Size(*prev.button->GetRectTransform(), 60.0f, 44.0f);
    popup->ButtonPrev = prev.button;
    RectTransform& dots = ui.Row(controls, "Dots", 10.0f, TextAnchor::MiddleCenter);
    // Dots of 14 with gaps of 10 need 24n - 10 units, so 12 of them (278) fit into this width and
    // 13 (302) don't.
    UiLayout::Size(dots, 300.0f, 44.0f);
    dots.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    // With both expansions off, the dots stay a tight group in the middle instead of being spread
    // over the row.
    dots.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
    popup->DotRoot = &dots;
    ButtonParts next = ui.Button(controls, "Next", "", ButtonStyle::Secondary, "ui/icons/chevron-right");
    UiLayout::Size(*next.button->GetRectTransform(), 60.0f, 44.0f);
    popup->ButtonNext = next.button;
    ui.Spacer(controls);
    ButtonParts close = ui.Button(controls, "Close", "Close", ButtonStyle::Primary);
    UiLayout::Size(*close.button->GetRectTransform(), 180.0f, 44.0f);
    popup->ButtonClose = close.button;
    // The popup is registered last, when all the members set here are bound.
    manager.Popups.push_back(popup);
}

GameObject& BuildNewsTicker(UiLayout& ui, RectTransform& parent)
{
    RectTransform& strip = ui.Panel(parent, "NewsTicker");
    auto* ticker = strip.GetGameObject()->AddComponent<menu::NewsTickerPanelElement>();
    RectTransform& shelf = TemplateShelf(strip);

    RectTransform& item = UiLayout::Rect(shelf, "NewsItem");
    UiLayout::Size(item, 380.0f, 72.0f);
    auto* element = item.GetGameObject()->AddComponent<menu::NewsTickerItemElement>();
    ButtonParts button = ui.Button(item, "Open", "", ButtonStyle::Flat);
    // The button covers the whole item, not just the title or the picture.
    UiLayout::Fill(*button.button->GetRectTransform());
    element->Button = button.button;
    RectTransform& picture = UiLayout::Rect(item, "Picture");
    UiLayout::Place(picture, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(12.0f, 0.0f),
                    Vector2(84.0f, 56.0f));
    element->Image = &ui.Background(picture, "Image", "ui/icons/info", "text.primary");
    element->Image->SetPreserveAspect(true);
    element->Text = &ui.Label(item, "Title", "", "body", "text.primary", TextAnchor::MiddleLeft, "bold");
    // A title stays on one line, whole: a long one is set smaller rather than wrapped or cut.
    element->Text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    element->Text->SetBestFit(true);
    // The upper limit is the size the label got from its style, so it has to be read before
    // anything changes it. Titles shrink from there to 13 at the least, and one that is still too
    // long runs past its box.
    element->Text->SetBestFitSizes(NEWS_TITLE_MIN_SIZE, element->Text->GetFontSize());
    // The picture ends at 12 + 84 = 96 and the title starts 12 further on. It is 380 - 120 = 260
    // wide, which leaves 12 free on the right.
    UiLayout::Place(*element->Text->GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.5f),
                    Vector2(108.0f, 0.0f), Vector2(-120.0f, 0.0f));
    ticker->ItemTemplate = item.GetGameObject();

    ticker->ScrollContent = &SidewaysView(strip, "View", ticker->ScrollRect);
    UiLayout::Fill(*ticker->ScrollRect->GetGameObject()->GetComponent<RectTransform>());
    return *strip.GetGameObject();
}

} // namespace korveld::content
