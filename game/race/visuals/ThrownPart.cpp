/*
 * Moves a loose piece by plain time steps. Throw sets velocity and spin, and Update feeds the
 * frame time to Step, which advances the position, looks for ground with a downward ray and either
 * lets the part fall on or holds it at RestHeight while friction slows it.
 */
#include "game/race/visuals/ThrownPart.h"

#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace korveld
{

using engine::Vector3;

namespace
{
constexpr float GRAVITY = 9.81f;
/// Rays start this far above the part and reach this far below it.
constexpr float RAY_ABOVE = 2.0f;
constexpr float RAY_BELOW = 50.0f;
} // namespace

void ThrownPart::Throw(const Vector3& velocity, const Vector3& spin)
{
    mVelocity = velocity;
    mSpin = spin;
    mOnGround = false;
}

void ThrownPart::Update()
{
    Step(engine::Time::Current().DeltaTime());
}

void ThrownPart::Step(float deltaTime)
{
    if (deltaTime <= 0.0f)
    {
        return;
    }
    engine::Transform* transform = GetTransform();
    Vector3 position = transform->GetPosition() + mVelocity * deltaTime;
    mVelocity.y -= GRAVITY * deltaTime;
    // Starting above the part lets the ray still find the surface when one step has carried it up
    // to 2 m below.
    const auto hit = engine::Physics::Raycast(position + Vector3(0.0f, RAY_ABOVE, 0.0f), Vector3::Down(),
                                              RAY_ABOVE + RAY_BELOW, GroundMask);
    if (hit && position.y <= hit->point.y + RestHeight)
    {
        // On the snow: it stays on the ground, loses the speed into it and slides out.
        position.y = hit->point.y + RestHeight;
        const float into = Vector3::Dot(mVelocity, hit->normal);
        if (into < 0.0f)
        {
            mVelocity = mVelocity - hit->normal * into;
        }
        // With friction 1.5 and a 0.02 s step the speed keeps 0.97 and the spin 0.94; the max
        // keeps a long step from reversing them.
        mVelocity = mVelocity * std::max(0.0f, 1.0f - GroundFriction * deltaTime);
        mSpin = mSpin * std::max(0.0f, 1.0f - 2.0f * GroundFriction * deltaTime);
        mOnGround = true;
    }
    else
    {
        mOnGround = false;
    }
    transform->SetPosition(position);
    transform->SetRotation(engine::Quaternion::Euler(mSpin * deltaTime) * transform->GetRotation());
}

} // namespace korveld
