#pragma once

#include "engine/math/Vector3.h"
#include "game/core/UiTransitionBase.h"

namespace korveld
{

/// A UI transition that moves its element: local position = InitialPosition + StartOffset at value 0, +
/// EndOffset at value 1 (eased, not clamped).
class UiTransitionMove : public UiTransitionBase
{
public:
    KV_COMPONENT_CLONE(UiTransitionMove)
    std::string TypeName() const override { return "UiTransitionMove"; }

    /// Local position of the element at rest.
    engine::Vector3 InitialPosition;
    engine::Vector3 StartOffset;
    engine::Vector3 EndOffset;
    /// Take InitialPosition from the element's local position when initialising.
    bool SetStartPosOnInit = true;

    void Initialize() override;
    void UpdateVisuals() override;
};

} // namespace korveld
