#pragma once

// Layout of the news viewer popup and of the news strip on the main screen.

namespace korveld::engine
{
class RectTransform;
class GameObject;
} // namespace korveld::engine

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

class UiLayout;

/// The news viewer, added to the manager's popups.
void AddNewsPopup(UiLayout& ui, engine::RectTransform& popups, MenuManager& manager);
/// A panel in `parent` (placed by the caller) scrolling the news titles; answers its object.
engine::GameObject& BuildNewsTicker(UiLayout& ui, engine::RectTransform& parent);

} // namespace korveld::content
