#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class DevPlayersPopup;
class MenuManager;
} // namespace korveld

namespace korveld::content
{

/// The back-office player list popup (hidden) under `parent`: eight rows of player data with their state and
/// action buttons, and the paging buttons.
DevPlayersPopup& BuildDevPlayersPopup(UiLayout& ui, engine::RectTransform& parent);

/// Every back-office popup (hidden) under `popups`, added to the manager's popups: the player list, a player's
/// inventory with the item chooser, courses and replays, the item codes with the new-code popup, the pasted-text
/// popup and the competition options. They open only in development builds.
void BuildBackofficePopups(UiLayout& ui, engine::RectTransform& popups, MenuManager& manager);

} // namespace korveld::content
