#pragma once

#include "engine/scene/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace korveld::engine
{

class Graphic;
class ToggleGroup;

/// An on/off control (check box, switch, tab): clicking or submitting flips it; `graphic` (the check mark, the
/// switch's on-track, the tab's marker) shows while it is on, fading in and out; a CanvasGroup on the graphic's
/// object shows or hides what lies below the graphic with it. In a toggle group at most one is on, and
/// tabs use a group that cannot be switched off.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler
{
public:
    /// Seconds the graphic takes to fade in or out (pictures of a screen wait this long after a click).
    static constexpr float FADE_SECONDS = 0.1f;

    enum class ToggleTransition
    {
        None = 0,
        Fade = 1,
    };

    Toggle() = default;
    Toggle(const Toggle& other);
    KV_COMPONENT_CLONE(Toggle)
    std::string TypeName() const override { return "Toggle"; }
    void RemapReferences(const CloneContext& context) override;

    bool IsOn() const { return mIsOn; }
    /// Sets the state; fires onValueChanged when it changed (a group may turn others off, or refuse turning the
    /// last one off).
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    UiEvent<bool>& OnValueChanged() { return mOnValueChanged; }

    ToggleGroup* GetGroup() const { return mGroup.Get(); }
    void SetGroup(ToggleGroup* group);
    Graphic* GetGraphic() const { return mGraphic.Get(); }
    void SetGraphic(Graphic* graphic);
    ToggleTransition GetToggleTransition() const { return mToggleTransition; }
    void SetToggleTransition(ToggleTransition transition) { mToggleTransition = transition; }

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiComponentFields;
    void Set(bool value, bool notify);
    void PlayEffect(bool instant);
    void Flip();

    bool mIsOn = false;
    Handle<ToggleGroup> mGroup;
    Handle<Graphic> mGraphic;
    ToggleTransition mToggleTransition = ToggleTransition::Fade;
    UiEvent<bool> mOnValueChanged;
};

} // namespace korveld::engine
