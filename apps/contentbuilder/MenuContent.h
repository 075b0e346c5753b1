#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
namespace engine
{
class Canvas;
class Scene;
} // namespace engine
} // namespace korveld

namespace korveld::content
{

/// The menu's interface in the menu scene: its canvas and event system, the notification banner, the pages (the
/// development page as the start page until the real start page exists) and every standard popup, each written
/// hidden with the members it binds; the menu manager's lists are filled with them.
engine::Canvas& BuildMenuInterface(engine::Scene& scene, UiLayout& ui, MenuManager& manager);

} // namespace korveld::content
