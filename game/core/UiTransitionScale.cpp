/*
 * Eases a transform's scale between two sizes, settling on its own transform as the target when
 * none is set.
 */
#include "game/core/UiTransitionScale.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"

namespace korveld
{

void UiTransitionScale::Initialize()
{
    if (Target == nullptr)
    {
        Target = GetTransform();
    }
    UiTransitionBase::Initialize();
}

void UiTransitionScale::UpdateVisuals()
{
    if (!mInitialized || Target == nullptr)
    {
        Initialize();
    }
    const float t = EasedValue();
    // With the default scales, t = 0.5 gives (0.5, 0.5, 0.5).
    Target->SetLocalScale(OutScale + (InScale - OutScale) * t);
}

void UiTransitionScale::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Target);
}

} // namespace korveld
