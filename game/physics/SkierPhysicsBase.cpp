/*
 * Steps skiers that have no race bound.
 */
#include "game/physics/SkierPhysicsBase.h"

namespace korveld
{

// A copy's mTestFrame starts at 0.
SkierPhysicsBase::SkierPhysicsBase(const SkierPhysicsBase& other)
    : engine::Component(other), PhysicsVersion(other.PhysicsVersion)
{
}

void SkierPhysicsBase::FixedUpdate()
{
    if (HasRaceContext())
    {
        return;
    }
    PhysicsUpdate();
    // Counted last, so the first tick sees 0.
    ++mTestFrame;
}

} // namespace korveld
