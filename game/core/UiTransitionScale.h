#pragma once

#include "engine/math/Vector3.h"
#include "game/core/UiTransitionBase.h"

namespace korveld
{
namespace engine
{
class Transform;
}

/// A UI transition that scales `Target` (its own transform when not set) from OutScale at value 0 to InScale
/// at value 1 (eased, not clamped).
class UiTransitionScale : public UiTransitionBase
{
public:
    KV_COMPONENT_CLONE(UiTransitionScale)
    std::string TypeName() const override { return "UiTransitionScale"; }

    engine::Vector3 InScale = engine::Vector3(1.0f, 1.0f, 1.0f);
    engine::Vector3 OutScale = engine::Vector3(0.0f, 0.0f, 0.0f);
    /// The transform to scale; the component's own when null.
    engine::Transform* Target = nullptr;

    void Initialize() override;
    void UpdateVisuals() override;
    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld
