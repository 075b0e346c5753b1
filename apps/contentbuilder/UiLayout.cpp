/*
 * Builds interface objects from a theme: each builder creates a child object, adds graphics and a
 * behaviour component, and wires the references between them. Rect, Fill, Place and Size handle
 * geometry, containers and labels build on these, and the controls combine them all. The controls
 * return small structs of plain pointers to parts that live in the scene, so callers can adjust
 * them afterwards. The theme is the state the builders share, and they only read it. Creation
 * order matters throughout, since later children are drawn over earlier ones.
 */
#include "apps/contentbuilder/UiLayout.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
// Sprite paths without extension. Each has to be a key in the sprite sheet index, or the image
// finds no picture.
constexpr const char* PANEL_SPRITE = "ui/widgets/panel";
constexpr const char* BUTTON_SPRITE = "ui/widgets/button";
constexpr const char* FIELD_SPRITE = "ui/widgets/field";
constexpr const char* CHECKBOX_SPRITE = "ui/widgets/checkbox";
constexpr const char* PILL_SPRITE = "ui/widgets/pill";
constexpr const char* KNOB_SPRITE = "ui/widgets/knob";
constexpr const char* TAB_SPRITE = "ui/widgets/tab";
constexpr const char* ROW_SPRITE = "ui/widgets/row";
constexpr const char* SHADOW_SPRITE = "ui/widgets/shadow";
/// How far a panel's shadow reaches past it, canvas units.
constexpr float SHADOW_REACH = 14.0f;

// An empty sprite leaves the path unset. Together with a clear colour that gives an invisible
// image, which the controls use to take pointer input over a whole area.
Image& AddImage(RectTransform& rt, const std::string& sprite, const Color& color, ImageType type)
{
    Image* image = rt.GetGameObject()->AddComponent<Image>();
    if (!sprite.empty())
    {
        image->SetSpritePath(sprite);
    }
    image->SetType(type);
    image->SetColor(color);
    return *image;
}

// For decoration inside an object that may carry a layout group; without it a shadow or background
// would be laid out like an ordinary entry. The flag is on the LayoutElement that Size would find
// and reuse.
void IgnoreLayout(RectTransform& rt)
{
    rt.GetGameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
}
} // namespace

UiLayout::UiLayout(Theme theme) : mTheme(std::move(theme)) {}

// ---- Roots ----

engine::Canvas& UiLayout::Canvas(Scene& scene, const std::string& name, int sortingOrder)
{
    // The object is created at the scene root, not through Rect, so its RectTransform is added by
    // hand.
    GameObject* object = scene.CreateGameObject(name);
    object->AddComponent<RectTransform>();
    engine::Canvas* canvas = object->AddComponent<engine::Canvas>();
    // Sizes in this code are units of the reference resolution, scaled to the real screen. A match
    // of 0.5 weighs width and height equally.
    canvas->SetScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution(Vector2(REFERENCE_WIDTH, REFERENCE_HEIGHT));
    canvas->SetMatchWidthOrHeight(0.5f);
    canvas->SetSortingOrder(sortingOrder);
    // Lets pointer input find the graphics on this canvas.
    object->AddComponent<GraphicRaycaster>();
    return *canvas;
}

engine::EventSystem& UiLayout::EventSystem(Scene& scene)
{
    return *scene.CreateGameObject("EventSystem")->AddComponent<engine::EventSystem>();
}

// ---- Geometry ----

RectTransform& UiLayout::Rect(GameObject& parent, const std::string& name)
{
    return *parent.CreateChild(name)->AddComponent<RectTransform>();
}

RectTransform& UiLayout::Rect(RectTransform& parent, const std::string& name)
{
    return Rect(*parent.GetGameObject(), name);
}

// Stretches the rect over its parent, less `inset` on each side. With an inset of 6 the size delta
// is -12, so a 40-unit parent leaves 28; a negative inset makes the rect larger than its parent.
void UiLayout::Fill(RectTransform& rt, float inset)
{
    rt.SetAnchors(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    rt.SetPivot(Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(Vector2());
    rt.SetSizeDelta(Vector2(-2.0f * inset, -2.0f * inset));
}

// `size` is relative to the span of the anchors. Where both anchors coincide it is the actual
// size; where they run from 0 to 1 it is added to the parent's, so 0 means the full extent and -16
// means 16 less.
void UiLayout::Place(RectTransform& rt, const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& pivot,
                     const Vector2& position, const Vector2& size)
{
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetAnchoredPosition(position);
    rt.SetSizeDelta(size);
}

// Sets what a layout group should give this rect; a negative value means no wish. It can be called
// again on the same rect, since an existing LayoutElement is reused, and this is how callers
// override the size a builder chose.
LayoutElement& UiLayout::Size(RectTransform& rt, float preferredWidth, float preferredHeight, float flexibleWidth,
                              float flexibleHeight)
{
    LayoutElement* element = rt.GetGameObject()->GetComponent<LayoutElement>();
    if (element == nullptr)
    {
        element = rt.GetGameObject()->AddComponent<LayoutElement>();
    }
    element->SetPreferredWidth(preferredWidth);
    element->SetPreferredHeight(preferredHeight);
    element->SetFlexibleWidth(flexibleWidth);
    element->SetFlexibleHeight(flexibleHeight);
    // A preferred size is the minimum too, so a crowded group does not squeeze the rect below it.
    // A later call with a negative value leaves an earlier minimum in place.
    if (preferredWidth >= 0.0f)
    {
        element->SetMinWidth(preferredWidth);
    }
    if (preferredHeight >= 0.0f)
    {
        element->SetMinHeight(preferredHeight);
    }
    // The size delta follows as well, for rects that no layout group controls; a side with a
    // negative value keeps its present size.
    rt.SetSizeDelta(Vector2(preferredWidth >= 0.0f ? preferredWidth : rt.GetSizeDelta().x,
                            preferredHeight >= 0.0f ? preferredHeight : rt.GetSizeDelta().y));
    return *element;
}

// ---- Containers ----

RectTransform& UiLayout::Panel(RectTransform& parent, const std::string& name, const std::string& colorKey)
{
    // The panel itself carries no graphic. Shadow and background are children outside the layout,
    // so a caller can add a layout group to the returned rect and have it arrange only the real
    // content.
    RectTransform& panel = Rect(parent, name);
    RectTransform& shadow = Rect(panel, "Shadow");
    // The shadow grows by 14 on each side and then moves down by 4, so it shows 10 units above the
    // panel and 18 below it.
    Fill(shadow, -SHADOW_REACH);
    shadow.SetAnchoredPosition(Vector2(0.0f, -4.0f));
    IgnoreLayout(shadow);
    Image& shadowImage = AddImage(shadow, SHADOW_SPRITE, mTheme.GetColor("background.shadow"), ImageType::Sliced);
    // It reaches past the panel, where it would otherwise catch pointer input meant for what lies
    // there.
    shadowImage.SetRaycastTarget(false);
    RectTransform& background = Rect(panel, "Background");
    Fill(background);
    IgnoreLayout(background);
    AddImage(background, PANEL_SPRITE, mTheme.GetColor(colorKey), ImageType::Sliced);
    return panel;
}

// Children keep the widths and heights from their layout elements, and spare width goes only to
// those with a flexible width. A negative spacing selects the theme's "control" spacing, while 0
// really means no gap.
RectTransform& UiLayout::Row(RectTransform& parent, const std::string& name, float spacing, TextAnchor alignment)
{
    RectTransform& row = Rect(parent, name);
    auto* group = row.GetGameObject()->AddComponent<HorizontalLayoutGroup>();
    group->SetSpacing(spacing >= 0.0f ? spacing : mTheme.GetSpacing("control"));
    group->SetChildAlignment(alignment);
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    return row;
}

// Spacing works as in Row, but children are stretched to the column's width here; their heights
// stay as set.
RectTransform& UiLayout::Column(RectTransform& parent, const std::string& name, float spacing, TextAnchor alignment)
{
    RectTransform& column = Rect(parent, name);
    auto* group = column.GetGameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetSpacing(spacing >= 0.0f ? spacing : mTheme.GetSpacing("control"));
    group->SetChildAlignment(alignment);
    group->SetChildForceExpandWidth(true);
    group->SetChildForceExpandHeight(false);
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    return column;
}

RectTransform& UiLayout::Grid(RectTransform& parent, const std::string& name, const Vector2& cell,
                              const Vector2& spacing, int columns)
{
    RectTransform& grid = Rect(parent, name);
    auto* group = grid.GetGameObject()->AddComponent<GridLayoutGroup>();
    group->SetCellSize(cell);
    group->SetSpacing(spacing);
    // With 0 or fewer columns the group keeps its default constraint.
    if (columns > 0)
    {
        group->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
        group->SetConstraintCount(columns);
    }
    return grid;
}

// An empty rect of size 0 that soaks up spare room. It is flexible in both directions, so it
// serves in rows as well as in columns.
RectTransform& UiLayout::Spacer(RectTransform& parent, float flexible)
{
    RectTransform& spacer = Rect(parent, "Spacer");
    Size(spacer, 0.0f, 0.0f, flexible, flexible);
    return spacer;
}

void UiLayout::Pad(RectTransform& group, float left, float right, float top, float bottom)
{
    // Looks for the common base type, so rows, columns and grids are all accepted. A rect without
    // a layout group is left alone.
    if (LayoutGroup* layout = group.GetGameObject()->GetComponent<LayoutGroup>())
    {
        layout->SetPadding(RectOffset{left, right, top, bottom});
    }
}

// ---- Content ----

Text& UiLayout::Label(RectTransform& parent, const std::string& name, const std::string& text,
                      const std::string& sizeKey, const std::string& colorKey, TextAnchor alignment,
                      const std::string& fontKey)
{
    RectTransform& rt = Rect(parent, name);
    Text* label = rt.GetGameObject()->AddComponent<Text>();
    label->SetFontName(mTheme.GetFont(fontKey));
    label->SetFontSize(mTheme.GetFontSize(sizeKey));
    label->SetColor(mTheme.GetColor(colorKey));
    label->SetAlignment(alignment);
    // Labels run past their box rather than vanish when a line is a little taller than the box.
    label->SetVerticalOverflow(VerticalWrapMode::Overflow);
    label->SetText(text);
    // Text lies over the control it belongs to and must let the pointer through to it.
    label->SetRaycastTarget(false);
    return *label;
}

// Draws a sprite in a square of `size` without distorting it. The rect gets no layout element, so
// a caller that puts the icon into a layout group sets one with Size.
Image& UiLayout::Icon(RectTransform& parent, const std::string& name, const std::string& sprite, float size,
                      const std::string& colorKey)
{
    RectTransform& rt = Rect(parent, name);
    rt.SetSizeDelta(Vector2(size, size));
    Image& image = AddImage(rt, sprite, mTheme.GetColor(colorKey), ImageType::Simple);
    image.SetPreserveAspect(true);
    image.SetRaycastTarget(false);
    return image;
}

// Call it before adding other children, or it covers them. It takes no part in the parent's
// layout, and its image is sliced, so borders keep their width when stretched.
Image& UiLayout::Background(RectTransform& parent, const std::string& name, const std::string& sprite,
                            const std::string& colorKey)
{
    RectTransform& rt = Rect(parent, name);
    Fill(rt);
    IgnoreLayout(rt);
    return AddImage(rt, sprite, mTheme.GetColor(colorKey), ImageType::Sliced);
}

// Gives the controls one common set of state colours. The highlight is a grey factor from the
// theme, and the selected state uses 92 percent of it: a multiplier of 1.1 gives 1.012, so a
// focused control stands out less than a hovered one.
void UiLayout::ApplyTransition(Selectable& selectable) const
{
    ColorBlock colors;
    const float highlight = mTheme.GetSize("highlight.multiplier");
    colors.normalColor = mTheme.GetColor("transition.normal");
    colors.highlightedColor = Color(highlight, highlight, highlight, 1.0f);
    colors.pressedColor = mTheme.GetColor("transition.pressed");
    colors.selectedColor = Color(highlight * 0.92f, highlight * 0.92f, highlight * 0.92f, 1.0f);
    colors.disabledColor = mTheme.GetColor("transition.disabled");
    selectable.SetColors(colors);
}

// ---- Controls ----

ButtonParts UiLayout::Button(RectTransform& parent, const std::string& name, const std::string& label,
                             ButtonStyle style, const std::string& icon)
{
    ButtonParts parts;
    RectTransform& rt = Rect(parent, name);
    Size(rt, -1.0f, mTheme.GetSize("button.height"), 1.0f, -1.0f);
    // Flat falls through to "control" here, but the key is then not used, because the next
    // statement picks a clear colour for that style.
    const char* colorKey = style == ButtonStyle::Primary ? "accent" : (style == ButtonStyle::Danger ? "danger" : "control");
    parts.background = &AddImage(rt, BUTTON_SPRITE, style == ButtonStyle::Flat ? Color::Clear() : mTheme.GetColor(colorKey),
                                 ImageType::Sliced);
    parts.button = rt.GetGameObject()->AddComponent<engine::Button>();
    parts.button->SetTargetGraphic(parts.background);
    ApplyTransition(*parts.button);
    const float iconSize = mTheme.GetSize("icon");
    if (!icon.empty())
    {
        parts.icon = &Icon(rt, "Icon", icon, iconSize, "text.onAccent");
        // Fixed to the left edge, 14 units in and centred vertically.
        Place(*parts.icon->GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f),
              Vector2(14.0f, 0.0f), Vector2(iconSize, iconSize));
    }
    if (!label.empty())
    {
        parts.label = &Label(rt, "Label", label, "button", "text.onAccent", TextAnchor::MiddleCenter, "bold");
        RectTransform* labelRect = parts.label->GetRectTransform();
        Fill(*labelRect);
        // The icon ends at iconSize + 14, so starting the text at iconSize + 20 leaves a gap of 6.
        // With an icon of 24 the text begins at 44.
        if (!icon.empty())
        {
            labelRect->SetOffsetMin(Vector2(iconSize + 20.0f, 0.0f));
        }
        // Long labels shrink down to size 12 at the least; the theme's button size is the upper
        // limit.
        parts.label->SetBestFit(true);
        parts.label->SetBestFitSizes(12, mTheme.GetFontSize("button"));
    }
    else if (parts.icon != nullptr)
    {
        // With no text the icon moves from the left edge to the middle. The pointer is null when
        // no icon was asked for, and such a button is left as a plain face.
        Place(*parts.icon->GetRectTransform(), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f),
              Vector2(), Vector2(iconSize, iconSize));
    }
    return parts;
}

// Builds a row of toggles joined in one group, so choosing a tab clears the others. The objects
// are named by position, "Tab 0", "Tab 1" and so on, not by label, which keeps paths stable when
// texts change.
TabParts UiLayout::Tabs(RectTransform& parent, const std::string& name, const std::vector<std::string>& labels)
{
    TabParts parts;
    RectTransform& row = Row(parent, name, 4.0f);
    Size(row, -1.0f, mTheme.GetSize("tab.height"), 1.0f, -1.0f);
    auto* rowGroup = row.GetGameObject()->GetComponent<HorizontalLayoutGroup>();
    // Overrides what Row set: the tabs share the full width and height of the strip.
    rowGroup->SetChildForceExpandWidth(true);
    rowGroup->SetChildForceExpandHeight(true);
    parts.group = row.GetGameObject()->AddComponent<ToggleGroup>();
    // Pressing the chosen tab again must not leave the group without a choice.
    parts.group->SetAllowSwitchOff(false);
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        ToggleParts tab;
        RectTransform& rt = Rect(row, "Tab " + std::to_string(i));
        Size(rt, -1.0f, -1.0f, 1.0f, 1.0f);
        tab.background = &AddImage(rt, TAB_SPRITE, mTheme.GetColor("background.panelLight"), ImageType::Sliced);
        tab.toggle = rt.GetGameObject()->AddComponent<engine::Toggle>();
        tab.toggle->SetTargetGraphic(tab.background);
        ApplyTransition(*tab.toggle);
        // The chosen tab: a brighter face and an accent strip along its bottom.
        RectTransform& marker = Rect(rt, "Chosen");
        Fill(marker);
        // The strip fades with the face, so only the chosen tab shows it.
        marker.GetGameObject()->AddComponent<CanvasGroup>();
        tab.graphic = &AddImage(marker, TAB_SPRITE, mTheme.GetColor("control"), ImageType::Sliced);
        // The marker covers the whole tab, so it has to let the pointer through to the face below.
        tab.graphic->SetRaycastTarget(false);
        RectTransform& strip = Rect(marker, "Strip");
        // Runs along the bottom edge, 4 units high and 16 narrower than the tab, which leaves 8
        // free at each end.
        Place(strip, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(), Vector2(-16.0f, 4.0f));
        AddImage(strip, PILL_SPRITE, mTheme.GetColor("highlight"), ImageType::Sliced).SetRaycastTarget(false);
        // Created after the marker so that the text stays readable on top of the chosen face.
        tab.label = &Label(rt, "Label", labels[i], "body", "text.primary", TextAnchor::MiddleCenter, "condensedBold");
        Fill(*tab.label->GetRectTransform());
        tab.toggle->SetGraphic(tab.graphic);
        tab.toggle->SetGroup(parts.group);
        // The first tab starts chosen, and no change event is raised. With no labels the loop does
        // not run and the row stays empty.
        tab.toggle->SetIsOnWithoutNotify(i == 0);
        Navigation navigation;
        navigation.mode = Navigation::Mode::Horizontal;
        tab.toggle->SetNavigation(navigation);
        parts.tabs.push_back(tab);
    }
    return parts;
}

// The toggle sits on the row, while its state colours go to the box and its on and off state to
// the check mark.
ToggleParts UiLayout::Checkbox(RectTransform& parent, const std::string& name, const std::string& label, bool on)
{
    ToggleParts parts;
    const float size = mTheme.GetSize("toggle.size");
    RectTransform& row = Row(parent, name, 12.0f);
    Size(row, -1.0f, size, 1.0f, -1.0f);
    // The whole row takes the click, the label too.
    AddImage(row, "", Color::Clear(), ImageType::Simple);
    parts.toggle = row.GetGameObject()->AddComponent<engine::Toggle>();
    RectTransform& box = Rect(row, "Box");
    // A fixed square; the label takes the remaining width of the row.
    Size(box, size, size);
    parts.background = &AddImage(box, CHECKBOX_SPRITE, mTheme.GetColor("background.field"), ImageType::Sliced);
    RectTransform& check = Rect(box, "Check");
    // Leaves 6 units between the mark and the edge of the box on each side.
    Fill(check, 6.0f);
    parts.graphic = &AddImage(check, "ui/icons/check", mTheme.GetColor("accent"), ImageType::Simple);
    parts.graphic->SetPreserveAspect(true);
    parts.graphic->SetRaycastTarget(false);
    parts.label = &Label(row, "Label", label, "body", "text.primary");
    Size(*parts.label->GetRectTransform(), -1.0f, size, 1.0f, -1.0f);
    parts.toggle->SetTargetGraphic(parts.background);
    ApplyTransition(*parts.toggle);
    parts.toggle->SetGraphic(parts.graphic);
    // The starting state is set last, when the graphic it shows or hides is already connected.
    parts.toggle->SetIsOnWithoutNotify(on);
    return parts;
}

// Works like the checkbox, but draws the two states as two layers: an off track with its knob at
// the left, and over it a complete on track with its knob at the right. The toggle only has to
// show or hide the upper layer.
ToggleParts UiLayout::Switch(RectTransform& parent, const std::string& name, const std::string& label, bool on)
{
    ToggleParts parts;
    const float height = mTheme.GetSize("toggle.size");
    const float width = mTheme.GetSize("switch.width");
    RectTransform& row = Row(parent, name, 12.0f);
    Size(row, -1.0f, height, 1.0f, -1.0f);
    // The invisible image lets the label and the gaps react to a click as well.
    AddImage(row, "", Color::Clear(), ImageType::Simple);
    parts.toggle = row.GetGameObject()->AddComponent<engine::Toggle>();
    RectTransform& track = Rect(row, "Track");
    Size(track, width, height);
    parts.background = &AddImage(track, PILL_SPRITE, mTheme.GetColor("toggle.off"), ImageType::Sliced);
    // Off: the knob on the left. On: the accent track covers it and the knob sits right.
    RectTransform& offKnob = Rect(track, "Knob Off");
    // The knob is 6 units smaller than the track and 3 units from its end, so it has the same
    // margin on all sides. A height of 36 gives a knob of 30.
    Place(offKnob, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(3.0f, 0.0f),
          Vector2(height - 6.0f, height - 6.0f));
    AddImage(offKnob, KNOB_SPRITE, mTheme.GetColor("knob"), ImageType::Simple).SetRaycastTarget(false);
    RectTransform& onTrack = Rect(track, "On");
    Fill(onTrack);
    // The group makes the knob below fade with the track.
    onTrack.GetGameObject()->AddComponent<CanvasGroup>();
    // This is the toggle's graphic. It covers the off knob completely, so that one needs no
    // switching of its own.
    parts.graphic = &AddImage(onTrack, PILL_SPRITE, mTheme.GetColor("accent"), ImageType::Sliced);
    parts.graphic->SetRaycastTarget(false);
    RectTransform& onKnob = Rect(onTrack, "Knob On");
    // Mirrors the off knob: the same size, 3 units from the right end.
    Place(onKnob, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(-3.0f, 0.0f),
          Vector2(height - 6.0f, height - 6.0f));
    AddImage(onKnob, KNOB_SPRITE, mTheme.GetColor("knob"), ImageType::Simple).SetRaycastTarget(false);
    parts.label = &Label(row, "Label", label, "body", "text.primary");
    Size(*parts.label->GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    parts.toggle->SetTargetGraphic(parts.background);
    ApplyTransition(*parts.toggle);
    parts.toggle->SetGraphic(parts.graphic);
    parts.toggle->SetIsOnWithoutNotify(on);
    return parts;
}

// The slider component drives two child rects, the fill and the handle. Each lies in an area of
// its own, because the fill uses the full width and the handle a shorter one.
SliderParts UiLayout::Slider(RectTransform& parent, const std::string& name, float min, float max, float value,
                             bool wholeNumbers)
{
    SliderParts parts;
    const float height = mTheme.GetSize("slider.height");
    RectTransform& rt = Rect(parent, name);
    Size(rt, -1.0f, height, 1.0f, -1.0f);
    // The whole height takes pointer presses; the track is a thin bar across the middle.
    Image& hitArea = AddImage(rt, "", Color::Clear(), ImageType::Simple);
    (void)hitArea;
    RectTransform& track = Rect(rt, "Track");
    Place(track, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), Vector2(0.0f, 10.0f));
    AddImage(track, PILL_SPRITE, mTheme.GetColor("track"), ImageType::Sliced).SetRaycastTarget(false);
    RectTransform& fillArea = Rect(rt, "Fill Area");
    // The same strip as the track, so the fill lies exactly over it.
    Place(fillArea, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), Vector2(0.0f, 10.0f));
    RectTransform& fill = Rect(fillArea, "Fill");
    Fill(fill);
    parts.fill = &AddImage(fill, PILL_SPRITE, mTheme.GetColor("accent"), ImageType::Sliced);
    parts.fill->SetRaycastTarget(false);
    RectTransform& handleArea = Rect(rt, "Handle Slide Area");
    Fill(handleArea);
    // The handle is as wide as the slider is high, and its centre moves along this area. With a
    // height of 32 and a width of 200 the area runs from 16 to 184, so at both ends the handle
    // stays inside the slider.
    handleArea.SetSizeDelta(Vector2(-height, 0.0f));
    RectTransform& handle = Rect(handleArea, "Handle");
    // Stretched vertically and pinned to one point horizontally; the size of (height, 0) therefore
    // makes it a square.
    Place(handle, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(), Vector2(height, 0.0f));
    parts.handle = &AddImage(handle, KNOB_SPRITE, mTheme.GetColor("knob"), ImageType::Simple);
    parts.handle->SetPreserveAspect(true);
    parts.slider = rt.GetGameObject()->AddComponent<engine::Slider>();
    parts.slider->SetTargetGraphic(parts.handle);
    ApplyTransition(*parts.slider);
    parts.slider->SetWholeNumbers(wholeNumbers);
    // Range and whole-number mode come before the value, so that a value such as 3 is judged
    // against 1 to 10 and not against the component's default range.
    parts.slider->SetRange(min, max);
    parts.slider->SetValueWithoutNotify(value);
    parts.slider->SetFillRect(&fill);
    parts.slider->SetHandleRect(&handle);
    return parts;
}

// A progress display made from a slider without a handle. It sets no range, so `value` has to fit
// the component's default one; the callers pass fractions from 0 to 1.
SliderParts UiLayout::Bar(RectTransform& parent, const std::string& name, float value, const std::string& colorKey)
{
    SliderParts parts;
    const float height = mTheme.GetSize("bar.height");
    RectTransform& rt = Rect(parent, name);
    Size(rt, -1.0f, height, 1.0f, -1.0f);
    AddImage(rt, PILL_SPRITE, mTheme.GetColor("track"), ImageType::Sliced).SetRaycastTarget(false);
    RectTransform& fillArea = Rect(rt, "Fill Area");
    // The inset of 2 leaves a rim of the track visible around the fill.
    Fill(fillArea, 2.0f);
    RectTransform& fill = Rect(fillArea, "Fill");
    Fill(fill);
    parts.fill = &AddImage(fill, PILL_SPRITE, mTheme.GetColor(colorKey), ImageType::Sliced);
    parts.fill->SetRaycastTarget(false);
    parts.slider = rt.GetGameObject()->AddComponent<engine::Slider>();
    // The bar is not interactable, and without a transition it is not tinted like a disabled
    // control.
    parts.slider->SetTransition(Selectable::Transition::None);
    parts.slider->SetInteractable(false);
    Navigation none;
    // Keeps keyboard and gamepad focus from stopping at something that cannot be operated.
    none.mode = Navigation::Mode::None;
    parts.slider->SetNavigation(none);
    parts.slider->SetValueWithoutNotify(value);
    parts.slider->SetFillRect(&fill);
    return parts;
}

// The field component and its background are on the outer rect, while both texts lie in an inner
// area that clips them.
FieldParts UiLayout::Field(RectTransform& parent, const std::string& name, const std::string& placeholder,
                           InputField::ContentType type, int characterLimit)
{
    FieldParts parts;
    RectTransform& rt = Rect(parent, name);
    Size(rt, -1.0f, mTheme.GetSize("field.height"), 1.0f, -1.0f);
    Image& background = AddImage(rt, FIELD_SPRITE, mTheme.GetColor("background.field"), ImageType::Sliced);
    RectTransform& area = Rect(rt, "Text Area");
    Fill(area);
    // Replaces the plain fill: 28 less in width and 8 less in height, which is 14 units at each
    // side and 4 above and below.
    area.SetSizeDelta(Vector2(-28.0f, -8.0f));
    // Cuts off text that is longer than the box, which the labels would otherwise draw beyond it.
    area.GetGameObject()->AddComponent<RectMask2D>();
    parts.placeholder = &Label(area, "Placeholder", placeholder, "body", "text.placeholder");
    Fill(*parts.placeholder->GetRectTransform());
    parts.text = &Label(area, "Text", "", "body", "text.primary");
    // Both labels occupy the same place; the field component gets them below as its text and its
    // placeholder.
    Fill(*parts.text->GetRectTransform());
    parts.field = rt.GetGameObject()->AddComponent<InputField>();
    parts.field->SetTargetGraphic(&background);
    ApplyTransition(*parts.field);
    parts.field->SetTextComponent(parts.text);
    parts.field->SetPlaceholder(parts.placeholder);
    // Type and limit are in place before the parts go back, so text that a caller sets comes after
    // these rules.
    parts.field->SetContentType(type);
    parts.field->SetCharacterLimit(characterLimit);
    parts.field->SetCaretColor(mTheme.GetColor("caret"));
    parts.field->SetSelectionColor(mTheme.GetColor("selection"));
    return parts;
}

// Builds the closed control and, below it, an inactive list with a single sample item. The
// dropdown component receives that list as its template and the item's label as the text to fill
// in.
DropdownParts UiLayout::Dropdown(RectTransform& parent, const std::string& name, const std::vector<std::string>& options)
{
    DropdownParts parts;
    const float height = mTheme.GetSize("button.height");
    const float itemHeight = mTheme.GetSize("dropdown.itemHeight");
    RectTransform& rt = Rect(parent, name);
    Size(rt, -1.0f, height, 1.0f, -1.0f);
    Image& background = AddImage(rt, BUTTON_SPRITE, mTheme.GetColor("control"), ImageType::Sliced);
    parts.caption = &Label(rt, "Label", "", "body", "text.primary");
    Fill(*parts.caption->GetRectTransform());
    parts.caption->GetRectTransform()->SetOffsetMin(Vector2(16.0f, 0.0f));
    // The arrow is 22 wide and ends 14 units from the right edge, so it takes up 36; stopping the
    // caption at 44 leaves a gap of 8.
    parts.caption->GetRectTransform()->SetOffsetMax(Vector2(-44.0f, 0.0f));
    Image& arrow = Icon(rt, "Arrow", "ui/icons/chevron-down", 22.0f, "text.secondary");
    Place(*arrow.GetRectTransform(), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f),
          Vector2(-14.0f, 0.0f), Vector2(22.0f, 22.0f));

    // The list template, below the dropdown, at most five items high.
    RectTransform& list = Rect(rt, "Template");
    // An empty option list counts as one row. With items 40 high, 3 options give 128, 8 options
    // give 5 * 40 + 8 = 208 and none gives 48. The extra 8 is the viewport's inset of 4 above and
    // below.
    const float listHeight = std::min<float>(5.0f, static_cast<float>(std::max<std::size_t>(options.size(), 1))) * itemHeight + 8.0f;
    // The pivot is the top edge and the anchor the dropdown's bottom edge, so the list hangs down
    // from there with a gap of 4.
    Place(list, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -4.0f),
          Vector2(0.0f, listHeight));
    AddImage(list, PANEL_SPRITE, mTheme.GetColor("background.panelLight"), ImageType::Sliced);
    auto* scroll = list.GetGameObject()->AddComponent<ScrollRect>();
    RectTransform& viewport = Rect(list, "Viewport");
    Fill(viewport, 4.0f);
    viewport.GetGameObject()->AddComponent<RectMask2D>();
    // Lets the scroll area receive the pointer between and below the items too.
    AddImage(viewport, "", Color::Clear(), ImageType::Simple);
    RectTransform& content = Rect(viewport, "Content");
    // Attached to the top of the viewport, so the content grows downwards. The height is only a
    // start value, since the size fitter below derives it from the items.
    Place(content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(), Vector2(0.0f, itemHeight));
    auto* column = content.GetGameObject()->AddComponent<VerticalLayoutGroup>();
    // Items keep their own height instead of being stretched to fill the content.
    column->SetChildForceExpandHeight(false);
    auto* fitter = content.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    scroll->SetContent(&content);
    scroll->SetViewport(&viewport);
    scroll->SetHorizontal(false);
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);

    RectTransform& item = Rect(content, "Item");
    Size(item, -1.0f, itemHeight, 1.0f, -1.0f);
    Image& itemBackground = AddImage(item, ROW_SPRITE, mTheme.GetColor("background.panelLight"), ImageType::Sliced);
    auto* itemToggle = item.GetGameObject()->AddComponent<engine::Toggle>();
    itemToggle->SetTargetGraphic(&itemBackground);
    ApplyTransition(*itemToggle);
    Image& check = Icon(item, "Item Checkmark", "ui/icons/check", 18.0f, "accent");
    Place(*check.GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f),
          Vector2(12.0f, 0.0f), Vector2(18.0f, 18.0f));
    itemToggle->SetGraphic(&check);
    Text& itemLabel = Label(item, "Item Label", "Option", "body", "text.primary");
    Fill(*itemLabel.GetRectTransform());
    // The check mark covers 12 to 30 from the left, so the label starts 10 units after it.
    itemLabel.GetRectTransform()->SetOffsetMin(Vector2(40.0f, 0.0f));
    // Switched off only after it is complete, so the template is not visible while the dropdown is
    // closed.
    list.GetGameObject()->SetActive(false);

    parts.dropdown = rt.GetGameObject()->AddComponent<engine::Dropdown>();
    parts.dropdown->SetTargetGraphic(&background);
    ApplyTransition(*parts.dropdown);
    parts.dropdown->SetCaptionText(parts.caption);
    parts.dropdown->SetTemplate(&list);
    parts.dropdown->SetItemText(&itemLabel);
    // Options are added last, when caption, template and item text are connected.
    parts.dropdown->AddOptions(options);
    return parts;
}

// Builds a vertical scrollbar without any size or position; the caller has to place it, as List
// does. The component controls the handle's rect inside the sliding area.
ScrollbarParts UiLayout::Scrollbar(RectTransform& parent, const std::string& name)
{
    ScrollbarParts parts;
    RectTransform& rt = Rect(parent, name);
    AddImage(rt, PILL_SPRITE, mTheme.GetColor("scrollbar"), ImageType::Sliced);
    RectTransform& area = Rect(rt, "Sliding Area");
    Fill(area, 2.0f);
    RectTransform& handle = Rect(area, "Handle");
    Fill(handle);
    parts.handle = &AddImage(handle, PILL_SPRITE, mTheme.GetColor("scrollbar.handle"), ImageType::Sliced);
    parts.scrollbar = rt.GetGameObject()->AddComponent<engine::Scrollbar>();
    parts.scrollbar->SetTargetGraphic(parts.handle);
    ApplyTransition(*parts.scrollbar);
    parts.scrollbar->SetDirection(engine::Scrollbar::Direction::BottomToTop);
    parts.scrollbar->SetHandleRect(&handle);
    Navigation none;
    // Focus moves past the bar, which is meant for the pointer.
    none.mode = Navigation::Mode::None;
    parts.scrollbar->SetNavigation(none);
    return parts;
}

// A vertical scroll view with a row template. `buildRow` fills the template once; callers then
// clone rowTemplate under `content` for each entry, activate the copy and fill it in.
ListParts UiLayout::List(RectTransform& parent, const std::string& name, float rowHeight,
                         const std::function<void(RectTransform& row)>& buildRow)
{
    ListParts parts;
    const float barWidth = mTheme.GetSize("scrollbar.width");
    RectTransform& rt = Rect(parent, name);
    parts.scroll = rt.GetGameObject()->AddComponent<ScrollRect>();
    RectTransform& viewport = Rect(rt, "Viewport");
    Fill(viewport);
    // Keeps the right side free for the bar plus a gap of 8: a bar of 12 units takes 20 off the
    // viewport.
    viewport.SetOffsetMax(Vector2(-(barWidth + 8.0f), 0.0f));
    viewport.GetGameObject()->AddComponent<RectMask2D>();
    AddImage(viewport, "", Color::Clear(), ImageType::Simple);
    RectTransform& content = Rect(viewport, "Content");
    // Attached to the viewport's top and as wide as it. The starting height of one row is replaced
    // by the fitter once there are rows.
    Place(content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(), Vector2(0.0f, rowHeight));
    auto* column = content.GetGameObject()->AddComponent<VerticalLayoutGroup>();
    column->SetSpacing(mTheme.GetSpacing("tight"));
    column->SetChildForceExpandHeight(false);
    auto* fitter = content.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    parts.content = &content;

    RectTransform& row = Rect(content, "Row");
    // Sized before the callback runs, so the callback can still change the row's size.
    Size(row, -1.0f, rowHeight, 1.0f, -1.0f);
    // Calling an empty std::function throws, so without a callback the template simply stays an
    // empty row.
    if (buildRow)
    {
        buildRow(row);
    }
    // The template is only a pattern to copy and must not show up as an entry.
    row.GetGameObject()->SetActive(false);
    parts.rowTemplate = row.GetGameObject();

    ScrollbarParts bar = Scrollbar(rt, "Scrollbar");
    // Stands along the right edge over the full height, in the strip that the viewport left free.
    Place(*bar.scrollbar->GetRectTransform(), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(),
          Vector2(barWidth, 0.0f));
    parts.scrollbar = bar.scrollbar;
    parts.scroll->SetContent(&content);
    parts.scroll->SetViewport(&viewport);
    // Rows are as wide as the viewport, so only vertical scrolling makes sense.
    parts.scroll->SetHorizontal(false);
    parts.scroll->SetVerticalScrollbar(bar.scrollbar);
    return parts;
}

} // namespace korveld::content
