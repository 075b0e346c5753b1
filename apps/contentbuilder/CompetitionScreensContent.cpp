/*
 * Builds the competition pages and popups of the menu and fills in the pointers that their
 * components work with. Small helpers make strips, badges, panels and list areas; the page and
 * popup builders combine them, add the component to the frame's root object and assign the widgets
 * to its fields. Row templates are built on a shelf inside their page, and the component keeps
 * pointers to them. BuildCompetitionScreens runs these builders and registers the results with the
 * menu manager. The row builders after the unnamed namespace can be called from elsewhere, and the
 * collection screens use two of them.
 */
#include "apps/contentbuilder/CompetitionScreensContent.h"

#include "apps/contentbuilder/ScreensKit.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/core/MenuManager.h"
#include "game/menu/competitions/ChallengeCreationElement.h"
#include "game/menu/competitions/ChallengeDetails.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "game/menu/competitions/ChallengeLists.h"
#include "game/menu/competitions/ChallengeOptionsPopup.h"
#include "game/menu/competitions/Challenges.h"
#include "game/menu/competitions/CornerGradient.h"
#include "game/menu/competitions/CountBadge.h"
#include "game/menu/competitions/CreateChallenge.h"
#include "game/menu/competitions/JoinPopup.h"
#include "game/menu/competitions/StartRacePopup.h"

namespace korveld::content
{

using namespace korveld::engine;
using namespace korveld::menu;

namespace
{
// Height of a list-style competition row; the tile form and the event rows have sizes of their
// own.
constexpr float ROW_HEIGHT = 64.0f;
constexpr float STRIP_WIDTH = 10.0f;

/// A colour strip along a row's right edge, tinted by the row's gradient.
CornerGradient& Strip(UiLayout& ui, RectTransform& row)
{
    RectTransform& strip = UiLayout::Rect(row, "Strip");
    // Full row height less 12, so 6 stay free above and below: 52 high in a row of 64. With the
    // shift of 4 and the width of 10 it takes up the last 14 units, and the rows pad their content
    // by 24 at the right to stay clear of it.
    UiLayout::Place(strip, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(-4.0f, 0.0f),
                    Vector2(STRIP_WIDTH, -12.0f));
    Image& image = ui.Background(strip, "Colour", "ui/widgets/white", "text.secondary");
    // The strip is decoration on a clickable row, so it takes no pointer hits itself.
    image.SetRaycastTarget(false);
    // The component goes on the row object, not on the strip; the strip's image is merely its
    // target.
    auto* gradient = row.GetGameObject()->AddComponent<CornerGradient>();
    gradient->Target = &image;
    return *gradient;
}

// Makes a round counter of 34 × 34 for use in a layout. The circle is created before the label, so
// the number is drawn on top of it.
CountBadge& Badge(UiLayout& ui, RectTransform& parent, const std::string& name)
{
    RectTransform& rt = UiLayout::Rect(parent, name);
    UiLayout::Size(rt, 34.0f, 34.0f);
    auto* badge = rt.GetGameObject()->AddComponent<CountBadge>();
    badge->Background = &ui.Background(rt, "Circle", "ui/widgets/knob", "accent");
    badge->Text = &ui.Label(rt, "Count", "0", "small", "text.onAccent", TextAnchor::MiddleCenter);
    UiLayout::Fill(*badge->Text->GetRectTransform());
    return *badge;
}

/// A badge at the right end of a tab or button, whose label gives way to it.
CountBadge& EndBadge(UiLayout& ui, RectTransform& parent, Text* label, const std::string& name)
{
    constexpr float BADGE_SIZE = 30.0f;
    constexpr float BADGE_MARGIN = 10.0f;
    CountBadge& badge = Badge(ui, parent, name);
    auto* rt = badge.GetGameObject()->GetComponent<RectTransform>();
    // Anchored to the middle of the parent's right edge, which overrides the square size that
    // Badge has set for layouts.
    UiLayout::Place(*rt, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(-BADGE_MARGIN, 0.0f),
                    Vector2(BADGE_SIZE, BADGE_SIZE));
    if (label != nullptr)
    {
        RectTransform* labelRect = label->GetRectTransform();
        // Pulls the label's right edge in by 30 + 2 × 10 = 50, the badge with a margin on both
        // sides, so that long text ends before the badge. The vertical offset is kept as it was.
        labelRect->SetOffsetMax(Vector2(-(BADGE_SIZE + 2.0f * BADGE_MARGIN), labelRect->GetOffsetMax().y));
    }
    return badge;
}

// Common base of the three competition panels. Each one fills the same parent, so they lie on top
// of each other and are meant to be shown one at a time.
RectTransform& PanelArea(UiLayout& ui, RectTransform& parent, const std::string& name)
{
    RectTransform& area = ui.Panel(parent, name);
    UiLayout::Fill(area);
    return area;
}

/// The finished-view switch of the featured and official panels.
void ViewSwitch(UiLayout& ui, RectTransform& area, Button*& button, Text*& caption)
{
    ButtonParts parts = ui.Button(area, "ViewSwitch", "Finished Competitions", ButtonStyle::Flat, "ui/icons/clock");
    // Sits in the bottom right corner and reaches from 8 to 52 above the panel's lower edge.
    // ListArea and the current views leave this band free, so a change here affects their offsets
    // too.
    UiLayout::Place(*parts.button->GetRectTransform(), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 0.0f),
                    Vector2(-12.0f, 8.0f), Vector2(320.0f, 44.0f));
    // Both results go out through reference parameters, straight into the fields of the calling
    // panel.
    button = parts.button;
    caption = parts.label;
}

// Returns the object and not the text, since the panels store it as something to switch on and
// off. It starts hidden.
GameObject* NotAvailable(UiLayout& ui, RectTransform& area)
{
    Text& text =
        ui.Label(area, "NotAvailable", "No competitions available", "body", "text.secondary", TextAnchor::MiddleCenter);
    UiLayout::Fill(*text.GetRectTransform(), 60.0f);
    text.GetGameObject()->SetActive(false);
    return text.GetGameObject();
}

/// A scroll view in the panel above the view switch.
RectTransform& ListArea(UiLayout& ui, RectTransform& area, const std::string& name, ScrollRect** scroll)
{
    RectTransform& holder = UiLayout::Rect(area, name);
    // Shrinks the area by 76 in height and moves it up by 26. In a panel 500 high the list spans
    // 64 to 488: 12 free at the top, and 12 between the list and the view switch, which ends at
    // 52.
    UiLayout::Place(holder, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(0.0f, 26.0f),
                    Vector2(-24.0f, -76.0f));
    return ScrollColumn(ui, holder, "Scroll", 8.0f, scroll);
}

// The current competitions use a grid of tiles, the finished ones a scroll list. Both views have
// the same rectangle, so one replaces the other without the layout moving.
ChallengePanelElementFeatured& FeaturedPanel(UiLayout& ui, RectTransform& parent, GameObject& boxTemplate)
{
    RectTransform& area = PanelArea(ui, parent, "FeaturedPanel");
    auto* panel = area.GetGameObject()->AddComponent<ChallengePanelElementFeatured>();
    panel->FeaturedTemplate = &boxTemplate;
    // The cell size equals the 290 × 150 of the tile made by BuildChallengeRow; the two should
    // change together.
    RectTransform& current = ui.Grid(area, "Current", Vector2(290.0f, 150.0f), Vector2(10.0f, 10.0f), 0);
    UiLayout::Place(current, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(0.0f, 26.0f),
                    Vector2(-24.0f, -76.0f));
    panel->CurrentRoot = &current;
    ScrollRect* scroll = nullptr;
    // ListArea also sets `scroll`, so the pointer may be read only after this call.
    panel->FinishedRoot = &ListArea(ui, area, "Finished", &scroll);
    panel->FinishedScroll = scroll;
    panel->TextNotAvailable = NotAvailable(ui, area);
    ViewSwitch(ui, area, panel->ViewButton, panel->ButtonPrevText);
    return *panel;
}

// Differs from the featured panel in its current view, which holds one cup tile at the left and a
// scroll list of regular competitions at the right. It therefore needs both the tile and the list
// template.
ChallengePanelElementOfficial& OfficialPanel(UiLayout& ui, RectTransform& parent, GameObject& boxTemplate,
                                             GameObject& listTemplate)
{
    RectTransform& area = PanelArea(ui, parent, "OfficialPanel");
    auto* panel = area.GetGameObject()->AddComponent<ChallengePanelElementOfficial>();
    panel->FeaturedTemplate = &boxTemplate;
    panel->ListTemplate = &listTemplate;
    RectTransform& current = UiLayout::Rect(area, "Current");
    UiLayout::Place(current, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f), Vector2(0.0f, 26.0f),
                    Vector2(-24.0f, -76.0f));
    // Cup and list share this parent, so the panel can switch the whole current view through one
    // object.
    panel->CurrentView = current.GetGameObject();
    RectTransform& cup = UiLayout::Rect(current, "Cup");
    UiLayout::Place(cup, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(),
                    Vector2(290.0f, 150.0f));
    panel->CupRoot = &cup;
    RectTransform& regular = UiLayout::Rect(current, "Regular");
    // 302 is the cup tile's width of 290 and a gap of 12; the list fills the rest of the view up
    // to its right edge.
    UiLayout::Place(regular, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(),
                    Vector2(-302.0f, 0.0f));
    panel->ChallengeRoot = &ScrollColumn(ui, regular, "Scroll", 8.0f);
    ScrollRect* scroll = nullptr;
    panel->FinishedRoot = &ListArea(ui, area, "Finished", &scroll);
    panel->FinishedScroll = scroll;
    panel->TextNotAvailable = NotAvailable(ui, area);
    ViewSwitch(ui, area, panel->ViewButton, panel->ButtonPrevText);
    return *panel;
}

// The simplest of the three: one scroll list over the whole panel. It has no view switch, so the
// list needs no free band at the bottom and keeps an even margin of 12.
ChallengePanelElementPublic& PublicPanel(UiLayout& ui, RectTransform& parent, GameObject& listTemplate)
{
    RectTransform& area = PanelArea(ui, parent, "PublicPanel");
    auto* panel = area.GetGameObject()->AddComponent<ChallengePanelElementPublic>();
    panel->ListTemplate = &listTemplate;
    RectTransform& holder = UiLayout::Rect(area, "List");
    UiLayout::Fill(holder, 12.0f);
    ScrollRect* scroll = nullptr;
    panel->ListRoot = &ScrollColumn(ui, holder, "Scroll", 8.0f, &scroll);
    panel->ListScroll = scroll;
    panel->VisibleElementCount = 7;
    return *panel;
}

// Builds the overview page: tabs for three kinds of competition, a public/private pair, and the
// panels below. The row templates must exist before the panels, which store pointers to them.
Challenges& BuildChallengesPage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "Challenges", "Competitions");
    auto* page = frame.root->GetGameObject()->AddComponent<Challenges>();
    page->PageId = ConfigData::EMenuPageId::Challenges;
    page->ButtonBack = frame.back;
    ButtonParts create = ui.Button(*frame.bar, "Create", "Create", ButtonStyle::Primary, "ui/icons/plus");
    UiLayout::Size(*create.button->GetRectTransform(), 200.0f, 48.0f);
    page->ButtonCreate = create.button;
    // The label is passed along so that EndBadge can shorten it and the counter does not cover the
    // word on the button.
    page->CreateCounter = &EndBadge(ui, *create.button->GetRectTransform(), create.label, "BuildPoints");
    // Set for this counter alone; the tab counters made below keep the component's default.
    page->CreateCounter->HideWhenZero = false;

    constexpr float TABS_HEIGHT = 56.0f;
    RectTransform& top = ui.Row(TopBand(*frame.body, "TopBand", TABS_HEIGHT), "Top", 16.0f);
    UiLayout::Fill(top);
    TabParts tabs = ui.Tabs(top, "Tabs", {"Official", "Featured", "Community"});
    // With flexible width 1 against 0 for the pair further down, the three kinds absorb the
    // changes in width. In a band 1200 wide they get 1200 - 300 - 16 = 884.
    UiLayout::Size(*tabs.group->GetGameObject()->GetComponent<RectTransform>(), -1.0f, 56.0f, 1.0f, -1.0f);
    page->OfficalButton = tabs.tabs[0].toggle;
    page->FeaturedButton = tabs.tabs[1].toggle;
    page->CommunityButton = tabs.tabs[2].toggle;
    // Holds the addresses of the page's fields, in the order of the tab labels, so that one loop
    // can fill them. The loop runs over the tabs, so a fourth label needs a fourth entry here.
    CountBadge** counters[] = {&page->CounterOfficial, &page->CounterFeatured, &page->CounterCommunity};
    for (std::size_t i = 0; i < tabs.tabs.size(); ++i)
    {
        const ToggleParts& tab = tabs.tabs[i];
        *counters[i] = &EndBadge(ui, *tab.toggle->GetGameObject()->GetComponent<RectTransform>(), tab.label, "Count");
    }
    // The public/private pair keeps its width; the three kinds share the rest of the band.
    TabParts visibility = ui.Tabs(top, "Visibility", {"Public", "Private"});
    UiLayout::Size(*visibility.group->GetGameObject()->GetComponent<RectTransform>(), 300.0f, 56.0f, 0.0f);
    page->PublicButton = visibility.tabs[0].toggle;
    page->PrivateButton = visibility.tabs[1].toggle;

    RectTransform& panels = BelowBand(*frame.body, "Panels", TABS_HEIGHT);
    RectTransform& shelf = TemplateShelf(*frame.root);
    // One tile and one list row serve three panels: the tile goes to the official and featured
    // panels, the list row to the official and public ones.
    GameObject& box = BuildChallengeRow(ui, shelf, true);
    GameObject& list = BuildChallengeRow(ui, shelf, false);
    // Listed in the order of the tabs: official, featured, community. The initialiser list is
    // evaluated from left to right, so the panels are also created in that order.
    page->Panels = {&OfficialPanel(ui, panels, box, list), &FeaturedPanel(ui, panels, box),
                    &PublicPanel(ui, panels, list)};
    for (ChallengePanelElementBase* panel : page->Panels)
    {
        // No panel is chosen here; the page starts with all of them hidden.
        panel->GetGameObject()->SetActive(false);
    }
    return *page;
}

// Builds the template for one event of a competition, in a form for one course or for two. Both
// forms share the component and most of the widgets; the order of creation is the order on screen.
GameObject& EntryRow(UiLayout& ui, RectTransform& parent, bool twoRaces)
{
    RectTransform& row = ui.Panel(parent, twoRaces ? "CombiEntry" : "Entry", "background.panelLight");
    // The form for two courses is 24 higher, to make room for the extra lines in the names column.
    UiLayout::Size(row, -1.0f, twoRaces ? 96.0f : 72.0f, 1.0f, -1.0f);
    auto* element = row.GetGameObject()->AddComponent<ChallengeEntryElement>();
    element->RowButton = row.GetGameObject()->AddComponent<Button>();
    element->Gradient = &Strip(ui, row);
    RectTransform& line = ui.Row(row, "Line", 12.0f);
    UiLayout::Fill(line);
    // The larger right padding clears the colour strip, which takes up the last 14 units of the
    // row.
    UiLayout::Pad(line, 12.0f, 24.0f, 6.0f, 6.0f);
    element->WeatherBackgroundImage = &ui.Icon(line, "Weather", "ui/icons/star", 40.0f);
    element->RaceTypeImage = &ui.Icon(line, "RaceType", "ui/icons/mountain", 32.0f);
    RectTransform& names = ui.Column(line, "Names", 2.0f);
    UiLayout::Size(names, -1.0f, -1.0f, 1.0f, -1.0f);
    element->TrackNameText = &FittedLine(ui, names, "Track", 28.0f);
    // These three fields are set for two courses only, so code that uses the component has to
    // allow for a row without them. The second race type icon is added to the line after the names
    // column and thus appears to the right of the names, not next to the first icon.
    if (twoRaces)
    {
        element->TrackName2Text = &FittedLine(ui, names, "Track2", 26.0f);
        element->CombiText = &TextLine(ui, names, "Combi", "", 22.0f, "small", "text.accent");
        element->RaceType2Image = &ui.Icon(line, "RaceType2", "ui/icons/flag", 32.0f);
    }
    element->TrackAreaText = &TextLine(ui, names, "Area", "", 22.0f, "small", "text.secondary");
    RectTransform& info = ui.Column(line, "Info", 2.0f, TextAnchor::MiddleRight);
    // This column and the next have fixed widths of 260 and 140, while the names take the rest.
    // That keeps dates and ranks in line from row to row, however long the course names are.
    UiLayout::Size(info, 260.0f, -1.0f);
    element->DateText = &TextLine(ui, info, "Date", "", 24.0f, "small", "text.secondary", TextAnchor::MiddleRight);
    element->StateText = &TextLine(ui, info, "State", "", 22.0f, "small", "text.accent", TextAnchor::MiddleRight);
    RectTransform& standing = ui.Column(line, "Standing", 2.0f, TextAnchor::MiddleRight);
    UiLayout::Size(standing, 140.0f, -1.0f);
    element->RankText = &TextLine(ui, standing, "Rank", "", 24.0f, "small", "text.primary", TextAnchor::MiddleRight);
    element->ScoreText =
        &TextLine(ui, standing, "Score", "", 22.0f, "small", "text.secondary", TextAnchor::MiddleRight);
    row.GetGameObject()->SetActive(false);
    return *row.GetGameObject();
}

// Builds the page of one competition: buttons in the top bar, the list of events at the left, and
// a column of information panels at the right. Both columns start empty; what goes into them comes
// from the templates on the shelf.
ChallengeDetails& BuildDetailsPage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "ChallengeDetails", "");
    auto* page = frame.root->GetGameObject()->AddComponent<ChallengeDetails>();
    page->PageId = ConfigData::EMenuPageId::ChallengeDetails;
    page->ButtonBack = frame.back;
    // The frame is created with an empty title because the page writes the competition's name into
    // it.
    page->NameText = frame.title;
    ButtonParts overall = ui.Button(*frame.bar, "Overall", "Ranking", ButtonStyle::Secondary, "ui/icons/trophy");
    UiLayout::Size(*overall.button->GetRectTransform(), 170.0f, 48.0f);
    page->ButtonOverallScores = overall.button;
    ButtonParts join = ui.Button(*frame.bar, "Join", "Join", ButtonStyle::Primary, "ui/icons/user");
    UiLayout::Size(*join.button->GetRectTransform(), 140.0f, 48.0f);
    page->ButtonRequest = join.button;
    // Join is handed over both as a button and as an object, while the two buttons after it are
    // passed as objects only.
    page->JoinButtonObj = join.button->GetGameObject();
    ButtonParts rewards = ui.Button(*frame.bar, "Distribute", "Rewards", ButtonStyle::Flat);
    UiLayout::Size(*rewards.button->GetRectTransform(), 100.0f, 48.0f);
    page->RewardsButton = rewards.button->GetGameObject();
    ButtonParts options = ui.Button(*frame.bar, "Options", "Options", ButtonStyle::Flat, "ui/icons/gear");
    UiLayout::Size(*options.button->GetRectTransform(), 120.0f, 48.0f);
    page->DevButton = options.button->GetGameObject();

    RectTransform& left = ui.Panel(*frame.body, "Events");
    // The 420 left free hold the side column of 400 and a gap of 20.
    UiLayout::Place(left, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.5f), Vector2(0.0f, 0.0f),
                    Vector2(-420.0f, 0.0f));
    RectTransform& leftColumn = ui.Column(left, "Column", 6.0f);
    UiLayout::Fill(leftColumn);
    UiLayout::Pad(leftColumn, 12.0f, 12.0f, 8.0f, 12.0f);
    page->InfoText = &TextLine(ui, leftColumn, "Info", "", 30.0f, "body", "text.secondary");
    RectTransform& listHolder = UiLayout::Rect(leftColumn, "List");
    // Flexible in both directions, so the list gets the height that the info line leaves over.
    UiLayout::Size(listHolder, -1.0f, -1.0f, 1.0f, 1.0f);
    page->RaceListRoot = &ScrollColumn(ui, listHolder, "Scroll", 6.0f);

    RectTransform& right = UiLayout::Rect(*frame.body, "Side");
    UiLayout::Place(right, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(1.0f, 0.5f), Vector2(),
                    Vector2(400.0f, 0.0f));
    page->RightPanelRoot = &ScrollColumn(ui, right, "Scroll", 10.0f);

    RectTransform& shelf = TemplateShelf(*frame.root);
    // The same builder makes both forms, so the page can fill either through one component type.
    page->EntryElementTemplate = &EntryRow(ui, shelf, false);
    page->CombiElementTemplate = &EntryRow(ui, shelf, true);

    // A heading with a column of rows under it. Unlike the other templates on this shelf it sets
    // no size of its own, since its length depends on the rows put into it.
    RectTransform& group = ui.Column(shelf, "Group", 4.0f);
    auto* groupElement = group.GetGameObject()->AddComponent<ChallengeGroupElement>();
    groupElement->GroupName = &TextLine(ui, group, "Area", "", 30.0f, "body", "text.primary");
    groupElement->ListRoot = &ui.Column(group, "Rows", 6.0f);
    group.GetGameObject()->SetActive(false);
    page->ChallengeGroupTemplate = group.GetGameObject();

    RectTransform& description = ui.Panel(shelf, "Description");
    UiLayout::Size(description, -1.0f, 150.0f, 1.0f, -1.0f);
    auto* descriptionElement = description.GetGameObject()->AddComponent<PanelDescriptionElement>();
    descriptionElement->Text = &ui.Label(description, "Text", "", "body", "text.primary", TextAnchor::UpperLeft);
    UiLayout::Fill(*descriptionElement->Text->GetRectTransform(), 14.0f);
    // Wrapping lets a long description run over several lines within the panel's fixed height of
    // 150.
    descriptionElement->Text->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
    description.GetGameObject()->SetActive(false);
    page->DescriptionTemplate = description.GetGameObject();

    RectTransform& ranking = ui.Panel(shelf, "Ranking");
    UiLayout::Size(ranking, -1.0f, 110.0f, 1.0f, -1.0f);
    // The rank shows a dash and the score nothing until the component fills them in. The caption
    // is fixed text, so no pointer to it is kept.
    auto* rankingElement = ranking.GetGameObject()->AddComponent<PanelRankingElement>();
    RectTransform& rankingColumn = ui.Column(ranking, "Column", 4.0f, TextAnchor::MiddleCenter);
    UiLayout::Fill(rankingColumn, 10.0f);
    TextLine(ui, rankingColumn, "Caption", "Your rank", 24.0f, "small", "text.secondary", TextAnchor::MiddleCenter);
    rankingElement->TextRank =
        &TextLine(ui, rankingColumn, "Rank", "-", 36.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    rankingElement->TextScore =
        &TextLine(ui, rankingColumn, "Score", "", 24.0f, "small", "text.primary", TextAnchor::MiddleCenter);
    ranking.GetGameObject()->SetActive(false);
    page->RankingInfoTemplate = ranking.GetGameObject();

    RectTransform& rewardPanel = ui.Panel(shelf, "Rewards");
    UiLayout::Size(rewardPanel, -1.0f, 260.0f, 1.0f, -1.0f);
    auto* rewardsElement = rewardPanel.GetGameObject()->AddComponent<PanelRewardsElement>();
    RectTransform& rewardColumn = ui.Column(rewardPanel, "Column", 6.0f);
    UiLayout::Fill(rewardColumn, 10.0f);
    TextLine(ui, rewardColumn, "Caption", "Rewards", 28.0f, "body", "text.accent");
    rewardsElement->ListRoot = &ui.Column(rewardColumn, "Lines", 4.0f);
    // The reward row's shelf lies inside the panel and not on the page's shelf, so the template
    // belongs to the panel that uses it.
    RectTransform& rewardShelf = TemplateShelf(rewardPanel);
    rewardsElement->RewardsElementTemplate = &BuildRewardRow(ui, rewardShelf);
    rewardPanel.GetGameObject()->SetActive(false);
    page->RewardsTemplate = rewardPanel.GetGameObject();
    return *page;
}

// Builds the block for one race in the start popup. The height of 120 less the margins leaves 96,
// which holds the title of 34, the spacing of 8 and the buttons of 48, 90 in all.
StartRacePopupElement& RacePanel(UiLayout& ui, RectTransform& parent, const std::string& name)
{
    RectTransform& panel = ui.Panel(parent, name, "background.panelLight");
    UiLayout::Size(panel, -1.0f, 120.0f, 1.0f, -1.0f);
    auto* element = panel.GetGameObject()->AddComponent<StartRacePopupElement>();
    RectTransform& column = ui.Column(panel, "Column", 8.0f);
    UiLayout::Fill(column, 12.0f);
    element->TitleText = &TextLine(ui, column, "Title", "", 34.0f, "body", "text.primary");
    RectTransform& buttons = ui.Row(column, "Buttons", 10.0f);
    UiLayout::Size(buttons, -1.0f, 48.0f, 1.0f, -1.0f);
    // Content is the row of buttons alone, so hiding it leaves the title in place.
    element->Content = buttons.GetGameObject();
    element->ButtonScoreboard =
        ui.Button(buttons, "Scoreboard", "Scoreboard", ButtonStyle::Secondary, "ui/icons/trophy").button;
    element->ButtonTraining =
        ui.Button(buttons, "Training", "Training", ButtonStyle::Secondary, "ui/icons/clock").button;
    element->ButtonRace = ui.Button(buttons, "Race", "Race", ButtonStyle::Primary, "ui/icons/play").button;
    return *element;
}

// Builds the popup with blocks for two races. Both blocks are created here, so a competition with
// a single race has to hide the second one at run time.
StartRacePopup& BuildStartRacePopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = ScreenPopup(ui, popups, "StartRacePopup", Vector2(820.0f, 420.0f));
    auto* popup = frame.root->GetGameObject()->AddComponent<StartRacePopup>();
    popup->Panel1 = &RacePanel(ui, *frame.column, "Race1");
    popup->Panel2 = &RacePanel(ui, *frame.column, "Race2");
    RectTransform& bottom = ui.Row(*frame.column, "Bottom", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(bottom, -1.0f, 48.0f, 1.0f, -1.0f);
    ButtonParts overall = ui.Button(bottom, "Overall", "Overall Ranking", ButtonStyle::Secondary, "ui/icons/trophy");
    popup->ButtonOverallRanking = overall.button;
    // The popup receives both the button and its object for the overall ranking, but just the
    // button for Close.
    popup->OverallRankingObj = overall.button->GetGameObject();
    popup->ButtonClose = ui.Button(bottom, "Close", "Close", ButtonStyle::Flat).button;
    return *popup;
}

// Builds the popup for entering a join code. The title and the hint are fixed, so the popup gets
// pointers to the field and the two buttons only.
JoinPopup& BuildJoinPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = ScreenPopup(ui, popups, "JoinPopup", Vector2(600.0f, 248.0f));
    auto* popup = frame.root->GetGameObject()->AddComponent<JoinPopup>();
    TextLine(ui, *frame.column, "Title", "Join Code", 40.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    TextLine(ui, *frame.column, "Hint", "Enter the code you got from the competition's creator.", 30.0f, "small",
             "text.secondary", TextAnchor::MiddleCenter);
    // The alphanumeric type limits typing to letters and digits.
    popup->CodeInputField = ui.Field(*frame.column, "Code", "Code", InputField::ContentType::Alphanumeric, 12).field;
    RectTransform& buttons = ui.Row(*frame.column, "Buttons", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(buttons, -1.0f, 48.0f, 1.0f, -1.0f);
    popup->ButtonCancel = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Secondary).button;
    popup->ButtonJoin = ui.Button(buttons, "Join", "Join").button;
    return *popup;
}

/// A button of fixed width in an event row, as high as the row allows.
Button* RowButton(UiLayout& ui, RectTransform& row, const std::string& name, const std::string& label, float width,
                  float height, ButtonStyle style = ButtonStyle::Secondary, const std::string& icon = {})
{
    ButtonParts parts = ui.Button(row, name, label, style, icon);
    // Flexible width 0 keeps the button at the given width, so the columns of different event rows
    // stay aligned.
    UiLayout::Size(*parts.button->GetRectTransform(), width, height, 0.0f, -1.0f);
    return parts.button;
}

// These sizes are used twice, by the captions over the event list and by the calls that build the
// row templates. Changing them here keeps the two aligned; changing a number in one place only
// would not.
constexpr float EDITOR_ROW_HEIGHT = 56.0f;
constexpr float EDITOR_COURSE_WIDTH = 250.0f;
constexpr float EDITOR_DATE_WIDTH = 150.0f;
constexpr float EDITOR_LINE_HEIGHT = 48.0f;
/// Row spacing of the event rows and their captions; the square buttons are as wide as the row minus 8 is high.
constexpr float EDITOR_ROW_SPACING = 6.0f;
// 56 - 8 = 48, the value BuildChallengeCreationRow works out for its square buttons when it is
// given this row height.
constexpr float EDITOR_SQUARE = EDITOR_ROW_HEIGHT - 8.0f;

// Builds the editor for a new competition: a name button, column captions, the event list and the
// add button, one below the other. The list starts empty, and the page gets one template for each
// kind of event.
CreateChallenge& BuildCreateChallengePage(UiLayout& ui, RectTransform& pages)
{
    PageFrame frame = ScreenPage(ui, pages, "CreateChallenge", "New Competition");
    auto* page = frame.root->GetGameObject()->AddComponent<CreateChallenge>();
    page->PageId = ConfigData::EMenuPageId::ChallengeCreate;
    page->ButtonBack = frame.back;
    ButtonParts options = ui.Button(*frame.bar, "Options", "Options", ButtonStyle::Secondary, "ui/icons/gear");
    UiLayout::Size(*options.button->GetRectTransform(), 170.0f, 48.0f);
    page->OptionsButton = options.button;

    // The event list is the one flexible child in height. The others need 60 + 28 + 48, with 30
    // for spacing and 24 for padding, 190 in all, so a body 800 high leaves 610 for the list.
    RectTransform& content = ui.Column(*frame.body, "Content", 10.0f, TextAnchor::UpperCenter);
    UiLayout::Fill(content);
    UiLayout::Pad(content, 24.0f, 24.0f, 12.0f, 12.0f);
    ButtonParts name =
        ui.Button(content, "Name", "Competition Name (Tap to change)", ButtonStyle::Flat, "ui/icons/edit");
    UiLayout::Size(*name.button->GetRectTransform(), -1.0f, 60.0f, 1.0f, -1.0f);
    page->NameButton = name.button;
    // The button's own label serves as the name display, so the prompt is visible until the page
    // writes a name over it.
    page->ChallengeNameText = name.label;

    // Column captions over the rows, at the widths of the row buttons.
    RectTransform& captions = ui.Row(content, "Captions", EDITOR_ROW_SPACING, TextAnchor::MiddleLeft);
    UiLayout::Size(captions, -1.0f, 28.0f, 1.0f, -1.0f);
    // Matches the margin of 8 around the list inside its panel, so captions and row buttons start
    // at the same x.
    UiLayout::Pad(captions, 8.0f, 8.0f, 0.0f, 0.0f);
    // The first width is 2 × 250 + 48 + 2 × 6 = 560: two course buttons, the square button to
    // remove the second course, and the spacing between them. With 6 between columns the start
    // date then begins at 560 + 6 + 48 + 6 = 620.
    const std::pair<const char*, float> columns[] = {
        {"Courses", 2.0f * EDITOR_COURSE_WIDTH + EDITOR_SQUARE + 2.0f * EDITOR_ROW_SPACING},
        {"", EDITOR_SQUARE},
        {"Start", EDITOR_DATE_WIDTH},
        {"End", EDITOR_DATE_WIDTH}};
    for (const auto& [caption, width] : columns)
    {
        // The weather column has no visible caption, but its empty label still has to take up
        // space, or the date captions would slide to the left. The name falls back to "Weather" so
        // that the object is not left unnamed.
        Text& text = ui.Label(captions, *caption != '\0' ? caption : "Weather", caption, "small", "text.secondary",
                              TextAnchor::MiddleLeft);
        UiLayout::Size(*text.GetRectTransform(), width, 28.0f, 0.0f, -1.0f);
    }

    RectTransform& listArea = ui.Panel(content, "Events", "background.panelLight");
    UiLayout::Size(listArea, -1.0f, -1.0f, 1.0f, 1.0f);
    RectTransform& holder = UiLayout::Rect(listArea, "List");
    UiLayout::Fill(holder, 8.0f);
    page->ScrollViewContent = &ScrollColumn(ui, holder, "Scroll", 6.0f);

    // The extra row lets the button keep its width of 260 in the centre; placed directly in the
    // column it would share the layout of the full-width children.
    RectTransform& addLine = ui.Row(content, "AddLine", 0.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(addLine, -1.0f, EDITOR_LINE_HEIGHT, 1.0f, -1.0f);
    ButtonParts add = ui.Button(addLine, "AddTrack", "Add Event", ButtonStyle::Primary, "ui/icons/plus");
    UiLayout::Size(*add.button->GetRectTransform(), 260.0f, EDITOR_LINE_HEIGHT, 0.0f, -1.0f);
    page->AddTrackButton = add.button;

    RectTransform& shelf = TemplateShelf(*frame.root);
    // Both templates get the same sizes, which is what lets single and double events line up in
    // one list.
    page->ElementTemplate = &BuildChallengeCreationRow(ui, shelf, "Event", false, EDITOR_ROW_HEIGHT,
                                                       EDITOR_COURSE_WIDTH, EDITOR_DATE_WIDTH);
    page->CombiTemplate = &BuildChallengeCreationRow(ui, shelf, "CombiEvent", true, EDITOR_ROW_HEIGHT,
                                                     EDITOR_COURSE_WIDTH, EDITOR_DATE_WIDTH);
    return *page;
}

// Builds the popup with the settings of a new competition: two switches, a description field and
// the buttons. The popup component gets the controls themselves and reads or sets their values.
ChallengeOptionsPopup& BuildChallengeOptionsPopup(UiLayout& ui, RectTransform& popups)
{
    PopupFrame frame = ScreenPopup(ui, popups, "ChallengeOptionsPopup", Vector2(640.0f, 370.0f));
    auto* popup = frame.root->GetGameObject()->AddComponent<ChallengeOptionsPopup>();
    TextLine(ui, *frame.column, "Title", "Options", 40.0f, "heading", "text.accent", TextAnchor::MiddleCenter);
    ToggleParts isPrivate = ui.Switch(*frame.column, "Private", "Private competition");
    UiLayout::Size(*isPrivate.toggle->GetRectTransform(), -1.0f, EDITOR_LINE_HEIGHT, 1.0f, -1.0f);
    popup->TogglePrivate = isPrivate.toggle;
    ToggleParts hideWeather = ui.Switch(*frame.column, "HideWeather", "Hide weather");
    UiLayout::Size(*hideWeather.toggle->GetRectTransform(), -1.0f, EDITOR_LINE_HEIGHT, 1.0f, -1.0f);
    popup->ToggleHideWeather = hideWeather.toggle;
    TextLine(ui, *frame.column, "DescriptionCaption", "Description", 24.0f, "small", "text.secondary");
    popup->InputDescription = ui.Field(*frame.column, "Description", "Description").field;
    UiLayout::Size(*popup->InputDescription->GetRectTransform(), -1.0f, EDITOR_LINE_HEIGHT, 1.0f, -1.0f);
    RectTransform& buttons = ui.Row(*frame.column, "Buttons", 12.0f, TextAnchor::MiddleCenter);
    UiLayout::Size(buttons, -1.0f, 48.0f, 1.0f, -1.0f);
    popup->ButtonHelp = ui.Button(buttons, "Help", "", ButtonStyle::Flat, "ui/icons/info").button;
    // This button shows an icon without a label, so it gets a fixed width of 56, while Cancel and
    // Ok keep the width the layout gives them.
    UiLayout::Size(*popup->ButtonHelp->GetRectTransform(), 56.0f, 48.0f, 0.0f, -1.0f);
    popup->ButtonCancel = ui.Button(buttons, "Cancel", "Cancel", ButtonStyle::Secondary).button;
    popup->ButtonConfirm = ui.Button(buttons, "Ok", "Ok").button;
    return *popup;
}
} // namespace

// Builds an event row for the editor, for one course or for two. Both forms come out equally wide:
// with the editor's sizes, two courses need 992 for eight elements and 42 for seven gaps, and one
// course needs 1004 for six elements and 30 for five gaps, 1034 either way. A button added to one
// form therefore needs a counterpart or a gap in the other.
GameObject& BuildChallengeCreationRow(UiLayout& ui, RectTransform& shelf, const std::string& name, bool combi,
                                      float rowHeight, float courseWidth, float dateWidth)
{
    constexpr float SPACING = EDITOR_ROW_SPACING;
    const float squareWidth = rowHeight - 8.0f;
    // Keeps the buttons 8 lower than the row. The square ones use the same value as their width.
    const float height = rowHeight - 8.0f;
    RectTransform& row = ui.Row(shelf, name, SPACING, TextAnchor::MiddleLeft);
    UiLayout::Size(row, -1.0f, rowHeight, 1.0f, -1.0f);
    auto* element = row.GetGameObject()->AddComponent<ChallengeCreationElement>();
    // The icon paths are stored in the component as data, for it to choose from when weather or
    // number of rounds changes. The sun path is also the icon that the weather button starts with
    // below.
    element->SpriteWeatherSun = "ui/icons/mountain";
    element->SpriteWeatherSnow = "ui/icons/refresh";
    element->SpriteWeatherIce = "ui/icons/warning";
    element->SpriteSingleRound = "ui/icons/skier";
    element->SpriteTwoRounds = "ui/icons/flag";
    if (combi)
    {
        // CombiNameButton and CombiDeleteButton are set in this form only, just as AddCombiButton
        // is set only in the other one.
        element->TrackNameButton = RowButton(ui, row, "Track", "-", courseWidth, height);
        element->CombiNameButton = RowButton(ui, row, "CombiTrack", "-", courseWidth, height);
        element->CombiDeleteButton =
            RowButton(ui, row, "CombiDelete", "", squareWidth, height, ButtonStyle::Danger, "ui/icons/close");
    }
    else
    {
        // The single course button spans the place of two course buttons, a square button and the
        // two gaps: 2 × 250 + 48 + 2 × 6 = 560.
        element->TrackNameButton =
            RowButton(ui, row, "Track", "-", 2.0f * courseWidth + squareWidth + 2.0f * SPACING, height);
    }
    // Built without RowButton because that returns the button alone, and here the icon is needed:
    // the component gets the image, not the button.
    ButtonParts weather = ui.Button(row, "Weather", "", ButtonStyle::Secondary, "ui/icons/mountain");
    UiLayout::Size(*weather.button->GetRectTransform(), squareWidth, height, 0.0f, -1.0f);
    element->WeatherImage = weather.icon;
    element->StartDateButton = RowButton(ui, row, "Start", "-", dateWidth, height);
    element->EndDateButton = RowButton(ui, row, "End", "-", dateWidth, height);
    if (combi)
    {
        // An event has at most two courses: the two-course form keeps the place of the add button empty.
        UiLayout::Size(UiLayout::Rect(row, "NoAddCombi"), squareWidth, height, 0.0f, -1.0f);
    }
    else
    {
        element->AddCombiButton =
            RowButton(ui, row, "AddCombi", "", squareWidth, height, ButtonStyle::Secondary, "ui/icons/plus");
    }
    element->DeleteButton =
        RowButton(ui, row, "Delete", "", squareWidth, height, ButtonStyle::Danger, "ui/icons/trash");
    return *row.GetGameObject();
}

// Builds a competition as a tile of 290 × 150 or as a full-width list row. Both forms hold the
// same widgets, so one component can fill either; only the direction and the sizes differ. It
// returns the row inactive, for use as a template.
GameObject& BuildChallengeRow(UiLayout& ui, RectTransform& parent, bool box)
{
    RectTransform& row = ui.Panel(parent, box ? "Tile" : "Row", "background.panelLight");
    if (box)
    {
        UiLayout::Size(row, 290.0f, 150.0f);
    }
    else
    {
        UiLayout::Size(row, -1.0f, ROW_HEIGHT, 1.0f, -1.0f);
    }
    auto* element = row.GetGameObject()->AddComponent<ChallengeListElement>();
    // Tells the component which form it is in, and has to agree with the layout chosen from `box`.
    element->ElementStyle = box ? ChallengeListElement::EStyle::Box : ChallengeListElement::EStyle::List;
    element->ElementSelectButton = row.GetGameObject()->AddComponent<Button>();
    element->Gradient = &Strip(ui, row);
    // A tile stacks icons, names and state from top to bottom, a list row puts them side by side.
    RectTransform& line = box ? ui.Column(row, "Line", 4.0f) : ui.Row(row, "Line", 10.0f);
    UiLayout::Fill(line);
    UiLayout::Pad(line, 12.0f, 24.0f, 8.0f, 8.0f);
    RectTransform& icons = ui.Row(line, "Icons", 6.0f);
    // In a list row the icons get a fixed 100, enough for three of 28 with two gaps of 6, which is
    // 96. In a tile they stretch across the width.
    UiLayout::Size(icons, box ? -1.0f : 100.0f, 32.0f, box ? 1.0f : -1.0f, -1.0f);
    element->FlagsIcon = &ui.Icon(icons, "Kind", "ui/icons/star", 28.0f, "text.accent");
    element->PublicPrivateIcon = &ui.Icon(icons, "Admission", "ui/icons/user", 28.0f);
    element->ParticipatingIcon = &ui.Icon(icons, "Participating", "ui/icons/skier", 28.0f);
    RectTransform& names = ui.Column(line, "Names", 2.0f);
    // In a tile the names also take the spare height, which pushes the state lines to the bottom
    // edge.
    UiLayout::Size(names, -1.0f, -1.0f, 1.0f, box ? 1.0f : -1.0f);
    element->ChallengeNameText = &TextLine(ui, names, "Name", "", 28.0f, "body", "text.primary");
    element->CreatorText = &TextLine(ui, names, "Creator", "", 22.0f, "small", "text.secondary");
    RectTransform& info = ui.Column(line, "Info", 2.0f);
    UiLayout::Size(info, box ? -1.0f : 220.0f, -1.0f, box ? 1.0f : -1.0f, -1.0f);
    element->NextDateText = &TextLine(ui, info, "State", "", 24.0f, "small", "text.accent");
    element->FlagsText = &TextLine(ui, info, "Kind", "", 22.0f, "small", "text.secondary");
    row.GetGameObject()->SetActive(false);
    return *row.GetGameObject();
}

// Builds the template for one reward line: picture, condition above item name, and a check mark.
// The two texts of 22 with no spacing fill the row height of 44 exactly, so a larger text needs a
// higher row.
GameObject& BuildRewardRow(UiLayout& ui, RectTransform& parent)
{
    RectTransform& row = ui.Row(parent, "Reward", 8.0f);
    UiLayout::Size(row, -1.0f, 44.0f, 1.0f, -1.0f);
    auto* element = row.GetGameObject()->AddComponent<RewardElement>();
    element->ImageItem = &ui.Icon(row, "Item", "ui/icons/star", 36.0f);
    // The row keeps the icon's size when an item's picture, much larger, takes its place.
    UiLayout::Size(*element->ImageItem->GetRectTransform(), 36.0f, 36.0f);
    RectTransform& texts = ui.Column(row, "Texts", 0.0f);
    UiLayout::Size(texts, -1.0f, 44.0f, 1.0f, -1.0f);
    element->TextCondition = &TextLine(ui, texts, "Condition", "", 22.0f, "small", "text.secondary");
    element->TextItemName = &TextLine(ui, texts, "Item", "", 22.0f, "small", "text.primary");
    // Passed on as an object, because the mark is either there or not and needs no other change.
    element->ImageCheckmark = ui.Icon(row, "Done", "ui/icons/check", 28.0f, "success").GetGameObject();
    row.GetGameObject()->SetActive(false);
    return *row.GetGameObject();
}

// Pages go under `pages` and popups under `popups`, and each is added to the manager's matching
// list. The manager stores plain pointers to components that belong to the scene, so the built
// objects have to outlive its use of them.
void BuildCompetitionScreens(UiLayout& ui, RectTransform& pages, RectTransform& popups, MenuManager& manager)
{
    manager.MenuPages.push_back(&BuildChallengesPage(ui, pages));
    manager.MenuPages.push_back(&BuildDetailsPage(ui, pages));
    manager.Popups.push_back(&BuildStartRacePopup(ui, popups));
    manager.Popups.push_back(&BuildJoinPopup(ui, popups));
    manager.MenuPages.push_back(&BuildCreateChallengePage(ui, pages));
    manager.Popups.push_back(&BuildChallengeOptionsPopup(ui, popups));
}

} // namespace korveld::content
