#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace korveld
{

/// The scene's game camera. Its object carries the camera the race is watched through; the world's level of detail
/// (trees, crowds) follows its transform. The camera modes and their follow logic are added by the race cameras.
class CameraManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CameraManager)

    /// The camera's world position.
    engine::Vector3 GetPosition() const;
    /// The camera's world rotation.
    engine::Quaternion Rotation() const;
};

} // namespace korveld
