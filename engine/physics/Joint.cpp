#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/CloneContext.h"

namespace korveld::engine
{

Joint::~Joint()
{
    PhysicsRegistry::Remove(this);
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
    context.Remap(mConnectedBody);
}

void Joint::OnEnable()
{
    PhysicsRegistry::Add(this);
}

void Joint::OnDisable()
{
    PhysicsRegistry::Remove(this);
}

void Joint::MarkChanged()
{
    ++mVersion;
    PhysicsRegistry::MarkChanged();
}

} // namespace korveld::engine
