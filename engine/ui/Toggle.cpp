/*
 * Holds an on/off state and keeps its graphic and its toggle group in step with it. Clicks and
 * submits go through Flip, and they and the public setters end in Set, which asks the group,
 * stores the state, updates the graphic and then calls the listeners. The group knows the toggle
 * only while it is enabled, so group rules are skipped for an inactive one.
 */
#include "engine/ui/Toggle.h"

#include "engine/scene/CloneContext.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace korveld::engine
{

// The listeners of mOnValueChanged are not copied, so a clone starts without them.
Toggle::Toggle(const Toggle& other)
    : Selectable(other), IPointerClickHandler(other), ISubmitHandler(other), mIsOn(other.mIsOn), mGroup(other.mGroup),
      mGraphic(other.mGraphic), mToggleTransition(other.mToggleTransition)
{
}

void Toggle::RemapReferences(const CloneContext& context)
{
    Selectable::RemapReferences(context);
    context.Remap(mGroup);
    context.Remap(mGraphic);
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    if (ToggleGroup* group = mGroup.Get())
    {
        group->RegisterToggle(*this);
        if (mIsOn)
        {
            // Runs after registering, since the others may turn off only if the group finds this
            // toggle among its own and on.
            group->NotifyToggleOn(*this, false);
        }
    }
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    if (ToggleGroup* group = mGroup.Get())
    {
        group->UnregisterToggle(*this);
    }
    Selectable::OnDisable();
}

void Toggle::SetGroup(ToggleGroup* group)
{
    if (ToggleGroup* old = mGroup.Get(); old != nullptr && IsActiveAndEnabled())
    {
        old->UnregisterToggle(*this);
    }
    mGroup = group;
    if (group != nullptr && IsActiveAndEnabled())
    {
        group->RegisterToggle(*this);
        if (mIsOn)
        {
            group->NotifyToggleOn(*this);
        }
    }
}

void Toggle::SetGraphic(Graphic* graphic)
{
    mGraphic = graphic;
    PlayEffect(true);
}

void Toggle::SetIsOn(bool value)
{
    Set(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value)
{
    Set(value, false);
}

void Toggle::Set(bool value, bool notify)
{
    // Setting the current state again ends here, without effect or notification.
    if (mIsOn == value)
    {
        return;
    }
    ToggleGroup* group = mGroup.Get();
    if (!value && group != nullptr && IsActiveAndEnabled() && !group->AllowsOff(*this))
    {
        return;
    }
    // Stored before the group is told: AllowsOff must already see this toggle on, or the one it
    // replaces would refuse to turn off.
    mIsOn = value;
    if (value && group != nullptr && IsActiveAndEnabled())
    {
        group->NotifyToggleOn(*this, notify);
    }
    PlayEffect(!IsActiveAndEnabled());
    if (notify)
    {
        mOnValueChanged.Invoke(mIsOn);
    }
}

void Toggle::PlayEffect(bool instant)
{
    Graphic* graphic = mGraphic.Get();
    if (graphic == nullptr)
    {
        return;
    }
    const float duration = instant || mToggleTransition == ToggleTransition::None ? 0.0f : FADE_SECONDS;
    graphic->CrossFadeColor(Color(1.0f, 1.0f, 1.0f, mIsOn ? 1.0f : 0.0f), duration, true);
    // The canvas group switches at once, even while the graphic itself fades.
    if (CanvasGroup* group = graphic->GetComponent<CanvasGroup>())
    {
        group->SetAlpha(mIsOn ? 1.0f : 0.0f);
    }
}

void Toggle::Flip()
{
    if (IsActiveAndEnabled() && IsInteractable())
    {
        SetIsOn(!mIsOn);
    }
}

void Toggle::OnPointerClick(PointerEventData& data)
{
    if (data.button == PointerButton::Left)
    {
        Flip();
    }
}

void Toggle::OnSubmit(BaseEventData& data)
{
    (void)data;
    Flip();
}

} // namespace korveld::engine
