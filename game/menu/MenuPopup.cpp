/*
 * Null-tolerant showing and hiding of objects, and validity colouring of input fields, shared by
 * the menu popups.
 */
#include "game/menu/MenuPopup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace korveld::menu
{

void SetObjectActive(engine::GameObject* object, bool active)
{
    if (object != nullptr)
    {
        object->SetActive(active);
    }
}

void ColourByValidity(engine::InputField* field, bool valid, const MenuTextColors& colors)
{
    // The field itself must not be null; only its text component may be missing.
    if (engine::Text* text = field->GetTextComponent(); text != nullptr)
    {
        text->SetColor(valid ? colors.Default : colors.Warning);
    }
}

} // namespace korveld::menu
