/*
 * Ties a component to its object's RectTransform for its lifetime. Awake registers before UiAwake
 * runs, and OnDestroy unregisters after UiDestroy, so both hooks run while the component is
 * registered.
 */
#include "engine/ui/UiBehaviour.h"

#include "engine/scene/GameObject.h"

namespace korveld::engine
{

RectTransform* UiBehaviour::GetRectTransform() const
{
    if (mRectTransform != nullptr && mRectTransform->IsAlive())
    {
        return mRectTransform;
    }
    // Reached before Awake has cached the pointer or after OnDestroy cleared it.
    return RectTransform::Of(*GetGameObject());
}

void UiBehaviour::Awake()
{
    mRectTransform = RectTransform::Ensure(*GetGameObject());
    if (mRectTransform != nullptr)
    {
        RegisterParts(mRectTransform->GetParts(), true);
    }
    UiAwake();
}

void UiBehaviour::OnDestroy()
{
    UiDestroy();
    if (mRectTransform != nullptr && mRectTransform->IsAlive())
    {
        RegisterParts(mRectTransform->GetParts(), false);
    }
    mRectTransform = nullptr;
}

} // namespace korveld::engine
