#pragma once

// Small helpers the menu pages use on their bound widgets, each ignoring a widget the scene does not have.

#include <functional>
#include <string>

namespace korveld
{
class MenuPage;
class Popup;
} // namespace korveld

namespace korveld::engine
{
class Button;
class SceneArchive;
class Image;
class Selectable;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

/// Adds `action` as a click listener of the button (null is ignored).
void BindClick(engine::Button* button, std::function<void()> action);
/// Sets the text (null is ignored).
void SetText(engine::Text* text, const std::string& value);
/// The scene-file fields every page and every popup carries (for the screens' component registrations).
void SerializePageFields(MenuPage& page, engine::SceneArchive& a);
void SerializePopupFields(Popup& popup, engine::SceneArchive& a);
/// Whether back-office controls are offered: a development build with the stored back-office switch on.
bool BackOfficeEnabled();
/// Makes the control interactable or not (null is ignored).
void SetInteractable(engine::Selectable* selectable, bool interactable);

} // namespace korveld::menu
