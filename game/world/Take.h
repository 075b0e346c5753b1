#pragma once

#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

namespace korveld
{

class CameraLocation;

/// One take of a camera sequence: where the camera is and what it looks at, for Duration seconds.
class Take : public engine::Component
{
public:
    KV_COMPONENT_CLONE(Take)

    /// Where the camera is (scene reference, not owned).
    ::korveld::CameraLocation* CameraLocation = nullptr;
    /// The point it looks at (scene reference, not owned).
    ::korveld::CameraLocation* CameraTarget = nullptr;
    /// Seconds.
    float Duration = 0.0f;

    void RemapReferences(const engine::CloneContext& context) override
    {
        context.Remap(CameraLocation);
        context.Remap(CameraTarget);
    }
};

} // namespace korveld
