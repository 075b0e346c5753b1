#pragma once

#include "engine/scene/Component.h"
#include "game/physics/SkierWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{
class SkierPhysicsBase;
namespace engine
{
class Transform;
}
} // namespace korveld

namespace korveld::test
{

/// One physics experiment of the skier test bench, set up in its scene.
struct TestSetup
{
    /// Name used in the log lines.
    std::string Description;
    /// Inactive experiments are skipped.
    bool Active = true;
    /// Ground property used instead of the ground's own, 0..1 (the physics clamps it).
    float GroundProperty = 0.0f;
    /// Glide and edge shares of the ski settings.
    float SkiSettingGlide = 0.5f;
    float SkiSettingEdge = 0.5f;
    /// Tilt of the test slope about its x axis, degrees.
    float GroundAngle = 0.0f;
    /// Forward pose held during the experiment.
    float ForwardPose = 0.0f;
    /// Turn pose of the experiment; 0 for a straight run.
    float TurnPose = 0.0f;
    /// Above 0: the run starts straight and turns from this speed on (km/h); 0 or less: the turn pose applies from
    /// the start. Consumed (set to 0) by the first turn.
    float TurnAtSpeed = 0.0f;
    /// Above 0: the experiment ends when the skier's height is at or below minus this value (metres); 0: never.
    float HeightLimit = 0.0f;
};

/// Runs the configured experiments one after the other on one skier standing on a tilted test slope and logs speed
/// and height at the moments that matter: start, start and end of a turn, end by height. The skier simulation runs
/// unbound and steps itself; the bench hands it the physics scene of its own frame loop. Place the skier's object
/// before the bench's in the scene, so that every fixed step the bench reads the tick just taken.
class SkierTests final : public engine::Component
{
public:
    /// Frame rate the bench asks of the engine while it runs.
    static constexpr int TARGET_FRAME_RATE = 30;
    /// Direction of travel · world right from which a turn counts as across the slope.
    static constexpr float TURNED_ACROSS_DOT = 0.998f;
    static constexpr float MPS_TO_KMH = 3.6f;

    SkierTests() = default;
    KV_COMPONENT_CLONE(SkierTests)
    std::string TypeName() const override { return "SkierTests"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// The skier under test; the turn experiments read the travel direction of the legacy SkierPhysics2.
    SkierPhysicsBase* SkierPhysics = nullptr;
    /// The test slope, tilted per experiment.
    engine::Transform* GroundObject = nullptr;
    /// The experiments, in order.
    std::vector<TestSetup> TestSetups;

    /// Starts the first active experiment from `nr` on; with none left the bench goes idle (nothing is logged).
    void StartTest(int nr);
    /// Starts the experiment after the running one, or goes idle after the last.
    void NextTest();

    /// Index of the running experiment, -1 when idle.
    int TestNr() const { return mTestNr; }
    bool IsTurning() const { return mIsTurning; }
    bool ReachedHeightLimit() const { return mReachedHeightLimit; }

    void Start() override;
    void FixedUpdate() override;

private:
    SkierTests(const SkierTests& other);

    std::string Prefix() const;
    float SpeedKmh() const;
    float Height() const;
    engine::Vector3 TravelDirection() const;

    int mTestNr = -1;
    bool mIsTurning = false;
    bool mReachedHeightLimit = false;
    /// The world the unbound skier ticks in (this frame loop's physics scene).
    SkierWorld mWorld;
};

} // namespace korveld::test
