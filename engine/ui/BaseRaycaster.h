#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

#include <vector>

namespace korveld::engine
{

class Camera;

/// Something that finds objects under a pointer for the event system: canvases (GraphicRaycaster) and 3D views
/// (PhysicsRaycaster). Enabled raycasters register themselves; the event system asks every one and orders all
/// results topmost first (see RaycastResult).
class BaseRaycaster : public Component
{
public:
    /// Running raycasters in the order they were enabled.
    static const std::vector<BaseRaycaster*>& All();
    /// Appends what lies under `data.position` (target pixels of the screen).
    virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;

protected:
    BaseRaycaster() = default;
    BaseRaycaster(const BaseRaycaster& other) : Component(other) {}
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace korveld::engine
