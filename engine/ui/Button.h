#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

/// A control that fires onClick when clicked (press and release on it), submitted (Enter, gamepad A) or pressed
/// by code, while it is active and interactable.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler
{
public:
    Button() = default;
    Button(const Button& other) : Selectable(other), IPointerClickHandler(other), ISubmitHandler(other) {}
    KV_COMPONENT_CLONE(Button)
    std::string TypeName() const override { return "Button"; }

    UiEvent<>& OnClick() { return mOnClick; }
    /// Fires onClick as a click would (nothing when inactive or not interactable).
    void Press();

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;

private:
    UiEvent<> mOnClick;
};

} // namespace korveld::engine
