#pragma once

// Layouts of the main screen: the classic one with the bar of the account's counters and actions, the four ways
// into the game and the competitions tab; the minimal one with its bar and the races of the offline race series.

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

/// Which layout of the main screen the menu holds.
enum class MainScreenLayout
{
    /// In front of the 3D menu scene, with news, competitions and shop.
    Classic,
    /// Flat, with the offline race series and the weather choice.
    Minimal,
};

/// The main screen in the chosen layout as a page of the menu, added to the manager's pages, with the popups it
/// opens.
void AddMainScreen(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups, MenuManager& manager,
                   MainScreenLayout layout = MainScreenLayout::Classic);

} // namespace korveld::content
