#pragma once

#include "apps/contentbuilder/UiLayout.h"

#include <string>
#include <vector>

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The weather icons of the menus, one per weather in the weather's value order.
extern const std::vector<std::string> WEATHER_SPRITES;

/// The course screens in the menu scene: the course browser and the area preview pages, the filter, weather and
/// race-type popups, the course picker and the ski-area selection, written hidden with the members they bind and
/// added to the menu manager's lists.
void BuildCourseScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                        MenuManager& manager);

} // namespace korveld::content
