#include "game/world/CameraManager.h"

#include "engine/scene/Transform.h"

namespace korveld
{

engine::Vector3 CameraManager::GetPosition() const
{
    return GetTransform()->GetPosition();
}

engine::Quaternion CameraManager::Rotation() const
{
    return GetTransform()->GetRotation();
}

} // namespace korveld
