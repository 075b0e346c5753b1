#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korveld
{
class Popup;

namespace engine
{
class Button;
class Dropdown;
class InputField;
class Text;
} // namespace engine

/// What the back-office popups share: the item catalogue as a dropdown, the names of items (also of ids the
/// catalogue does not hold), the decimal fields, and the development-build gate.
namespace backoffice
{

/// Refills `dropdown` with the name of every catalogue item in catalogue order; the chosen position stays (clamped
/// into the new options). No catalogue: no options.
void FillItemDropdown(engine::Dropdown* dropdown);
/// The id of the catalogue item at that position of the catalogue list, or none outside it.
std::optional<std::int32_t> ItemIdAt(int position);
/// The catalogue item's name, or "unknown item <id>" when the catalogue has no such item.
std::string ItemName(std::int32_t itemId);
/// The name of the item's type ("Helmet"), or "Unknown" when the catalogue has no such item.
std::string ItemTypeName(std::int32_t itemId);
/// `text` as a 32-bit decimal integer (blanks around it allowed), or none.
std::optional<std::int32_t> ParseCount(const std::string& text);

/// A catalogue item chosen in a dropdown with a typed count.
struct ItemChoice
{
    /// Position of the chosen entry in the catalogue list.
    int position = 0;
    std::int32_t itemId = 0;
    std::int32_t count = 0;
};
/// The dropdown's entry and the field's count; none when the position names no catalogue item or the count is no
/// decimal integer.
std::optional<ItemChoice> ReadItemChoice(const engine::Dropdown* dropdown, const engine::InputField* count);

/// Whether `popup` may open: only in a development build ("<name> is only available in development builds") and
/// with its own parameters record ("invalid parameters"). A refused popup is taken off the menu manager's popup
/// stack again, so it neither blocks the popups below it nor a later opening.
bool Admit(Popup& popup, bool ownParameters);

void SetText(engine::Text* text, const std::string& value);
void Bind(engine::Button* button, std::function<void()> action);

} // namespace backoffice
} // namespace korveld
