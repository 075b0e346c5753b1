#pragma once

#include "engine/math/Vector2.h"
#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Keeps a panel's width-to-height ratio within [MinAspect, MaxAspect]: while its parent's ratio lies inside the
/// bounds the panel takes the parent's width; outside them the panel's width becomes its own height times the
/// clamped ratio (the panel then drives its own width). Reacts when enabled and whenever its own or its parent's
/// size changes.
class FlexibleAspect : public UiBehaviour
{
public:
    FlexibleAspect() = default;
    KV_COMPONENT_CLONE(FlexibleAspect)
    std::string TypeName() const override { return "FlexibleAspect"; }

    float MinAspect = 1.0f;
    float MaxAspect = 2.0f;

    /// Applies the ratio now (only while the component is active and enabled).
    void UpdateRect();
    /// The ratio in force (1 until the first update).
    float GetAspectRatio() const { return mAspectRatio; }
    /// Whether the panel's width is driven by the clamped ratio rather than taken from the parent.
    bool DrivesWidth() const { return mDrivesWidth; }

    /// The layout callbacks do nothing: the component sets its size when its inputs change.
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    float mAspectRatio = 1.0f;
    bool mDrivesWidth = false;
    Vector2 mSeenOwnSize;
    Vector2 mSeenParentSize;
};

} // namespace korveld::engine
