/*
 * Funnels left clicks and submits into one press path, so presses made by code pass the same
 * active and interactable checks.
 */
#include "engine/ui/Button.h"

namespace korveld::engine
{

void Button::Press()
{
    if (!IsActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    mOnClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data)
{
    if (data.button != PointerButton::Left)
    {
        return;
    }
    Press();
}

void Button::OnSubmit(BaseEventData& data)
{
    (void)data;
    Press();
}

} // namespace korveld::engine
