/*
 * Supplies the overrides that the inherited SkierPhysics4 tick calls, so this model shares its
 * input handling, forces, integration and keyframes, and differs in table lookups, tick conditions
 * and balancer. Init has to run first: it finds the two concrete tables, and the factor lookups
 * dereference them without a check of their own. During a tick CanTick has already made sure that
 * both exist.
 */
#include "game/physics/SkierPhysics3.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkierBalancer2.h"

namespace korveld
{

using engine::Vector3;
using engine::Mathf::Abs;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;

void SkierPhysics3::Init(ISkierRaceContext* gamePlay, ISkierRacer* playerLogic, InputStream* inputStream)
{
    // This version reads the V1 tables' fields itself: only those forms will do.
    mGroundTable = GetComponent<korveld::GroundConstants>();
    mSkiTable = GetComponent<korveld::SkiParameters>();
    if (mGroundTable == nullptr || mSkiTable == nullptr)
    {
        engine::Log::Error("skier physics " + GetName() + " (code version 4) needs V1 ground and ski tables");
    }
    // Filling the base pointers first makes the base Init keep these tables instead of searching.
    // If one is null the base may still find another table form, but CanTick tests the concrete
    // pointers and refuses to tick.
    GroundConstants = mGroundTable;
    SkiParameters = mSkiTable;
    SkierPhysics4::Init(gamePlay, playerLogic, inputStream);
}

void SkierPhysics3::SetToStart()
{
    PlaceAtStartKeepingPhase();
}

bool SkierPhysics3::CanTick() const
{
    return !HeldByPhase() && HasSiblings() && mGroundTable != nullptr && mSkiTable != nullptr;
}

std::uint32_t SkierPhysics3::TickFrame() const
{
    return RaceOrTestFrame();
}

SkierBalancer3* SkierPhysics3::FindBalancer() const
{
    return GetComponent<SkierBalancer2>();
}

float SkierPhysics3::AgilityFactor() const
{
    return Lerp(mSkiTable->TurnFactors.x, mSkiTable->TurnFactors.y, PlayerSettings.Turning);
}

float SkierPhysics3::GlideFactor(float gp) const
{
    const float ground = PhysicsVersion < GLIDE_CURVE_VERSION
                             ? korveld::GroundConstants::Interpolate3(mGroundTable->GlideCoefficients, gp)
                             : mGroundTable->GlideCoefficientCurve.Evaluate(gp);
    return ground + Lerp(mSkiTable->GlideFactors.x, mSkiTable->GlideFactors.y, PlayerSettings.Glide);
}

float SkierPhysics3::EdgeLimit(float ec, float y, float m, float gy, float /*jumpGrip*/) const
{
    // gy is negative, so the limit comes out positive. Inputs of 0.5 and -0.5 both give a pose
    // factor of 2.5.
    return Lerp(EDGE_NEUTRAL_POSE, EDGE_FULL_POSE, Abs(y)) * ec * m * (-gy);
}

float SkierPhysics3::BalancerDirectionPose() const
{
    // At a full push the fade term is 0 at every speed, which leaves SLOW_LEAN_SHARE of the
    // balance.
    return CurrentBalance() *
           Lerp(SLOW_LEAN_SHARE, 1.0f,
                InverseLerp(LEAN_FADE_START_SPEED, LEAN_FADE_END_SPEED, Speed) * (1.0f - PushPose()));
}

void SkierPhysics3::LerpTowardsPosition(const Vector3& /*position*/, float /*factor*/) {}

void SkierPhysics3::ApplyForce(const Vector3& /*v*/)
{
    engine::Log::Error("ApplyForce is not implemented by skier physics code version 4");
}

} // namespace korveld
