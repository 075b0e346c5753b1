#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The race screens in the menu scene: the race start page with its ghost and ski settings panels, the power
/// start, the race page with its displays and replay controls, the finish page with its panels, and the
/// rankings popup; each written hidden with the members it binds and added to the menu manager's lists.
void BuildRaceScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                      MenuManager& manager);

} // namespace korveld::content
