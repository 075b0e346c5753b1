#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class DevPlayersPopup;
} // namespace korveld

namespace korveld::content
{

/// The back-office player list popup (hidden) under `parent`: eight rows of player data with their state and
/// action buttons, and the paging buttons.
DevPlayersPopup& BuildDevPlayersPopup(UiLayout& ui, engine::RectTransform& parent);

} // namespace korveld::content
