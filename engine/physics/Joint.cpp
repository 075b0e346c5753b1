/*
 * Holds the settings common to joints and ties their lifetime to the physics registry: joined on
 * enable, left on disable and destruction. Each setter goes through MarkChanged.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/CloneContext.h"

namespace korveld::engine
{

Joint::~Joint()
{
    mRegistry.Leave(this);
}

void Joint::SetConnectedBody(Rigidbody* body)
{
    mConnectedBody = Handle<Rigidbody>(body);
    MarkChanged();
}

void Joint::SetAnchor(const Vector3& anchor)
{
    mAnchor = anchor;
    MarkChanged();
}

void Joint::SetAxis(const Vector3& axis)
{
    mAxis = axis;
    MarkChanged();
}

void Joint::SetEnableCollision(bool enable)
{
    mEnableCollision = enable;
    MarkChanged();
}

void Joint::RemapReferences(const CloneContext& context)
{
    // A copied handle still refers to the source's body; the clone context redirects it to the
    // matching copy.
    context.Remap(mConnectedBody);
}

void Joint::OnEnable()
{
    mRegistry.Join(this);
}

void Joint::OnDisable()
{
    mRegistry.Leave(this);
}

void Joint::MarkChanged()
{
    ++mVersion;
    mRegistry.MarkChanged();
}

} // namespace korveld::engine
