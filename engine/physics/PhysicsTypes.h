#pragma once

#include <cstdint>

namespace korveld::engine
{

/// Kind of a collider, as reported by hits and contacts.
enum class ColliderKind
{
    Box,
    Sphere,
    Capsule,
    Mesh,
    Terrain,
};

/// How AddForce and AddTorque values are applied.
enum class ForceMode
{
    /// Newtons (newton-metres for torque), integrated over the next step; depends on mass.
    Force,
    /// m/s^2 (rad/s^2), integrated over the next step; independent of mass.
    Acceleration,
    /// N*s (N*m*s), applied to the velocity at once; depends on mass.
    Impulse,
    /// m/s (rad/s), added to the velocity at once; independent of mass.
    VelocityChange,
};

/// Axes a simulated body may not move along or turn about. Values are fixed (stored in scene data).
enum class RigidbodyConstraints : std::uint32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b)
{
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flag)
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) == static_cast<std::uint32_t>(flag);
}

/// How the friction or bounciness of two touching materials combine. When the two differ, the one listed later
/// wins (Maximum over Multiply over Minimum over Average).
enum class PhysicMaterialCombine
{
    Average = 0,
    Minimum = 1,
    Multiply = 2,
    Maximum = 3,
};

/// Number of layers; a layer mask has one bit per layer.
constexpr int LAYER_COUNT = 32;

} // namespace korveld::engine
