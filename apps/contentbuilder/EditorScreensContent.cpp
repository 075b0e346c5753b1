/*
 * Builds the track editor's page as a tree of UI objects and binds the parts that must be reached
 * later to fields of the page and its elements. BuildEditorPage makes the root and the controls
 * along its edges, then calls one builder each for the control-point panel, the help line and the
 * finish panel. Those builders add their element component to a new object under the root, fill
 * its fields and return it, so the page can keep its address. Alternative faces, symbols and
 * sub-panels are built together and left inactive. Sizes are fixed numbers that must add up within
 * each panel.
 */
#include "apps/contentbuilder/EditorScreensContent.h"

#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/UiTransitionMove.h"

namespace korveld::content
{

using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::TextAnchor;
using engine::Vector2;
using engine::Vector3;

namespace
{
// Also the base of the row widths: 300 less a padding of 16 on both sides leaves the 268 that the
// title and buttons are given. A change here carries through to them and to the slide distance,
// but not to the fixed widths inside the faces.
constexpr float PANEL_WIDTH = 300.0f;
constexpr float SLIDE_SECONDS = 0.25f;

// Adds a move that starts at outOffset and ends at zero, so the place the layout gives the target
// is its resting place. Set the target's position with UiLayout::Place and pass here only the
// displacement that takes it out of view.
UiTransitionMove& Slide(RectTransform& target, const Vector3& outOffset)
{
    auto* move = target.GetGameObject()->AddComponent<UiTransitionMove>();
    move->Duration = SLIDE_SECONDS;
    move->StartOffset = outOffset;
    move->EndOffset = Vector3();
    return *move;
}

/// A face of a toggle-like button: an icon and a caption, one of several stacked in the button.
GameObject* Face(UiLayout& ui, RectTransform& button, const std::string& name, const std::string& icon,
                 const std::string& caption, const std::string& colorKey)
{
    // The face fills its button, so the faces of one button lie on top of each other and at most
    // one may be active at a time. Icon, gap and caption take 24 + 8 + 180 = 212 of the button's
    // 268.
    RectTransform& face = UiLayout::Rect(button, name);
    UiLayout::Fill(face);
    RectTransform& row = ui.Row(face, "Row", 8.0f, TextAnchor::MiddleCenter);
    UiLayout::Fill(row);
    Image& picture = ui.Icon(row, "Icon", icon, 24.0f, colorKey);
    // The icon lies over the button, so it must not catch the tap meant for it.
    picture.SetRaycastTarget(false);
    engine::Text& text = ui.Label(row, "Caption", caption, "body", colorKey, TextAnchor::MiddleLeft);
    UiLayout::Size(*text.GetRectTransform(), 180.0f, 40.0f);
    // Each face starts hidden; the returned object is the handle for showing it, and until one is
    // shown the button is blank.
    face.GetGameObject()->SetActive(false);
    return face.GetGameObject();
}

// Makes a button with no caption of its own, since its faces supply the text. The button goes out
// through the reference, straight into the caller's field, while the returned rect is the parent
// to pass to Face.
RectTransform& FaceButton(UiLayout& ui, RectTransform& parent, const std::string& name, engine::Button*& button)
{
    ButtonParts parts = ui.Button(parent, name, "", ButtonStyle::Secondary);
    UiLayout::Size(*parts.button->GetRectTransform(), PANEL_WIDTH - 32.0f, 48.0f);
    button = parts.button;
    return *parts.button->GetRectTransform();
}

/// A sub-panel with a caption and a slider, beside the control-point panel.
GameObject* SliderPanel(UiLayout& ui, RectTransform& parent, const std::string& name, engine::Text*& caption,
                        engine::Slider*& slider)
{
    // Anchored to the parent's right edge with its own left edge as pivot, the panel opens 12 to
    // the right of the parent whatever the parent's width. Both slider panels and the stamps panel
    // use this same place, so two of them active together would overlap.
    RectTransform& panel = ui.Panel(parent, name);
    UiLayout::Place(panel, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(12.0f, 0.0f),
                    Vector2(320.0f, 110.0f));
    RectTransform& column = ui.Column(panel, "Column", 8.0f, TextAnchor::UpperLeft);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 16.0f, 16.0f, 12.0f, 12.0f);
    // The caption stays empty here and is handed out with the slider, so that its text can follow
    // the slider's value. Caption, gap and slider need 30 + 8 + 32 = 70 of the 86 left inside the
    // padding.
    caption = &ui.Label(column, "Caption", "", "body", "text.primary");
    UiLayout::Size(*caption->GetRectTransform(), 280.0f, 30.0f);
    // The range 0 to 1 with 0.5 as start is a neutral setting shared by width and ice; this
    // function knows no real units.
    SliderParts parts = ui.Slider(column, "Slider", 0.0f, 1.0f, 0.5f);
    UiLayout::Size(*parts.slider->GetRectTransform(), 280.0f, 32.0f);
    slider = parts.slider;
    panel.GetGameObject()->SetActive(false);
    return panel.GetGameObject();
}

// Builds the control-point panel at the left edge, with its rows in a column and its sub-panels
// beside that column. The element component is added first because the helpers write buttons,
// captions and sliders directly into its fields.
menu::EditorPanelElement& BuildPanel(UiLayout& ui, RectTransform& root)
{
    RectTransform& panel = ui.Panel(root, "EditorPanel");
    // The height is used up exactly: 420 less 32 of padding is 388, and the title (40), six
    // buttons (6 x 48 = 288) and six gaps (60) make 388. Another row needs a taller panel.
    UiLayout::Place(panel, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(16.0f, 0.0f),
                    Vector2(PANEL_WIDTH, 420.0f));
    auto* element = panel.GetGameObject()->AddComponent<menu::EditorPanelElement>();
    // The panel spans 16 to 316 from the left edge, so an offset of -(300 + 40) = -340 brings its
    // right edge to -24, just outside the page.
    element->Transition = &Slide(panel, Vector3(-(PANEL_WIDTH + 40.0f), 0.0f, 0.0f));
    RectTransform& column = ui.Column(panel, "Column", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 16.0f, 16.0f, 16.0f, 16.0f);
    engine::Text& title = ui.Label(column, "Title", "Control point", "heading", "text.accent", TextAnchor::MiddleCenter);
    UiLayout::Size(*title.GetRectTransform(), PANEL_WIDTH - 32.0f, 40.0f);

    // One button serves every gate state, and its faces differ in icon, caption or colour.
    // FlagEnabled and FlagSlalomBoth both read "Gate" and are told apart by colour, so the fields
    // must not be swapped on the strength of the text.
    RectTransform& flags = FaceButton(ui, column, "Gate", element->ButtonFlags);
    element->FlagEnabled = Face(ui, flags, "FlagEnabled", "ui/icons/flag", "Gate", "success");
    element->FlagDisabled = Face(ui, flags, "FlagDisabled", "ui/icons/flag", "No gate", "text.secondary");
    element->FlagCannotDisable = Face(ui, flags, "FlagCannotDisable", "ui/icons/lock", "Gate (needed)", "text.primary");
    element->FlagSlalomInner = Face(ui, flags, "FlagSlalomInner", "ui/icons/flag", "Open gate", "accent");
    element->FlagSlalomBoth = Face(ui, flags, "FlagSlalomBoth", "ui/icons/flag", "Gate", "accent");
    element->FlagSlalomVertical = Face(ui, flags, "FlagSlalomVertical", "ui/icons/flag", "Vertical gate", "accent");

    // Built like the gate button. The lock icon marks the state in which the choice is not
    // available, as opposed to a split time that is merely off.
    RectTransform& split = FaceButton(ui, column, "Splittime", element->ButtonSplittime);
    element->SplittimeEnabled = Face(ui, split, "SplittimeEnabled", "ui/icons/clock", "Split time", "success");
    element->SplittimeDisabled = Face(ui, split, "SplittimeDisabled", "ui/icons/clock", "No split time", "text.secondary");
    element->SplittimeCannotEnable =
        Face(ui, split, "SplittimeCannotEnable", "ui/icons/lock", "No split time here", "text.secondary");

    ButtonParts width = ui.Button(column, "Width", "Width", ButtonStyle::Secondary, "ui/icons/chevron-right");
    UiLayout::Size(*width.button->GetRectTransform(), PANEL_WIDTH - 32.0f, 48.0f);
    element->ButtonWidth = width.button;
    ButtonParts ice = ui.Button(column, "Ice", "Ice", ButtonStyle::Secondary, "ui/icons/chevron-right");
    UiLayout::Size(*ice.button->GetRectTransform(), PANEL_WIDTH - 32.0f, 48.0f);
    element->ButtonIce = ice.button;
    ButtonParts stamps = ui.Button(column, "Stamps", "Stamps", ButtonStyle::Secondary, "ui/icons/chevron-right");
    UiLayout::Size(*stamps.button->GetRectTransform(), PANEL_WIDTH - 32.0f, 48.0f);
    element->ButtonStamps = stamps.button;
    ButtonParts remove = ui.Button(column, "Remove", "Remove point", ButtonStyle::Danger, "ui/icons/trash");
    UiLayout::Size(*remove.button->GetRectTransform(), PANEL_WIDTH - 32.0f, 48.0f);
    element->ButtonRemove = remove.button;
    // The button's object is kept beside the button itself, so the whole row can be hidden without
    // going through the button component.
    element->Remove = remove.button->GetGameObject();

    // The sub-panels are children of the panel, not of its column: they stay out of the column's
    // stacking, yet move and hide along with the panel.
    element->PanelWidth = SliderPanel(ui, panel, "PanelWidth", element->TextWidth, element->SliderWidth);
    element->PanelIce = SliderPanel(ui, panel, "PanelIce", element->TextIce, element->SliderIce);
    RectTransform& stampsPanel = ui.Panel(panel, "PanelStamps");
    UiLayout::Place(stampsPanel, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.0f, 0.5f), Vector2(12.0f, 0.0f),
                    Vector2(320.0f, 80.0f));
    engine::Text& none = ui.Label(stampsPanel, "Text", "No stamps yet.", "body", "text.secondary",
                                  TextAnchor::MiddleCenter);
    UiLayout::Fill(*none.GetRectTransform(), 12.0f);
    stampsPanel.GetGameObject()->SetActive(false);
    element->PanelStamps = stampsPanel.GetGameObject();
    return *element;
}

// Builds the bar at the bottom centre. Its text starts empty and is filled through ShortInfoText.
// Text, gap and help button take 740 + 12 + 48 = 800 of the 828 inside the padding, and the height
// of 48 fits exactly.
menu::TrackEditorInfoElement& BuildHelpLine(UiLayout& ui, RectTransform& root)
{
    RectTransform& line = ui.Panel(root, "InfoElement");
    UiLayout::Place(line, Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f, 16.0f),
                    Vector2(860.0f, 64.0f));
    auto* element = line.GetGameObject()->AddComponent<menu::TrackEditorInfoElement>();
    RectTransform& row = ui.Row(line, "Row", 12.0f, TextAnchor::MiddleLeft);
    UiLayout::Fill(row);
    UiLayout::Pad(row, 20.0f, 12.0f, 8.0f, 8.0f);
    element->ShortInfoText = &ui.Label(row, "ShortInfoText", "", "body", "text.primary");
    UiLayout::Size(*element->ShortInfoText->GetRectTransform(), 740.0f, 48.0f, 1.0f);
    ButtonParts help = ui.Button(row, "Help", "", ButtonStyle::Flat, "ui/icons/info");
    UiLayout::Size(*help.button->GetRectTransform(), 48.0f, 48.0f);
    element->ButtonHelp = help.button;
    return *element;
}

// Builds the closing dialog inside a holder that fills the page. The element sits on the holder
// rather than on the panel, so the shade stays in place while the panel alone slides.
menu::TrackEditorFinishElement& BuildFinishPanel(UiLayout& ui, RectTransform& root)
{
    RectTransform& holder = UiLayout::Rect(root, "FinishPanel");
    UiLayout::Fill(holder);
    auto* element = holder.GetGameObject()->AddComponent<menu::TrackEditorFinishElement>();
    Image& shade = ui.Background(holder, "Background", "ui/widgets/white", "background.blocker");
    shade.SetRaycastTarget(true);
    // The holder is active and covers the whole page, so the shade starts disabled to keep the
    // editor visible; once enabled it also catches taps beside the panel.
    shade.SetEnabled(false);
    element->Background = &shade;
    RectTransform& panel = ui.Panel(holder, "Panel");
    UiLayout::Place(panel, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), Vector2(460.0f, 236.0f));
    // The panel is centred and 236 high, so its top edge lies 118 above the centre. Moved down by
    // 560 it is 442 below the centre, which clears a page up to 884 high.
    element->PanelTransition = &Slide(panel, Vector3(0.0f, -560.0f, 0.0f));
    RectTransform& column = ui.Column(panel, "Column", 12.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 24.0f, 24.0f, 20.0f, 20.0f);
    RectTransform& status = ui.Row(column, "Status", 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(status, 400.0f, 48.0f);
    element->IconOk = ui.Icon(status, "IconOk", "ui/icons/check", 32.0f, "success").GetGameObject();
    element->IconWarning = ui.Icon(status, "IconWarning", "ui/icons/warning", 32.0f, "danger").GetGameObject();
    element->StatusText = &ui.Label(status, "StatusText", "", "heading", "text.primary");
    UiLayout::Size(*element->StatusText->GetRectTransform(), 320.0f, 48.0f);
    // Each row carries the address of the element field that receives its button, so a new button
    // needs a field, a row here and room in the grid.
    struct
    {
        const char* name;
        const char* label;
        ButtonStyle style;
        engine::Button** slot;
    } buttons[] = {{"Save", "Save", ButtonStyle::Primary, &element->ButtonSave},
                   {"Delete", "Delete", ButtonStyle::Danger, &element->ButtonDelete},
                   {"Discard", "Discard changes", ButtonStyle::Secondary, &element->ButtonDiscard},
                   {"Cancel", "Cancel", ButtonStyle::Flat, &element->ButtonCancel}};
    // Two cells and their gap take 196 + 12 + 196 = 404 of the 412 available, and two rows take 52
    // + 12 + 52 = 116 of 120. A fifth button would start a third row and outgrow this height.
    RectTransform& grid = ui.Grid(column, "Buttons", Vector2(196.0f, 52.0f), Vector2(12.0f, 12.0f), 2);
    UiLayout::Size(grid, 412.0f, 120.0f);
    for (const auto& b : buttons)
    {
        *b.slot = ui.Button(grid, b.name, b.label, b.style).button;
    }
    return *element;
}
} // namespace

menu::CreateTrack& BuildEditorPage(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = UiLayout::Rect(pages, "CreateTrack");
    UiLayout::Fill(root);
    auto* page = root.GetGameObject()->AddComponent<menu::CreateTrack>();
    // The page component lives on the same object it names as its UI root, so deactivating that
    // root deactivates the page's own object too.
    page->EditorUIRoot = root.GetGameObject();

    // Top bar: back (and the developer import) on the left; validity and view on the right.
    ButtonParts back = ui.Button(root, "Back", "Back", ButtonStyle::Secondary, "ui/icons/chevron-left");
    UiLayout::Place(*back.button->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                    Vector2(16.0f, -16.0f), Vector2(150.0f, 52.0f));
    page->ButtonBack = back.button;
    // Beside it the developer import (the page shows it in development builds with the back office on).
    ButtonParts import = ui.Button(root, "Import", "Import", ButtonStyle::Secondary);
    UiLayout::Place(*import.button->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                    Vector2(182.0f, -16.0f), Vector2(150.0f, 52.0f));
    import.button->GetGameObject()->SetActive(false);
    page->ButtonImport = import.button;

    ButtonParts validity = ui.Button(root, "Validity", "", ButtonStyle::Secondary);
    RectTransform& validityRect = *validity.button->GetRectTransform();
    UiLayout::Place(validityRect, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(-16.0f, -16.0f), Vector2(64.0f, 64.0f));
    page->ButtonValidity = validity.button;
    // The three symbols share the validity button's area and start hidden, so one at most should
    // be shown. The inset of 12 leaves each of them 40 of the button's 64.
    const struct
    {
        const char* name;
        const char* icon;
        const char* color;
        engine::GameObject** slot;
    } symbols[] = {{"SymbolTrackValid", "ui/icons/check", "success", &page->SymbolTrackValid},
                   {"SymbolTrackBuilding", "ui/icons/flag", "accent", &page->SymbolTrackBuilding},
                   {"SymbolTrackInvalid", "ui/icons/warning", "danger", &page->SymbolTrackInvalid}};
    for (const auto& s : symbols)
    {
        RectTransform& holder = UiLayout::Rect(validityRect, s.name);
        UiLayout::Fill(holder, 12.0f);
        Image& icon = ui.Background(holder, "Icon", s.icon, s.color);
        // Keeps taps on the symbol going to the validity button beneath it.
        icon.SetRaycastTarget(false);
        holder.GetGameObject()->SetActive(false);
        *s.slot = holder.GetGameObject();
    }

    ButtonParts view = ui.Button(root, "View", "3D", ButtonStyle::Secondary, "ui/icons/mountain");
    // The validity button reaches from 16 to 80 off the right edge, so 96 leaves a gap of 16
    // between the two.
    UiLayout::Place(*view.button->GetRectTransform(), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(-96.0f, -16.0f), Vector2(120.0f, 64.0f));
    page->ButtonView = view.button;

    // Zoom on the right edge.
    RectTransform& zoom = ui.Panel(root, "Zoom");
    UiLayout::Place(zoom, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(-16.0f, 0.0f),
                    Vector2(180.0f, 156.0f));
    RectTransform& zoomColumn = ui.Column(zoom, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(zoomColumn);
    UiLayout::Pad(zoomColumn, 12.0f, 12.0f, 12.0f, 12.0f);
    // Text and slider start in agreement: 100% beside a slider at its maximum of 1.
    page->TextZoom = &ui.Label(zoomColumn, "TextZoom", "Zoom: 100%", "body", "text.primary", TextAnchor::MiddleCenter);
    UiLayout::Size(*page->TextZoom->GetRectTransform(), 156.0f, 30.0f);
    SliderParts slider = ui.Slider(zoomColumn, "SliderZoom", 0.0f, 1.0f, 1.0f);
    UiLayout::Size(*slider.slider->GetRectTransform(), 156.0f, 32.0f);
    // The slider only displays the zoom; input comes from the two buttons below it.
    slider.slider->SetInteractable(false);
    page->SliderZoom = slider.slider;
    RectTransform& zoomButtons = ui.Row(zoomColumn, "Buttons", 8.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(zoomButtons, 156.0f, 52.0f);
    ButtonParts zoomIn = ui.Button(zoomButtons, "ZoomIn", "", ButtonStyle::Secondary, "ui/icons/plus");
    UiLayout::Size(*zoomIn.button->GetRectTransform(), 70.0f, 52.0f);
    page->ButtonZoomIn = zoomIn.button;
    ButtonParts zoomOut = ui.Button(zoomButtons, "ZoomOut", "", ButtonStyle::Secondary, "ui/icons/minus");
    UiLayout::Size(*zoomOut.button->GetRectTransform(), 70.0f, 52.0f);
    page->ButtonZoomOut = zoomOut.button;

    // The elements are created under the page's root, and the page stores plain pointers to them,
    // so they must not be destroyed separately while the page is in use.
    page->EditorPanel = &BuildPanel(ui, root);
    page->InfoElement = &BuildHelpLine(ui, root);
    page->FinishPanel = &BuildFinishPanel(ui, root);
    return *page;
}

} // namespace korveld::content
