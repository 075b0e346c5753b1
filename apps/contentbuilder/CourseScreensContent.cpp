/*
 * Builds the course browser's user interface in code: two pages and five popups, made of game
 * objects whose components get their pointers filled in here. BuildCourseScreens is the entry
 * point; it registers the component types, runs the builders and hands each resulting page or
 * popup to the menu manager. The popup builders share one window frame, and both course lists
 * share one row builder, so a change to either shows up in several places. Sprite lists, button
 * labels and option values are matched purely by position, so their orders have to change
 * together. Nothing here loads courses or reacts to clicks; the builders only set the starting
 * state.
 */
#include "apps/contentbuilder/CourseScreensContent.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/FrameTimerDisplay.h"
#include "game/core/MenuManager.h"
#include "game/core/UiTransitionScale.h"
#include "game/menu/courses/AreaElement.h"
#include "game/menu/courses/AreaPreview.h"
#include "game/menu/courses/AreaSelectionPopup.h"
#include "game/menu/courses/CourseScreenComponents.h"
#include "game/menu/courses/RaceTypePopup.h"
#include "game/menu/courses/TrackFilterPopup.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/TrackSelectionPopup.h"
#include "game/menu/courses/Tracks.h"
#include "game/menu/courses/WeatherSelectionPopup.h"

namespace korveld::content
{

using namespace korveld::engine;
using namespace korveld::menu;

// Indexed by the weather option value: 0 is Sun, 1 Snow and 2 Ice, as the weather popup at the end
// lists them. Reordering the entries changes the icon of the wrong weather unless the popup's
// labels and values move with them.
const std::vector<std::string> WEATHER_SPRITES = {"ui/icons/mountain", "ui/icons/refresh", "ui/icons/warning"};

namespace
{
// The row content adds up to exactly this height. The text column needs 28 for the name, 22 for
// the creator and 6 + 6 of padding, which is 62; the rating slot needs 46 plus 8 + 8, also 62.
// Change those figures together with this one.
constexpr float ROW_HEIGHT = 62.0f;
// Applies to popup windows only; course rows set their own, slower 0.25 seconds.
constexpr float GROW_SECONDS = 0.18f;

// Indexed by the filter option value 0 to 5, in the order of the filter popup's labels. Index 1,
// the star, belongs to "Top Rated", which is why the filter buttons that start with that label
// also start with entry 1.
const std::vector<std::string> FILTER_SPRITES = {"ui/icons/trophy", "ui/icons/star", "ui/icons/clock",
                                                 "ui/icons/user",   "ui/icons/flag", "ui/icons/search"};
// Indexed by the race type value 0 to 3: downhill, super-G, slalom, free ride. The first two share
// the skier sprite on purpose of position, so the duplicate entry must stay or the flag and
// mountain shift by one.
const std::vector<std::string> RACE_TYPE_SPRITES = {"ui/icons/skier", "ui/icons/skier", "ui/icons/flag",
                                                    "ui/icons/mountain"};

/// A popup's frame: a full-screen blocker and a centred window whose content column is answered; the window
/// grows in with a scale transition.
RectTransform& Window(UiLayout& ui, RectTransform& parent, const std::string& name, const Vector2& size,
                      RectTransform*& root)
{
    // The shell carries the popup as a whole: it covers the parent, and callers attach their popup
    // component to it through `root`. The window and its column are only children for layout.
    RectTransform& shell = UiLayout::Rect(parent, name);
    UiLayout::Fill(shell);
    // Being a raycast target over the full screen, the blocker catches clicks beside the window so
    // they don't reach the page underneath. It is created before the window so that the window
    // lies on top of it.
    ui.Background(shell, "Blocker", "ui/widgets/white", "background.blocker").SetRaycastTarget(true);
    RectTransform& window = ui.Panel(shell, "Window");
    UiLayout::Place(window, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(), size);
    RectTransform& column = ui.Column(window, "Column", 12.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 22.0f, 22.0f, 20.0f, 20.0f);
    // The transition component sits on the shell but scales the window, so the blocker keeps its
    // full size while the window grows from 85 percent.
    auto* grow = shell.GetGameObject()->AddComponent<UiTransitionScale>();
    grow->Target = window.GetTransform();
    grow->Duration = GROW_SECONDS;
    grow->OutScale = Vector3(0.85f, 0.85f, 1.0f);
    grow->TweenFunction = TweenMethods::TweenType::easeOutCubic;
    // The function has two results: the column for the content is returned, and the shell comes
    // back through this reference. Callers start with a null pointer and may use it only after
    // this call.
    root = &shell;
    return column;
}

// Gives a popup heading a fixed height of 40, so headings take the same room in every window's
// column.
Text& Title(UiLayout& ui, RectTransform& parent, const std::string& text)
{
    Text& title = ui.Label(parent, "Title", text, "heading", "text.accent", TextAnchor::MiddleCenter);
    UiLayout::Size(*title.GetRectTransform(), -1.0f, 40.0f, 1.0f, -1.0f);
    return title;
}

// Adds a label of fixed height to a column and returns it, so that callers can keep its address in
// a component field. The defaults suit plain left-aligned body text.
Text& Line(UiLayout& ui, RectTransform& parent, const std::string& name, const std::string& text, float height,
           const std::string& size = "body", const std::string& color = "text.primary",
           TextAnchor alignment = TextAnchor::MiddleLeft)
{
    Text& label = ui.Label(parent, name, text, size, color, alignment);
    UiLayout::Size(*label.GetRectTransform(), -1.0f, height, 1.0f, -1.0f);
    return label;
}

// Makes a row of fixed height whose children share its width. Three buttons in it each get a
// third, less the spacing of 10. It also serves for rows of labels, such as the length and drop
// figures.
RectTransform& ButtonRow(UiLayout& ui, RectTransform& parent, const std::string& name, float height)
{
    RectTransform& row = ui.Row(parent, name, 10.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(row, -1.0f, height, 1.0f, -1.0f);
    // The layout group is fetched without a null check, so this relies on UiLayout::Row having put
    // a HorizontalLayoutGroup on the row.
    row.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(true);
    return row;
}

/// One option popup: a title and one button per value, plus a cancel button.
template <class P>
P& ChoicePopup(UiLayout& ui, RectTransform& popups, const std::string& name, const std::string& title,
               const std::vector<std::pair<std::string, std::string>>& options, const std::vector<int>& values,
               std::vector<GameObject*>* optionObjects = nullptr)
{
    RectTransform* root = nullptr;
    // The integer division rounds up to full rows of three: 3 options give 5 / 3 = 1 row and a
    // height of 214, while 4 options give 6 / 3 = 2 rows and 278, the same as 6 options. The 64
    // per row is a 56 high cell plus its 8 of spacing.
    const float height = 150.0f + 64.0f * static_cast<float>((options.size() + 2) / 3);
    RectTransform& column = Window(ui, popups, name, Vector2(760.0f, height), root);
    // P must offer the members Buttons, Values and CancelButton, which are filled below. The
    // component goes on the shell, not on the column.
    auto* popup = root->GetGameObject()->AddComponent<P>();
    Title(ui, column, title);
    // Three columns of 224 with two gaps of 8 take 688, which fits the 760 wide window including
    // its side padding. The column count of 3 is the same 3 used in the row calculation.
    RectTransform& grid = ui.Grid(column, "Options", Vector2(224.0f, 56.0f), Vector2(8.0f, 8.0f), 3);
    UiLayout::Size(grid, -1.0f, 64.0f * static_cast<float>((options.size() + 2) / 3), 1.0f, -1.0f);
    for (std::size_t i = 0; i < options.size(); ++i)
    {
        // The object is named after its value, not its position, for example "Option3" for value
        // 3. `values` is read at every index of `options` without a check, so it must be at least
        // as long.
        ButtonParts button = ui.Button(grid, "Option" + std::to_string(values[i]), options[i].first,
                                       ButtonStyle::Secondary, options[i].second);
        // Buttons are added in option order, so Buttons[i] and Values[i] describe the same choice.
        popup->Buttons.push_back(button.button);
        // Callers that need to reach a single option later pass a vector; the objects are appended
        // in the same order as the buttons.
        if (optionObjects != nullptr)
        {
            optionObjects->push_back(button.button->GetGameObject());
        }
    }
    popup->Values = values;
    RectTransform& buttons = ButtonRow(ui, column, "Buttons", 52.0f);
    popup->CancelButton = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Flat).button;
    return *popup;
}

/// A course row: name and creator on the left, rating, race count and star on the right, discipline icons for
/// start positions, and the selection colours on a two-part background.
void BuildCourseRow(UiLayout& ui, RectTransform& row)
{
    // The row is set up once as a list template, and its component's fields point at the children
    // created below. The backgrounds are added first and the content last, so text and icons lie
    // above the colours.
    auto* element = row.GetGameObject()->AddComponent<TrackListElement>();
    RectTransform& left = UiLayout::Rect(row, "GradientLeft");
    UiLayout::Place(left, Vector2(0.0f, 0.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 0.5f), Vector2(), Vector2());
    element->GradientLeft = &ui.Background(left, "Image", "ui/widgets/white", "background.row");
    RectTransform& right = UiLayout::Rect(row, "GradientRight");
    UiLayout::Place(right, Vector2(0.5f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(), Vector2());
    element->GradientRight = &ui.Background(right, "Image", "ui/widgets/white", "background.rowAlt");
    Image& selection = ui.Background(row, "Selection", "ui/widgets/white", "selection");
    // This image spans the row and is the button's target graphic. It has to accept raycasts to
    // make the row clickable, even though it starts fully transparent.
    selection.SetRaycastTarget(true);
    element->SelectionImage = &selection;
    element->ElementButton = row.GetGameObject()->AddComponent<Button>();
    element->ElementButton->SetTargetGraphic(&selection);
    element->SelectionImage->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    // This is a local copy of the colour block: the changes take effect only with SetColors, and
    // settings other than these five colours keep their values. Only hovering (0.08) and pressing
    // (0.15) have any opacity; the normal, selected and disabled states have none.
    ColorBlock colors = element->ElementButton->GetColors();
    colors.normalColor = Color(1.0f, 1.0f, 1.0f, 0.0f);
    colors.highlightedColor = Color(1.0f, 1.0f, 1.0f, 0.08f);
    colors.pressedColor = Color(1.0f, 1.0f, 1.0f, 0.15f);
    colors.selectedColor = Color(1.0f, 1.0f, 1.0f, 0.0f);
    colors.disabledColor = Color(1.0f, 1.0f, 1.0f, 0.0f);
    element->ElementButton->SetColors(colors);

    RectTransform& content = UiLayout::Rect(row, "Content");
    UiLayout::Fill(content);
    // Only the content is scaled, from a fifth of its height to full height with the width
    // unchanged. The gradients and the selection image are siblings of the content and stay still.
    auto* grow = content.GetGameObject()->AddComponent<UiTransitionScale>();
    grow->Target = content.GetTransform();
    grow->Duration = 0.25f;
    grow->OutScale = Vector3(1.0f, 0.2f, 1.0f);
    grow->TweenFunction = TweenMethods::TweenType::easeOutCubic;
    element->Transitions.push_back(grow);

    RectTransform& texts = ui.Column(content, "Texts", 0.0f, TextAnchor::MiddleLeft);
    // The texts take the left 62 percent of the row and the figures begin at the same 0.62 anchor,
    // so the two halves meet without overlapping. Move both anchors together.
    UiLayout::Place(texts, Vector2(0.0f, 0.0f), Vector2(0.62f, 1.0f), Vector2(0.0f, 0.5f), Vector2(), Vector2());
    UiLayout::Pad(texts, 16.0f, 6.0f, 6.0f, 6.0f);
    // Placeholder text, seen until the row is filled with a real course.
    element->TrackName = &Line(ui, texts, "TrackName", "Loading...", 28.0f, "body", "text.primary");
    element->Creator = &Line(ui, texts, "Creator", "", 22.0f, "small", "text.secondary");

    RectTransform& stats = ui.Row(content, "Stats", 8.0f, TextAnchor::MiddleRight);
    UiLayout::Place(stats, Vector2(0.62f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(), Vector2());
    UiLayout::Pad(stats, 4.0f, 12.0f, 8.0f, 8.0f);
    RectTransform& rating = UiLayout::Rect(stats, "Rating");
    // The bar and the "no ratings" label share this 90 by 46 slot and cover each other. Both are
    // active when the row is built, so choosing between them is left to whoever fills the row
    // through RatingSlider and NoRatingsObj.
    UiLayout::Size(rating, 90.0f, 46.0f);
    SliderParts bar = ui.Bar(rating, "RatingSlider", 0.0f, "highlight");
    UiLayout::Place(*bar.slider->GetRectTransform(), Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.5f, 0.5f),
                    Vector2(), Vector2(0.0f, 10.0f));
    element->RatingSlider = bar.slider;
    Text& noRating = ui.Label(rating, "NoRatings", "no ratings", "small", "text.secondary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*noRating.GetRectTransform());
    element->NoRatingsObj = noRating.GetGameObject();
    element->RaceCountImage = ui.Icon(stats, "RaceCountImage", "ui/icons/skier", 22.0f, "text.secondary").GetGameObject();
    element->Popularity = &ui.Label(stats, "Popularity", "", "small", "text.secondary", TextAnchor::MiddleLeft);
    UiLayout::Size(*element->Popularity->GetRectTransform(), 44.0f, 30.0f);
    RectTransform& star = UiLayout::Rect(stats, "Favourite");
    UiLayout::Size(star, 40.0f, 40.0f);
    Image& starImage = ui.Background(star, "Star", "ui/icons/star", "text.secondary");
    // The star has its own button inside the clickable row. It is a raycast target above the
    // selection image, so a click on it goes to the favourite button and not to the row.
    starImage.SetRaycastTarget(true);
    element->Favourite = &starImage;
    element->FavouriteButton = star.GetGameObject()->AddComponent<Button>();
    element->FavouriteButton->SetTargetGraphic(&starImage);
    // Pairs each object name with the address of the element field that will hold it, so the loop
    // can write the fields through the pointer. Active and inactive entries must alternate,
    // because the loop picks the colour from the position.
    const std::pair<const char*, GameObject**> icons[] = {
        {"ImageDownhillActive", &element->ImageDownhillActive}, {"ImageDownhillInactive", &element->ImageDownhillInactive},
        {"ImageSuperGActive", &element->ImageSuperGActive},     {"ImageSuperGInactive", &element->ImageSuperGInactive},
        {"ImageSlalomActive", &element->ImageSlalomActive},     {"ImageSlalomInactive", &element->ImageSlalomInactive}};
    // Runs parallel to the table above, one sprite per entry; a new icon needs an entry in both.
    const char* iconSprites[] = {"ui/icons/skier", "ui/icons/skier", "ui/icons/skier", "ui/icons/skier", "ui/icons/flag",
                                 "ui/icons/flag"};
    int i = 0;
    for (const auto& [name, slot] : icons)
    {
        RectTransform& cell = UiLayout::Rect(stats, name);
        UiLayout::Size(cell, 30.0f, 30.0f);
        // Even positions are the active icons and odd ones the inactive. For example, i = 4 is
        // ImageSlalomActive with the flag in the "success" colour, and i = 5 is its inactive twin
        // in "text.disabled".
        ui.Background(cell, "Icon", iconSprites[i], i % 2 == 0 ? "success" : "text.disabled");
        *slot = cell.GetGameObject();
        // Icons start hidden, so a row shows no discipline icon until one is switched on.
        cell.GetGameObject()->SetActive(false);
        ++i;
    }
}

// Builds the main course page: a bar on top, the course list on the left and the selected course
// with its actions on the right. Every control is stored in a field of the Tracks component, which
// is returned for registration.
Tracks& BuildTracksPage(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = UiLayout::Rect(pages, "Tracks");
    UiLayout::Fill(root);
    auto* page = root.GetGameObject()->AddComponent<Tracks>();
    page->SceneLocation = MenuSceneManager::EPage::None;
    page->PageId = ConfigData::EMenuPageId::None;
    page->BackgroundImage = &ui.Background(root, "Background", "ui/widgets/white", "background.page");
    // Replaces the themed colour with a dark blue at 55 percent opacity, so whatever is drawn
    // behind the page still shows through.
    page->BackgroundImage->SetColor(Color(0.04f, 0.09f, 0.15f, 0.55f));

    // Top bar: back, area, race types, weather and filter.
    RectTransform& top = ui.Row(root, "TopBar", 10.0f, TextAnchor::MiddleLeft);
    // The bar stretches with the page, 40 narrower than it, and hangs 14 below the top edge. With
    // its height of 52 it ends 66 below the top.
    UiLayout::Place(top, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -14.0f),
                    Vector2(-40.0f, 52.0f));
    ButtonParts back = ui.Button(top, "BackButton", "", ButtonStyle::Secondary, "ui/icons/chevron-left");
    UiLayout::Size(*back.button->GetRectTransform(), 56.0f, 52.0f);
    page->BackButton = back.button;
    ButtonParts area = ui.Button(top, "AreaButton", "Korveld", ButtonStyle::Secondary, "ui/icons/mountain");
    UiLayout::Size(*area.button->GetRectTransform(), 200.0f, 52.0f);
    page->AreaButton = area.button;
    page->AreaText = area.label;
    // The tab order fixes the meaning of the indices below: tabs[0] must be downhill and tabs[3]
    // free ride. It is also the order of the race type popup's values.
    TabParts types = ui.Tabs(top, "RaceTypes", {"Downhill", "SuperG", "Slalom", "Free ride"});
    UiLayout::Size(*types.group->GetGameObject()->GetComponent<RectTransform>(), 480.0f, 52.0f, 0.0f, -1.0f);
    page->RtDownhillButton = types.tabs[0].toggle;
    page->RtSuperGButton = types.tabs[1].toggle;
    page->RtSlalomButton = types.tabs[2].toggle;
    page->RtFreeButton = types.tabs[3].toggle;
    ButtonParts weather = ui.Button(top, "WeatherButton", "", ButtonStyle::Secondary, WEATHER_SPRITES[0]);
    UiLayout::Size(*weather.button->GetRectTransform(), 56.0f, 52.0f);
    page->WeatherButton = weather.button;
    page->WeatherImage = weather.icon;
    // Label and icon must name the same filter; both stand for value 1 here.
    ButtonParts filter = ui.Button(top, "FilterButton", "Top Rated", ButtonStyle::Secondary, FILTER_SPRITES[1]);
    UiLayout::Size(*filter.button->GetRectTransform(), 220.0f, 52.0f, 1.0f, -1.0f);
    page->FilterButton = filter.button;
    page->FilterText = filter.label;
    page->FilterImage = filter.icon;
    page->WeatherSprites = WEATHER_SPRITES;
    page->FilterSprites = FILTER_SPRITES;

    // The list.
    RectTransform& listPanel = ui.Panel(root, "ListPanel");
    // The height is the page's less 116, and the centre sits 38 below the middle. That leaves 58 +
    // 38 = 96 free at the top for the bar and 58 - 38 = 20 at the bottom.
    UiLayout::Place(listPanel, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(20.0f, -38.0f),
                    Vector2(700.0f, -116.0f));
    // The callback holds `ui` by reference, so it must not be called after the UiLayout is gone.
    // The result includes the row template, which the page keeps for making its entries.
    ListParts list = ui.List(listPanel, "TrackList", ROW_HEIGHT, [&ui](RectTransform& row) { BuildCourseRow(ui, row); });
    UiLayout::Fill(*list.scroll->GetRectTransform(), 10.0f);
    page->TrackListContent = list.content;
    page->TrackListEntryTemplate = list.rowTemplate;
    page->TrackListScroll = list.scroll;
    Text& loading = ui.Label(listPanel, "LoadingText", "", "body", "text.secondary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*loading.GetRectTransform());
    // The label lies over the whole list, so it must let clicks through to the rows below it.
    loading.SetRaycastTarget(false);
    page->LoadingText = &loading;

    // The selected course and the actions.
    RectTransform& side = ui.Panel(root, "DetailPanel");
    // Uses the same vertical figures as the list, so the two panels line up. Side by side they
    // need 20 + 700 + 520 + 20 = 1260, so a narrower page would make them overlap.
    UiLayout::Place(side, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(-20.0f, -38.0f),
                    Vector2(520.0f, -116.0f));
    RectTransform& column = ui.Column(side, "Column", 8.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 18.0f, 18.0f, 14.0f, 14.0f);
    // Three layers share this slot: a frame, a placeholder icon and the course picture. The
    // picture comes last and therefore covers the icon once it is shown.
    RectTransform& previewSlot = UiLayout::Rect(column, "PreviewSlot");
    UiLayout::Size(previewSlot, -1.0f, 230.0f, 1.0f, -1.0f);
    ui.Background(previewSlot, "Frame", "ui/widgets/white", "background.field");
    ui.Icon(previewSlot, "Placeholder", "ui/icons/mountain", 96.0f, "text.disabled");
    RectTransform& preview = UiLayout::Rect(previewSlot, "Preview");
    UiLayout::Fill(preview);
    page->PreviewImage = preview.GetGameObject()->AddComponent<RawImage>();
    page->Preview = preview.GetGameObject();
    // Hidden at first, which leaves the mountain placeholder visible until a picture is available.
    preview.GetGameObject()->SetActive(false);
    page->PreviewName = &Line(ui, column, "PreviewName", "", 34.0f, "heading", "text.primary", TextAnchor::MiddleCenter);
    RectTransform& figures = ButtonRow(ui, column, "Figures", 28.0f);
    page->PreviewLength = &ui.Label(figures, "PreviewLength", "", "body", "text.secondary", TextAnchor::MiddleCenter);
    page->PreviewDrop = &ui.Label(figures, "PreviewDrop", "", "body", "text.secondary", TextAnchor::MiddleCenter);

    RectTransform& actions = ButtonRow(ui, column, "Actions", 52.0f);
    page->RaceButton = ui.Button(actions, "RaceButton", "Race", ButtonStyle::Primary, "ui/icons/play").button;
    page->RankingButton = ui.Button(actions, "RankingButton", "Rankings", ButtonStyle::Secondary, "ui/icons/trophy").button;
    RectTransform& own = ButtonRow(ui, column, "OwnActions", 52.0f);
    page->EditButton = ui.Button(own, "EditButton", "Edit", ButtonStyle::Secondary, "ui/icons/edit").button;
    ButtonParts publish = ui.Button(own, "PublishButton", "Publish", ButtonStyle::Secondary, "ui/icons/check");
    page->PublishButton = publish.button;
    // The counter is a child of the publish button and so follows it through the layout. Its
    // centre lies 6 inside the top right corner; with a radius of 15 the circle sticks out by 9 on
    // both sides.
    RectTransform& badge = UiLayout::Rect(*publish.button->GetRectTransform(), "PublishCounter");
    UiLayout::Place(badge, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(-6.0f, -6.0f),
                    Vector2(30.0f, 30.0f));
    page->PublishCounterImage = &ui.Background(badge, "Circle", "ui/widgets/knob", "danger");
    // The circle takes the default text colour (light) without points: the count is written in the page colour.
    page->PublishCounterText = &ui.Label(badge, "Count", "0", "small", "background.page", TextAnchor::MiddleCenter);
    UiLayout::Fill(*page->PublishCounterText->GetRectTransform());
    // Circle and count both hang below this object, so switching it off hides them together.
    page->PublishCounter = badge.GetGameObject();
    RectTransform& more = ButtonRow(ui, column, "MoreActions", 52.0f);
    page->CreateButton = ui.Button(more, "CreateButton", "New track", ButtonStyle::Secondary, "ui/icons/plus").button;
    page->PreviewButton = ui.Button(more, "PreviewButton", "Area", ButtonStyle::Secondary, "ui/icons/mountain").button;
    ButtonParts remove = ui.Button(more, "DeleteButton", "Delete", ButtonStyle::Danger, "ui/icons/trash");
    page->DeleteButton = remove.button;
    page->DeleteButtonObj = remove.button->GetGameObject();
    return *page;
}

// Builds the page for looking at an area. It adds only a title bar, a back button and a statistics
// field and no full-page background, which leaves the view behind it uncovered.
AreaPreview& BuildAreaPreviewPage(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = UiLayout::Rect(pages, "AreaPreview");
    UiLayout::Fill(root);
    auto* page = root.GetGameObject()->AddComponent<AreaPreview>();
    RectTransform& bar = ui.Panel(root, "TitleBar");
    UiLayout::Place(bar, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -16.0f),
                    Vector2(640.0f, 60.0f));
    page->TextTrackName = &ui.Label(bar, "TextTrackName", "", "heading", "text.primary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*page->TextTrackName->GetRectTransform());
    ButtonParts back = ui.Button(root, "BackButton", "", ButtonStyle::Secondary, "ui/icons/chevron-left");
    UiLayout::Place(*back.button->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                    Vector2(20.0f, -20.0f), Vector2(56.0f, 52.0f));
    page->BackButton = back.button;
    RectTransform& stats = UiLayout::Rect(root, "DebugStats");
    UiLayout::Place(stats, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(16.0f, 16.0f),
                    Vector2(256.0f, 64.0f));
    page->DebugStats = stats.GetGameObject()->AddComponent<FrameTimerDisplay>();
    // The frame time display starts switched off; it appears only when its object is activated
    // through DebugStats.
    stats.GetGameObject()->SetActive(false);
    return *page;
}

// Builds the area popup: a sideways scrolling row and one hidden tile that serves as the template
// for the areas. The tile's parts are wired to its AreaElement here, so copies are meant to be
// filled through that component.
AreaSelectionPopup& BuildAreaSelection(UiLayout& ui, RectTransform& popups)
{
    RectTransform* root = nullptr;
    RectTransform& column = Window(ui, popups, "AreaSelectionPopup", Vector2(1000.0f, 440.0f), root);
    auto* popup = root->GetGameObject()->AddComponent<AreaSelectionPopup>();
    Title(ui, column, "Choose a skiing area");
    RectTransform& view = UiLayout::Rect(column, "ScrollView");
    UiLayout::Size(view, -1.0f, 280.0f, 1.0f, -1.0f);
    auto* scroll = view.GetGameObject()->AddComponent<ScrollRect>();
    RectTransform& viewport = UiLayout::Rect(view, "Viewport");
    UiLayout::Fill(viewport);
    RectTransform& content = ui.Row(viewport, "Content", 14.0f, TextAnchor::MiddleLeft);
    // The content is as high as the viewport and starts at a width of 940. Four tiles of 220 with
    // three gaps of 14 take 922 and fit; a fifth would bring the row to 1156.
    UiLayout::Place(content, Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(),
                    Vector2(940.0f, 0.0f));
    // Without this, the row could stretch a few tiles over the full width instead of keeping them
    // at 220.
    content.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    scroll->SetContent(&content);
    scroll->SetViewport(&viewport);
    // The content always matches the viewport's height, so there is nothing to scroll to
    // vertically.
    scroll->SetVertical(false);
    popup->Content = &content;
    popup->ScrollView = scroll;

    RectTransform& tile = UiLayout::Rect(content, "AreaElement");
    UiLayout::Size(tile, 220.0f, 270.0f);
    auto* element = tile.GetGameObject()->AddComponent<AreaElement>();
    Image& face = ui.Background(tile, "Face", "ui/widgets/white", "background.panelLight");
    face.SetRaycastTarget(true);
    element->TileButton = tile.GetGameObject()->AddComponent<Button>();
    element->TileButton->SetTargetGraphic(&face);
    ui.ApplyTransition(*element->TileButton);
    RectTransform& picture = UiLayout::Rect(tile, "Picture");
    UiLayout::Place(picture, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -10.0f),
                    Vector2(-20.0f, 170.0f));
    element->Image = &ui.Background(picture, "Image", "ui/icons/mountain", "text.onAccent");
    // Leaves pointer hits to the face below, which is the tile button's target graphic.
    element->Image->SetRaycastTarget(false);
    Text& name = ui.Label(tile, "AreaName", "", "body", "text.primary", TextAnchor::MiddleLeft);
    UiLayout::Place(*name.GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 0.0f),
                    Vector2(16.0f, 40.0f), Vector2(-32.0f, 40.0f));
    element->AreaName = &name;
    RectTransform& flag = UiLayout::Rect(tile, "CountryFlag");
    UiLayout::Place(flag, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(14.0f, 12.0f),
                    Vector2(36.0f, 24.0f));
    element->CountryFlag = &ui.Background(flag, "Flag", "ui/flags/unknown", "text.onAccent");
    // Both marks fill the same 30 by 30 corner and would overlap if shown together. They are both
    // active here, so the choice falls to the code that fills the tile.
    RectTransform& marks = UiLayout::Rect(tile, "Markers");
    UiLayout::Place(marks, Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(-12.0f, 10.0f),
                    Vector2(30.0f, 30.0f));
    element->UnlockedIcon = &ui.Background(marks, "UnlockedIcon", "ui/icons/check", "success");
    element->UnreleasedIcon = &ui.Background(marks, "UnreleasedIcon", "ui/icons/lock", "text.secondary");
    // Keeps the template itself from appearing as an empty area in the row; a copy made from it
    // has to be activated to be seen.
    tile.GetGameObject()->SetActive(false);
    popup->AreaElementTemplate = tile.GetGameObject();

    RectTransform& buttons = ButtonRow(ui, column, "Buttons", 52.0f);
    popup->CancelButton = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Flat).button;
    return *popup;
}

// Builds the popup for picking a course. It reuses the row builder and sprite lists of the course
// page, but places the area, filter and race type choices as buttons that each show the current
// value.
TrackSelectionPopup& BuildCoursePicker(UiLayout& ui, RectTransform& popups)
{
    RectTransform* root = nullptr;
    RectTransform& column = Window(ui, popups, "TrackSelectionPopup", Vector2(900.0f, 640.0f), root);
    auto* popup = root->GetGameObject()->AddComponent<TrackSelectionPopup>();
    Title(ui, column, "Choose a track");
    RectTransform& choices = ButtonRow(ui, column, "Choices", 52.0f);
    ButtonParts area = ui.Button(choices, "AreaButton", "Area", ButtonStyle::Secondary, "ui/icons/mountain");
    popup->AreaButton = area.button;
    popup->AreaText = area.label;
    ButtonParts filter = ui.Button(choices, "FilterButton", "Top Rated", ButtonStyle::Secondary, FILTER_SPRITES[1]);
    popup->FilterButton = filter.button;
    popup->FilterText = filter.label;
    popup->FilterImage = filter.icon;
    // Starts as downhill: the label and sprite 0 must match, as with the filter button.
    ButtonParts type = ui.Button(choices, "RaceTypeButton", "Downhill", ButtonStyle::Secondary, RACE_TYPE_SPRITES[0]);
    popup->RaceTypeButton = type.button;
    popup->RaceTypeText = type.label;
    popup->RacetypeImage = type.icon;
    popup->FilterSprites = FILTER_SPRITES;
    popup->RacetypeSprites = RACE_TYPE_SPRITES;
    RectTransform& listSlot = UiLayout::Rect(column, "ListSlot");
    UiLayout::Size(listSlot, -1.0f, 380.0f, 1.0f, -1.0f);
    ListParts list = ui.List(listSlot, "TrackList", ROW_HEIGHT, [&ui](RectTransform& row) { BuildCourseRow(ui, row); });
    UiLayout::Fill(*list.scroll->GetRectTransform());
    popup->TrackList = list.content;
    popup->TrackListElementTemplate = list.rowTemplate;
    RectTransform& buttons = ButtonRow(ui, column, "Buttons", 52.0f);
    ButtonParts back = ui.Button(buttons, "BackButton", "Back", ButtonStyle::Flat, "ui/icons/chevron-left");
    // The same button is kept twice, once as an object that can be shown or hidden and once as the
    // control for clicks.
    popup->BackButton = back.button->GetGameObject();
    popup->BackButtonControl = back.button;
    popup->HelpButton = ui.Button(buttons, "HelpButton", "Help", ButtonStyle::Flat, "ui/icons/info").button;
    popup->ConfirmButton = ui.Button(buttons, "ConfirmButton", "Done", ButtonStyle::Primary).button;
    return *popup;
}
} // namespace

// Creates the screens under `pages` and `popups` and appends them to the manager's lists, pages
// and popups separately. The manager gets plain addresses of components that live on the created
// objects, so those objects must exist for as long as the lists are used. A second call would
// append a second set.
void BuildCourseScreens(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager)
{
    // Comes first, before any builder adds one of the course screen components to an object.
    RegisterCourseScreenComponents();
    manager.MenuPages.push_back(&BuildTracksPage(ui, pages));
    manager.MenuPages.push_back(&BuildAreaPreviewPage(ui, pages));

    // Labels, sprites and values are matched by position, so value 3 is "My Tracks" with the user
    // icon. The numbers are what the popup keeps in Values; the labels are only for display.
    manager.Popups.push_back(&ChoicePopup<TrackFilterPopup>(
        ui, popups, "TrackFilterPopup", "Show tracks",
        {{"Most Popular", FILTER_SPRITES[0]},
         {"Top Rated", FILTER_SPRITES[1]},
         {"Most Recent", FILTER_SPRITES[2]},
         {"My Tracks", FILTER_SPRITES[3]},
         {"Favourites", FILTER_SPRITES[4]},
         {"Search", FILTER_SPRITES[5]}},
        {0, 1, 2, 3, 4, 5}));
    manager.Popups.push_back(&ChoicePopup<WeatherSelectionPopup>(
        ui, popups, "WeatherSelectionPopup", "Weather",
        {{"Sun", WEATHER_SPRITES[0]}, {"Snow", WEATHER_SPRITES[1]}, {"Ice", WEATHER_SPRITES[2]}}, {0, 1, 2}));
    // Needed only to find the free ride button below; the popup keeps its own list of buttons.
    std::vector<GameObject*> raceTypeButtons;
    RaceTypePopup& raceType = ChoicePopup<RaceTypePopup>(
        ui, popups, "RaceTypePopup", "Race type",
        {{"Downhill", RACE_TYPE_SPRITES[0]},
         {"SuperG", RACE_TYPE_SPRITES[1]},
         {"Slalom", RACE_TYPE_SPRITES[2]},
         {"Free ride", RACE_TYPE_SPRITES[3]}},
        {0, 1, 2, 3}, &raceTypeButtons);
    // Takes the last option, so "Free ride" has to remain at the end of the list above. An option
    // added after it would silently become FreeOption.
    raceType.FreeOption = raceTypeButtons.back();
    manager.Popups.push_back(&raceType);
    manager.Popups.push_back(&BuildCoursePicker(ui, popups));
    manager.Popups.push_back(&BuildAreaSelection(ui, popups));
}

} // namespace korveld::content
