/*
 * Builds the menu's whole interface and its 3D places and enters both into the menu manager.
 * BuildMenuInterface creates the canvas with one container for pages and one for popups, builds
 * the framework's own popups and development page, then lets the other content builders add
 * theirs. The popups built here start from PopupShell, which supplies blocker, window, content
 * column and opening transition, and fill that column with rows. AddMenuSceneLocations is a
 * separate step: it gives the manager the camera, the camera places and the clickable triggers.
 * The manager keeps plain pointers, so the built objects have to outlive its use of them.
 */
#include "apps/contentbuilder/MenuContent.h"
#include "apps/contentbuilder/EditorScreensContent.h"

#include "apps/contentbuilder/AccountContent.h"
#include "apps/contentbuilder/BackofficeContent.h"
#include "apps/contentbuilder/MainScreenContent.h"
#include "apps/contentbuilder/CourseScreensContent.h"
#include "apps/contentbuilder/RaceScreensContent.h"
#include "apps/contentbuilder/CollectionScreensContent.h"
#include "apps/contentbuilder/CompetitionScreensContent.h"
#include "apps/contentbuilder/ProfileScreensContent.h"

#include "apps/contentbuilder/ProceduralMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "game/core/WorldTrigger.h"
#include "game/menu/MenuSkier.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/core/ConfigOptionPopup.h"
#include "engine/ui/DatePicker.h"
#include "game/core/DateTimePopup.h"
#include "game/core/DialogPopup.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/LicensePopup.h"
#include "game/core/LoadingPopup.h"
#include "game/core/MenuDevPage.h"
#include "game/core/MenuManager.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/NotificationsPopup.h"
#include "game/core/UiTransitionScale.h"

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
constexpr float POPUP_OPEN_SECONDS = 0.18f;
// Applied on all four sides of a popup window, so the column inside is 48 smaller than the window
// each way; the row heights below have to fit into that.
constexpr float WINDOW_PADDING = 24.0f;

/// A popup's frame: a full-screen blocker (it takes the clicks meant for the page below) and a centred window
/// whose content column is answered; the window grows in with a scale transition on the popup's object.
struct Shell
{
    // The root carries the popup's component, the window has the visible size and takes hidden
    // templates, the column takes the rows. The pointers refer to objects in the widget tree, so a
    // Shell can be copied and dropped.
    RectTransform* root = nullptr;
    RectTransform* window = nullptr;
    RectTransform* column = nullptr;
};

// Makes the blocker before the window, so the window lies over it. The size is that of the window
// with its padding: a 640 x 300 popup leaves 592 x 252 for its rows, with 14 between them. The
// caller adds the popup's own component to the root.
Shell PopupShell(UiLayout& ui, RectTransform& parent, const std::string& name, const Vector2& size)
{
    Shell shell;
    RectTransform& root = UiLayout::Rect(parent, name);
    UiLayout::Fill(root);
    Image& blocker = ui.Background(root, "Blocker", "ui/widgets/white", "background.blocker");
    blocker.SetRaycastTarget(true);
    RectTransform& window = ui.Panel(root, "Window");
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), size);
    RectTransform& column = ui.Column(window, "Column", 14.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, WINDOW_PADDING, WINDOW_PADDING, WINDOW_PADDING, WINDOW_PADDING);
    auto* grow = root.GetGameObject()->AddComponent<UiTransitionScale>();
    // The transition sits on the root but scales only the window, so the blocker covers the page
    // at full size from the start.
    grow->Target = window.GetTransform();
    grow->Duration = POPUP_OPEN_SECONDS;
    grow->OutScale = Vector3(0.85f, 0.85f, 1.0f);
    grow->TweenFunction = TweenMethods::TweenType::easeOutCubic;
    shell.root = &root;
    shell.window = &window;
    shell.column = &column;
    return shell;
}

// Adds a text row of fixed height that fills the width of its layout parent. The -1 leaves the
// preferred width unset and the flexible width of 1 takes what is free, so the parent has to be a
// row or column. Wrapping is not set here; callers with longer texts switch it on.
Text& Line(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& text, float height,
           const std::string& size = "body", const std::string& color = "text.primary",
           TextAnchor alignment = TextAnchor::MiddleCenter)
{
    Text& label = ui.Label(parent, name, text, size, color, alignment);
    UiLayout::Size(*label.GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    return label;
}

// Adds a button row as high as the theme's button.height. Force-expand is switched on, so spare
// width is divided among the buttons, however many there are.
RectTransform& ButtonRow(UiLayout& ui, RectTransform& parent, const std::string& name)
{
    RectTransform& row = ui.Row(parent, name, 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(row, -1.0f, ui.GetTheme().GetSize("button.height"), 1.0f, -1.0f);
    row.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(true);
    return row;
}

// Builds a text with one OK button. Of the 252 units inside the window the message takes 170 and
// the gap 14, which leaves 68 for the button row.
ErrorMessagePopup& BuildMessagePopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "ErrorMessagePopup", Vector2(640.0f, 300.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<ErrorMessagePopup>();
    popup->MessageText = &Line(ui, *shell.column, "Message", "", 170.0f);
    popup->MessageText->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonOk = ui.Button(buttons, "Ok", "OK").button;
    return *popup;
}

// Builds a question whose buttons are not known yet: the row stays empty, and the popup gets it as
// ButtonSpace together with a hidden button to copy. The inner height is divided as in the message
// popup.
DialogPopup& BuildDialogPopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "DialogPopup", Vector2(720.0f, 300.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<DialogPopup>();
    popup->MessageText = &Line(ui, *shell.column, "Message", "", 170.0f);
    popup->MessageText->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonSpace = &buttons;
    // The option button template lives outside the button row, so clearing the row keeps it.
    RectTransform& templates = UiLayout::Rect(*shell.window, "Templates");
    ButtonParts option = ui.Button(templates, "Option", "Option", ButtonStyle::Secondary);
    option.button->GetGameObject()->SetActive(false);
    templates.GetGameObject()->SetActive(false);
    popup->ButtonTemplate = option.button->GetGameObject();
    return *popup;
}

// Builds the progress popup; it has no button of its own and is marked as not cancellable. The
// texts need 50 + 14 + 44 = 108 of the 122 units inside the window.
LoadingPopup& BuildLoadingPopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "LoadingPopup", Vector2(520.0f, 170.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<LoadingPopup>();
    popup->AllowCancel = false;
    popup->TextMessage = &Line(ui, *shell.column, "Message", "", 50.0f);
    popup->TextProgress = &Line(ui, *shell.column, "Progress", "0%", 44.0f, "heading", "text.accent");
    return *popup;
}

// Builds the text entry. The height of 272 splits into 48 padding, 42 for three gaps, 40 title and
// 44 info, which leaves 98 for the field and the button row; a further row needs a taller window.
InputFieldPopup& BuildInputFieldPopup(UiLayout& ui, RectTransform& parent)
{
    // As tall as its rows (title, field, two lines of info, buttons) with the padding, so no empty band is left below.
    Shell shell = PopupShell(ui, parent, "InputFieldPopup", Vector2(640.0f, 272.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<InputFieldPopup>();
    popup->TitleText = &Line(ui, *shell.column, "Title", "", 40.0f, "heading", "text.accent");
    FieldParts field = ui.Field(*shell.column, "Field", "");
    popup->InputField = field.field;
    popup->PlaceholderText = field.placeholder;
    popup->InfoText = &Line(ui, *shell.column, "Info", "", 44.0f, "small", "text.secondary");
    popup->InfoText->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonCancel = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Secondary).button;
    ButtonParts ok = ui.Button(buttons, "Ok", "OK");
    popup->Button = ok.button;
    popup->ButtonText = ok.label;
    return *popup;
}

// Builds a list of options without title or button row. Window, full-screen root and column are
// all handed to the popup. The single row built here is only a template, so the list is empty
// until copies are put into Content.
ConfigOptionPopup& BuildConfigOptionPopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "ConfigOptionPopup", Vector2(520.0f, 430.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<ConfigOptionPopup>();
    popup->Window = shell.window;
    popup->Background = shell.root;
    auto* column = shell.column->GetGameObject()->GetComponent<VerticalLayoutGroup>();
    // Spacing and row height come from ConfigOptionPopup's own constants, so layout and popup
    // share one value each. The padding goes from the shell's 24 down to 5.
    column->SetSpacing(ConfigOptionPopup::ROW_GAP);
    UiLayout::Pad(*shell.column, 5.0f, 5.0f, 5.0f, 5.0f);
    popup->Content = shell.column;
    RectTransform& templates = UiLayout::Rect(*shell.window, "Templates");
    templates.GetGameObject()->SetActive(false);
    ButtonParts row = ui.Button(templates, "Option", "Option", ButtonStyle::Secondary);
    UiLayout::Size(*row.button->GetRectTransform(), -1.0f, ConfigOptionPopup::ROW_HEIGHT, 1.0f, -1.0f);
    auto* element = row.button->GetGameObject()->AddComponent<ConfigOptionElement>();
    element->Name = row.label;
    element->Button = row.button;
    row.button->GetGameObject()->SetActive(false);
    popup->ElementTemplate = row.button->GetGameObject();
    return *popup;
}

// Builds the same kind of chooser with icon buttons side by side. The options go into a row inside
// the shell's column, so Content is that row and not the column. The inner height of 212 holds the
// row's 200, and the buttons are 190 high.
VisualOptionPopup& BuildVisualOptionPopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "VisualOptionPopup", Vector2(920.0f, 260.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<VisualOptionPopup>();
    popup->Window = shell.window;
    popup->Background = shell.root;
    RectTransform& row = ui.Row(*shell.column, "Options", ConfigOptionPopup::ROW_GAP,
                                                       TextAnchor::MiddleCenter);
    UiLayout::Size(row, -1.0f, 200.0f, 1.0f, -1.0f);
    popup->Content = &row;
    RectTransform& templates = UiLayout::Rect(*shell.window, "Templates");
    templates.GetGameObject()->SetActive(false);
    ButtonParts option = ui.Button(templates, "Option", "Option", ButtonStyle::Secondary,
                                                          "ui/icons/star");
    UiLayout::Size(*option.button->GetRectTransform(), VisualOptionPopup::BUTTON_WIDTH - 10.0f, 190.0f);
    auto* element = option.button->GetGameObject()->AddComponent<OptionButtonElement>();
    element->Name = option.label;
    element->Icon = option.icon;
    element->Button = option.button;
    option.button->GetGameObject()->SetActive(false);
    popup->ElementTemplate = option.button->GetGameObject();
    return *popup;
}

// Builds help pages in a horizontal strip, with dots and buttons below. A page is 852 wide, the
// window's 900 less twice 24, so one page fills the view. In height, 560 - 48 = 512 hold the
// strip's 380, two gaps of 14 and 104 for the two button rows.
HelpPopup& BuildHelpPopup(UiLayout& ui, RectTransform& parent)
{
    UiLayout& layout = ui;
    Shell shell = PopupShell(ui, parent, "HelpPopup", Vector2(900.0f, 560.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<HelpPopup>();

    // The strip of pages: a horizontal scroll view whose content holds one viewport-wide page per help page.
    RectTransform& strip = UiLayout::Rect(*shell.column, "Strip");
    UiLayout::Size(strip, -1.0f, 380.0f, 1.0f, -1.0f);
    auto* scroll = strip.GetGameObject()->AddComponent<ScrollRect>();
    strip.GetGameObject()->AddComponent<RectMask2D>();
    RectTransform& content = UiLayout::Rect(strip, "Content");
    // Anchored to the left edge over the full height, with the pivot at the left, so the content
    // grows to the right as pages are added. The 852 is the width of one page.
    UiLayout::Place(content, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(), Vector2(852.0f, 0.0f));
    auto* pages = content.GetGameObject()->AddComponent<HorizontalLayoutGroup>();
    pages->SetChildForceExpandWidth(false);
    auto* fitter = content.GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    scroll->SetContent(&content);
    scroll->SetViewport(&strip);
    scroll->SetVertical(false);
    scroll->SetInertia(false);
    popup->Content = &content;
    popup->ScrollRect = scroll;

    RectTransform& page = layout.Column(content, "Page", 10.0f);
    UiLayout::Size(page, 852.0f, 380.0f);
    auto* element = page.GetGameObject()->AddComponent<HelpElement>();
    element->TextTitle = &Line(ui, page, "Title", "", 40.0f, "heading", "text.accent", TextAnchor::MiddleLeft);
    RectTransform& body = layout.Row(page, "Body", 16.0f);
    UiLayout::Size(body, -1.0f, 320.0f, 1.0f, -1.0f);
    // Picture and both texts stand in one row. With the picture and one text showing, that text
    // gets 852 - 200 - 16 = 636 units; with all three active, both texts would have to share the
    // rest.
    element->ImageCustom = &layout.Icon(body, "Picture", "ui/icons/info", 200.0f);
    element->TextMainImage = &Line(ui, body, "TextBesidePicture", "", 320.0f, "body", "text.primary", TextAnchor::UpperLeft);
    element->TextMainLarge = &Line(ui, body, "Text", "", 320.0f, "body", "text.primary", TextAnchor::UpperLeft);
    for (Text* text : {element->TextMainImage, element->TextMainLarge})
    {
        text->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    }
    // The template lies in the strip's own content, so code that empties Content has to spare it;
    // inactive, it takes no width. The dot template below stands in DotRoot in the same way.
    page.GetGameObject()->SetActive(false);
    popup->HelpElementTemplate = page.GetGameObject();

    RectTransform& controls = ButtonRow(ui, *shell.column, "Controls");
    popup->ButtonPrev = layout.Button(controls, "Prev", "", ButtonStyle::Secondary, "ui/icons/chevron-left").button;
    RectTransform& dots = layout.Row(controls, "Dots", 8.0f, TextAnchor::MiddleCenter);
    popup->DotRoot = &dots;
    RectTransform& dot = UiLayout::Rect(dots, "Dot");
    UiLayout::Size(dot, 14.0f, 14.0f);
    auto* dotElement = dot.GetGameObject()->AddComponent<DotElement>();
    dotElement->DotImage = &layout.Background(dot, "Image", "ui/widgets/knob", "knob");
    dot.GetGameObject()->SetActive(false);
    popup->DotElementTemplate = dot.GetGameObject();
    popup->ButtonNext = layout.Button(controls, "Next", "", ButtonStyle::Secondary, "ui/icons/chevron-right").button;
    popup->ButtonClose = layout.Button(controls, "Close", "Close").button;

    RectTransform& support = ButtonRow(ui, *shell.column, "Support");
    popup->ButtonForum = layout.Button(support, "Forum", "Forum", ButtonStyle::Flat).button;
    popup->ButtonMail = layout.Button(support, "Mail", "E-mail", ButtonStyle::Flat).button;
    popup->ButtonChat = layout.Button(support, "Chat", "Chat", ButtonStyle::Flat).button;
    return *popup;
}

// Builds the notification list. Title 40, list 420 and two gaps of 14 take 488 of the 552 units
// inside the window, leaving 64 for the close button. The callback describes one row; the list
// answers it as rowTemplate, which the popup gets together with the scroll content.
NotificationsPopup& BuildNotificationsPopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "NotificationsPopup", Vector2(820.0f, 600.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<NotificationsPopup>();
    Line(ui, *shell.column, "Title", "Notifications", 40.0f, "heading", "text.accent");
    ListParts list = ui.List(*shell.column, "List", 120.0f,
                             [&](RectTransform& row)
                             {
                                 ui.Background(row, "Background", "ui/widgets/panel", "background.panelLight");
                                 auto* element = row.GetGameObject()->AddComponent<NotificationListElement>();
                                 RectTransform& body = ui.Row(row, "Body", 14.0f, TextAnchor::MiddleLeft);
                                 UiLayout::Fill(body);
                                 UiLayout::Pad(body, 14.0f, 14.0f, 10.0f, 10.0f);
                                 element->ImageIcon = &ui.Icon(body, "Icon", "ui/icons/star", 72.0f);
                                 RectTransform& texts = ui.Column(body, "Texts", 4.0f);
                                 UiLayout::Size(texts, -1.0f, 100.0f, 1.0f, -1.0f);
                                 RectTransform& header = ui.Row(texts, "Header", 12.0f);
                                 UiLayout::Size(header, -1.0f, 28.0f, 1.0f, -1.0f);
                                 element->TextFrom = &Line(ui, header, "From", "", 28.0f, "small", "text.secondary",
                                                           TextAnchor::MiddleLeft);
                                 element->TextDate = &Line(ui, header, "Date", "", 28.0f, "small", "text.secondary",
                                                           TextAnchor::MiddleRight);
                                 element->TextSubject = &Line(ui, texts, "Subject", "", 60.0f, "body", "text.primary",
                                                              TextAnchor::UpperLeft);
                                 element->TextSubject->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
                                 RectTransform& buttons = ui.Column(body, "Buttons", 8.0f, TextAnchor::MiddleCenter);
                                 // A flexible width of 0 keeps the button column at 150 while the
                                 // texts take the rest: 820 less 48 window padding, 28 row
                                 // padding, 72 icon, 150 buttons and two gaps of 14 leaves at most
                                 // 494.
                                 UiLayout::Size(buttons, 150.0f, 100.0f, 0.0f, -1.0f);
                                 element->ButtonOk = ui.Button(buttons, "Ok", "Ok").button;
                                 element->ButtonDeny = ui.Button(buttons, "Deny", "Deny", ButtonStyle::Secondary).button;
                             });
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 420.0f, 1.0f, -1.0f);
    popup->ScrollViewContent = list.content;
    popup->ElementTemplate = list.rowTemplate;
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonClose = ui.Button(buttons, "Close", "Close", ButtonStyle::Secondary).button;
    return *popup;
}

// Builds the date and time chooser: one column per picker field with an up button, the value and a
// down button, then help, cancel and done. Title 40, picker 190 and two gaps of 14 take 258 of the
// 316 units inside the window.
DateTimePopup& BuildDateTimePopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "DateTimePopup", Vector2(720.0f, 364.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<DateTimePopup>();
    Line(ui, *shell.column, "Title", "Date and time", 40.0f, "heading", "text.accent");
    RectTransform& fields = ui.Row(*shell.column, "Picker", 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(fields, -1.0f, 190.0f, 1.0f, -1.0f);
    auto* picker = fields.GetGameObject()->AddComponent<DatePicker>();
    // Text that follows each field: a dot after fields 0 and 1, a colon after field 3, nothing
    // after 2 and 4. When FIELD_COUNT grows, this list has to grow with it, since the loop reads
    // the first character of every entry.
    const char* separators[DatePicker::FIELD_COUNT] = {".", ".", "", ":", ""};
    for (int i = 0; i < DatePicker::FIELD_COUNT; ++i)
    {
        const std::string name = DatePicker::FieldName(i);
        // The year gets 120 instead of 84 for its longer number. Five fields then need 4 x 84 +
        // 120, plus 3 x 16 for the separators and 7 gaps of 10: 574 of the 672 units inside the
        // window.
        const float width = i == static_cast<int>(DatePicker::Field::Year) ? 120.0f : 84.0f;
        RectTransform& column = ui.Column(fields, name, 6.0f, TextAnchor::MiddleCenter);
        UiLayout::Size(column, width, 190.0f);
        picker->UpButtons[i] = ui.Button(column, "Up", "", ButtonStyle::Secondary, "ui/icons/chevron-up").button;
        picker->Texts[i] = &Line(ui, column, "Value", "00", 60.0f, "heading", "text.primary");
        picker->DownButtons[i] = ui.Button(column, "Down", "", ButtonStyle::Secondary, "ui/icons/chevron-down").button;
        if (separators[i][0] != '\0')
        {
            Text& separator = Line(ui, fields, name + "Separator", separators[i], 60.0f, "heading", "text.secondary");
            UiLayout::Size(*separator.GetRectTransform(), 16.0f, 60.0f);
        }
    }
    // Stands after the loop, when every button and text of the picker has been set.
    picker->Wire();
    popup->DateTimePicker = picker;
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonHelp = ui.Button(buttons, "Help", "Help", ButtonStyle::Flat, "ui/icons/info").button;
    popup->ButtonCancel = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Secondary).button;
    popup->ButtonDone = ui.Button(buttons, "Done", "Done").button;
    return *popup;
}

// Shows a long text as a scrolled list of lines, not as one large label: the popup gets a line
// template, the content to fill and the scroll view. The list takes 490 of the 572 units inside
// the window, and after the gap 68 stay for the button.
LicensePopup& BuildLicensePopup(UiLayout& ui, RectTransform& parent)
{
    Shell shell = PopupShell(ui, parent, "LicensePopup", Vector2(900.0f, 620.0f));
    auto* popup = shell.root->GetGameObject()->AddComponent<LicensePopup>();
    ListParts list = ui.List(*shell.column, "Text", 30.0f,
                             [&](RectTransform& row)
                             {
                                 Text& line = ui.Label(row, "Line", "", "body", "text.primary", TextAnchor::UpperLeft);
                                 UiLayout::Fill(*line.GetRectTransform());
                                 line.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
                             });
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 490.0f, 1.0f, -1.0f);
    popup->Content = list.content;
    popup->LineTemplate = list.rowTemplate;
    popup->Scrollrect = list.scroll;
    RectTransform& buttons = ButtonRow(ui, *shell.column, "Buttons");
    popup->ButtonOk = ui.Button(buttons, "Ok", "OK").button;
    return *popup;
}

// Builds the message strip at the top centre, 12 below the edge. Button and overlay component sit
// on the panel itself, so the whole 640 x 64 area is the button. It has no blocker, so the rest of
// the page stays usable.
NotificationOverlay& BuildBanner(UiLayout& ui, RectTransform& parent)
{
    UiLayout& layout = ui;
    RectTransform& banner = layout.Panel(parent, "NotificationOverlay", "background.panelLight");
    UiLayout::Place(banner, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -12.0f),
                    Vector2(640.0f, 64.0f));
    auto* overlay = banner.GetGameObject()->AddComponent<NotificationOverlay>();
    auto* button = banner.GetGameObject()->AddComponent<Button>();
    overlay->MessageButton = button;
    Text& text = layout.Label(banner, "Message", "", "body", "text.primary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*text.GetRectTransform(), 12.0f);
    overlay->MessageText = &text;
    return *overlay;
}

// Builds a page with one button per menu framework feature, in two columns, and a status line.
// Inside the panel 492 units are free: title 36, columns 392, status 30 and two gaps of 8 take
// 474. The seven buttons on the left, with six gaps of 8, can be about 49 high. The page shares
// the login page's location.
MenuDevPage& BuildDevPage(UiLayout& ui, RectTransform& parent)
{
    UiLayout& layout = ui;
    RectTransform& root = UiLayout::Rect(parent, "MenuDevPage");
    UiLayout::Fill(root);
    auto* page = root.GetGameObject()->AddComponent<MenuDevPage>();
    page->SceneLocation = MenuSceneManager::EPage::Login;
    RectTransform& panel = layout.Panel(root, "Panel");
    UiLayout::Place(panel, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, -36.0f),
                    Vector2(900.0f, 520.0f));
    RectTransform& column = layout.Column(panel, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 24.0f, 24.0f, 14.0f, 14.0f);
    Line(ui, column, "Title", "Menu framework", 36.0f, "heading", "text.accent");
    RectTransform& sides = layout.Row(column, "Buttons", 16.0f, TextAnchor::UpperCenter);
    UiLayout::Size(sides, -1.0f, 392.0f, 1.0f, -1.0f);
    sides.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(true);
    RectTransform& left = layout.Column(sides, "Left", 8.0f, TextAnchor::UpperCenter);
    RectTransform& right = layout.Column(sides, "Right", 8.0f, TextAnchor::UpperCenter);
    page->ButtonDialog = layout.Button(left, "Dialog", "Dialog with three options").button;
    page->ButtonMessage = layout.Button(left, "Message", "Message", ButtonStyle::Secondary).button;
    page->ButtonQueue = layout.Button(left, "Queue", "Three queued messages", ButtonStyle::Secondary).button;
    page->ButtonTextEntry = layout.Button(left, "TextEntry", "Text entry", ButtonStyle::Secondary).button;
    page->ButtonTextChooser = layout.Button(left, "TextChooser", "Text chooser", ButtonStyle::Secondary).button;
    page->ButtonIconChooser = layout.Button(left, "IconChooser", "Icon chooser", ButtonStyle::Secondary).button;
    page->ButtonLoading = layout.Button(left, "Loading", "Loading for two seconds", ButtonStyle::Secondary).button;
    page->ButtonHelp = layout.Button(right, "Help", "Help", ButtonStyle::Secondary).button;
    page->ButtonDateTime = layout.Button(right, "DateTime", "Date and time", ButtonStyle::Secondary).button;
    page->ButtonLicense = layout.Button(right, "License", "Long text", ButtonStyle::Secondary).button;
    page->ButtonBanner = layout.Button(right, "Banner", "Notification banner", ButtonStyle::Secondary).button;
    page->ButtonNotifications = layout.Button(right, "Notifications", "Notifications", ButtonStyle::Secondary).button;
    page->ButtonCritical = layout.Button(right, "Critical", "Critical message", ButtonStyle::Danger).button;
    page->StatusText = &Line(ui, column, "Status", "", 30.0f, "small", "text.secondary");
    return *page;
}
/// A low-poly marker the player can click: a coloured post with a board on top, in the trigger's own colour.
GameObject& TriggerObject(GameObject& parent, const std::string& name, const Vector3& position, const Color& color)
{
    GameObject* object = parent.CreateChild(name);
    object->GetTransform()->SetLocalPosition(position);
    ProceduralMesh mesh(1);
    mesh.SetColor(color);
    // Centre and half extents: the post runs from 0 to 3 in y, the board from 2.8 to 4.0 and 1.4
    // to each side, so the two overlap by 0.2 and leave no gap.
    mesh.Box(0, Vector3(0.0f, 1.5f, 0.0f), Vector3(0.15f, 1.5f, 0.15f));
    mesh.Box(0, Vector3(0.0f, 3.4f, 0.0f), Vector3(1.4f, 0.6f, 0.12f));
    object->AddComponent<MeshFilter>()->SetSharedMesh(mesh.Build("menu_trigger_" + name));
    // The post and the board carry the trigger's colour in their vertices.
    auto material = std::make_shared<Material>("Vertex Lit");
    material->SetName("menu_trigger_" + name);
    // White does not tint the vertex colours, and the black emission adds no light. The keyword is
    // enabled all the same, so a later change of _EmissionColor alone can light the marker up.
    // Each call makes its own material, so that would not touch the other markers.
    material->SetMainColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    material->EnableKeyword("_EMISSION");
    material->SetColor("_EmissionColor", Color(0.0f, 0.0f, 0.0f, 1.0f));
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    auto* collider = object->AddComponent<BoxCollider>();
    collider->SetCenter(Vector3(0.0f, 2.0f, 0.0f));
    // The box covers post and board: 2.8 wide, and 4.0 high around y = 2, so from the ground to
    // the board's top edge. The depth of 1.0 exceeds the board's 0.24, which makes the marker
    // easier to hit from the side.
    collider->SetSize(Vector3(2.8f, 4.0f, 1.0f));
    return *object;
}
} // namespace

/// Where the player's skier stands in the 3D menu scene: in the main view's gap between the two columns of the
/// main screen, in front of the competitions marker.
const Vector3 PLAYER_SPOT(1.6f, 0.0f, -10.0f);

// Gives the manager its camera, five camera places and three triggers. The lists are appended to,
// so a second call would enter everything twice. The camera has to be at its starting position
// already, because the login place copies it.
void AddMenuSceneLocations(MenuSceneManager& manager, GameObject& world, Camera& camera)
{
    using EPage = MenuSceneManager::EPage;
    manager.Camera3d = &camera;
    camera.GetGameObject()->AddComponent<PhysicsRaycaster>();
    GameObject* places = world.CreateChild("CamLocations");
    // Each location looks at the same slope; the main one faces the three markers.
    struct Place
    {
        EPage page;
        const char* name;
        Vector3 position;
        Vector3 lookAt;
        // Pages whose triggers are enabled at this place; only the main one names any, and each of
        // its three has a trigger with that TargetPage below.
        std::vector<EPage> triggers;
    };
    const Transform& start = *camera.GetTransform();
    const Vector3 far(0.0f, 60.0f, 1500.0f);
    // The player's place is 4.5 in front of the skier, at (1.6, 1.5, -14.5), and looks at (1.6,
    // 1.0, -10), slightly downwards. The main camera, at z = -22, has the skier at z = -10 nearer
    // than the markers at 0 and 2.
    const Place locations[] = {
        {EPage::Login, "Login", start.GetPosition(), far, {}},
        {EPage::Main, "Main", Vector3(0.0f, 3.0f, -22.0f), Vector3(0.0f, 2.5f, 0.0f),
         {EPage::Tracks, EPage::Challenges, EPage::Player}},
        {EPage::Tracks, "Tracks", Vector3(-9.0f, 4.0f, -8.0f), Vector3(-6.0f, 3.0f, 60.0f), {}},
        {EPage::Challenges, "Challenges", Vector3(0.0f, 6.0f, -6.0f), Vector3(0.0f, 8.0f, 60.0f), {}},
        {EPage::Player, "Player", PLAYER_SPOT + Vector3(0.0f, 1.5f, -4.5f), PLAYER_SPOT + Vector3(0.0f, 1.0f, 0.0f),
         {}},
    };
    for (const Place& place : locations)
    {
        GameObject* marker = places->CreateChild(place.name);
        marker->GetTransform()->SetPosition(place.position);
        // LookAt depends on where the marker stands, so it comes after SetPosition.
        marker->GetTransform()->LookAt(place.lookAt);
        MenuSceneManager::CameraConfig config;
        config.CameraTarget = marker->GetTransform();
        config.MenuPage = place.page;
        config.TransitionDuration = MenuSceneManager::MOVE_DURATION;
        config.EnabledTriggers = place.triggers;
        manager.CamLocations.push_back(config);
    }
    struct Marker
    {
        EPage page;
        const char* name;
        Vector3 position;
        Color color;
    };
    // Only two of the main view's three triggers are posts; the one for the player is the skier
    // further down.
    const Marker markers[] = {
        {EPage::Tracks, "Tracks", Vector3(-6.0f, 0.0f, 0.0f), Color(0.18f, 0.55f, 0.95f, 1.0f)},
        {EPage::Challenges, "Challenges", Vector3(0.0f, 0.0f, 2.0f), Color(0.98f, 0.74f, 0.25f, 1.0f)},
    };
    GameObject* triggers = world.CreateChild("WorldTriggers");
    for (const Marker& m : markers)
    {
        GameObject& object = TriggerObject(*triggers, m.name, m.position, m.color);
        MenuSceneManager::TriggerConfig config;
        config.WorldTrigger = object.AddComponent<WorldTrigger>();
        config.TargetPage = m.page;
        manager.Triggers.push_back(config);
    }

    // The player's skier stands in front of the markers, facing the main view; clicking it opens the profile. Its
    // model is built when the scene wakes; the trigger is a box around it without renderers of its own, so the
    // skier keeps the colours it is dressed in.
    GameObject* skier = world.CreateChild("PlayerSkier");
    skier->GetTransform()->SetLocalPosition(PLAYER_SPOT);
    skier->GetTransform()->SetLocalRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    skier->AddComponent<menu::MenuSkier>()->Manager = &manager;
    GameObject* spot = skier->CreateChild("Trigger");
    auto* collider = spot->AddComponent<BoxCollider>();
    collider->SetCenter(Vector3(0.0f, 0.95f, 0.0f));
    // Reaches from the ground to 1.9 and 0.7 to each side of the skier.
    collider->SetSize(Vector3(1.4f, 1.9f, 1.4f));
    MenuSceneManager::TriggerConfig player;
    player.WorldTrigger = spot->AddComponent<WorldTrigger>();
    player.TargetPage = EPage::Player;
    manager.Triggers.push_back(player);
    manager.InitialPage = EPage::Login;
    manager.FallbackPage = EPage::Main;
}

// Builds the canvas and fills the manager's page and popup lists. The order matters: both lists
// are assigned here, which drops earlier contents, while later builders such as AddMainScreen
// append to them. A builder moved above an assignment would lose its entries.
Canvas& BuildMenuInterface(Scene& scene, UiLayout& ui, MenuManager& manager, MainScreenLayout mainScreen)
{
    UiLayout& layout = ui;
    Canvas& canvas = layout.Canvas(scene, "MenuCanvas");
    layout.EventSystem(scene);
    RectTransform& root = *canvas.GetGameObject()->GetComponent<RectTransform>();
    RectTransform& pages = UiLayout::Rect(root, "Pages");
    UiLayout::Fill(pages);
    // Created after the pages, so popups lie over them; the banner is added to the root later
    // still and lies over both.
    RectTransform& popups = UiLayout::Rect(root, "Popups");
    UiLayout::Fill(popups);

    MenuDevPage& dev = BuildDevPage(ui, pages);
    manager.MenuPages = {&dev};
    manager.MenuPages.push_back(&BuildEditorPage(ui, pages));
    manager.StartPage = &dev;
    manager.NotificationOverlay = &BuildBanner(ui, root);
    // A braced list is evaluated in the order written, so the popups are also created under their
    // parent in this order.
    manager.Popups = {&BuildDialogPopup(ui, popups),      &BuildMessagePopup(ui, popups),
                      &BuildInputFieldPopup(ui, popups),  &BuildConfigOptionPopup(ui, popups),
                      &BuildVisualOptionPopup(ui, popups), &BuildHelpPopup(ui, popups),
                      &BuildLoadingPopup(ui, popups),      &BuildNotificationsPopup(ui, popups),
                      &BuildDateTimePopup(ui, popups),     &BuildLicensePopup(ui, popups)};
    // The screens; the login page becomes the start page (the development page stays, reached from it by F12).
    account::AddAccountScreens(ui, pages, popups, manager);
    AddMainScreen(ui, pages, popups, manager, mainScreen);
    BuildCourseScreens(ui, pages, popups, manager);
    BuildRaceScreens(ui, pages, popups, manager);
    BuildProfileScreens(ui, pages, popups, manager);
    BuildCompetitionScreens(ui, pages, popups, manager);
    BuildCollectionScreens(ui, pages, manager);
    BuildBackofficePopups(ui, popups, manager);
    manager.TextColorDefault = ui.GetTheme().GetColor("text.primary");
    manager.TextColorDefaultBright = ui.GetTheme().GetColor("text.onAccent");
    manager.TextColorWarning = ui.GetTheme().GetColor("danger");
    return canvas;
}

} // namespace korveld::content
