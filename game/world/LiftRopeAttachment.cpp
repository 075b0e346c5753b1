/*
 * Places a station or mast by the rendered height of its mesh, then hands the result to its
 * transform.
 */
#include "game/world/LiftRopeAttachment.h"

#include "engine/core/Log.h"
#include "engine/math/Bounds.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <sstream>

namespace korveld
{

void LiftRopeAttachment::SetPosition(const engine::Vector3& position)
{
    engine::Vector3 placed = position;
    if (const auto* renderer = GetGameObject()->GetComponentInChildren<engine::MeshRenderer>(true))
    {
        const engine::Bounds box = renderer->GetBounds();
        // With extents.y = 3, a request for y = 10 ends at 13; the box centre goes into the log
        // alone.
        placed.y += box.extents.y;
        std::ostringstream text;
        text << "center = " << box.center.y << ", bounds = " << box.extents.y;
        engine::Log::Info(text.str());
    }
    GetTransform()->SetPosition(placed);
}

} // namespace korveld
