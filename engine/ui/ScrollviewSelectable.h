#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

/// A selectable element on a scroll view that turns the arrow keys into scroll events while it is the event
/// system's selected object: down or right raises OnKeyboardScrollDown, up or left OnKeyboardScrollUp (what they
/// do is wired in the scene, typically one step of the list). The arrows scroll rather than move the selection.
class ScrollviewSelectable : public Selectable
{
public:
    ScrollviewSelectable() = default;
    KV_COMPONENT_CLONE(ScrollviewSelectable)
    std::string TypeName() const override { return "ScrollviewSelectable"; }

    UiEvent<>& OnKeyboardScrollDown() { return mScrollDown; }
    UiEvent<>& OnKeyboardScrollUp() { return mScrollUp; }

    void OnMove(AxisEventData& data) override;

protected:
    void Update() override;

private:
    UiEvent<> mScrollDown;
    UiEvent<> mScrollUp;
};

} // namespace korveld::engine
