/*
 * Casts a ray from the camera on the same object through the pointer and appends one result for
 * each hit that has a game object, in the order the physics query returns them and without
 * clearing earlier results.
 */
#include "engine/ui/PhysicsRaycaster.h"

#include "engine/math/Ray.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"

namespace korveld::engine
{

void PhysicsRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results)
{
    const Camera* camera = GetComponent<Camera>();
    // The pointer position is in screen pixels, which do not correspond to the picture of a camera
    // that draws into a texture.
    if (camera == nullptr || !camera->IsActiveAndEnabled() || camera->GetTargetTexture() != nullptr)
    {
        return;
    }
    if (!camera->GetPixelRect().Contains(data.position))
    {
        return;
    }
    const Ray ray = camera->ScreenPointToRay(Vector3(data.position.x, data.position.y, 0.0f));
    // A max distance of 50 casts 50 metres; with 0 and a far plane at 1000 the ray reaches 1000.
    const float distance = mMaxDistance > 0.0f ? mMaxDistance : camera->GetFarClipPlane();
    for (const RaycastHit& hit : Physics::RaycastAll(ray.origin, ray.direction, distance, mEventMask))
    {
        GameObject* object = hit.GetGameObject();
        if (object == nullptr)
        {
            continue;
        }
        RaycastResult result;
        result.gameObject = object;
        result.module = this;
        result.distance = hit.distance;
        result.screenPosition = data.position;
        result.worldPosition = hit.point;
        result.worldNormal = hit.normal;
        result.sortGroup = 1;
        result.cameraDepth = camera->GetDepth();
        result.moduleRank = 0;
        results.push_back(result);
    }
}

} // namespace korveld::engine
