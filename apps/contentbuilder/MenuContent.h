#pragma once

#include "apps/contentbuilder/MainScreenContent.h"
#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
class MenuSceneManager;
namespace engine
{
class Camera;
class Canvas;
class GameObject;
class Scene;
} // namespace engine
} // namespace korveld

namespace korveld::content
{

/// The menu's interface in the menu scene: its canvas and event system, the notification banner, the pages (the
/// development page as the start page until the real start page exists) and every standard popup, each written
/// hidden with the members it binds; the menu manager's lists are filled with them. The main screen comes in the
/// chosen layout.
engine::Canvas& BuildMenuInterface(engine::Scene& scene, UiLayout& ui, MenuManager& manager,
                                   MainScreenLayout mainScreen = MainScreenLayout::Classic);

/// The pages' places in the 3D menu scene: a camera location per page (the login location is where the camera
/// starts) and the clickable world objects that lead to the track list, the competitions and the player screen
/// from the main location, placed below `world`; the camera picks them with a physics raycaster. The player screen's
/// object is the player's skier (the scene's menu skier), whose location the player screen's camera looks at.
void AddMenuSceneLocations(MenuSceneManager& manager, engine::GameObject& world, engine::Camera& camera);

} // namespace korveld::content
