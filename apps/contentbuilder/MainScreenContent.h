#pragma once

// Layout of the main screen: the bar with the account's counters and actions, the four ways into the game and
// the competitions tab.

namespace korveld::engine
{
class RectTransform;
}

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

class UiLayout;

/// The classic main screen as a page of the menu, added to the manager's pages.
void AddMainScreen(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups, MenuManager& manager);

} // namespace korveld::content
