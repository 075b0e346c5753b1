/*
 * Builds two menu pages in code and connects their widgets to the page components.
 * BuildCollectionScreens makes the overview and the details page and hands their addresses to the
 * menu manager. Each page takes its frame from ScreenPage, fills the body with panels and scroll
 * lists, and keeps its row templates on a shelf within the same page. The overview gets its
 * templates from a row builder of the competition screens and shares one pair of them between its
 * two panels.
 */
#include "apps/contentbuilder/CollectionScreensContent.h"

#include "apps/contentbuilder/CompetitionScreensContent.h"
#include "apps/contentbuilder/ScreensKit.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/MenuManager.h"
#include "game/menu/collections/CollectionDetails.h"
#include "game/menu/collections/CollectionPanelTutorials.h"
#include "game/menu/collections/Collections.h"
#include "game/menu/competitions/ChallengeLists.h"

namespace korveld::content
{

using namespace korveld::engine;
using namespace korveld::menu;

namespace
{
// Lays out the content of one tab: a featured tile at the top left and a scroll list beside it.
// The panel stores plain pointers to `box` and `list`, so both must live as long as it does; the
// caller keeps them on the shelf of the same page.
CollectionPanelTutorials& TutorialPanel(UiLayout& ui, RectTransform& parent, const std::string& name,
                                        GameObject& box, GameObject& list)
{
    RectTransform& area = ui.Panel(parent, name);
    UiLayout::Fill(area);
    auto* panel = area.GetGameObject()->AddComponent<CollectionPanelTutorials>();
    panel->FeaturedTemplate = &box;
    panel->ListTemplate = &list;
    RectTransform& content = UiLayout::Rect(area, "Content");
    UiLayout::Fill(content, 12.0f);
    RectTransform& featured = UiLayout::Rect(content, "Featured");
    UiLayout::Place(featured, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(),
                    Vector2(290.0f, 150.0f));
    panel->FeaturedRoot = &featured;
    RectTransform& others = UiLayout::Rect(content, "Others");
    // Right-aligned and 302 narrower than its parent: 290 for the tile and a gap of 12. In a
    // content area 1000 wide the list runs from 302 to 1000.
    UiLayout::Place(others, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(),
                    Vector2(-302.0f, 0.0f));
    panel->ListRoot = &ScrollColumn(ui, others, "Scroll", 8.0f);
    Text& none = ui.Label(area, "NotAvailable", "Nothing available yet", "body", "text.secondary",
                          TextAnchor::MiddleCenter);
    UiLayout::Fill(*none.GetRectTransform(), 60.0f);
    // Starts hidden, like the whole panel further down; the panel receives the object through
    // TextNotAvailable.
    none.GetGameObject()->SetActive(false);
    panel->TextNotAvailable = none.GetGameObject();
    area.GetGameObject()->SetActive(false);
    return *panel;
}

// Builds the overview with its two tabs, a description line and one panel per tab. The templates
// are made before the panels, which take references to them.
Collections& BuildCollectionsPage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "Collections", "Tutorials & Challenges");
    auto* page = frame.root->GetGameObject()->AddComponent<Collections>();
    page->ButtonBack = frame.back;
    page->ButtonHelp = ui.Button(*frame.bar, "Help", "Help", ButtonStyle::Flat, "ui/icons/info").button;
    UiLayout::Size(*page->ButtonHelp->GetRectTransform(), 120.0f, 48.0f);
    // Holds the tab row of 56 and, in the remaining 64, the description.
    constexpr float HEAD_HEIGHT = 120.0f;
    RectTransform& head = TopBand(*frame.body, "Head", HEAD_HEIGHT);
    RectTransform& tabRow = TopBand(head, "TabRow", 56.0f);
    TabParts tabs = ui.Tabs(tabRow, "Tabs", {"Tutorials", "Challenges"});
    UiLayout::Fill(*tabs.group->GetGameObject()->GetComponent<RectTransform>());
    // The indices follow the order of the labels passed to Tabs, so reordering the labels means
    // changing these lines too.
    page->TutorialButton = tabs.tabs[0].toggle;
    page->ChallengesButton = tabs.tabs[1].toggle;
    page->Description = &ui.Label(BelowBand(head, "DescriptionBand", 56.0f), "Description", "", "body",
                                  "text.secondary", TextAnchor::MiddleLeft);
    UiLayout::Fill(*page->Description->GetRectTransform());
    page->Description->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    RectTransform& panels = BelowBand(*frame.body, "Panels", HEAD_HEIGHT);
    RectTransform& shelf = TemplateShelf(*frame.root);
    GameObject& box = BuildChallengeRow(ui, shelf, true);
    GameObject& list = BuildChallengeRow(ui, shelf, false);
    // Collections have no creator.
    for (GameObject* row : {&box, &list})
    {
        // The text is hidden through the pointer before the pointer is cleared; the other way
        // round there would be nothing left to reach it by. Both templates are adjusted here,
        // before the panels get them.
        auto* element = row->GetComponent<ChallengeListElement>();
        element->CreatorText->GetGameObject()->SetActive(false);
        element->CreatorText = nullptr;
    }
    // Same order as the tabs, tutorials first. Both panels point at the same two templates, so a
    // change to one of these shows in both tabs.
    page->Panels = {&TutorialPanel(ui, panels, "TutorialsPanel", box, list),
                    &TutorialPanel(ui, panels, "ChallengesPanel", box, list)};
    return *page;
}

// Builds the page for a single collection, with the courses at the left and the rewards at the
// right. The title starts empty, and its text component goes to the page as NameText.
CollectionDetails& BuildCollectionDetailsPage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "CollectionDetails", "");
    auto* page = frame.root->GetGameObject()->AddComponent<CollectionDetails>();
    page->ButtonBack = frame.back;
    page->NameText = frame.title;
    ButtonParts rewards = ui.Button(*frame.bar, "Distribute", "Rewards", ButtonStyle::Flat);
    UiLayout::Size(*rewards.button->GetRectTransform(), 100.0f, 48.0f);
    // The page gets this button twice, as the component and as its object.
    page->ButtonRewards = rewards.button;
    page->DevButton = rewards.button->GetGameObject();
    page->ButtonHelp = ui.Button(*frame.bar, "Help", "Help", ButtonStyle::Flat, "ui/icons/info").button;
    UiLayout::Size(*page->ButtonHelp->GetRectTransform(), 120.0f, 48.0f);

    RectTransform& left = ui.Panel(*frame.body, "Courses");
    // Leaves 420 free at the right: 400 for the rewards panel and a gap of 20.
    UiLayout::Place(left, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(), Vector2(-420.0f, 0.0f));
    RectTransform& leftColumn = ui.Column(left, "Column", 6.0f);
    UiLayout::Fill(leftColumn);
    UiLayout::Pad(leftColumn, 12.0f, 12.0f, 8.0f, 12.0f);
    page->DescriptionText = &TextLine(ui, leftColumn, "Description", "", 30.0f, "body", "text.secondary");
    page->ChallengeStatusText = &TextLine(ui, leftColumn, "Status", "", 52.0f, "body", "text.accent");
    RectTransform& listHolder = UiLayout::Rect(leftColumn, "List");
    // The list is the child of this column with flexible height, so it takes what the two text
    // lines above leave.
    UiLayout::Size(listHolder, -1.0f, -1.0f, 1.0f, 1.0f);
    page->RaceListRoot = &ScrollColumn(ui, listHolder, "Scroll", 6.0f);

    RectTransform& right = ui.Panel(*frame.body, "Rewards");
    UiLayout::Place(right, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(), Vector2(400.0f, 0.0f));
    RectTransform& rightColumn = ui.Column(right, "Column", 6.0f);
    UiLayout::Fill(rightColumn, 12.0f);
    TextLine(ui, rightColumn, "Caption", "Rewards", 30.0f, "body", "text.accent");
    page->RewardsContent = &ui.Column(rightColumn, "Lines", 4.0f);

    RectTransform& shelf = TemplateShelf(*frame.root);
    page->RewardTemplate = &BuildRewardRow(ui, shelf);
    RectTransform& row = ui.Panel(shelf, "Course", "background.panelLight");
    UiLayout::Size(row, -1.0f, 76.0f, 1.0f, -1.0f);
    auto* element = row.GetGameObject()->AddComponent<CollectionEntryElement>();
    // The button sits on the row object itself, which makes the whole row the click target.
    element->RowButton = row.GetGameObject()->AddComponent<Button>();
    RectTransform& line = ui.Row(row, "Line", 12.0f);
    UiLayout::Fill(line);
    UiLayout::Pad(line, 12.0f, 12.0f, 6.0f, 6.0f);
    element->Background = &ui.Icon(line, "AreaPicture", "ui/icons/mountain", 60.0f);
    // The area's map, larger than the icon it replaces, keeps the icon's place in the row.
    UiLayout::Size(*element->Background->GetRectTransform(), 60.0f, 52.0f);
    element->WeatherBackgroundImage = &ui.Icon(line, "Weather", "ui/icons/star", 36.0f);
    element->RaceTypeImage = &ui.Icon(line, "RaceType", "ui/icons/mountain", 32.0f);
    RectTransform& names = ui.Column(line, "Names", 2.0f);
    // Takes the width left over by the icons and the 330 wide progress column, so the progress
    // texts line up from row to row.
    UiLayout::Size(names, -1.0f, -1.0f, 1.0f, -1.0f);
    element->TrackNameText = &FittedLine(ui, names, "Track", 28.0f);
    element->TrackAreaText = &TextLine(ui, names, "Area", "", 22.0f, "small", "text.secondary");
    RectTransform& progress = ui.Column(line, "Progress", 2.0f, TextAnchor::MiddleRight);
    UiLayout::Size(progress, 330.0f, -1.0f);
    element->StateText = &TextLine(ui, progress, "Level", "", 28.0f, "body", "text.accent", TextAnchor::MiddleRight);
    element->NextLevelText = &TextLine(ui, progress, "Next", "", 22.0f, "small", "text.secondary",
                                       TextAnchor::MiddleRight);
    // The finished row stays inactive on the shelf and serves the page as a template.
    row.GetGameObject()->SetActive(false);
    page->EntryTemplate = row.GetGameObject();
    return *page;
}
} // namespace

void BuildCollectionScreens(UiLayout& ui, RectTransform& pages, MenuManager& manager)
{
    manager.MenuPages.push_back(&BuildCollectionsPage(ui, pages));
    manager.MenuPages.push_back(&BuildCollectionDetailsPage(ui, pages));
}

} // namespace korveld::content
