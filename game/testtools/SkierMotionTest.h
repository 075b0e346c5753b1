#pragma once

#include "engine/scene/Component.h"

#include <string>

namespace korveld
{

class SkierAppearence;
class SkierPhysicsSlalom1;

/// Sets up a slalom skier with its visible body at the origin and lets it stand in the start phase (a test scene's
/// look at the skier's body outside a race).
class SkierMotionTest final : public engine::Component
{
public:
    SkierMotionTest() = default;
    KV_COMPONENT_CLONE(SkierMotionTest)
    std::string TypeName() const override { return "SkierMotionTest"; }
    void RemapReferences(const engine::CloneContext& context) override;

    SkierPhysicsSlalom1* SkierPhysics = nullptr;
    SkierAppearence* SkierAppearance = nullptr;

    void Start() override;
};

/// Placeholder of the skier-visuals test scenes: does nothing when it starts and nothing per frame.
class SkierVisualsDebug final : public engine::Component
{
public:
    SkierVisualsDebug() = default;
    KV_COMPONENT_CLONE(SkierVisualsDebug)
    std::string TypeName() const override { return "SkierVisualsDebug"; }
};

} // namespace korveld
