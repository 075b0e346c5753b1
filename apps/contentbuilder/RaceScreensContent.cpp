/*
 * Builds the four race pages (start, power start, race and finish) and the ranking popup as widget
 * trees, and stores pointers to the widgets in components on the pages and panels.
 * BuildRaceScreens registers the component types, then calls one builder per screen and appends
 * each result to the menu manager's lists. Small helpers for sized labels, buttons, bars and touch
 * areas serve the larger builders. Several repeated rows exist only as a hidden template whose
 * element the owning component can reach. Texts and values are starting values, and no click
 * handlers are attached here.
 */
#include "apps/contentbuilder/RaceScreensContent.h"

#include "engine/math/Color.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/MenuManager.h"
#include "game/core/UiTransitionScale.h"
#include "game/menu/race/FinishPanels.h"
#include "game/menu/race/RaceInputMotion.h"
#include "game/menu/race/RaceInputTouch.h"
#include "game/menu/race/RaceInputTouchClassic.h"
#include "game/menu/race/RaceMenuFinish.h"
#include "game/menu/race/RaceMenuPreRace.h"
#include "game/menu/race/RaceMenuRace.h"
#include "game/menu/race/RaceMenuStart.h"
#include "game/menu/race/RaceScreenComponents.h"
#include "game/menu/race/ScoreboardElement.h"
#include "game/menu/race/ScoreboardPopup.h"
#include "game/menu/race/SteeringPanelElement.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korveld::content
{

using engine::Button;
using engine::Image;
using engine::RawImage;
using engine::RectTransform;
using engine::Text;
using engine::TextAnchor;
using engine::Vector2;

namespace
{
constexpr const char* WHITE = "ui/widgets/white";

/// A page root filling the screen, hidden until the page opens.
RectTransform& PageRoot(RectTransform& pages, const std::string& name)
{
    RectTransform& root = UiLayout::Rect(pages, name);
    UiLayout::Fill(root);
    return root;
}

/// A fixed-size element at an anchor of its parent.
void At(RectTransform& rt, const Vector2& anchor, const Vector2& position, const Vector2& size)
{
    // One point serves as both anchors and as the pivot, so the position is the distance between
    // the same edge or corner of parent and element: with anchor (1, 0.5), x = -40 leaves 40 free
    // at the right.
    UiLayout::Place(rt, anchor, anchor, anchor, position, size);
}

// A negative width means stretch: the preferred width stays unset and the flexible width becomes
// 1, so the label takes what its neighbours leave. With a width of 90 the flexible width is -1 and
// the label stays at 90.
Text& SizedLabel(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& text, float width,
                 float height, const std::string& size = "body", const std::string& color = "text.primary",
                 TextAnchor alignment = TextAnchor::MiddleLeft)
{
    Text& label = ui.Label(parent, name, text, size, color, alignment);
    UiLayout::Size(*label.GetRectTransform(), width, height, width < 0.0f ? 1.0f : -1.0f, -1.0f);
    return label;
}

// The height comes from the theme, so buttons in all rows match. The width has no stretch case,
// unlike in SizedLabel. Pass labelOut only where the caption has to change later; it receives the
// button's own Text.
Button* SizedButton(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& label,
                    float width, ButtonStyle style = ButtonStyle::Secondary, Text** labelOut = nullptr)
{
    ButtonParts parts = ui.Button(parent, name, label, style);
    UiLayout::Size(*parts.button->GetRectTransform(), width, ui.GetTheme().GetSize("button.height"), -1.0f, -1.0f);
    if (labelOut != nullptr)
    {
        *labelOut = parts.label;
    }
    return parts.button;
}

/// A horizontally filled bar: a dark track with a coloured fill image the page sets (0..1).
Image& FillBar(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& colorKey)
{
    // The bar fills its parent, so the caller sets the size by sizing the rectangle it passes in.
    RectTransform& bar = UiLayout::Rect(parent, name);
    UiLayout::Fill(bar);
    // The track is added before the fill because later siblings draw over earlier ones; the other
    // way round the track would cover the fill.
    ui.Background(bar, "Track", WHITE, "track");
    Image& fill = ui.Background(bar, "Fill", WHITE, colorKey);
    // As a filled image the bar is cropped by its fill amount, and its rectangle never has to
    // change. It starts empty at 0.
    fill.SetType(engine::ImageType::Filled);
    fill.SetFillMethod(engine::FillMethod::Horizontal);
    fill.SetFillAmount(0.0f);
    return fill;
}

/// The page's title across the top.
Text& TitleBar(UiLayout& ui, RectTransform& root)
{
    RectTransform& header = ui.Panel(root, "Header", "background.header");
    // The anchors span the whole width, so a width of 0 adds nothing to it; the pivot at the top
    // lets the 72 high band hang down from the screen's upper edge.
    UiLayout::Place(header, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(), Vector2(0.0f, 72.0f));
    Text& title = ui.Label(header, "Title", "", "heading", "text.primary", TextAnchor::MiddleCenter, "bold");
    UiLayout::Fill(*title.GetRectTransform(), 12.0f);
    return title;
}

/// The row of page buttons along the bottom.
RectTransform& BottomBar(UiLayout& ui, RectTransform& root)
{
    RectTransform& bar = ui.Row(root, "Buttons", 14.0f, TextAnchor::MiddleCenter);
    // The width of -80 is added to the full width and leaves 40 free on each side. The bar reaches
    // from 28 to 92 above the bottom edge, which panels placed above it have to clear.
    UiLayout::Place(bar, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 28.0f),
                    Vector2(-80.0f, 64.0f));
    return bar;
}

// ---- Race start page ----

ReplayPanelElement& BuildReplayPanel(UiLayout& ui, RectTransform& parent)
{
    RectTransform& panel = ui.Panel(parent, "ReplayPanel");
    At(panel, Vector2(1.0f, 0.5f), Vector2(-40.0f, 20.0f), Vector2(460.0f, 380.0f));
    // Hangs 40 in from the right edge and 20 above the middle. Height and lift are the same as for
    // the ski settings panel at the left, so the two line up.
    UiLayout::Place(panel, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(-40.0f, 20.0f),
                    Vector2(460.0f, 380.0f));
    auto* element = panel.GetGameObject()->AddComponent<ReplayPanelElement>();
    // The seven rows below add up to 264, with six gaps of 10 and 32 of padding to 356 of the 380
    // available. Another row needs a taller panel.
    RectTransform& column = ui.Column(panel, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 20.0f, 20.0f, 16.0f, 16.0f);
    SizedLabel(ui, column, "Heading", "Ghost", -1.0f, 34.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    RectTransform& chooser = ui.Row(column, "Chooser", 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(chooser, -1.0f, 52.0f, 1.0f, -1.0f);
    // The text between the arrows stretches and the arrows keep 60 each, so they don't move when
    // the text changes. Of the 420 inside the padding, 420 - 120 - 20 = 280 are left for it.
    element->ButtonPrev = SizedButton(ui, chooser, "Prev", "<", 60.0f);
    element->ReplayTypeText =
        &SizedLabel(ui, chooser, "ReplayType", "Next best", -1.0f, 52.0f, "button", "text.primary", TextAnchor::MiddleCenter);
    element->ButtonNext = SizedButton(ui, chooser, "Next", ">", 60.0f);
    element->TextReplayPanelName = &SizedLabel(ui, column, "Name", "", -1.0f, 30.0f, "body", "text.primary",
                                               TextAnchor::MiddleCenter);
    element->TextReplayPanelTime = &SizedLabel(ui, column, "Time", "", -1.0f, 30.0f, "heading", "text.primary",
                                               TextAnchor::MiddleCenter);
    element->TextSkiSettings = &SizedLabel(ui, column, "SkiSettings", "", -1.0f, 26.0f, "small", "text.secondary",
                                           TextAnchor::MiddleCenter);
    RectTransform& actions = ui.Row(column, "Actions", 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(actions, -1.0f, 52.0f, 1.0f, -1.0f);
    element->ButtonReplayPanelWatch = SizedButton(ui, actions, "Watch", "Watch", 190.0f);
    element->SelectFromRankingButton = SizedButton(ui, actions, "FromRanking", "Ranking", 190.0f);
    ToggleParts hide = ui.Checkbox(column, "HideGhost", "Hide the ghost while racing");
    UiLayout::Size(*hide.toggle->GetRectTransform(), -1.0f, 40.0f, 1.0f, -1.0f);
    element->ToggleHideGhost = hide.toggle;
    return *element;
}

// The last four parameters are references to pointers, so the row writes its widgets straight into
// the caller's fields. Minus and plus have the same type, and mixing them up in a call would
// compile and swap the buttons.
void SettingRow(UiLayout& ui, RectTransform& column, const std::string& name, const std::string& label,
                engine::Slider*& slider, Text*& value, Button*& minus, Button*& plus)
{
    RectTransform& row = ui.Row(column, name, 8.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(row, -1.0f, 52.0f, 1.0f, -1.0f);
    SizedLabel(ui, row, "Label", label, 90.0f, 52.0f);
    minus = SizedButton(ui, row, "Minus", "-", 46.0f);
    // The slider's start value and the text "33" further down are set separately and nothing here
    // links them, so change both together.
    SliderParts parts = ui.Slider(row, "Slider", 0.0f, 100.0f, 33.0f, true);
    // The slider gets the rest of the row: 480 inside the padding, less 90 + 46 + 46 + 52 for the
    // others and 32 for four gaps, leaves 214.
    UiLayout::Size(*parts.slider->GetRectTransform(), -1.0f, 34.0f, 1.0f, -1.0f);
    slider = parts.slider;
    plus = SizedButton(ui, row, "Plus", "+", 46.0f);
    value = &SizedLabel(ui, row, "Value", "33", 52.0f, 52.0f, "button", "text.primary", TextAnchor::MiddleRight);
}

// Three SettingRow calls fill the slider, text and button fields of the element; the total and the
// switch follow beneath. The rows with their gaps and padding come to 352 of the 380 high panel
// when the switch is shown.
SkiSettingsPanelElement& BuildSkiSettingsPanel(UiLayout& ui, RectTransform& parent)
{
    RectTransform& panel = ui.Panel(parent, "SkiSettingsPanel");
    UiLayout::Place(panel, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(40.0f, 20.0f),
                    Vector2(520.0f, 380.0f));
    auto* element = panel.GetGameObject()->AddComponent<SkiSettingsPanelElement>();
    RectTransform& column = ui.Column(panel, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 20.0f, 20.0f, 16.0f, 16.0f);
    SizedLabel(ui, column, "Heading", "Ski settings", -1.0f, 34.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    SettingRow(ui, column, "Agility", "Turning", element->SliderAgility, element->TextAgility, element->AgilityMinus,
               element->AgilityPlus);
    SettingRow(ui, column, "Edges", "Edges", element->SliderEdges, element->TextEdges, element->EdgesMinus,
               element->EdgesPlus);
    SettingRow(ui, column, "Glide", "Glide", element->SliderGlide, element->TextGlide, element->GlideMinus,
               element->GlidePlus);
    RectTransform& total = ui.Row(column, "TotalRow", 8.0f, TextAnchor::MiddleRight);
    UiLayout::Size(total, -1.0f, 40.0f, 1.0f, -1.0f);
    // The caption stretches and is aligned right, which pushes the number against the row's right
    // edge, close to its caption.
    SizedLabel(ui, total, "Label", "Total", -1.0f, 40.0f, "body", "text.secondary", TextAnchor::MiddleRight);
    element->TextTotal = &SizedLabel(ui, total, "Total", "100", 60.0f, 40.0f, "button", "text.primary",
                                     TextAnchor::MiddleRight);
    ToggleParts experimental = ui.Switch(column, "Experimental", "Experimental physics");
    UiLayout::Size(*experimental.toggle->GetRectTransform(), -1.0f, 40.0f, 1.0f, -1.0f);
    element->ToggleExperimental = experimental.toggle;
    // The options object is the switch's own object, so showing or hiding the options shows or
    // hides the switch. It starts hidden.
    element->ExperimentalOptions = experimental.toggle->GetGameObject();
    experimental.toggle->GetGameObject()->SetActive(false);
    return *element;
}

// Puts the ghost panel at the right, the ski settings panel at the left and the buttons in a bar
// at the bottom. The two panels have components of their own, and the page reaches their widgets
// through ReplayPanel and SkiSettingsPanel.
RaceMenuStart& BuildRaceStart(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = PageRoot(pages, "RaceMenuStart");
    auto* page = root.GetGameObject()->AddComponent<RaceMenuStart>();
    page->TitleText = &TitleBar(ui, root);
    page->ReplayPanel = &BuildReplayPanel(ui, root);
    // Development builds: paste a race report under the ghost panel.
    page->DevInputReplayButton = SizedButton(ui, root, "DevInputReplay", "Paste race report", 240.0f, ButtonStyle::Flat);
    // The ghost panel's centre is at 20 and its height 380, so its lower edge is at 20 - 190 =
    // -170. The button's top is at -186, 16 below it; moving or resizing the panel means moving
    // this too.
    UiLayout::Place(*page->DevInputReplayButton->GetRectTransform(), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f),
                    Vector2(1.0f, 1.0f), Vector2(-40.0f, -186.0f),
                    Vector2(240.0f, ui.GetTheme().GetSize("button.height")));
    // Off from the start, so the button appears only if something switches it on.
    page->DevInputReplayButton->GetGameObject()->SetActive(false);
    page->SkiSettingsPanel = &BuildSkiSettingsPanel(ui, root);
    RectTransform& bar = BottomBar(ui, root);
    page->BackButton = SizedButton(ui, bar, "Back", "Back", 160.0f);
    page->SkiSettingsButton = SizedButton(ui, bar, "SkiSettings", "Ski settings", 200.0f);
    page->ReplayButton = SizedButton(ui, bar, "Ghost", "Ghost", 200.0f);
    // The spacer takes the free width, keeping the three buttons before it at the left and pushing
    // Start to the right.
    ui.Spacer(bar);
    // The label is stored as well as the button, so the page can change the caption.
    page->StartButton = SizedButton(ui, bar, "Start", "Start", 260.0f, ButtonStyle::Primary, &page->StartButtonText);
    return *page;
}

// ---- Power start ----

RaceMenuPreRace& BuildPreRace(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = PageRoot(pages, "RaceMenuPreRace");
    auto* page = root.GetGameObject()->AddComponent<RaceMenuPreRace>();
    page->TrackNameText = &TitleBar(ui, root);

    RectTransform& panel = ui.Panel(root, "PowerPanel");
    // The bottom bar ends at 28 + 64 = 92, so starting at 110 leaves 18 between it and the panel.
    UiLayout::Place(panel, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 110.0f),
                    Vector2(720.0f, 170.0f));
    RectTransform& column = ui.Column(panel, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 24.0f, 24.0f, 14.0f, 14.0f);
    SizedLabel(ui, column, "Hint", "Start when the bar meets the marker", -1.0f, 28.0f, "body", "text.secondary",
               TextAnchor::MiddleCenter);
    // Marker and power bar are both stretched to the column's width, one above the other, so equal
    // values end at the same x and can be compared by eye. The marker starts at half, the power at
    // 0.
    SliderParts marker = ui.Bar(column, "Marker", 0.5f, "highlight");
    UiLayout::Size(*marker.slider->GetRectTransform(), -1.0f, 14.0f, 1.0f, -1.0f);
    page->MarkerSlider = marker.slider;
    SliderParts power = ui.Bar(column, "Power", 0.0f, "accent");
    UiLayout::Size(*power.slider->GetRectTransform(), -1.0f, 34.0f, 1.0f, -1.0f);
    page->PowerSlider = power.slider;
    // FillBar fills its parent and sets no layout size, so it gets a plain 8 high rectangle as its
    // slot in the column.
    RectTransform& delayRow = UiLayout::Rect(column, "Delay");
    UiLayout::Size(delayRow, -1.0f, 8.0f, 1.0f, -1.0f);
    page->DelayImage = &FillBar(ui, delayRow, "DelayBar", "text.secondary");

    RectTransform& bar = BottomBar(ui, root);
    page->BackButton = SizedButton(ui, bar, "Back", "Back", 160.0f);
    ui.Spacer(bar);
    page->StartButton = SizedButton(ui, bar, "Start", "Go!", 260.0f, ButtonStyle::Primary);
    return *page;
}

// ---- Race page ----

SplittimeElement& BuildSplitRow(UiLayout& ui, RectTransform& list)
{
    // The row has a fixed size of 220 by 34, and its cells have fixed widths too, so the numbers
    // stand in straight columns down the list.
    RectTransform& row = ui.Row(list, "SplitRow", 6.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(row, 220.0f, 34.0f, -1.0f, -1.0f);
    ui.Background(row, "Background", WHITE, "background.panel");
    auto* element = row.GetGameObject()->AddComponent<SplittimeElement>();
    // The cell carries the layout width of 8 and the image sits inside it; the element keeps the
    // image so that its colour can change.
    RectTransform& indicatorCell = UiLayout::Rect(row, "Indicator");
    UiLayout::Size(indicatorCell, 8.0f, 34.0f, -1.0f, -1.0f);
    element->IndicatorImage = &ui.Background(indicatorCell, "Image", WHITE, "success");
    element->NumberText = &SizedLabel(ui, row, "Number", "1", 34.0f, 34.0f, "small", "text.secondary",
                                      TextAnchor::MiddleCenter);
    element->SignText = &SizedLabel(ui, row, "Sign", "", 18.0f, 34.0f, "button", "text.primary", TextAnchor::MiddleRight);
    // The difference is split around a fixed point: the whole part is aligned right and the
    // hundredths left, so the points line up whatever the number of digits. 3.07 is "3" and "07",
    // and the hundredths need their leading zero.
    element->TimeDifferenceTextA =
        &SizedLabel(ui, row, "Whole", "0", 48.0f, 34.0f, "button", "text.primary", TextAnchor::MiddleRight);
    SizedLabel(ui, row, "Separator", ".", 8.0f, 34.0f, "button", "text.primary", TextAnchor::MiddleCenter);
    element->TimeDifferenceTextB =
        &SizedLabel(ui, row, "Hundredths", "00", 40.0f, 34.0f, "button", "text.primary", TextAnchor::MiddleLeft);
    // The row is only a template, so it is off and doesn't show in the HUD.
    row.GetGameObject()->SetActive(false);
    return *element;
}

RacePlayerElement& BuildPlayerRow(UiLayout& ui, RectTransform& list)
{
    // The label is the racer's name, set per row; a button without a caption would have no text to set.
    ButtonParts parts = ui.Button(list, "PlayerRow", "Racer", ButtonStyle::Secondary);
    UiLayout::Size(*parts.button->GetRectTransform(), 240.0f, 44.0f, -1.0f, -1.0f);
    // The element sits on the button's own object, so the whole row is the click area and hiding
    // the row hides the button.
    auto* element = parts.button->GetGameObject()->AddComponent<RacePlayerElement>();
    element->NameText = parts.label;
    element->RowButton = parts.button;
    parts.button->GetGameObject()->SetActive(false);
    return *element;
}

// ---- On-screen race controls ----

constexpr const char* TOUCH_SPRITE = "ui/widgets/button";
constexpr const char* ICON_HOCKE = "ui/icons/chevron-down";
constexpr const char* ICON_UPRIGHT = "ui/icons/chevron-up";
constexpr const char* ICON_NEUTRAL = "ui/icons/minus";
constexpr const char* ICON_PRESSJUMP = "ui/icons/skier";
// Shared by the control sets and the steering panels. Released areas have an alpha of 0.55 and let
// the scene show through; pressed ones have 0.9 and stand out.
const engine::Color TOUCH_PRESSED(1.0f, 0.78f, 0.25f, 0.9f);
const engine::Color TOUCH_RELEASED(0.22f, 0.34f, 0.52f, 0.55f);

/// A control set's root: fills the screen, hidden until the race page shows it.
RectTransform& InputRoot(RectTransform& hud, const std::string& name)
{
    RectTransform& root = UiLayout::Rect(hud, name);
    UiLayout::Fill(root);
    root.GetGameObject()->SetActive(false);
    return root;
}

/// A touch area: a translucent rounded background (the area itself) with an icon and a caption.
Image& TouchButton(UiLayout& ui, RectTransform& parent, const std::string& name, const Vector2& anchor,
                   const Vector2& position, const Vector2& size, const std::string& icon, const std::string& caption,
                   Image** iconOut = nullptr)
{
    // The nesting is cell, then background, then icon and caption. The background is returned
    // because it changes colour; callers that need the whole area as an object go up to the cell
    // with GetParentRect.
    RectTransform& cell = UiLayout::Rect(parent, name);
    UiLayout::Place(cell, anchor, anchor, anchor, position, size);
    Image& background = ui.Background(cell, "Background", TOUCH_SPRITE, "background.panel");
    background.SetColor(TOUCH_RELEASED);
    // Keeps the background out of pointer hit tests, so it doesn't catch a press meant for another
    // widget.
    background.SetRaycastTarget(false);
    // The icon is scaled by the shorter side so that it fits narrow areas too: 140 by 110 gives
    // 110 * 0.42 = 46.2, and 170 by 234 gives 71.4.
    Image& picture = ui.Icon(*background.GetRectTransform(), "Icon", icon, std::min(size.x, size.y) * 0.42f);
    // With a caption the icon moves up by 8 to make room for the text at the lower edge; without
    // one it stays centred.
    picture.GetRectTransform()->SetAnchoredPosition(Vector2(0.0f, caption.empty() ? 0.0f : 8.0f));
    if (!caption.empty())
    {
        Text& label = ui.Label(*background.GetRectTransform(), "Caption", caption, "small", "text.primary",
                               TextAnchor::LowerCenter);
        UiLayout::Fill(*label.GetRectTransform(), 6.0f);
        label.SetRaycastTarget(false);
    }
    if (iconOut != nullptr)
    {
        *iconOut = &picture;
    }
    return background;
}

/// The lower restart button of a control set, at the bottom centre.
Button* LowerRestart(UiLayout& ui, RectTransform& root)
{
    Button* button = SizedButton(ui, root, "Restart", "Restart", 150.0f);
    // The parent is a plain rectangle, not a row, so the layout size set by SizedButton has no
    // effect on its own and the place is set here, with the same width and theme height.
    UiLayout::Place(*button->GetRectTransform(), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f),
                    Vector2(0.0f, 16.0f), Vector2(150.0f, ui.GetTheme().GetSize("button.height")));
    button->GetGameObject()->SetActive(false);
    return button;
}

// The released colour given here is the one TouchButton and the bars are painted with at first, so
// a set that repaints an untouched area doesn't change its look.
void TouchColors(RaceInputElement& element)
{
    element.ColorButtonPressed = TOUCH_PRESSED;
    element.ColorButtonReleased = TOUCH_RELEASED;
}

/// One side's classic panel: the steering strip in the half on the steering side, the buttons in the other.
SteeringPanelElement& BuildSteeringPanel(UiLayout& ui, RectTransform& root, const std::string& name, bool rightHand)
{
    RectTransform& panelRoot = UiLayout::Rect(root, name);
    UiLayout::Fill(panelRoot);
    auto* panel = panelRoot.GetGameObject()->AddComponent<SteeringPanelElement>();
    panel->RightHandSide = rightHand;
    panel->ColorButtonPressed = TOUCH_PRESSED;
    panel->ColorButtonReleased = TOUCH_RELEASED;
    // Both halves are built at the same corners for either hand, 420 by 250 each, so LeftSide and
    // RightSide always mean sides of the screen.
    RectTransform& left = UiLayout::Rect(panelRoot, "LeftSide");
    UiLayout::Place(left, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(), Vector2(420.0f, 250.0f));
    RectTransform& right = UiLayout::Rect(panelRoot, "RightSide");
    UiLayout::Place(right, Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(), Vector2(420.0f, 250.0f));
    panel->LeftSide = &left;
    panel->RightSide = &right;

    // Only the use of the halves depends on the hand: with rightHand the strip goes to the right
    // half and the buttons to the left, otherwise the reverse.
    RectTransform& stripSide = rightHand ? right : left;
    RectTransform& buttonSide = rightHand ? left : right;
    const Vector2 stripCorner = rightHand ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f);
    RectTransform& strip = UiLayout::Rect(stripSide, "SteeringRect");
    UiLayout::Place(strip, stripCorner, stripCorner, stripCorner, Vector2(), Vector2(420.0f, 120.0f));
    Image& stripBackground = ui.Background(strip, "Background", TOUCH_SPRITE, "background.panel");
    stripBackground.SetColor(TOUCH_RELEASED);
    stripBackground.SetRaycastTarget(false);
    Image& leftArrow = ui.Icon(strip, "Left", "ui/icons/chevron-left", 40.0f, "text.secondary");
    UiLayout::Place(*leftArrow.GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f),
                    Vector2(12.0f, 0.0f), Vector2(40.0f, 40.0f));
    Image& rightArrow = ui.Icon(strip, "Right", "ui/icons/chevron-right", 40.0f, "text.secondary");
    UiLayout::Place(*rightArrow.GetRectTransform(), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f),
                    Vector2(-12.0f, 0.0f), Vector2(40.0f, 40.0f));
    SliderParts indicator = ui.Slider(strip, "SteeringSlider", 0.0f, 1.0f, 0.5f);
    // The width of -120 keeps 60 free at each end, enough to clear the arrows, which reach 12 + 40
    // = 52 in from the edges.
    UiLayout::Place(*indicator.slider->GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f),
                    Vector2(0.5f, 0.5f), Vector2(), Vector2(-120.0f, 24.0f));
    // The slider only shows the steering; if it were interactive, a touch on the strip could drag
    // its handle directly.
    indicator.slider->SetInteractable(false);
    // The fill is made fully transparent because steering is read from the handle's place, not
    // from an amount filled from the left. The parts may come without a fill, hence the test.
    if (indicator.fill != nullptr)
    {
        indicator.fill->SetColor(engine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    indicator.slider->GetGameObject()->SetActive(false);
    panel->SteeringSlider = indicator.slider;
    panel->SteeringRect = &strip;

    // The buttons, from the steering side outwards: upright above the tuck (or neutral), press-jump at the edge.
    const float outer = rightHand ? 1.0f : -1.0f;
    // The corner of the button half that lies on the screen's outer edge, opposite to the strip's
    // corner.
    const Vector2 corner = rightHand ? Vector2(0.0f, 0.0f) : Vector2(1.0f, 0.0f);
    // The sign points from the outer edge towards the middle of the screen. The jump button is 150
    // wide at the edge and the pose buttons start at 160, which leaves a gap of 10.
    const Vector2 poseAt(outer * 160.0f, 0.0f);
    panel->ButtonHocke = &TouchButton(ui, buttonSide, "ButtonHocke", corner, poseAt, Vector2(140.0f, 110.0f),
                                      ICON_HOCKE, "Tuck");
    // Shares its place with the tuck button, so only one of the two should be on at a time; this
    // one is switched off at the end.
    panel->ButtonNeutral = &TouchButton(ui, buttonSide, "ButtonNeutral", corner, poseAt, Vector2(140.0f, 110.0f),
                                        ICON_NEUTRAL, "Neutral");
    // Raised by 124, the pose button's height of 110 and a gap of 14. Its top is then at 124 + 110
    // = 234, level with the top of the 234 high jump button.
    panel->ButtonUpright = &TouchButton(ui, buttonSide, "ButtonUpright", corner, poseAt + Vector2(0.0f, 124.0f),
                                        Vector2(140.0f, 110.0f), ICON_UPRIGHT, "Upright");
    panel->ButtonPressJump = &TouchButton(ui, buttonSide, "ButtonPressJump", corner, Vector2(), Vector2(150.0f, 234.0f),
                                          ICON_PRESSJUMP, "Jump");
    panel->ButtonNeutral->GetGameObject()->SetActive(false);
    return *panel;
}

// The panels for both hands are built in advance over the same corners, with the left one on and
// the right one off. Changing hands is then a matter of switching one off and the other on; both
// on at once would overlap.
RaceInputTouchClassic& BuildClassicControls(UiLayout& ui, RectTransform& hud)
{
    RectTransform& root = InputRoot(hud, "InputTouchClassic");
    auto* set = root.GetGameObject()->AddComponent<RaceInputTouchClassic>();
    TouchColors(*set);
    set->SteeringLeftElement = &BuildSteeringPanel(ui, root, "SteeringLeft", false);
    set->SteeringRightElement = &BuildSteeringPanel(ui, root, "SteeringRight", true);
    set->SteeringRightElement->GetGameObject()->SetActive(false);
    set->ButtonObjRestart = LowerRestart(ui, root);
    return *set;
}

// Builds a touch bar for each lower corner, two jump areas above them and a restart button. The
// local function bar makes one side, stores its indicator in the matching slider field and returns
// the bar's rectangle.
RaceInputTouch& BuildContinuousControls(UiLayout& ui, RectTransform& hud)
{
    RectTransform& root = InputRoot(hud, "InputTouch");
    auto* set = root.GetGameObject()->AddComponent<RaceInputTouch>();
    TouchColors(*set);
    auto bar = [&](const std::string& name, bool rightHand) -> RectTransform&
    {
        const Vector2 corner = rightHand ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f);
        RectTransform& rt = UiLayout::Rect(root, name);
        UiLayout::Place(rt, corner, corner, corner, Vector2(), Vector2(420.0f, 150.0f));
        Image& background = ui.Background(rt, "Background", TOUCH_SPRITE, "background.panel");
        background.SetColor(TOUCH_RELEASED);
        background.SetRaycastTarget(false);
        // Thirds: steering inside, then the pose rising towards the outer edge.
        for (int third = 1; third <= 2; ++third)
        {
            RectTransform& mark = UiLayout::Rect(rt, "Third" + std::to_string(third));
            // Counts from the inner end on both sides: on the right the marks are at 1/3 and 2/3,
            // on the left at 2/3 and 1/3. "Third1" is thus the mark nearer to the middle of the
            // screen on either bar.
            const float x = rightHand ? third / 3.0f : 1.0f - third / 3.0f;
            UiLayout::Place(mark, Vector2(x, 0.0f), Vector2(x, 1.0f), Vector2(0.5f, 0.5f), Vector2(0.0f, 4.0f),
                            Vector2(2.0f, -72.0f));
            ui.Background(mark, "Line", WHITE, "text.secondary").SetRaycastTarget(false);
        }
        Text& hint = ui.Label(rt, "Hint", rightHand ? "Steer right" : "Steer left", "small", "text.secondary",
                              TextAnchor::UpperCenter);
        UiLayout::Fill(*hint.GetRectTransform(), 8.0f);
        hint.SetRaycastTarget(false);
        SliderParts indicator = ui.Bar(rt, "Indicator", 0.0f);
        UiLayout::Place(*indicator.slider->GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f),
                        Vector2(0.5f, 0.0f), Vector2(0.0f, 14.0f), Vector2(-28.0f, 12.0f));
        // The right indicator grows to the right and the left one to the left, so both fill from
        // the middle of the screen outwards.
        indicator.slider->SetDirection(rightHand ? engine::BarDirection::LeftToRight : engine::BarDirection::RightToLeft);
        indicator.slider->GetGameObject()->SetActive(false);
        (rightHand ? set->SliderRight : set->SliderLeft) = indicator.slider;
        return rt;
    };
    set->TouchBarLeft = &bar("TouchBarLeft", false);
    set->TouchBarRight = &bar("TouchBarRight", true);
    // Two press-jump areas just above the bars' inner ends.
    const Vector2 size(130.0f, 100.0f);
    // Each pair is an anchor and a position. An area spans 290 to 420 from its screen edge, ending
    // level with the 420 wide bar, and starts at 164, 14 above the bar's 150.
    const std::array<std::pair<Vector2, Vector2>, 2> jumps{
        std::pair{Vector2(0.0f, 0.0f), Vector2(290.0f, 164.0f)},
        std::pair{Vector2(1.0f, 0.0f), Vector2(-290.0f, 164.0f)},
    };
    // Both lists grow in step here, but the restart button added later goes into ButtonObjects
    // alone. They end with three and two entries: indices 0 and 1 match, and index 2 is the
    // restart button without a background.
    for (std::size_t i = 0; i < jumps.size(); ++i)
    {
        Image& button = TouchButton(ui, root, "Jump" + std::to_string(i), jumps[i].first, jumps[i].second, size,
                                    ICON_PRESSJUMP, "Jump");
        set->ButtonObjects.push_back(button.GetRectTransform()->GetParentRect()->GetGameObject());
        set->Backgrounds.push_back(&button);
    }
    // The lower restart button is also the restart touch area.
    set->ButtonObjRestart = LowerRestart(ui, root);
    // (It keeps its own look: only the press-jump areas light up.)
    set->ButtonObjects.push_back(set->ButtonObjRestart->GetGameObject());
    return *set;
}

// Builds six buttons for the two sides, a pair of tilt bars and the restart button. The meaning of
// a button lies in its index alone, so the order of the places below must not change without the
// code that uses it.
RaceInputMotion& BuildMotionControls(UiLayout& ui, RectTransform& hud)
{
    RectTransform& root = InputRoot(hud, "InputMotion");
    auto* set = root.GetGameObject()->AddComponent<RaceInputMotion>();
    TouchColors(*set);
    // These are sprite paths, not widgets: the set can give any button another picture with them.
    // The buttons themselves all start with the jump icon.
    set->ImageHocke = ICON_HOCKE;
    set->ImageUpright = ICON_UPRIGHT;
    set->ImagePressJump = ICON_PRESSJUMP;
    set->ImageNeutral = ICON_NEUTRAL;
    // The first side is the left: small 0 above 1, large 4; the second the right: small 2 above 3, large 5.
    const Vector2 smallSize(170.0f, 110.0f);
    // Two small buttons and their gap make 110 + 14 + 110 = 234, so a large one covers exactly the
    // area of a pair, from 24 to 258. A side can change between the two forms without shifting.
    const Vector2 largeSize(170.0f, 234.0f);
    struct Place
    {
        Vector2 anchor;
        Vector2 position;
        Vector2 size;
    };
    // The array's length comes from the component. More entries than BUTTON_COUNT won't compile,
    // but with fewer the remaining places would silently be default ones, so a raised count needs
    // new entries here.
    const std::array<Place, RaceInputMotion::BUTTON_COUNT> places{{
        {Vector2(0.0f, 0.0f), Vector2(24.0f, 148.0f), smallSize},
        {Vector2(0.0f, 0.0f), Vector2(24.0f, 24.0f), smallSize},
        {Vector2(1.0f, 0.0f), Vector2(-24.0f, 148.0f), smallSize},
        {Vector2(1.0f, 0.0f), Vector2(-24.0f, 24.0f), smallSize},
        {Vector2(0.0f, 0.0f), Vector2(24.0f, 24.0f), largeSize},
        {Vector2(1.0f, 0.0f), Vector2(-24.0f, 24.0f), largeSize},
    }};
    // The three lists are filled in step, so one index gives the same button's cell, icon and
    // background. With an empty caption the icon stays centred.
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        Image* icon = nullptr;
        Image& background = TouchButton(ui, root, "Button" + std::to_string(i), places[i].anchor, places[i].position,
                                        places[i].size, ICON_PRESSJUMP, "", &icon);
        set->ButtonObjects.push_back(background.GetRectTransform()->GetParentRect()->GetGameObject());
        set->ButtonImages.push_back(icon);
        set->BackgroundImages.push_back(&background);
    }
    // The tilt, one bar per side growing outwards from the centre.
    RectTransform& tilt = UiLayout::Rect(root, "Tilt");
    UiLayout::Place(tilt, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 90.0f),
                    Vector2(440.0f, 14.0f));
    SliderParts left = ui.Bar(tilt, "SteeringLeft", 0.0f);
    // Each half of the 440 wide holder is 220; a width of -4 gives 216, and the shift by 2 moves
    // the bar outwards. The left bar spans 0 to 216 and the right one 224 to 440, with a gap of 8
    // at the centre.
    UiLayout::Place(*left.slider->GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 0.5f),
                    Vector2(-2.0f, 0.0f), Vector2(-4.0f, 0.0f));
    // Only the left bar is turned round; the right one keeps the direction it was built with, so
    // they mirror each other.
    left.slider->SetDirection(engine::BarDirection::RightToLeft);
    SliderParts right = ui.Bar(tilt, "SteeringRight", 0.0f);
    UiLayout::Place(*right.slider->GetRectTransform(), Vector2(0.5f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f),
                    Vector2(2.0f, 0.0f), Vector2(-4.0f, 0.0f));
    set->SliderSteeringLeft = left.slider;
    set->SliderSteeringRight = right.slider;
    set->ButtonObjRestart = LowerRestart(ui, root);
    return *set;
}

// Hangs the whole HUD under one rectangle stored as UiRootObj. Hiding that object hides the
// controls and read-outs together while the page's component, which sits on the root above it,
// stays active.
RaceMenuRace& BuildRacePage(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = PageRoot(pages, "RaceMenuRace");
    auto* page = root.GetGameObject()->AddComponent<RaceMenuRace>();
    RectTransform& hud = UiLayout::Rect(root, "UiRoot");
    UiLayout::Fill(hud);
    page->UiRootObj = hud.GetGameObject();
    // The control sets first: the read-outs and buttons draw over them.
    page->InputMotion = &BuildMotionControls(ui, hud);
    page->InputTouch = &BuildContinuousControls(ui, hud);
    page->InputTouchClassic = &BuildClassicControls(ui, hud);

    // Clock and speed, top left.
    RectTransform& clock = ui.Panel(hud, "ClockPanel");
    UiLayout::Place(clock, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(24.0f, -20.0f),
                    Vector2(250.0f, 104.0f));
    page->TimeDisplay = &ui.Label(clock, "Time", "00:00.00", "title", "text.primary", TextAnchor::UpperCenter, "condensedBold");
    // The time takes 6 to 58 from the panel's top, and the 40 high speed row ends 6 above the
    // bottom, so it begins at 104 - 46 = 58. The two meet exactly, and a taller line of either
    // needs a taller panel.
    UiLayout::Place(*page->TimeDisplay->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(0.5f, 1.0f), Vector2(0.0f, -6.0f), Vector2(0.0f, 52.0f));
    RectTransform& speedRow = ui.Row(clock, "Speed", 6.0f, TextAnchor::MiddleCenter);
    UiLayout::Place(speedRow, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 6.0f),
                    Vector2(0.0f, 40.0f));
    page->TextSpeed = &SizedLabel(ui, speedRow, "Value", "0", 70.0f, 40.0f, "heading", "text.accent", TextAnchor::MiddleRight);
    SizedLabel(ui, speedRow, "Unit", "km/h", 60.0f, 40.0f, "body", "text.secondary");

    // Progress of both racers and the checkpoints, top centre.
    RectTransform& progress = ui.Panel(hud, "Progress");
    UiLayout::Place(progress, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -20.0f),
                    Vector2(520.0f, 56.0f));
    RectTransform& focusedBar = UiLayout::Rect(progress, "FocusedBar");
    // The focused racer's bar is 14 high at the top and the other's 8 high at the bottom; both are
    // 520 - 32 = 488 wide, so equal progress ends at the same x.
    UiLayout::Place(focusedBar, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -12.0f),
                    Vector2(-32.0f, 14.0f));
    page->FocusedProgress = &FillBar(ui, focusedBar, "Focused", "accent");
    RectTransform& otherBar = UiLayout::Rect(progress, "OtherBar");
    UiLayout::Place(otherBar, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 12.0f),
                    Vector2(-32.0f, 8.0f));
    page->OtherProgress = &FillBar(ui, otherBar, "Other", "text.secondary");
    RectTransform& checkpoints = UiLayout::Rect(progress, "Checkpoints");
    // Starts at 16 and is 488 wide, just like the two bars, so a marker at a given fraction of
    // this rectangle stands at the same fraction of the bars. Change the three together.
    UiLayout::Place(checkpoints, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(16.0f, 6.0f),
                    Vector2(488.0f, 18.0f));
    page->CheckpointRoot = &checkpoints;
    RectTransform& markerHolder = UiLayout::Rect(progress, "MarkerTemplate");
    At(markerHolder, Vector2(0.0f, 0.5f), Vector2(), Vector2(6.0f, 22.0f));
    markerHolder.SetPivot(Vector2(0.5f, 0.5f));
    page->CheckpointMarkerTemplate = &ui.Background(markerHolder, "Marker", WHITE, "text.secondary");
    // Anchored at the left end with its pivot in the middle, so the marker's x offset is the place
    // of its centre: halfway along the 488 wide root is x = 244.
    UiLayout::Place(*page->CheckpointMarkerTemplate->GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f),
                    Vector2(0.5f, 0.5f), Vector2(), Vector2(6.0f, 22.0f));
    // The holder is switched off, not the marker, so the template is hidden while its own active
    // flag stays on.
    markerHolder.GetGameObject()->SetActive(false);

    // Split times, right.
    RectTransform& splits = ui.Column(hud, "Splittimes", 4.0f, TextAnchor::UpperRight);
    // The buttons at the top right end at 20 + 56 = 76 from the top, so starting at 96 leaves 20
    // below them.
    UiLayout::Place(splits, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(-24.0f, -96.0f),
                    Vector2(240.0f, 420.0f));
    page->SplittimeListRoot = &splits;
    // The template has a parent outside the split list, so the list's column holds real rows only.
    RectTransform& splitTemplates = UiLayout::Rect(hud, "SplitTemplates");
    page->SplittimeRowTemplate = &BuildSplitRow(ui, splitTemplates);

    // Pop-ups, centre.
    RectTransform& splitPopup = ui.Panel(hud, "SplittimePopup", "background.panelLight");
    // Split time, jump distance and reset buttons are stacked around the centre: 138 to 202, 68 to
    // 124 and -50 to 10. They don't overlap, so all can show at the same time.
    UiLayout::Place(splitPopup, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, 170.0f),
                    Vector2(280.0f, 64.0f));
    page->SplittimeDisplay = &ui.Label(splitPopup, "Time", "00:00.00", "title", "text.primary", TextAnchor::MiddleCenter,
                                       "condensedBold");
    UiLayout::Fill(*page->SplittimeDisplay->GetRectTransform());
    page->SplittimePopup = splitPopup.GetGameObject();
    RectTransform& jumpPopup = ui.Panel(hud, "JumpdistPopup", "background.panelLight");
    UiLayout::Place(jumpPopup, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, 96.0f),
                    Vector2(200.0f, 56.0f));
    RectTransform& jumpRow = ui.Row(jumpPopup, "Row", 6.0f, TextAnchor::MiddleCenter);
    UiLayout::Fill(jumpRow);
    page->TextJumpdist = &SizedLabel(ui, jumpRow, "Distance", "0", 70.0f, 56.0f, "heading", "text.accent",
                                     TextAnchor::MiddleRight);
    SizedLabel(ui, jumpRow, "Unit", "m", 30.0f, 56.0f, "body", "text.secondary");
    page->JumpdistPopup = jumpPopup.GetGameObject();

    RectTransform& offPiste = ui.Panel(hud, "OffPiste", "background.panelLight");
    // Begins 180 above the bottom edge, clear of the replay controls, which end at 80, and of the
    // tilt bars, which end at 104.
    UiLayout::Place(offPiste, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 180.0f),
                    Vector2(300.0f, 52.0f));
    Text& offText = ui.Label(offPiste, "Text", "Off piste!", "heading", "danger", TextAnchor::MiddleCenter, "bold");
    UiLayout::Fill(*offText.GetRectTransform());
    page->OffPiste = offPiste.GetGameObject();

    // Reset buttons after a crash or a missed gate, centre.
    RectTransform& resets = ui.Row(hud, "Resets", 12.0f, TextAnchor::MiddleCenter);
    // Two buttons of 280 and a gap of 12 take 572 of the 600, so both fit side by side.
    UiLayout::Place(resets, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, -20.0f),
                    Vector2(600.0f, 60.0f));
    page->ButtonCrash = SizedButton(ui, resets, "Crash", "Crashed - reset", 280.0f, ButtonStyle::Danger);
    page->ButtonFlagMiss = SizedButton(ui, resets, "FlagMiss", "Missed a gate - reset", 280.0f, ButtonStyle::Danger);

    // Restart, quit and the replay controls, top right and bottom.
    RectTransform& topRight = ui.Row(hud, "Controls", 10.0f, TextAnchor::MiddleRight);
    UiLayout::Place(topRight, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(-24.0f, -20.0f),
                    Vector2(290.0f, 56.0f));
    page->ButtonRestart = SizedButton(ui, topRight, "Restart", "Restart", 150.0f);
    page->ButtonQuit = SizedButton(ui, topRight, "Quit", "Quit", 120.0f);
    RectTransform& replayBar = ui.Row(hud, "ReplayControls", 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Place(replayBar, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 24.0f),
                    Vector2(460.0f, 56.0f));
    page->ButtonSwitchCamera = SizedButton(ui, replayBar, "SwitchCamera", "Camera (C)", 200.0f);
    page->ButtonHideUi = SizedButton(ui, replayBar, "HideUi", "Hide", 140.0f);
    RectTransform& players = ui.Column(hud, "PlayerList", 6.0f, TextAnchor::LowerLeft);
    // Rows are aligned to the lower left, so the list sits at the bottom corner. Six rows of 44
    // with gaps of 6 take 294 of the 300; more would run over.
    UiLayout::Place(players, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(24.0f, 24.0f),
                    Vector2(240.0f, 300.0f));
    page->PlayerListRoot = &players;
    RectTransform& playerTemplates = UiLayout::Rect(hud, "PlayerTemplates");
    page->PlayerRowTemplate = &BuildPlayerRow(ui, playerTemplates);

    // Testers' debug displays: the replay panel at the left, the frame-time overlay under the clock.
    RectTransform& debugPanel = ui.Panel(hud, "DebugPanel");
    UiLayout::Place(debugPanel, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(24.0f, 40.0f),
                    Vector2(260.0f, 190.0f));
    RectTransform& debugColumn = ui.Column(debugPanel, "Column", 6.0f, TextAnchor::UpperLeft);
    UiLayout::Fill(debugColumn);
    UiLayout::Pad(debugColumn, 14.0f, 14.0f, 10.0f, 10.0f);
    // Makes a caption and a bar beneath it in the debug column and returns the slider, so the two
    // calls below differ only by name.
    auto debugBar = [&](const std::string& name)
    {
        SizedLabel(ui, debugColumn, name + "Label", name, -1.0f, 24.0f, "small", "text.secondary");
        SliderParts bar = ui.Bar(debugColumn, name, 0.0f);
        // These bars cover -1 to 1, not the 0 to 1 of the progress bars, so 0 is the middle. The
        // value is set without notifying, as building the page is no change by the user.
        bar.slider->SetRange(-1.0f, 1.0f);
        bar.slider->SetValueWithoutNotify(0.0f);
        return bar.slider;
    };
    page->DebugSliderSteering = debugBar("Steering");
    page->DebugSliderPose = debugBar("Pose");
    RectTransform& debugTexts = ui.Row(debugColumn, "Texts", 10.0f, TextAnchor::MiddleLeft);
    UiLayout::Size(debugTexts, -1.0f, 30.0f, 1.0f, -1.0f);
    page->DebugTextStatus = &SizedLabel(ui, debugTexts, "Status", "", 130.0f, 30.0f, "body", "text.primary");
    // Stored as an object because its text is fixed and only its visibility carries the state; it
    // starts off.
    page->DebugTextPressJump =
        SizedLabel(ui, debugTexts, "PressJump", "Jump", 90.0f, 30.0f, "body", "text.accent").GetGameObject();
    page->DebugTextPressJump->SetActive(false);
    page->DebugPanelObj = debugPanel.GetGameObject();
    page->DebugPanelObj->SetActive(false);
    // The overlay on a panel of its own (its numbers are light, the race scene's snow is not): the 256 x 64 graph
    // with its numbers in a column beside it, each after a caption (the memory numbers carry their own).
    RectTransform& debugInfo = ui.Panel(hud, "DebugInfo");
    // The clock panel ends at 20 + 104 = 124, so 136 leaves 12 below it. The size follows from the
    // contents: 8 + 256 + 12 + 176 + 8 = 460 wide, and 135 for the numbers with 8 above and below
    // makes 151.
    UiLayout::Place(debugInfo, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(24.0f, -136.0f),
                    Vector2(460.0f, 151.0f));
    RectTransform& frameTimer = UiLayout::Rect(debugInfo, "FrameTimer");
    UiLayout::Place(frameTimer, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(8.0f, -8.0f),
                    Vector2(256.0f, 64.0f));
    FrameTimerDisplay* overlay = frameTimer.GetGameObject()->AddComponent<FrameTimerDisplay>();
    // Equal to the size of the rectangle above, so the graph's pixels and the layout units agree;
    // change both together.
    overlay->Width = 256;
    overlay->Height = 64;
    RectTransform& graph = UiLayout::Rect(frameTimer, "Graph");
    UiLayout::Fill(graph);
    overlay->GraphImage = graph.GetGameObject()->AddComponent<RawImage>();
    // The overlay only shows data, so it is kept out of pointer hit tests and doesn't block
    // clicks.
    overlay->GraphImage->SetRaycastTarget(false);
    RectTransform& numbers = ui.Column(debugInfo, "Numbers", 0.0f, TextAnchor::UpperLeft);
    UiLayout::Place(numbers, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(276.0f, -8.0f),
                    Vector2(176.0f, 135.0f));
    // Pairs a row's name and caption with the address of the overlay field that receives its value
    // text, so that one loop can build every row.
    struct Readout
    {
        const char* name;
        const char* caption;
        Text** element;
    };
    const Readout readouts[] = {
        {"FrameMax", "Frame max", &overlay->TextFrameMax},
        {"FrameMin", "Frame min", &overlay->TextFrameMin},
        {"GpuMax", "Render max", &overlay->TextGpuMax},
        {"GpuMin", "Render min", &overlay->TextGpuMin},
        {"Fps", "Rate", &overlay->TextFps},
        {"Refresh", "Refresh", &overlay->TextRefresh},
        {"MemReserved", "", &overlay->TextMemReserved},
        {"MemAllocated", "", &overlay->TextMemAllocated},
        {"MemHeap", "", &overlay->TextMemHeap},
    };
    // Nine rows of 15 without gaps fill the 135 high column exactly; a further read-out needs a
    // taller column and panel.
    for (const Readout& readout : readouts)
    {
        RectTransform& row = ui.Row(numbers, readout.name, 6.0f, TextAnchor::MiddleLeft);
        UiLayout::Size(row, -1.0f, 15.0f, 1.0f, -1.0f);
        // Without a caption no label is added at all, so the value stretches over the full 176.
        // With one, 176 - 92 - 6 = 78 are left for it.
        if (readout.caption[0] != '\0')
        {
            SizedLabel(ui, row, "Caption", readout.caption, 92.0f, 15.0f, "caption", "text.secondary");
        }
        *readout.element = &SizedLabel(ui, row, "Value", "", -1.0f, 15.0f, "caption", "text.primary");
    }
    page->FrameTimerOverlay = overlay;
    page->DebugInfoRoot = debugInfo.GetGameObject();
    page->DebugInfoRoot->SetActive(false);
    return *page;
}

// ---- Ranking list ----

ScoreboardElement& BuildRankingList(UiLayout& ui, RectTransform& parent, float height)
{
    RectTransform& holder = UiLayout::Rect(parent, "Ranking");
    // The height is the preferred one, and the flexible height of 1 lets the list take up what its
    // column has left over.
    UiLayout::Size(holder, -1.0f, height, 1.0f, 1.0f);
    // The function passed in fills the row template. It has to have run when List returns, because
    // the template's ScoreListElement is looked up right afterwards.
    ListParts list = ui.List(holder, "List", 40.0f,
                             [&ui](RectTransform& row)
                             {
                                 Image& background = ui.Background(row, "Background", WHITE, "background.row");
                                 auto* element = row.GetGameObject()->AddComponent<ScoreListElement>();
                                 element->Background = &background;
                                 // The whole row is a button and holds the "Watch" button as well,
                                 // so a row has two separate click targets.
                                 element->ElementButton = row.GetGameObject()->AddComponent<Button>();
                                 RectTransform& cells = ui.Row(row, "Cells", 8.0f, TextAnchor::MiddleLeft);
                                 UiLayout::Fill(cells);
                                 UiLayout::Pad(cells, 12.0f, 12.0f, 0.0f, 0.0f);
                                 element->Rank = &SizedLabel(ui, cells, "Rank", "", 50.0f, 40.0f, "body",
                                                             "text.secondary", TextAnchor::MiddleRight);
                                 // Only the name stretches; rank, times and button have fixed
                                 // widths, so the columns line up from row to row.
                                 element->UserName = &SizedLabel(ui, cells, "UserName", "", -1.0f, 40.0f);
                                 element->Time = &SizedLabel(ui, cells, "Time", "", 110.0f, 40.0f, "body",
                                                             "text.primary", TextAnchor::MiddleRight);
                                 element->TimeDiff = &SizedLabel(ui, cells, "TimeDiff", "", 110.0f, 40.0f, "small",
                                                                 "text.primary", TextAnchor::MiddleRight);
                                 element->ReplayButton = SizedButton(ui, cells, "Replay", "Watch", 90.0f);
                             });
    UiLayout::Fill(*list.scroll->GetRectTransform());
    auto* element = holder.GetGameObject()->AddComponent<ScoreboardElement>();
    element->ListRoot = list.content;
    // Finds the element that the row function added to the template; the two have to name the same
    // type, or there would be nothing to find.
    element->ScoreElementTemplate = list.rowTemplate->GetComponent<ScoreListElement>();
    element->ScoreScrollRect = list.scroll;
    return *element;
}

ScoreboardPopup& BuildScoreboardPopup(UiLayout& ui, RectTransform& popups)
{
    RectTransform& root = UiLayout::Rect(popups, "Scoreboard");
    UiLayout::Fill(root);
    // Built before the window so that it lies behind it. As a raycast target over the whole screen
    // it catches clicks that would otherwise reach the page beneath.
    Image& blocker = ui.Background(root, "Blocker", WHITE, "background.blocker");
    blocker.SetRaycastTarget(true);
    RectTransform& window = ui.Panel(root, "Window");
    // Title 40, list 420, buttons 52, two gaps of 12 and 40 of padding make 576 of the 600; the
    // list's flexible height can take the other 24.
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(),
                    Vector2(760.0f, 600.0f));
    RectTransform& column = ui.Column(window, "Column", 12.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 24.0f, 24.0f, 20.0f, 20.0f);
    auto* popup = root.GetGameObject()->AddComponent<ScoreboardPopup>();
    popup->TitleText = &SizedLabel(ui, column, "Title", "", -1.0f, 40.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    popup->List = &BuildRankingList(ui, column, 420.0f);
    RectTransform& buttons = ui.Row(column, "Buttons", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(buttons, -1.0f, 52.0f, 1.0f, -1.0f);
    Text* seasonText = nullptr;
    popup->SeasonButton = SizedButton(ui, buttons, "Season", "Season", 220.0f, ButtonStyle::Secondary, &seasonText);
    popup->SeasonButtonText = seasonText;
    ui.Spacer(buttons);
    popup->CloseButton = SizedButton(ui, buttons, "Close", "Close", 160.0f);
    auto* grow = root.GetGameObject()->AddComponent<UiTransitionScale>();
    // Only the window is scaled. If the root were the target, the blocker would shrink to 0.85
    // with it and uncover the edges of the screen.
    grow->Target = window.GetTransform();
    grow->Duration = 0.18f;
    grow->OutScale = engine::Vector3(0.85f, 0.85f, 1.0f);
    return *popup;
}

// ---- Finish page ----

void ResultLine(UiLayout& ui, RectTransform& column, FinishResultLine& line)
{
    // The published and the challenge panel are both passed in as a FinishResultLine, so this
    // fills the fields they have in common and the two lines look alike.
    line.TextTitle = &SizedLabel(ui, column, "Title", "", -1.0f, 32.0f, "button", "text.accent", TextAnchor::MiddleCenter);
    RectTransform& times = ui.Row(column, "Times", 16.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(times, -1.0f, 48.0f, 1.0f, -1.0f);
    // Time and difference have the same width, one aligned right and the other left, so they meet
    // around the middle of the row whatever their length.
    line.TextTime = &SizedLabel(ui, times, "Time", "", 300.0f, 48.0f, "title", "text.primary", TextAnchor::MiddleRight);
    line.TextDiff = &SizedLabel(ui, times, "Diff", "", 300.0f, 48.0f, "heading", "text.primary", TextAnchor::MiddleLeft);
}

RectTransform& PanelColumn(UiLayout& ui, RectTransform& panel)
{
    RectTransform& column = ui.Column(panel, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 24.0f, 24.0f, 16.0f, 16.0f);
    return column;
}

void PlaceResultPanel(RectTransform& panel)
{
    // The three result panels are all placed here, one on top of the other, so only one of them
    // should be on at a time.
    UiLayout::Place(panel, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -24.0f),
                    Vector2(760.0f, 470.0f));
}

// Builds three result panels at the top and the rating panel with the buttons at the bottom. All
// four start switched off, so the page shows nothing until the ones that suit the result are
// turned on through the pointers stored in it.
RaceMenuFinish& BuildFinishPage(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = PageRoot(pages, "RaceMenuFinish");
    auto* page = root.GetGameObject()->AddComponent<RaceMenuFinish>();

    RectTransform& published = ui.Panel(root, "PanelPublished");
    PlaceResultPanel(published);
    auto* publishedPanel = published.GetGameObject()->AddComponent<FinishPanelPublished>();
    RectTransform& publishedColumn = PanelColumn(ui, published);
    ResultLine(ui, publishedColumn, *publishedPanel);
    // Title 32, times 48, list 330, two gaps of 10 and 32 of padding make 462 of the 470 high
    // panel.
    publishedPanel->Scoreboard = &BuildRankingList(ui, publishedColumn, 330.0f);
    published.GetGameObject()->SetActive(false);
    page->PanelPublished = publishedPanel;

    RectTransform& challenge = ui.Panel(root, "PanelChallenge");
    PlaceResultPanel(challenge);
    auto* challengePanel = challenge.GetGameObject()->AddComponent<FinishPanelChallenge>();
    RectTransform& challengeColumn = PanelColumn(ui, challenge);
    ResultLine(ui, challengeColumn, *challengePanel);
    // Builds the same row for each of the three levels; the chained conditions then choose the
    // fields by level, and their last branch takes every value other than 1 and 2. Descriptions
    // are stored for levels 2 and 3 only.
    for (int level = 1; level <= 3; ++level)
    {
        RectTransform& row = ui.Row(challengeColumn, "Level" + std::to_string(level), 12.0f, TextAnchor::MiddleLeft);
        UiLayout::Size(row, -1.0f, 44.0f, 1.0f, -1.0f);
        Text& check = SizedLabel(ui, row, "Checkmark", "OK", 50.0f, 44.0f, "heading", "success", TextAnchor::MiddleCenter);
        SizedLabel(ui, row, "Name", "Level " + std::to_string(level), 120.0f, 44.0f, "button");
        Text& description = SizedLabel(ui, row, "Description", "", -1.0f, 44.0f, "body", "text.secondary");
        // Row and checkmark are stored as objects, so a whole level can be hidden, or just its
        // mark.
        engine::GameObject* rowObject = row.GetGameObject();
        engine::GameObject* checkObject = check.GetGameObject();
        (level == 1 ? challengePanel->Level1Objects : level == 2 ? challengePanel->Level2Objects
                                                                 : challengePanel->Level3Objects) = rowObject;
        (level == 1 ? challengePanel->Level1Checkmark : level == 2 ? challengePanel->Level2Checkmark
                                                                   : challengePanel->Level3Checkmark) = checkObject;
        if (level == 2)
        {
            challengePanel->Level2Description = &description;
        }
        if (level == 3)
        {
            challengePanel->Level3Description = &description;
        }
    }
    challenge.GetGameObject()->SetActive(false);
    page->PanelChallenge = challengePanel;

    RectTransform& unpublished = ui.Panel(root, "PanelUnpublished");
    PlaceResultPanel(unpublished);
    auto* unpublishedPanel = unpublished.GetGameObject()->AddComponent<FinishPanelUnpublished>();
    RectTransform& unpublishedColumn = PanelColumn(ui, unpublished);
    unpublishedPanel->TextTitle = &SizedLabel(ui, unpublishedColumn, "Title", "Split times", -1.0f, 36.0f, "heading",
                                              "text.accent", TextAnchor::MiddleCenter);
    RectTransform& splitRows = ui.Column(unpublishedColumn, "Rows", 2.0f, TextAnchor::UpperCenter);
    // Ten rows of 34 with gaps of 2 take 358 of the 360; an eleventh would not fit.
    UiLayout::Size(splitRows, -1.0f, 360.0f, 1.0f, -1.0f);
    unpublishedPanel->ContentRoot = &splitRows;
    // Unlike the race page's templates, this one sits in the list itself. Code that empties
    // ContentRoot has to spare it, or ListElement would point at a destroyed row.
    RectTransform& splitRow = UiLayout::Rect(splitRows, "SplitRow");
    UiLayout::Size(splitRow, -1.0f, 34.0f, 1.0f, -1.0f);
    auto* splitElement = splitRow.GetGameObject()->AddComponent<SplitListElement>();
    splitElement->Background = &ui.Background(splitRow, "Background", WHITE, "background.row");
    splitElement->TimeText = &ui.Label(splitRow, "Time", "", "body", "text.primary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*splitElement->TimeText->GetRectTransform());
    splitRow.GetGameObject()->SetActive(false);
    unpublishedPanel->ListElement = splitElement;
    unpublished.GetGameObject()->SetActive(false);
    page->PanelUnpublished = unpublishedPanel;

    RectTransform& rate = UiLayout::Rect(root, "PanelRateReplay");
    // From the top of the 190 high panel the result line takes 0 to 50, the rating 56 to 106 and
    // the buttons 122 to 186, so the three bands stay apart.
    UiLayout::Place(rate, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 24.0f),
                    Vector2(1200.0f, 190.0f));
    auto* ratePanel = rate.GetGameObject()->AddComponent<FinishPanelRateReplay>();
    RectTransform& resultRoot = UiLayout::Rect(rate, "Result");
    UiLayout::Place(resultRoot, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(), Vector2(0.0f, 50.0f));
    // The result line stands on the race scene's snow: a panel behind it keeps the light text readable.
    RectTransform& resultBacking = UiLayout::Rect(resultRoot, "Backing");
    // A child of the result root, added before the text: it lies behind the text and is shown and
    // hidden along with it.
    UiLayout::Place(resultBacking, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(),
                    Vector2(560.0f, 50.0f));
    ui.Background(resultBacking, "Background", "ui/widgets/panel", "background.panel");
    ratePanel->ResultText = &ui.Label(resultRoot, "Text", "", "heading", "text.primary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*ratePanel->ResultText->GetRectTransform());
    ratePanel->ResultRoot = resultRoot.GetGameObject();
    RectTransform& ratingRoot = ui.Row(rate, "Rating", 8.0f, TextAnchor::MiddleCenter);
    UiLayout::Place(ratingRoot, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -56.0f),
                    Vector2(420.0f, 50.0f));
    auto* rating = ratingRoot.GetGameObject()->AddComponent<RatingElement>();
    SizedLabel(ui, ratingRoot, "Label", "Rate:", 80.0f, 50.0f, "body", "text.secondary");
    // The buttons are added in rising order, so Buttons[0] stands for 1 and Buttons[4] for 5.
    // Caption, stars and gaps take 80 + 5 * 52 + 5 * 8 = 380 of the 420.
    for (int star = 1; star <= 5; ++star)
    {
        rating->Buttons.push_back(SizedButton(ui, ratingRoot, "Star" + std::to_string(star), std::to_string(star), 52.0f));
    }
    ratePanel->RatingRoot = ratingRoot.GetGameObject();
    ratePanel->Rating = rating;
    RectTransform& buttons = ui.Row(rate, "Buttons", 14.0f, TextAnchor::MiddleCenter);
    UiLayout::Place(buttons, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 4.0f),
                    Vector2(-40.0f, 64.0f));
    // Back and "Send again" belong to the page's component but lie inside the rating panel, so
    // they can be seen only while that panel is on.
    page->BackButton = SizedButton(ui, buttons, "Back", "Back", 160.0f);
    page->RetryUploadButton = SizedButton(ui, buttons, "RetryUpload", "Send again", 200.0f);
    // Has a switch of its own and starts off, so turning on the panel doesn't bring it up.
    page->RetryUploadButton->GetGameObject()->SetActive(false);
    ui.Spacer(buttons);
    ratePanel->ReplayButton = SizedButton(ui, buttons, "Replay", "Watch replay", 220.0f);
    ratePanel->RestartButton = SizedButton(ui, buttons, "Restart", "Race again", 240.0f, ButtonStyle::Primary);
    rate.GetGameObject()->SetActive(false);
    page->PanelRateReplay = ratePanel;
    return *page;
}
} // namespace

// The component types are registered first, before any builder adds them to an object. The pages
// are appended in the order of a race: start, power start, race, finish. As with any append, a
// second call would add them all again.
void BuildRaceScreens(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager)
{
    RegisterRaceScreenComponents();
    manager.MenuPages.push_back(&BuildRaceStart(ui, pages));
    manager.MenuPages.push_back(&BuildPreRace(ui, pages));
    manager.MenuPages.push_back(&BuildRacePage(ui, pages));
    manager.MenuPages.push_back(&BuildFinishPage(ui, pages));
    manager.Popups.push_back(&BuildScoreboardPopup(ui, popups));
}

} // namespace korveld::content
