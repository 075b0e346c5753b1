#pragma once

#include <string>

#include "engine/physics/PhysicsTypes.h"

namespace korveld::engine
{

/// Surface properties of a collider, shared between colliders through std::shared_ptr<PhysicMaterial>. Colliders
/// without a material use the defaults below.
class PhysicMaterial
{
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string materialName) : name(std::move(materialName)) {}

    std::string name;
    /// Friction while sliding, 0..1 (values above 1 are allowed).
    float dynamicFriction = 0.6f;
    /// Friction at rest, 0..1.
    float staticFriction = 0.6f;
    /// 0 = no bounce, 1 = no energy lost.
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    /// Combines two values by the stronger of the two modes (see PhysicMaterialCombine).
    static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);
};

} // namespace korveld::engine
