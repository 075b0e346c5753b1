#pragma once

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Handle.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Mesh;
class MeshCollider;
} // namespace korveld::engine

namespace korveld
{

class ISkierBalancer;
class SkierConstants;
struct SkierWorld;

/// One leg of a skier, owned by its body balancer ("Left" or "Right"). Once per physics tick the balancer calls
/// Step with the hip point and the leg direction: the leg casts a ray to the ground, decides whether the foot
/// reaches it, sets its length, foot target and rotation, works out a spring-damper acceleration for the body, and
/// reads the ground property (vertex alpha of the course mesh) under the foot.
///
/// State is protected so that scripted legs in tests can write it.
class LegBalancer
{
public:
    /// Length of the ground ray, metres (also the ground distance reported without a hit).
    static constexpr float GROUND_RAY_LENGTH = 25.0f;
    /// Length of the ray that finds the ski's direction along the ground, metres (it starts 1 m above the
    /// surface, one metre ahead).
    static constexpr float SKI_RAY_LENGTH = 2.0f;

    /// Takes the constants from the owner's GetSkierConstants (none for an owner without them) and sets the
    /// spring's last length to the owner's maximum leg length. `world` is the race's world the leg casts its rays
    /// into and reads light-map positions from (must outlive the leg; null for none: no ground is found).
    LegBalancer(std::string name, ISkierBalancer* owner, const SkierWorld* world);
    virtual ~LegBalancer();
    LegBalancer(const LegBalancer&) = default;
    LegBalancer& operator=(const LegBalancer&) = default;

    /// Back to rest: feet at zero, not on ground, ground property 0.5, length midway between the maximum and
    /// SkierConstants::LegsMinLength.
    void ResetSimulation();
    /// One tick. `legOrigin` is the hip point, `legDir` the unit leg direction (downwards), `skierForward` and
    /// `skierRight` the skier's axes, `offset` the spring's rest length in metres. `jumping` is not read.
    void Step(const engine::Vector3& legOrigin, const engine::Vector3& legDir, const engine::Vector3& skierForward,
              const engine::Vector3& skierRight, float offset, bool jumping);
    /// Per-frame interpolation of foot target and rotation by `factor` (0..1 between the last two ticks); while
    /// `paused` the tick values are shown. Nothing when `interpolate` is false.
    void RenderUpdate(bool interpolate, bool paused, float factor);
    /// Lengthens the leg by `legLengthCorrection` metres (the hip was pushed up out of the ground).
    void Depenetrate(float legLengthCorrection) { mCurrentLegLength += legLengthCorrection; }

    /// Foot point of the last tick, world metres.
    const engine::Vector3& FootTarget() const { return mFootTarget; }
    /// Foot point for the current rendered frame.
    const engine::Vector3& InterpolatedFootTarget() const { return mInterpolatedFootTarget; }
    const engine::Quaternion& FootRotation() const { return mFootRotation; }
    const engine::Quaternion& InterpolatedFootRotation() const { return mInterpolatedFootRotation; }
    /// The ground lies within the leg's reach.
    bool FootOnGround() const { return mFootOnGround; }
    /// How far the ground lies beyond the reach, metres (0 on the ground, 25 without a hit).
    float GroundDistance() const { return mGroundDistance; }
    bool HadHit() const { return mHadHit; }
    const engine::Vector3& SkiForward() const { return mSkiForward; }
    float CurrentLegLength() const { return mCurrentLegLength; }
    const engine::Vector2& HitLightmapUv() const { return mLastLightmapUv; }
    /// Ground property under the foot, 0..1.
    float GroundProperty() const { return mGroundProperty; }
    const engine::Vector3& HitPos() const { return mHit.point; }
    const engine::Vector3& GroundNormal() const { return mHit.normal; }
    /// Spring acceleration of the body from this leg, m/s^2; a downward one scaled by LegNegativeAccelFactor.
    float Acceleration() const;
    /// The raw spring acceleration of the last tick, m/s^2.
    float RawAcceleration() const { return mAcceleration; }

    /// The ground under a pair of legs (either may be null): both hit ground, the normalised sum of their normals;
    /// one, its normal; none, up.
    static engine::Vector3 CombinedGroundNormal(const LegBalancer* left, const LegBalancer* right);
    /// The ground property under the feet on the ground: their mean, the one foot's, or 0.
    static float CombinedGroundProperty(const LegBalancer* left, const LegBalancer* right);
    /// At least one of the feet is on the ground.
    static bool AnyFootOnGround(const LegBalancer* left, const LegBalancer* right);

    /// The owning balancer.
    ISkierBalancer* SkierBalancer = nullptr;
    std::string Name;

protected:
    /// The owner's maximum leg length, asked anew at each use (0 without an owner).
    float MaxLength() const;
    /// Reads the ground property at the hit from the mesh's vertex colours (cached per collider).
    void ReadGroundProperty();
    /// The leg's rays: the engine's non-allocating ray query and a nearest hit, in the world's physics scene.
    int CastGround(const engine::Vector3& origin, const engine::Vector3& direction, std::uint32_t layers);
    bool CastSkiDirection(const engine::Vector3& origin, std::uint32_t layers);

    engine::Vector3 mFootTarget;
    engine::Vector3 mLastFootTarget;
    engine::Vector3 mInterpolatedFootTarget;
    engine::Quaternion mFootRotation = engine::Quaternion::Identity();
    engine::Quaternion mLastFootRotation = engine::Quaternion::Identity();
    engine::Quaternion mInterpolatedFootRotation = engine::Quaternion::Identity();
    bool mFootOnGround = false;
    float mGroundDistance = 0.0f;
    bool mHadHit = false;
    engine::Vector3 mSkiForward;
    float mAcceleration = 0.0f;
    float mCurrentLegLength = 0.0f;
    float mLastSpringDistance = 0.0f;
    engine::RaycastHit mHit;
    std::array<engine::RaycastHit, 2> mRaycastHits;
    engine::RaycastHit mForwardHit;
    float mGroundProperty = 0.0f;
    const SkierConstants* mSkierConstants = nullptr;
    engine::Handle<engine::MeshCollider> mLastCollider;
    engine::Vector2 mLastLightmapUv;
    /// The mesh of mLastCollider with its triangle list and colours, fetched once per collider change.
    std::shared_ptr<engine::Mesh> mCachedMesh;
    std::vector<int> mCachedTriangles;
    std::vector<engine::Color> mCachedColors;
    const SkierWorld* mWorld = nullptr;
};

} // namespace korveld
