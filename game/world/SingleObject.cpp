/*
 * Tracks whether a prop is shown and in use, and places it on the terrain with downward rays.
 * SetInUse(true) shows nothing by itself: the next UpdateLod does so through SetVisible, which
 * ignores unforced changes while the object is out of use. Reproject finds the ground and hands
 * point and normal to Reposition, which also refreshes the recorded centre.
 */
#include "game/world/SingleObject.h"

#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

bool GroundBelow(const Vector3& position, engine::RaycastHit& hit)
{
    // Starting far above the position lets an object that has sunk below the surface still find
    // the ground.
    return engine::Physics::Raycast(position + Vector3(0.0f, 10000.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f), hit);
}

} // namespace

bool SingleObject::IsIntersectable() const
{
    return Intersectable && Radius > 0.0f;
}

bool SingleObject::IntersectsWithAnyPoint(const std::vector<Vector2>& points) const
{
    if (!IsIntersectable())
    {
        return false;
    }
    const Vector3 position = GetTransform()->GetPosition();
    const Vector2 here(position.x, position.z);
    const float radiusSqr = Radius * Radius;
    for (const Vector2& p : points)
    {
        // Squared lengths avoid a square root: with Radius 5, a point offset by (3, 4) gives 25 <=
        // 25 and counts.
        if ((p - here).SqrMagnitude() <= radiusSqr)
        {
            return true;
        }
    }
    return false;
}

void SingleObject::UpdateLod(const Vector2& /*cameraPosition*/, SlopeSegment* /*currentSegment*/,
                             const ConfigData* /*configData*/)
{
    if (!mIsVisible)
    {
        SetVisible(true, false);
    }
}

void SingleObject::SetVisible(bool visible, bool force)
{
    if ((mIsInUse || force) && (visible != mIsVisible || force))
    {
        GetGameObject()->SetActive(visible);
        mIsVisible = visible;
    }
}

void SingleObject::SetInUse(bool isInUse)
{
    if (!isInUse)
    {
        GetGameObject()->SetActive(false);
        mIsVisible = false;
    }
    mIsInUse = isInUse;
    mCenter = GetTransform()->GetPosition().XZ();
}

void SingleObject::Reproject()
{
    engine::RaycastHit hit;
    if (GroundBelow(GetTransform()->GetPosition(), hit))
    {
        Reposition(hit.point + Vector3::Up() * HeightOffset, hit.normal);
    }
}

void SingleObject::Reposition(const Vector3& position, const Vector3& normal)
{
    engine::Transform* transform = GetTransform();
    transform->SetPosition(position);
    mCenter = Vector2(position.x, position.z);
    if (AlignToGround)
    {
        // For a unit normal this double cross product removes the part of forward that lies along
        // the normal: normal (0, 1, 0) turns (0, 0.6, 0.8) into (0, 0, 0.8).
        const Vector3 forward = Vector3::Cross(normal, Vector3::Cross(transform->Forward(), normal));
        transform->SetRotation(engine::Quaternion::LookRotation(forward, normal));
    }
}

void SingleObject::SetDirection(const Vector3& lookAtPoint)
{
    engine::RaycastHit hit;
    if (!GroundBelow(GetTransform()->GetPosition(), hit))
    {
        return;
    }
    // Measured from the ground point, so the object's own height above it does not tilt the
    // direction.
    Vector3 direction = (lookAtPoint - hit.point).Normalized();
    if (XisForward)
    {
        direction = Vector3::Cross(direction, hit.normal);
    }
    GetTransform()->SetRotation(engine::Quaternion::LookRotation(direction, hit.normal));
}

} // namespace korveld
