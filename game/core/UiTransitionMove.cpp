/*
 * Places an element between two offsets from a rest position according to the eased transition
 * value. Each update computes the position from the stored rest position and not from the current
 * one, so errors do not add up over the frames.
 */
#include "game/core/UiTransitionMove.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace korveld
{

namespace
{
// An interface element's local position follows its anchored position: move that one.
engine::Vector3 ElementPosition(const engine::Component& c)
{
    if (const auto* rect = c.GetGameObject()->GetComponent<engine::RectTransform>())
    {
        const engine::Vector2& anchored = rect->GetAnchoredPosition();
        // An anchored position has no depth, so z comes from the transform. The setter writes only
        // x and y for such elements, and a z offset has no effect on them.
        return engine::Vector3(anchored.x, anchored.y, c.GetTransform()->GetLocalPosition().z);
    }
    return c.GetTransform()->GetLocalPosition();
}

void SetElementPosition(engine::Component& c, const engine::Vector3& position)
{
    if (auto* rect = c.GetGameObject()->GetComponent<engine::RectTransform>())
    {
        rect->SetAnchoredPosition(engine::Vector2(position.x, position.y));
        return;
    }
    c.GetTransform()->SetLocalPosition(position);
}
} // namespace

void UiTransitionMove::Initialize()
{
    if (!mInitialized)
    {
        if (SetStartPosOnInit)
        {
            // Has to be read before the first UpdateVisuals, or the offset would become part of
            // the rest position.
            InitialPosition = ElementPosition(*this);
        }
        mTransitionValue = 0.0f;
        mInitialized = true;
    }
}

void UiTransitionMove::UpdateVisuals()
{
    if (!mInitialized)
    {
        Initialize();
    }
    const float t = EasedValue();
    // With StartOffset.x -200 and EndOffset.x 0, t = 0.25 gives -150, and a curve overshooting to
    // 1.1 gives 20, past the rest position.
    SetElementPosition(*this, InitialPosition + (StartOffset + (EndOffset - StartOffset) * t));
}

} // namespace korveld
