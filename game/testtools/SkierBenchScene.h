#pragma once

#include "game/testtools/SkierTests.h"

#include <vector>

namespace korveld
{
class SkierPhysics2;
namespace engine
{
class GameObject;
class Scene;
} // namespace engine
} // namespace korveld

namespace korveld::test
{

/// The skier test bench's scene, built in code: a flat slope through the origin that the bench tilts, a legacy
/// skier (SkierPhysics2 with its balancer and version-1 tables) standing on it, and the bench running `setups`.
struct SkierBenchScene
{
    /// Layer of the test slope; the skier's legs look for the ground on it only.
    static constexpr int SLOPE_LAYER = 8;
    /// Extent of the slope: x in -HALF_WIDTH..HALF_WIDTH, z in -UPHILL..DOWNHILL, metres.
    static constexpr float HALF_WIDTH = 400.0f;
    static constexpr float UPHILL = 50.0f;
    static constexpr float DOWNHILL = 4000.0f;

    engine::GameObject* Slope = nullptr;
    SkierPhysics2* Skier = nullptr;
    SkierTests* Bench = nullptr;

    /// Builds the scene into `scene`; the bench starts with the scene's next frame.
    static SkierBenchScene Build(engine::Scene& scene, std::vector<TestSetup> setups);
};

} // namespace korveld::test
