/*
 * Builds the widget tree of the menu's main screen in one of two layouts and registers it with the
 * menu manager. AddMainScreen is the entry: it builds the chosen page under the pages container,
 * then adds the news, shop and splash popups. Both layouts share the top bar and its square
 * buttons; the classic one adds tiles, the competitions tab and the news strip, the minimal one a
 * row for races. The helpers create objects below a given parent and answer them, and the layouts
 * store them in the fields of the page component. List entries and race tiles exist here only as
 * hidden templates.
 */
#include "apps/contentbuilder/MainScreenContent.h"

#include "apps/contentbuilder/AccountContent.h"
#include "apps/contentbuilder/CourseScreensContent.h"
#include "apps/contentbuilder/NewsContent.h"
#include "apps/contentbuilder/ShopContent.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/core/MenuManager.h"
#include "game/menu/main/MainScreenClassic.h"
#include "game/menu/main/MainScreenMinimal.h"
#include "game/menu/main/SplashPopup.h"

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
// The bar's height also sets where the content below it starts: both layouts subtract it from
// their top offsets, so a change here moves the tiles, the tab and the races along.
constexpr float BAR_HEIGHT = 72.0f;
// Fits the bar exactly: 72 minus the row's padding of 10 above and 10 below leaves 52.
constexpr float BAR_BUTTON = 52.0f;
constexpr float TILE_HEIGHT = 96.0f;
constexpr float ELEMENT_HEIGHT = 44.0f;
constexpr Vector2 RACE_TILE(360.0f, 420.0f);

/// The bar along the top of a main screen with the game's name; answers its row for the actions.
RectTransform& TopBar(UiLayout& ui, RectTransform& root)
{
    RectTransform& bar = ui.Panel(root, "Bar", "background.header");
    UiLayout::Place(bar, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(),
                    Vector2(0.0f, BAR_HEIGHT));
    RectTransform& barRow = ui.Row(bar, "Row", 10.0f, TextAnchor::MiddleLeft);
    UiLayout::Fill(barRow);
    UiLayout::Pad(barRow, 24.0f, 24.0f, 10.0f, 10.0f);
    // With force-expand on, the row would share spare width among its children. The spacer below
    // is to take it instead, so the title stays left and later buttons gather at the right end.
    barRow.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    Text& title = ui.Label(barRow, "Title", "KORVELD", "heading", "text.primary", TextAnchor::MiddleLeft, "bold");
    UiLayout::Size(*title.GetRectTransform(), 220.0f, BAR_BUTTON);
    // Everything added to the returned row afterwards lands right of the spacer, in the order of
    // creation.
    ui.Spacer(barRow);
    return barRow;
}

/// A square icon button of the top bar.
Button* BarButton(UiLayout& ui, RectTransform& bar, const std::string& name, const std::string& icon)
{
    ButtonParts parts = ui.Button(bar, name, "", ButtonStyle::Flat, icon);
    UiLayout::Size(*parts.button->GetRectTransform(), BAR_BUTTON, BAR_BUTTON);
    return parts.button;
}

/// One of the big ways into the game.
Button* Tile(UiLayout& ui, RectTransform& column, const std::string& name, const std::string& label,
             const std::string& icon, ButtonStyle style = ButtonStyle::Secondary)
{
    ButtonParts parts = ui.Button(column, name, label, style, icon);
    // A width of -1 sets no preferred width; the flexible width of 1 lets the tile fill the
    // column, while the height stays at 96.
    UiLayout::Size(*parts.button->GetRectTransform(), -1.0f, TILE_HEIGHT, 1.0f, -1.0f);
    return parts.button;
}

/// A titled list box of the competitions tab; answers the box and its list container.
std::pair<RectTransform*, RectTransform*> ListBox(UiLayout& ui, RectTransform& parent, const std::string& name,
                                                  const std::string& title, Text** titleText)
{
    RectTransform& box = ui.Panel(parent, name);
    // The 300 hold the content closely: 20 of padding, 32 for the heading, a gap of 6 and 240 for
    // the list make 298. Raising one of them means raising the box.
    UiLayout::Size(box, -1.0f, 300.0f, 1.0f, -1.0f);
    RectTransform& column = ui.Column(box, "Column", 6.0f);
    UiLayout::Fill(column);
    UiLayout::Pad(column, 14.0f, 14.0f, 10.0f, 10.0f);
    Text& heading = ui.Label(column, "Title", title, "body", "text.accent", TextAnchor::MiddleLeft, "condensedBold");
    UiLayout::Size(*heading.GetRectTransform(), -1.0f, 32.0f, 1.0f, -1.0f);
    if (titleText != nullptr)
    {
        *titleText = &heading;
    }
    RectTransform& list = ui.Column(column, "List", 6.0f);
    UiLayout::Size(list, -1.0f, 240.0f, 1.0f, -1.0f);
    return {&box, &list};
}

/// The template of a listed competition: type icon, name and participation icon in a row button.
GameObject* ChallengeElementTemplate(UiLayout& ui, RectTransform& parent)
{
    ButtonParts row = ui.Button(parent, "Element", "", ButtonStyle::Flat);
    RectTransform& rect = *row.button->GetRectTransform();
    UiLayout::Size(rect, -1.0f, ELEMENT_HEIGHT, 1.0f, -1.0f);
    // The row brings its own content, so the button's label, where there is one, is switched off
    // instead of lying across the icons.
    if (row.label != nullptr)
    {
        row.label->GetGameObject()->SetActive(false);
    }
    RectTransform& content = ui.Row(rect, "Content", 10.0f);
    UiLayout::Fill(content);
    UiLayout::Pad(content, 8.0f, 8.0f, 4.0f, 4.0f);
    auto* element = row.button->GetGameObject()->AddComponent<menu::MainscreenChallengeElement>();
    element->ChallengeTypeImage = &ui.Icon(content, "Type", "ui/icons/trophy", 28.0f, "text.accent");
    Text& text = ui.Label(content, "Description", "", "small", "text.primary", TextAnchor::MiddleLeft);
    UiLayout::Size(*text.GetRectTransform(), -1.0f, 36.0f, 1.0f, -1.0f);
    element->DescriptionText = &text;
    element->ParticipationImage = &ui.Icon(content, "Participation", "ui/icons/play", 22.0f, "success");
    element->SpriteOfficialCup = "ui/icons/trophy";
    element->SpriteOfficialCompetition = "ui/icons/flag";
    element->SpriteFeaturedCup = "ui/icons/trophy";
    element->SpriteFeaturedCompetition = "ui/icons/star";
    element->SpriteCommunity = "ui/icons/user";
    element->SpriteTutorial = "ui/icons/info";
    element->SpriteChallenge = "ui/icons/mountain";
    element->SpriteActive = "ui/icons/play";
    element->SpriteUpcoming = "ui/icons/clock";
    return row.button->GetGameObject();
}

// Builds a popup that covers its whole parent, with an icon in the middle and one line of text
// above and below it. The cover is created first, so it lies behind the rest. Both texts start
// empty and are reached through the popup's fields.
menu::SplashPopup& SplashPopupLayout(UiLayout& ui, RectTransform& parent)
{
    RectTransform& root = UiLayout::Rect(parent, "SplashPopup");
    UiLayout::Fill(root);
    Image& cover = ui.Background(root, "Cover", "", "background.page");
    // The cover takes the pointer hits, so nothing behind the popup reacts while it is shown.
    cover.SetRaycastTarget(true);
    auto* popup = root.GetGameObject()->AddComponent<menu::SplashPopup>();
    popup->AllowCancel = false;
    popup->Image = &ui.Icon(root, "Image", "ui/icons/skier", 160.0f, "text.accent");
    UiLayout::Place(*popup->Image->GetRectTransform(), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f),
                    Vector2(), Vector2(160.0f, 160.0f));
    const auto line = [&](const std::string& name, float y) -> Text*
    {
        Text& text = ui.Label(root, name, "", "heading", "text.primary", TextAnchor::MiddleCenter);
        UiLayout::Place(*text.GetRectTransform(), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f),
                        Vector2(0.0f, y), Vector2(900.0f, 48.0f));
        return &text;
    };
    popup->TextTop = line("Top", 150.0f);
    popup->TextBottom = line("Bottom", -150.0f);
    return *popup;
}

// Builds the tab from two list boxes, one above the other, and wires its component to them. The
// field names differ from the titles: the list of the box titled "Tutorials and collections"
// becomes ChallengesRoot, the one titled "Competitions" becomes CompetitionsRoot.
menu::MainscreenTabCompetitions& CompetitionsTab(UiLayout& ui, RectTransform& parent)
{
    RectTransform& tab = ui.Column(parent, "Competitions Tab", 12.0f);
    UiLayout::Size(tab, -1.0f, 620.0f, 1.0f, -1.0f);
    auto* component = tab.GetGameObject()->AddComponent<menu::MainscreenTabCompetitions>();
    Text& old = ui.Label(tab, "Old Tab Text", "Competitions", "heading", "text.accent");
    UiLayout::Size(*old.GetRectTransform(), -1.0f, 40.0f, 1.0f, -1.0f);
    component->OldTabText = old.GetGameObject();
    auto [tutorials, left] = ListBox(ui, tab, "Tutorials Box", "Tutorials and collections", nullptr);
    auto [competitions, right] = ListBox(ui, tab, "Competitions Box", "Competitions", &component->CompetitionsText);
    component->TutorialsBox = tutorials->GetGameObject();
    component->CompetitionsBox = competitions->GetGameObject();
    component->ChallengesRoot = left;
    component->CompetitionsRoot = right;
    RectTransform& templates = UiLayout::Rect(tab, "Templates");
    templates.GetGameObject()->SetActive(false);
    GameObject* element = ChallengeElementTemplate(ui, templates);
    // Switched off in itself as well as through its parent, so a copy that keeps this flag stays
    // hidden under an active parent until it is activated.
    element->SetActive(false);
    component->ChallengesElementTemplate = element;
    component->TutorialsMaxCount = 4;
    component->CompetitionsMaxCount = 5;
    return *component;
}

/// The template of one race of the series: its picture behind the name and the dates.
GameObject& RaceElementTemplate(UiLayout& ui, RectTransform& shelf)
{
    ButtonParts tile = ui.Button(shelf, "RaceElement", "", ButtonStyle::Flat);
    RectTransform& rect = *tile.button->GetRectTransform();
    UiLayout::Size(rect, RACE_TILE.x, RACE_TILE.y);
    if (tile.label != nullptr)
    {
        tile.label->GetGameObject()->SetActive(false);
    }
    auto* element = rect.GetGameObject()->AddComponent<menu::MainscreenRaceElement>();
    element->Button = tile.button;
    RectTransform& panel = ui.Panel(rect, "Panel", "background.panelLight");
    UiLayout::Fill(panel);
    RectTransform& picture = UiLayout::Rect(panel, "Picture");
    // The width is the tile's less 24, so 12 stay free at each side. Measured from the top, the
    // picture spans 12 to 212 and the name 222 to 266; the info text, 140 high and 12 above the
    // bottom edge of 420, begins at 268.
    UiLayout::Place(picture, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, -12.0f),
                    Vector2(-24.0f, 200.0f));
    element->BackgroundImage = &ui.Background(picture, "Background", "ui/icons/mountain", "text.secondary");
    element->BackgroundImage->SetPreserveAspect(true);
    element->BackgroundImage->SetRaycastTarget(false);
    element->RaceName = &ui.Label(panel, "RaceName", "", "heading", "text.accent", TextAnchor::MiddleCenter, "bold");
    UiLayout::Place(*element->RaceName->GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(0.5f, 1.0f), Vector2(0.0f, -222.0f), Vector2(-24.0f, 44.0f));
    element->InfoText = &ui.Label(panel, "InfoText", "", "body", "text.primary", TextAnchor::UpperCenter);
    UiLayout::Place(*element->InfoText->GetRectTransform(), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f),
                    Vector2(0.5f, 0.0f), Vector2(0.0f, 12.0f), Vector2(-24.0f, 140.0f));
    // The template's own object stays active; only the shelf it stands on hides it.
    return *rect.GetGameObject();
}

/// The minimal main screen: the bar with the player, weather, notifications, settings and logout, and the races.
MenuPage& MinimalLayout(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = UiLayout::Rect(pages, "Main Screen");
    UiLayout::Fill(root);
    ui.Background(root, "Background", "ui/widgets/white", "background.page");
    auto* page = root.GetGameObject()->AddComponent<menu::MainScreenMinimal>();
    page->SceneLocation = MenuSceneManager::EPage::Main;

    RectTransform& barRow = TopBar(ui, root);
    page->Buttons.PlayerSettings = BarButton(ui, barRow, "PlayerSettings", "ui/icons/user");
    // Built directly instead of through BarButton, because the icon is needed too:
    // WeatherButtonIcon points to it. It starts with the first of WEATHER_SPRITES, so that list
    // may not be empty.
    ButtonParts weather = ui.Button(barRow, "Weather", "", ButtonStyle::Flat, WEATHER_SPRITES[0]);
    UiLayout::Size(*weather.button->GetRectTransform(), BAR_BUTTON, BAR_BUTTON);
    page->Buttons.Weather = weather.button;
    page->WeatherButtonIcon = weather.icon;
    page->WeatherIcons = WEATHER_SPRITES;
    page->NotificationsButton = BarButton(ui, barRow, "Notifications", "ui/icons/warning");
    page->NotificationsCount = account::BuildCountCircle(ui, *page->NotificationsButton->GetRectTransform(), 24.0f);
    page->Buttons.Config = BarButton(ui, barRow, "Settings", "ui/icons/gear");
    page->Buttons.Logout = BarButton(ui, barRow, "Logout", "ui/icons/close");

    // The races of the series side by side below a heading.
    Text& heading = ui.Label(root, "Heading", "Race series", "title", "text.accent", TextAnchor::MiddleLeft, "bold");
    // Starts 72 + 24 = 96 below the top and is 56 high, so it ends at 152; the races begin at 72 +
    // 100 = 172. The -80 in the width leaves 40 free at each side.
    UiLayout::Place(*heading.GetRectTransform(), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f),
                    Vector2(0.0f, -BAR_HEIGHT - 24.0f), Vector2(-80.0f, 56.0f));
    RectTransform& races = ui.Row(root, "Races", 24.0f, TextAnchor::UpperCenter);
    UiLayout::Place(races, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f),
                    Vector2(0.0f, -BAR_HEIGHT - 100.0f), Vector2(-80.0f, RACE_TILE.y));
    // Tiles keep their width of 360 and stand together in the centre rather than spreading over
    // the row.
    races.GetGameObject()->GetComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    page->RaceListRoot = &races;
    RectTransform& shelf = UiLayout::Rect(root, "Templates");
    // The shelf is a sibling of the races row, so emptying RaceListRoot does not touch the
    // template.
    shelf.GetGameObject()->SetActive(false);
    page->RaceElementTemplate = &RaceElementTemplate(ui, shelf);
    return *page;
}

/// The classic main screen.
MenuPage& ClassicLayout(UiLayout& ui, RectTransform& pages)
{
    RectTransform& root = UiLayout::Rect(pages, "Main Screen");
    UiLayout::Fill(root);
    auto* page = root.GetGameObject()->AddComponent<menu::MainScreenClassic>();
    page->SceneLocation = MenuSceneManager::EPage::Main;

    // The bar along the top: the game's name, the creation points and the account's actions with their badges.
    RectTransform& barRow = TopBar(ui, root);
    // This button and the next show a number beside the icon and are therefore wider than the
    // square ones. For the points the page gets both button and label; for the race starts it gets
    // the button's object, not its label.
    ButtonParts points = ui.Button(barRow, "Creationpoints", "0", ButtonStyle::Flat, "ui/icons/edit");
    UiLayout::Size(*points.button->GetRectTransform(), 130.0f, BAR_BUTTON);
    page->Buttons.Creationpoints = points.button;
    page->CreationpointsText = points.label;
    ButtonParts starts = ui.Button(barRow, "Racestarts", "0", ButtonStyle::Flat, "ui/icons/flag");
    UiLayout::Size(*starts.button->GetRectTransform(), 100.0f, BAR_BUTTON);
    page->RacestartsButton = starts.button->GetGameObject();
    page->Buttons.News = BarButton(ui, barRow, "News", "ui/icons/info");
    page->NewsCount = account::BuildCountCircle(ui, *page->Buttons.News->GetRectTransform(), 24.0f);
    page->NotificationsButton = BarButton(ui, barRow, "Notifications", "ui/icons/warning");
    page->NotificationsCount = account::BuildCountCircle(ui, *page->NotificationsButton->GetRectTransform(), 24.0f);
    page->Buttons.Shop = BarButton(ui, barRow, "Shop", "ui/icons/star");
    page->ShopCount = account::BuildCountCircle(ui, *page->Buttons.Shop->GetRectTransform(), 16.0f);
    // The shop's badge is a bare dot: a circle of 16, against 24 for its neighbours in the bar,
    // with the number switched off.
    page->ShopCount.Text->GetGameObject()->SetActive(false);
    page->Buttons.Web = BarButton(ui, barRow, "Community", "ui/icons/user");
    page->Buttons.Config = BarButton(ui, barRow, "Settings", "ui/icons/gear");
    page->Buttons.Logout = BarButton(ui, barRow, "Logout", "ui/icons/close");

    // The ways into the game on the left.
    RectTransform& ways = ui.Column(root, "Ways", 14.0f);
    // Four tiles of 96 with three gaps of 14 take 426 of the 460. The column hangs from the top
    // left corner, 72 + 36 = 108 down.
    UiLayout::Place(ways, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f),
                    Vector2(40.0f, -BAR_HEIGHT - 36.0f), Vector2(380.0f, 460.0f));
    page->Buttons.Tracks = Tile(ui, ways, "Tracks", "Courses", "ui/icons/mountain", ButtonStyle::Primary);
    page->Buttons.Competitions = Tile(ui, ways, "Competitions", "Competitions", "ui/icons/trophy");
    page->ChallengesCount = account::BuildCountCircle(ui, *page->Buttons.Competitions->GetRectTransform(), 30.0f);
    page->Buttons.Challenges = Tile(ui, ways, "Collections", "Collections", "ui/icons/flag");
    page->Buttons.Player = Tile(ui, ways, "Player", "Profile", "ui/icons/skier");

    // The competitions tab on the right.
    RectTransform& side = UiLayout::Rect(root, "Side");
    UiLayout::Place(side, Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f),
                    Vector2(-40.0f, -BAR_HEIGHT - 36.0f), Vector2(460.0f, 620.0f));
    RectTransform& sideColumn = ui.Column(side, "Column", 0.0f);
    UiLayout::Fill(sideColumn);
    page->CompetitionsTab = &CompetitionsTab(ui, sideColumn);

    // The news strip below the ways; its items open the news viewer.
    GameObject& ticker = BuildNewsTicker(ui, root);
    // Anchored to the bottom left, with the same left edge of 40 and width of 380 as the ways
    // above.
    UiLayout::Place(*ticker.GetComponent<RectTransform>(), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f),
                    Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f), Vector2(380.0f, 90.0f));
    page->NewsTicker = &ticker;
    return *page;
}
} // namespace

void AddMainScreen(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager,
                   MainScreenLayout layout)
{
    // Only the chosen branch runs, so one call adds one of the two layouts. Both helpers answer a
    // MenuPage&, which gives the two branches the same pointer type. The page is appended, so
    // pages registered earlier keep their places.
    manager.MenuPages.push_back(layout == MainScreenLayout::Minimal ? &MinimalLayout(ui, pages)
                                                                    : &ClassicLayout(ui, pages));
    // The popups stay in either layout: other pages open them too.
    AddNewsPopup(ui, popups, manager);
    AddShopPopup(ui, popups, manager);
    manager.Popups.push_back(&SplashPopupLayout(ui, popups));
}

} // namespace korveld::content
