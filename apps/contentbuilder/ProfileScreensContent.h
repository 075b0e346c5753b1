#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The player profile page and the item selection popup, added hidden to the menu's pages and popups.
void BuildProfileScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                         MenuManager& manager);

} // namespace korveld::content
