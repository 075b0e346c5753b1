#pragma once

#include "game/physics/SkierPhysics4.h"

namespace korveld
{

class GroundConstants;
class SkiParameters;
class SkierBalancer2;

/// The previous generation of the live skier simulation (code version 4), kept so that ghosts recorded with
/// physics versions 3 and 4 are re-simulated by the code they were recorded with. It is the live model with its
/// balancer SkierBalancer2, except that:
/// - the steering limits scale by the ski table's turn factor at the racer's turning share (not 0.6);
/// - the edge limit is lerp(3, 2, |forward input|) x edge coefficient x weight, with no jump-key grip and no cap;
/// - the glide table is the V1 ground table's three values below PhysicsVersion 4 and its GlideCoefficientCurve
///   from PhysicsVersion 4 on;
/// - the balancer's steering lean fades out while pushing;
/// - the tick also runs without a race (on its own test frame) and before every racer is loaded, and SetToStart
///   keeps the phase.
/// Position blending and force application are not part of this version: LerpTowardsPosition does nothing and
/// ApplyForce logs an error.
///
/// Siblings: SkierConstants, SkierBalancer2 and the V1 tables GroundConstants and SkiParameters (required; a
/// template with other table forms does not tick and says so when it is initialised).
class SkierPhysics3 : public SkierPhysics4
{
public:
    KV_COMPONENT_CLONE(SkierPhysics3)
    std::string TypeName() const override { return "SkierPhysics3"; }

    /// The first physics version that glides by the glide curve.
    static constexpr std::int32_t GLIDE_CURVE_VERSION = 4;
    /// The edge limit's pose factor from a neutral forward input to a full one (|input| = 1).
    static constexpr float EDGE_NEUTRAL_POSE = 3.0f;
    static constexpr float EDGE_FULL_POSE = 2.0f;

    SkierPhysics3() = default;

    std::int32_t GetCodeVersion() const override { return 4; }
    void Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream) override;
    /// Places at the course's start pose and resets the visuals to their starting position; the phase stays.
    void SetToStart() override;
    /// Not part of this version: nothing moves.
    void LerpTowardsPosition(const engine::Vector3& position, float factor) override;
    /// Not part of this version: logs an error, nothing changes.
    void ApplyForce(const engine::Vector3& v) override;

    /// lerp(ski TurnFactors.x, .y, turning share).
    float AgilityFactor() const override;
    /// V1 glide lookup or glide curve (by PhysicsVersion) plus the ski's glide at the glide share.
    float GlideFactor(float gp) const override;

protected:
    bool CanTick() const override;
    std::uint32_t TickFrame() const override;
    SkierBalancer3* FindBalancer() const override;
    float EdgeLimit(float ec, float y, float m, float gy, float jumpGrip) const override;
    float BalancerDirectionPose() const override;

private:
    SkierPhysics3(const SkierPhysics3& other) = default;

    korveld::GroundConstants* mGroundTable = nullptr;
    korveld::SkiParameters* mSkiTable = nullptr;
};

} // namespace korveld
