#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "game/world/SingleObject.h"

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

/// A camera tower on a slope, from whose pivot the tower view films the racer.
class CameraTower : public SingleObject
{
public:
    KV_COMPONENT_CLONE(CameraTower)

    /// Range of the tower view's zoom factor (field of view 60 / zoom degrees).
    float ZoomMin = 1.0f;
    float ZoomMax = 1.0f;
    /// The camera's place on the tower (scene reference); the tower's own transform stands in when unset.
    engine::Transform* CamPivotTransform = nullptr;

    /// World position of the pivot, metres.
    engine::Vector3 CamPivot() const;

    void RemapReferences(const engine::CloneContext& context) override { context.Remap(CamPivotTransform); }
};

} // namespace korveld
