#pragma once

#include "engine/ui/BaseRaycaster.h"

#include <cstdint>

namespace korveld::engine
{

/// Lets 3D objects with colliders receive pointer events (enter, exit, click, drag) through the camera on the
/// same object: a physics raycast from the camera through the pointer, nearest hit first. Interface elements in
/// front take the pointer first.
class PhysicsRaycaster : public BaseRaycaster
{
public:
    PhysicsRaycaster() = default;
    PhysicsRaycaster(const PhysicsRaycaster& other) = default;
    KV_COMPONENT_CLONE(PhysicsRaycaster)
    std::string TypeName() const override { return "PhysicsRaycaster"; }

    /// Layers whose colliders are hit (all by default).
    std::uint32_t GetEventMask() const { return mEventMask; }
    void SetEventMask(std::uint32_t mask) { mEventMask = mask; }
    /// Metres; 0 or less = the camera's far clip distance.
    float GetMaxDistance() const { return mMaxDistance; }
    void SetMaxDistance(float distance) { mMaxDistance = distance; }

    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;

private:
    std::uint32_t mEventMask = 0xFFFFFFFFu;
    float mMaxDistance = 0.0f;
};

} // namespace korveld::engine
