#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{
class PhysicsWorld;
class Time;
} // namespace korveld::engine

namespace korveld
{

class ITerrainManager;

/// The world a skier simulation runs in, handed to it when it is bound to a race (ISkierRaceContext::World) and
/// passed on to its balancer and legs: the tick step, the physics scene its legs cast their ground rays into, and
/// the ground lookups under the feet. No tick reads a clock, a current physics world or a registry of its own, so
/// races in different frame loops, and re-simulations on worker threads, run side by side.
///
/// Nothing here is owned; everything must outlive the racers bound to it (the race driver holds the record).
struct SkierWorld
{
    /// Race ticks are 20 ms.
    static constexpr float RACE_FIXED_STEP = 0.02f;
    /// Gravity without a physics scene, m/s^2 (the engine's default).
    static constexpr float DEFAULT_GRAVITY_Y = -9.81f;

    /// Seconds per tick.
    float FixedStep = RACE_FIXED_STEP;
    /// The physics scene of the race: the legs' ground rays and gravity. Null: no ground is ever found.
    engine::PhysicsWorld* Physics = nullptr;
    /// The area's terrain holder: light-map coordinates under the feet. Null gives (0, 0).
    const ITerrainManager* Terrain = nullptr;
    /// The clocks of the frame loop the race is shown in: where a rendered frame lies between two ticks, for the
    /// visuals' interpolation. Never read by a tick. Null: frames show the last tick (factor 1).
    const engine::Time* FrameClock = nullptr;

    /// The y component of the physics scene's gravity, m/s^2 (negative).
    float GravityY() const;
    /// Light-map coordinate of the terrain at the world point (the terrain holder's mapping); (0, 0) without one.
    engine::Vector2 LightmapUvAt(const engine::Vector3& worldPoint) const;
    /// (frame time - time of the last fixed step) / FixedStep, clamped to 0..1; 1 without a clock or a step.
    float FrameFactor() const;

    /// The world of a simulation bound to no race: the race step, no physics, no terrain, no clock.
    static const SkierWorld& Unbound();
};

} // namespace korveld
