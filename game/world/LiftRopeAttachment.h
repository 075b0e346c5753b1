#pragma once

#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

/// A lift station or mast with its two rope attachment points.
class LiftRopeAttachment : public engine::Component
{
public:
    KV_COMPONENT_CLONE(LiftRopeAttachment)

    /// Rope attachment points (scene references into this object's tree).
    engine::Transform* LeftRopeAttachment = nullptr;
    engine::Transform* RightRopeAttachment = nullptr;

    /// Moves the station or mast to `position` raised by half the height of the first mesh renderer's box found on
    /// it or below it (not raised without one) and logs "center = <y>, bounds = <half height>".
    void SetPosition(const engine::Vector3& position);

    void RemapReferences(const engine::CloneContext& context) override
    {
        context.Remap(LeftRopeAttachment);
        context.Remap(RightRopeAttachment);
    }
};

/// A gondola template: the point where it hangs on the rope.
class GondolaAttachment : public engine::Component
{
public:
    KV_COMPONENT_CLONE(GondolaAttachment)

    engine::Transform* Attachment = nullptr;

    void RemapReferences(const engine::CloneContext& context) override { context.Remap(Attachment); }
};

} // namespace korveld
