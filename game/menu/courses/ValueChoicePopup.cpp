/*
 * Pairs buttons with values by list position: Setup hands each press to the derived popup's
 * OnButtonClick, and ButtonFor finds the way back from a value to its button.
 */
#include "game/menu/courses/ValueChoicePopup.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"

namespace korveld::menu
{

void ValueChoicePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    for (std::size_t i = 0; i < Buttons.size() && i < Values.size(); ++i)
    {
        if (Buttons[i] != nullptr)
        {
            // Copied into the lambda, since `i` is gone by the time the button is pressed.
            const int value = Values[i];
            Buttons[i]->OnClick().AddListener([this, value] { OnButtonClick(value); });
        }
    }
    if (CancelButton != nullptr)
    {
        CancelButton->OnClick().AddListener([this] { Cancel(); });
    }
}

void ValueChoicePopup::Cancel()
{
    Close(nullptr);
}

engine::Button* ValueChoicePopup::ButtonFor(int value) const
{
    for (std::size_t i = 0; i < Buttons.size() && i < Values.size(); ++i)
    {
        if (Values[i] == value)
        {
            return Buttons[i];
        }
    }
    return nullptr;
}

void ValueChoicePopup::RemapReferences(const engine::CloneContext& context)
{
    // By reference, so that Remap can replace the pointers held in the list.
    for (engine::Button*& button : Buttons)
    {
        context.Remap(button);
    }
    context.Remap(CancelButton);
}

} // namespace korveld::menu
