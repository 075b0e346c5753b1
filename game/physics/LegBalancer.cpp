/*
 * Turns one ground ray per tick into a foot position, a ski direction and a vertical push for the
 * body. Step runs first: it casts along the leg, picks a hit, sets length, foot target and
 * rotation, then computes the spring and has ReadGroundProperty look up the surface. RenderUpdate
 * afterwards blends the last two tick poses for drawing, so it depends on Step having saved the
 * previous pose. The static helpers merge two legs into one answer for the body. Hit data stays in
 * mHit after a miss, so readers go by mHadHit or mFootOnGround first.
 */
#include "game/physics/LegBalancer.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierWorld.h"

#include <optional>
#include <span>

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;
using engine::Mathf::Max;

// A null world is replaced by the unbound one, so mWorld is non-null afterwards and the other
// methods dereference it unchecked; they test just its Physics. The owner must already hold its
// constants, because they are fetched here once and kept.
LegBalancer::LegBalancer(std::string name, ISkierBalancer* owner, const SkierWorld* world)
    : SkierBalancer(owner), Name(std::move(name)), mWorld(world != nullptr ? world : &SkierWorld::Unbound())
{
    if (SkierBalancer != nullptr)
    {
        mSkierConstants = SkierBalancer->GetSkierConstants();
        mLastSpringDistance = SkierBalancer->GetLegMaxLength();
    }
    // A leg that has not hit anything yet reports a flat, upward normal.
    mHit.normal = Vector3::Up();
}

// Fills mRaycastHits and returns how many entries are valid, at most two because the buffer holds
// two. Without physics the count is 0, which Step handles as being in the air.
int LegBalancer::CastGround(const Vector3& origin, const Vector3& direction, std::uint32_t layers)
{
    if (mWorld->Physics == nullptr)
    {
        return 0;
    }
    return mWorld->Physics->RaycastNonAlloc(origin, direction, std::span<engine::RaycastHit>(mRaycastHits),
                                            GROUND_RAY_LENGTH, layers);
}

// Writes mForwardHit on success and leaves it as it was on a miss, so the result must be checked
// before the hit is read.
bool LegBalancer::CastSkiDirection(const Vector3& origin, std::uint32_t layers)
{
    if (mWorld->Physics == nullptr)
    {
        return false;
    }
    std::optional<engine::RaycastHit> hit = mWorld->Physics->Raycast(origin, Vector3::Down(), SKI_RAY_LENGTH, layers);
    if (!hit)
    {
        return false;
    }
    mForwardHit = *hit;
    return true;
}

LegBalancer::~LegBalancer() = default;

float LegBalancer::MaxLength() const
{
    return SkierBalancer != nullptr ? SkierBalancer->GetLegMaxLength() : 0.0f;
}

// Scales on reading, while mAcceleration stays raw for Step to carry into the next tick. With a
// factor of 0.5, -4 becomes -2 and +4 stays +4.
float LegBalancer::Acceleration() const
{
    const float factor = mSkierConstants != nullptr ? mSkierConstants->LegNegativeAccelFactor : 1.0f;
    return mAcceleration < 0.0f ? mAcceleration * factor : mAcceleration;
}

// The last hit and the cached mesh survive a reset; clearing mHadHit is what keeps the old normal
// out of CombinedGroundNormal.
void LegBalancer::ResetSimulation()
{
    mFootTarget = Vector3::Zero();
    mLastFootTarget = Vector3::Zero();
    mInterpolatedFootTarget = Vector3::Zero();
    mFootRotation = Quaternion::Identity();
    mLastFootRotation = Quaternion::Identity();
    mInterpolatedFootRotation = Quaternion::Identity();
    mFootOnGround = false;
    mHadHit = false;
    mSkiForward = Vector3::Zero();
    mAcceleration = 0.0f;
    mLastSpringDistance = 0.0f;
    mGroundProperty = 0.5f;
    const float minLength = mSkierConstants != nullptr ? mSkierConstants->LegsMinLength : 0.0f;
    // With a maximum of 1.0 m and a minimum of 0.4 m the leg rests at 0.7 m.
    mCurrentLegLength = (MaxLength() + minLength) * 0.5f;
    mGroundDistance = 0.0f;
}

void LegBalancer::Step(const Vector3& legOrigin, const Vector3& legDir, const Vector3& skierForward,
                       const Vector3& skierRight, float offset, bool /*jumping*/)
{
    // The damper below divides by this step, so it must not be zero when the foot is on the
    // ground.
    const float dt = mWorld->FixedStep;
    const std::uint32_t groundLayer = mSkierConstants != nullptr ? mSkierConstants->GroundLayer : 0u;
    const float ikLerp = mSkierConstants != nullptr ? mSkierConstants->IKLerpSpeed : 0.1f;

    // The body's leg length does not change while a leg steps: asked once.
    const float maxLength = MaxLength();
    mFootOnGround = false;
    // Saved before anything below overwrites them: RenderUpdate blends from these to the new
    // values.
    mLastFootTarget = mFootTarget;
    mLastFootRotation = mFootRotation;
    // Full reach is the default; just the ground contact case below shortens it.
    mCurrentLegLength = maxLength;

    // The ray starts half a metre above the hip so a hip that sank into the ground still finds it.
    const Vector3 origin = legOrigin - legDir * 0.5f;
    // The ray's length counts from the raised origin, so it reaches 24.5 m past the hip.
    const int hits = CastGround(origin, legDir, groundLayer);
    if (hits == 0)
    {
        mHadHit = false;
        // With no surface to follow, the ski eases toward the heading by ikLerp per tick instead
        // of snapping, and the leg hangs at full reach.
        mFootRotation = Quaternion::Lerp(mFootRotation, Quaternion::LookRotation(skierForward, -legDir), ikLerp);
        mFootTarget = legOrigin + legDir * maxLength;
        mGroundDistance = GROUND_RAY_LENGTH;
    }
    else
    {
        if (hits == 2)
        {
            // The course surface (a mesh) wins over the terrain beneath it.
            mHit = mRaycastHits[0].colliderKind == engine::ColliderKind::Mesh ? mRaycastHits[0] : mRaycastHits[1];
        }
        else if (hits == 1)
        {
            mHit = mRaycastHits[0];
        }
        else
        {
            engine::Log::Warning("more than 2 hits");
        }

        // The terrain holder's light map at the ray origin (not the hit point).
        mLastLightmapUv = mWorld->LightmapUvAt(origin);
        mHadHit = true;
        // First estimate: the slope's tangent in the direction of travel. Right (1,0,0) and a
        // normal of (0,1,0) give (0,0,1).
        mSkiForward = Vector3::Cross(skierRight, mHit.normal);
        // The probe covers 1 m above to 1 m below the point ahead. If it finds ground, the ski
        // points along the line between both hits, which follows bumps the single normal misses;
        // otherwise the tangent stands.
        if (CastSkiDirection(mHit.point + mSkiForward + Vector3::Up(), groundLayer))
        {
            mSkiForward = (mForwardHit.point - mHit.point).Normalized();
        }

        // Measured from the hip, not from the raised ray origin, so the extra half metre does not
        // count as leg length.
        const float distance = (legOrigin - mHit.point).Magnitude();
        // Example with a reach of 1 m and ground 2 m away: over is 1, the foot target lies at 0.9
        // m, and the ski direction is blended a tenth of the way to the heading.
        const float over = Max(0.0f, distance - maxLength);
        if (distance <= maxLength)
        {
            mFootOnGround = true;
            mCurrentLegLength = distance;
            mFootTarget = mHit.point;
            mGroundDistance = 0.0f;
        }
        else
        {
            // The leg pulls up to 80 % of its length as the ground falls away, fully at 2 m.
            mFootTarget = legOrigin + legDir * (maxLength * ((1.0f - Clamp01(over * 0.5f)) * 0.2f + 0.8f));
            mGroundDistance = over;
        }
        // On the ground the ski follows the surface; in the air it turns toward the heading over 10 m.
        mFootRotation =
            Quaternion::LookRotation(Vector3::Lerp(mSkiForward, skierForward, Clamp01(over * 0.1f)), -legDir);
    }

    float acceleration = 0.0f;
    if (mFootOnGround)
    {
        const float spring = mSkierConstants != nullptr ? mSkierConstants->LegSpringValue : 0.0f;
        const float damper = mSkierConstants != nullptr ? mSkierConstants->LegDampenValue : 0.0f;
        const float maxForce = mSkierConstants != nullptr ? mSkierConstants->LegSimMaxForce : 0.0f;
        const float upperMass = mSkierConstants != nullptr ? mSkierConstants->UpperBodyMass : 1.0f;
        // Positive pushes the body up. A leg of 0.8 m with a rest length of 1.0 m gives 0.2 *
        // spring; shortening by 0.02 m in a 0.02 s step adds 1 * damper. The sum is limited as a
        // force, before the division by mass.
        const float force =
            -(mCurrentLegLength - offset) * spring - (mCurrentLegLength - mLastSpringDistance) / dt * damper;
        acceleration = Clamp(force, -maxForce, maxForce) / upperMass;
    }
    else
    {
        // An upward push carries over into the air; a downward one is dropped.
        acceleration = Max(0.0f, mAcceleration);
    }
    mAcceleration = acceleration;
    // In the air this stores the full reach, so on landing the damper sees the whole compression
    // from there.
    mLastSpringDistance = mCurrentLegLength;

    // Cleared first, so each early return in ReadGroundProperty leaves 0 behind.
    mGroundProperty = 0.0f;
    if (mFootOnGround)
    {
        ReadGroundProperty();
    }
}

void LegBalancer::ReadGroundProperty()
{
    // The foot stays on the same course mesh for many ticks: the type check and the handle are renewed only when
    // the hit collider changes.
    engine::Collider* collider = mHit.GetCollider();
    engine::MeshCollider* meshCollider = mLastCollider.Get();
    // A null collider must count as changed: with an empty handle both pointers would be null and
    // equal, and the code below would dereference null.
    const bool changed = collider == nullptr || collider != meshCollider;
    if (changed)
    {
        meshCollider = dynamic_cast<engine::MeshCollider*>(collider);
        if (meshCollider == nullptr)
        {
            // Terrain and every other collider carry no ground property.
            mLastCollider.Reset();
            return;
        }
        mLastCollider = meshCollider;
    }
    // A collider can keep its identity while its shared mesh is swapped, so the mesh is compared
    // as well before the copied lists are reused.
    if (changed || mCachedMesh != meshCollider->GetSharedMesh())
    {
        mCachedMesh = meshCollider->GetSharedMesh();
        mCachedTriangles = mCachedMesh ? mCachedMesh->GetTriangles() : std::vector<int>();
        mCachedColors = mCachedMesh ? mCachedMesh->GetColors() : std::vector<engine::Color>();
    }

    // A mesh without colours (or a hit outside its lists) answers 0, as a surface without a property does.
    const std::size_t base = static_cast<std::size_t>(mHit.triangleIndex) * 3u;
    if (mHit.triangleIndex < 0 || base + 2u >= mCachedTriangles.size())
    {
        return;
    }
    const int i0 = mCachedTriangles[base];
    const int i1 = mCachedTriangles[base + 1u];
    const int i2 = mCachedTriangles[base + 2u];
    const auto count = static_cast<int>(mCachedColors.size());
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count)
    {
        return;
    }
    const Vector3& b = mHit.barycentricCoordinate;
    // Blends the corner alphas by the hit's position in the triangle: weights 0.5, 0.25, 0.25 with
    // alphas 1, 0, 0.4 give 0.6.
    mGroundProperty = b.x * mCachedColors[static_cast<std::size_t>(i0)].a +
                      b.y * mCachedColors[static_cast<std::size_t>(i1)].a +
                      b.z * mCachedColors[static_cast<std::size_t>(i2)].a;
}

void LegBalancer::RenderUpdate(bool interpolate, bool paused, float factor)
{
    if (!interpolate)
    {
        return;
    }
    if (paused)
    {
        mInterpolatedFootTarget = mFootTarget;
        mInterpolatedFootRotation = mFootRotation;
        return;
    }
    mInterpolatedFootTarget = Vector3::Lerp(mLastFootTarget, mFootTarget, factor);
    mInterpolatedFootRotation = Quaternion::Lerp(mLastFootRotation, mFootRotation, factor);
}

// Counts a leg whose ray found ground even when the foot does not reach it, so the slope is known
// shortly before landing.
engine::Vector3 LegBalancer::CombinedGroundNormal(const LegBalancer* left, const LegBalancer* right)
{
    const bool leftHit = left != nullptr && left->HadHit();
    const bool rightHit = right != nullptr && right->HadHit();
    if (leftHit && rightHit)
    {
        return (left->GroundNormal() + right->GroundNormal()).Normalized();
    }
    if (leftHit)
    {
        return left->GroundNormal();
    }
    if (rightHit)
    {
        return right->GroundNormal();
    }
    return engine::Vector3::Up();
}

// Stricter than the normal: it needs contact, since a foot in the air has a property of 0 and
// would halve the mean.
float LegBalancer::CombinedGroundProperty(const LegBalancer* left, const LegBalancer* right)
{
    const bool leftDown = left != nullptr && left->FootOnGround();
    const bool rightDown = right != nullptr && right->FootOnGround();
    if (leftDown && rightDown)
    {
        return (left->GroundProperty() + right->GroundProperty()) * 0.5f;
    }
    if (leftDown)
    {
        return left->GroundProperty();
    }
    if (rightDown)
    {
        return right->GroundProperty();
    }
    return 0.0f;
}

bool LegBalancer::AnyFootOnGround(const LegBalancer* left, const LegBalancer* right)
{
    return (left != nullptr && left->FootOnGround()) || (right != nullptr && right->FootOnGround());
}

} // namespace korveld
