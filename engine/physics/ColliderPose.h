#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

/// World position, rotation and lossy scale of a collider's or body's transform, as the physics world last read
/// them. The backend and the query scene each keep one per collider and compare it with the transform to notice
/// a move.
struct ColliderPose
{
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    Vector3 scale = Vector3::One();

    /// The transform's pose now.
    static ColliderPose Read(const Transform& t) { return ColliderPose{t.GetPosition(), t.GetRotation(), t.GetLossyScale()}; }

    bool operator==(const ColliderPose& o) const
    {
        // Exact comparison on purpose: any change re-syncs.
        return position.x == o.position.x && position.y == o.position.y && position.z == o.position.z &&
               rotation.x == o.rotation.x && rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
               rotation.w == o.rotation.w && scale.x == o.scale.x && scale.y == o.scale.y && scale.z == o.scale.z;
    }
};

} // namespace korveld::engine
