/*
 * Builds a sample page that shows the interface toolkit's controls in a scene. BuildUiGallery sets
 * up the camera, event system, canvas, header and footer, and a row of columns; four helpers then
 * each append one panel to that row, so their call order is the order from left to right. Widgets
 * come from UiLayout, which takes colours, fonts and standard sizes from the theme, while the code
 * here adds sizes, states and sample data. Object names are part of the contract: the paths in the
 * gallery namespace and the lookups in the ranking rows are spelled with them.
 */
#include "apps/contentbuilder/UiGallery.h"

#include "apps/contentbuilder/UiLayout.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <string>

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
// In canvas units. The position and size of the columns are computed from this height too, so they
// follow when it changes.
constexpr float HEADER_HEIGHT = 72.0f;
// Used at the left and right of the header's content and around the columns.
constexpr float MARGIN = 24.0f;
constexpr float COLUMN_GAP = 18.0f;
constexpr float HEADING_HEIGHT = 30.0f;

// `share` becomes the panel's flexible width beside a preferred width of 0, so the panel asks for
// no width of its own and is weighed against its neighbours. The height is left open (-1) with a
// flexible height of 1, and the surrounding row stretches it.
RectTransform& Section(UiLayout& ui, RectTransform& parent, const std::string& name, float share)
{
    RectTransform& panel = ui.Panel(parent, name);
    UiLayout::Size(panel, 0.0f, -1.0f, share, 1.0f);
    auto* column = panel.GetGameObject()->AddComponent<VerticalLayoutGroup>();
    column->SetSpacing(10.0f);
    // The order is left, right, top, bottom: 18 units at the sides, 16 above and below.
    column->SetPadding(RectOffset{18.0f, 18.0f, 16.0f, 16.0f});
    // Spare height is not shared out among the children; it goes to those with a flexible height,
    // such as the ranking list, while the other rows keep their set heights.
    column->SetChildForceExpandHeight(false);
    return panel;
}

// The object is named after its text, for example "Heading Sliders". The text sits at the bottom
// of its 30 units, close to the controls it introduces.
void Heading(UiLayout& ui, RectTransform& parent, const std::string& text)
{
    Text& label = ui.Label(parent, "Heading " + text, text, "heading", "text.accent", TextAnchor::LowerLeft, "condensedBold");
    UiLayout::Size(*label.GetRectTransform(), -1.0f, HEADING_HEIGHT, 1.0f, -1.0f);
}

// Unlike Heading it takes the object name separately, so the wording can change without renaming
// the object. A width of -1 with a flexible width of 1 means the caption takes whatever the column
// offers.
void Caption(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& text)
{
    Text& label = ui.Label(parent, name, text, "small", "text.secondary", TextAnchor::LowerLeft);
    UiLayout::Size(*label.GetRectTransform(), -1.0f, 20.0f, 1.0f, -1.0f);
}

// Shows the button styles, a disabled button, icon-only buttons, and checkboxes and switches both
// on and off. The disabled state is set afterwards on the returned parts, because the builders
// have no parameter for it.
void BuildButtons(UiLayout& ui, RectTransform& columns)
{
    RectTransform& section = Section(ui, columns, "Buttons", 0.9f);
    Heading(ui, section, "Buttons");
    ui.Button(section, "Start", "Start race", ButtonStyle::Primary, "ui/icons/play");
    ui.Button(section, "Settings", "Settings", ButtonStyle::Secondary, "ui/icons/gear");
    ui.Button(section, "Delete", "Delete course", ButtonStyle::Danger, "ui/icons/trash");
    ButtonParts locked = ui.Button(section, "Locked", "Locked", ButtonStyle::Secondary, "ui/icons/lock");
    locked.button->SetInteractable(false);
    RectTransform& icons = ui.Row(section, "Icon Buttons", 10.0f);
    // Matches the 52-unit buttons inside; the row builder itself sets no height.
    UiLayout::Size(icons, -1.0f, 52.0f, 1.0f, -1.0f);
    for (const char* icon : {"star", "refresh", "search", "close"})
    {
        // An empty label makes the button builder centre the icon instead of placing it at the
        // left.
        ButtonParts button = ui.Button(icons, std::string("Icon ") + icon, "", ButtonStyle::Secondary,
                                       std::string("ui/icons/") + icon);
        // Replaces the theme height that the button builder put into the same layout element,
        // which gives a square of 52 by 52.
        UiLayout::Size(*button.button->GetRectTransform(), 52.0f, 52.0f);
    }
    Heading(ui, section, "Toggles");
    ui.Checkbox(section, "Show Ghosts", "Show ghosts", true);
    ui.Checkbox(section, "Invert Steering", "Invert steering", false);
    ui.Switch(section, "Music", "Music", true);
    ToggleParts vibration = ui.Switch(section, "Vibration", "Vibration", false);
    vibration.toggle->SetInteractable(false);
}

// Shows values as sliders, read-only bars and partly filled images, and ends with a dropdown. The
// captions are separate labels, since a slider has none of its own.
void BuildValues(UiLayout& ui, RectTransform& columns)
{
    RectTransform& section = Section(ui, columns, "Values", 0.95f);
    Heading(ui, section, "Sliders");
    Caption(ui, section, "Volume Caption", "Volume");
    ui.Slider(section, "Volume", 0.0f, 1.0f, 0.75f);
    Caption(ui, section, "Laps Caption", "Laps (whole numbers)");
    // The last argument restricts the slider to whole numbers, here 1 to 10 starting at 3.
    ui.Slider(section, "Laps", 1.0f, 10.0f, 3.0f, true);
    Caption(ui, section, "Fixed Caption", "Fixed");
    SliderParts fixed = ui.Slider(section, "Fixed", 0.0f, 1.0f, 0.4f);
    fixed.slider->SetInteractable(false);
    Heading(ui, section, "Bars and fills");
    ui.Bar(section, "Progress", 0.3f);
    ui.Bar(section, "Snow", 0.75f, "success");
    ui.Bar(section, "Full", 1.0f, "highlight");

    RectTransform& fills = ui.Row(section, "Fills", 14.0f);
    UiLayout::Size(fills, -1.0f, 56.0f, 1.0f, -1.0f);
    // One row per filled image. `amount` is the share of the sprite that is filled, from 0 to 1,
    // so 0.66 fills about two thirds; `sprite` is used for both the track and the fill.
    const struct
    {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        const char* sprite;
        const char* color;
    } rings[] = {
        {"Ring", FillMethod::Radial360, 2, 0.66f, "ui/widgets/knob", "accent"},
        {"Quarter", FillMethod::Radial90, 0, 0.5f, "ui/widgets/checkbox", "highlight"},
        {"Half", FillMethod::Radial180, 0, 0.75f, "ui/widgets/knob", "success"},
        {"Star", FillMethod::Horizontal, 0, 0.6f, "ui/icons/star", "highlight"},
    };
    for (const auto& ring : rings)
    {
        // Each cell stacks two images of the same sprite: the whole shape in the track colour, and
        // over it the coloured fill. The fill is created second because later children cover
        // earlier ones.
        RectTransform& cell = UiLayout::Rect(fills, ring.name);
        UiLayout::Size(cell, 56.0f, 56.0f);
        Image& back = ui.Icon(cell, "Back", ring.sprite, 56.0f, "track");
        // Stretches the icon over the cell, replacing the fixed size that the icon builder gave
        // it.
        UiLayout::Fill(*back.GetRectTransform());
        Image& fill = ui.Icon(cell, "Fill", ring.sprite, 56.0f, ring.color);
        UiLayout::Fill(*fill.GetRectTransform());
        // The icon builder creates a Simple image, so the type has to change before the fill
        // method, origin and amount mean anything.
        fill.SetType(ImageType::Filled);
        fill.SetFillMethod(ring.method);
        fill.SetFillOrigin(ring.origin);
        fill.SetFillAmount(ring.amount);
    }
    Heading(ui, section, "Choices");
    ui.Dropdown(section, "Discipline", {"Downhill", "Super-G", "Slalom", "Free ride", "Training"});
}

// Shows input fields with and without content and labels with wrapping, best fit and colour tags.
// Label heights are fixed here, so a longer sample text needs a larger number.
void BuildText(UiLayout& ui, RectTransform& columns)
{
    RectTransform& section = Section(ui, columns, "Text", 1.05f);
    Heading(ui, section, "Fields");
    FieldParts name = ui.Field(section, "Name", "Player name", InputField::ContentType::Name, 24);
    // Sets the text without raising a change event; nothing should react while the scene is only
    // being built.
    name.field->SetTextWithoutNotify("Zoë Ødegård");
    ui.Field(section, "Email", "E-mail address", InputField::ContentType::EmailAddress, 64);
    FieldParts password = ui.Field(section, "Password", "Password", InputField::ContentType::Password, 32);
    password.field->SetTextWithoutNotify("schnee2024");
    FieldParts number = ui.Field(section, "Start Number", "Start number", InputField::ContentType::IntegerNumber, 3);
    number.field->SetTextWithoutNotify("42");

    Heading(ui, section, "Text");
    Text& paragraph = ui.Label(section, "Paragraph",
                               "Grüße aus Kitzbühel! Zoë, Jörg und Åsa fahren heute die Streif; Ødegård startet "
                               "mit Nummer 7 und ß bleibt ß.",
                               "small", "text.primary", TextAnchor::UpperLeft);
    paragraph.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    // Room for the wrapped lines. Labels overflow downwards, so text that needs more than 84 units
    // would run into the next one.
    UiLayout::Size(*paragraph.GetRectTransform(), -1.0f, 84.0f, 1.0f, -1.0f);
    Text& fit = ui.Label(section, "Best Fit", "Best fit: Lauberhorn-Abfahrt", "heading",
                         "text.accent", TextAnchor::MiddleLeft, "condensedBold");
    fit.SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    fit.SetBestFit(true);
    // Sizes from 10 to 28 may be chosen, which suits the 30-unit height set below.
    fit.SetBestFitSizes(10, 28);
    UiLayout::Size(*fit.GetRectTransform(), -1.0f, 30.0f, 1.0f, -1.0f);
    Text& rich = ui.Label(section, "Rich", "Split <color=#3ccf7a>-0.42</color>  <color=#ff5a5f>+1.07</color>",
                          "body", "text.primary", TextAnchor::MiddleLeft);
    // Needed for the color tags to be read as markup and not shown as text.
    rich.SetRichText(true);
    UiLayout::Size(*rich.GetRectTransform(), -1.0f, 26.0f, 1.0f, -1.0f);
    // Scene files hold valid UTF-8 only: the bad bytes are put in when the gallery runs (gallery::BAD_BYTES).
    Text& bad = ui.Label(section, "Bad Bytes", "Bad bytes: none yet", "small", "text.secondary");
    // gallery::BAD_BYTES_LABEL spells out the path to this label, so its name and the section's
    // name "Text" must stay in step with that constant.
    UiLayout::Size(*bad.GetRectTransform(), -1.0f, 22.0f, 1.0f, -1.0f);
}

// Builds the ranking from one row template, cloned per racer and filled in by child name, and
// below it the picture for the dress logo with its caption.
void BuildList(UiLayout& ui, RectTransform& columns)
{
    RectTransform& section = Section(ui, columns, "List", 1.1f);
    Heading(ui, section, "Ranking");
    const float rowHeight = 44.0f;
    // The callback builds the children of the template row. The list builder runs it before
    // returning, so capturing `ui` by reference is enough.
    ListParts list = ui.List(section, "Ranking List", rowHeight,
                             [&ui](RectTransform& row)
                             {
                                 // Created first so that the other children lie over it. It is
                                 // excluded from layout and therefore takes no slot in the row.
                                 ui.Background(row, "Background", "ui/widgets/row", "background.row");
                                 auto* layout = row.GetGameObject()->AddComponent<HorizontalLayoutGroup>();
                                 layout->SetPadding(RectOffset{6.0f, 10.0f, 0.0f, 0.0f});
                                 layout->SetSpacing(7.0f);
                                 layout->SetChildAlignment(TextAnchor::MiddleLeft);
                                 // Keeps the set widths. Rank, flag and time take 24 + 27 + 58 =
                                 // 109 units, padding 16 and three gaps 21, together 146; the name
                                 // gets the rest through its flexible width.
                                 layout->SetChildForceExpandWidth(false);
                                 layout->SetChildForceExpandHeight(false);
                                 Text& rank = ui.Label(row, "Rank", "1", "body", "text.accent",
                                                       TextAnchor::MiddleRight, "bold");
                                 UiLayout::Size(*rank.GetRectTransform(), 24.0f, 28.0f);
                                 // Placeholder sprite, replaced in each clone. The 27 by 18 size
                                 // has the same 3:2 shape as the 96 by 64 flag pictures.
                                 Image& flag = ui.Icon(row, "Flag", "ui/flags/unknown", 30.0f, "text.onAccent");
                                 UiLayout::Size(*flag.GetRectTransform(), 27.0f, 18.0f);
                                 Text& name = ui.Label(row, "Name", "Name", "small", "text.primary",
                                                       TextAnchor::MiddleLeft, "condensed");
                                 name.SetHorizontalOverflow(HorizontalWrapMode::Overflow);
                                 // A preferred width of 0 keeps a long name from claiming space
                                 // from the time column; with horizontal overflow it runs on
                                 // rather than wrapping.
                                 UiLayout::Size(*name.GetRectTransform(), 0.0f, 28.0f, 1.0f, -1.0f);
                                 Text& time = ui.Label(row, "Time", "0:00.00", "small", "text.secondary",
                                                       TextAnchor::MiddleRight, "condensed");
                                 UiLayout::Size(*time.GetRectTransform(), 58.0f, 28.0f);
                             });
    // At least 200 units high; the flexible height of 1 lets the list take the height left over in
    // the panel.
    UiLayout::Size(*list.scroll->GetRectTransform(), -1.0f, 200.0f, 1.0f, 1.0f);
    // `flag` is the file name of a flag picture without its extension: "at" becomes the sprite
    // path "ui/flags/at".
    const struct
    {
        const char* flag;
        const char* name;
        const char* time;
    } racers[] = {
        {"at", "Marlies Höfer", "1:52.07"}, {"ch", "Lara Gut-Ebner", "1:52.31"}, {"no", "Aksel Ødegård", "1:52.88"},
        {"it", "Sofia Dalmasso", "1:53.02"}, {"fr", "Étienne Lefèvre", "1:53.40"}, {"de", "Jörg Müller", "1:53.95"},
        {"se", "Åsa Lindqvist", "1:54.12"},  {"fi", "Kalle Mäkinen", "1:54.66"},    {"us", "Mikaela Ward", "1:55.01"},
        {"ca", "Chloé Tremblay", "1:55.43"}, {"jp", "Yuki Sato", "1:55.90"},         {"si", "Žan Kranjc", "1:56.27"},
    };
    int rank = 1;
    for (const auto& racer : racers)
    {
        CloneContext context;
        GameObject* row = SceneManager::InstantiateInto(*list.rowTemplate, list.content->GetTransform(), nullptr, context);
        row->SetName(std::string("Row ") + std::to_string(rank));
        // The template is inactive, so its copy has to be switched on. The template itself stays
        // inactive in the list.
        row->SetActive(true);
        Transform* t = row->GetTransform();
        // These four names must be the ones given in the callback above: the results of Find and
        // GetComponent are used without a null check.
        t->Find("Rank")->GetGameObject()->GetComponent<Text>()->SetText(std::to_string(rank));
        t->Find("Flag")->GetGameObject()->GetComponent<Image>()->SetSpritePath(std::string("ui/flags/") + racer.flag);
        t->Find("Name")->GetGameObject()->GetComponent<Text>()->SetText(racer.name);
        t->Find("Time")->GetGameObject()->GetComponent<Text>()->SetText(racer.time);
        // Ranks start at 1, so rows 2, 4, 6 and so on get the second colour and the others keep
        // the template's.
        if (rank % 2 == 0)
        {
            t->Find("Background")->GetGameObject()->GetComponent<Image>()->SetColor(ui.GetTheme().GetColor("background.rowAlt"));
        }
        ++rank;
    }

    RectTransform& logoRow = ui.Row(section, "Dress Logo Row", 12.0f);
    UiLayout::Size(logoRow, -1.0f, 96.0f, 1.0f, -1.0f);
    // gallery::DRESS_LOGO_IMAGE ends in this row's and this object's names, so renaming either
    // means changing that path.
    RectTransform& logo = UiLayout::Rect(logoRow, "Dress Logo");
    UiLayout::Size(logo, 96.0f, 96.0f);
    // No texture is set here, only the tint; the caption beside it tells that the logo is drawn
    // into it.
    RawImage* picture = logo.GetGameObject()->AddComponent<RawImage>();
    picture->SetColor(ui.GetTheme().GetColor("background.field"));
    picture->SetRaycastTarget(false);
    Text& caption = ui.Label(logoRow, "Dress Logo Caption", "Dress logo, drawn into its texture", "small",
                             "text.secondary", TextAnchor::MiddleLeft);
    caption.SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    UiLayout::Size(*caption.GetRectTransform(), -1.0f, 96.0f, 1.0f, -1.0f);
}
} // namespace

void BuildUiGallery(Scene& scene, UiLayout& ui)
{
    // A camera that only clears the screen: the gallery has no 3D view behind it.
    GameObject* cameraObject = scene.CreateGameObject("Gallery Camera");
    Camera* camera = cameraObject->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(ui.GetTheme().GetColor("background.page"));
    camera->SetCullingMask(0);
    ui.EventSystem(scene);

    // This name is the first part of the paths in the gallery namespace.
    Canvas& canvas = ui.Canvas(scene, gallery::CANVAS);
    RectTransform& root = *canvas.GetRectTransform();
    Image& background = ui.Background(root, "Background", "ui/widgets/gradient", "background.pageTop");
    // The background builder makes a sliced image; Simple stretches the gradient as a whole over
    // the canvas. It hangs from the canvas and not from the safe area, so it reaches the screen's
    // edges.
    background.SetType(ImageType::Simple);
    background.SetRaycastTarget(false);

    RectTransform& safe = UiLayout::Rect(root, "Safe Area");
    UiLayout::Fill(safe);
    safe.GetGameObject()->AddComponent<SafeArea>();

    RectTransform& header = UiLayout::Rect(safe, "Header");
    // Anchored along the top edge: a size of (0, 72) adds nothing to the parent's width and makes
    // the band 72 units high, hanging down from the pivot at its top.
    UiLayout::Place(header, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(),
                    Vector2(0.0f, HEADER_HEIGHT));
    ui.Background(header, "Band", "ui/widgets/white", "background.header").SetRaycastTarget(false);
    RectTransform& title = ui.Row(header, "Title", 14.0f);
    UiLayout::Fill(title);
    UiLayout::Pad(title, MARGIN, MARGIN, 0.0f, 0.0f);
    Image& logoIcon = ui.Icon(title, "Logo", "ui/icons/skier", 40.0f, "accent");
    UiLayout::Size(*logoIcon.GetRectTransform(), 40.0f, 40.0f);
    Text& name = ui.Label(title, "Name", "KORVELD", "title", "text.primary", TextAnchor::MiddleLeft, "condensedBold");
    // A flexible width of 0 keeps this at 200 units. The subtitle is the stretching part and so
    // pushes the tabs to the right.
    UiLayout::Size(*name.GetRectTransform(), 200.0f, 48.0f, 0.0f, 0.0f);
    Text& subtitle = ui.Label(title, "Subtitle", "Interface gallery", "body", "text.secondary", TextAnchor::MiddleLeft);
    UiLayout::Size(*subtitle.GetRectTransform(), -1.0f, 30.0f, 1.0f, -1.0f);
    TabParts tabs = ui.Tabs(title, "Tabs", {"Widgets", "Lists", "Text"});
    // The toggle group sits on the tab row's own object, so this overrides the width and theme
    // height the tab builder had set.
    UiLayout::Size(*tabs.group->GetComponent<RectTransform>(), 420.0f, 46.0f, 0.0f, 0.0f);

    RectTransform& columns = ui.Row(safe, "Columns", COLUMN_GAP);
    // Stretched over the safe area, then trimmed: 48 off the width and 72 + 48 - 20 = 100 off the
    // height, with the centre moved by -36 + 10 = -26. For a height H the columns run from 24 to H
    // - 76, which is 4 units below the header.
    UiLayout::Place(columns, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f),
                    Vector2(0.0f, -HEADER_HEIGHT * 0.5f + 10.0f), Vector2(-2.0f * MARGIN, -HEADER_HEIGHT - 2.0f * MARGIN + 20.0f));
    // The row builder turns expansion off; here the panels should fill the width and share the
    // full height.
    auto* columnsGroup = columns.GetGameObject()->GetComponent<HorizontalLayoutGroup>();
    columnsGroup->SetChildForceExpandWidth(true);
    columnsGroup->SetChildForceExpandHeight(true);
    BuildButtons(ui, columns);
    BuildValues(ui, columns);
    BuildText(ui, columns);
    BuildList(ui, columns);

    Text& footer = ui.Label(safe, "Footer", "Mouse, touch, Tab / arrows / Enter / Esc, gamepad stick, A and B",
                            "caption", "text.secondary", TextAnchor::MiddleCenter);
    // Lies from 4 to 24 units above the bottom edge, ending exactly where the columns begin.
    UiLayout::Place(*footer.GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f),
                    Vector2(0.0f, 4.0f), Vector2(0.0f, 20.0f));
}

} // namespace korveld::content
