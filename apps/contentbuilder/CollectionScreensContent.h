#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The collections overview (tutorials and challenges) and the collection details page, added hidden to the
/// menu's pages.
void BuildCollectionScreens(UiLayout& ui, engine::RectTransform& pages, MenuManager& manager);

} // namespace korveld::content
