#pragma once

// A small world for the skier physics: the headless frame loop with a Bullet physics world, ground planes on the
// terrain layer and course meshes (with ground properties in their vertex alpha) on the course layer, a race
// context the tests drive frame by frame, visuals that count what they are told, and skiers built from template
// text. Shared by the physics tests, the headless race and the benchmarks.

#include "engine/bullet/BulletPhysicsWorld.h"
#include "engine/math/Vector3.h"
#include "engine/null/HeadlessHost.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "game/course/TrackRenderer.h"
#include "game/physics/ISkierParticles.h"
#include "game/physics/ISkierRaceContext.h"
#include "game/physics/ISkierVisuals.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class InputStream;
class SkierPhysics4;
} // namespace korveld

namespace korveld::test
{

/// Layer of the terrain and of the course meshes in these worlds.
inline constexpr int SKIER_TERRAIN_LAYER = 8;
inline constexpr int SKIER_TRACK_LAYER = 9;

/// The smallest concrete course renderer: the base passes and queries only.
class BareTrackRenderer final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(BareTrackRenderer)
    BareTrackRenderer() = default;
    void UpdateVisibility(const engine::Vector3&, const engine::Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

private:
    BareTrackRenderer(const BareTrackRenderer& other) : TrackRenderer(other) {}
};

/// A race context whose frame, pause flag and answers the test sets.
class FakeSkierRace : public ISkierRaceContext
{
public:
    const SkierWorld& World() const override { return Skiers; }
    std::uint32_t Frame() const override { return CurrentFrame; }
    bool RaceStarted() const override { return Started; }
    bool Paused() const override { return IsPaused; }
    bool PlayersLoaded() const override { return Loaded; }
    SkierPhysicsBase* FocusedPhysics() const override { return Focused; }
    bool HasPlayerWon(const SkierPhysicsBase* /*player*/) const override { return Won; }
    IRaceCourse* GetTrackRenderer() const override { return Course; }
    void SetFinishZoom(float finishZoom) override { Zooms.push_back(finishZoom); }

    /// The world handed to the skiers (the test world's physics and clocks).
    SkierWorld Skiers;
    std::uint32_t CurrentFrame = 0;
    bool Started = true;
    bool IsPaused = false;
    bool Loaded = true;
    SkierPhysicsBase* Focused = nullptr;
    bool Won = false;
    TrackRenderer* Course = nullptr;
    std::vector<float> Zooms;
};

/// Visuals and snow spray that only count the calls.
class CountingVisuals : public engine::Component, public ISkierVisuals, public ISkierParticles
{
public:
    KV_COMPONENT_CLONE(CountingVisuals)

    void Init() override { ++Inits; }
    void SetKinematic(bool enabled) override { Kinematic = enabled; }
    void RefreshVisuals() override {}
    void Crash(const engine::Vector3& /*velocity*/) override { ++Crashes; }
    void ResetAfterCrash() override {}
    void TriggerStart() override { ++Starts; }
    void TriggerWin() override { ++Wins; }
    void TriggerLoose() override { ++Losses; }
    void SetPushing(bool pushing) override { Pushing = pushing; }
    void ResetToStartingPosition() override {}
    void Cleanup() override {}
    float GetBodyLeanFactor() override { return 0.0f; }
    engine::Vector3 GetEyePosition() override { return {}; }
    void SetDebugMarker(const engine::Vector3&, const engine::Vector3&, const engine::Vector3&, const engine::Vector3&,
                        const engine::Color&, const engine::Color&) override
    {
    }
    void Burst(const engine::Vector3& /*point*/, const engine::Vector3& /*normal*/, float /*strength*/) override
    {
        ++Bursts;
    }

    int Inits = 0;
    int Crashes = 0;
    int Starts = 0;
    int Wins = 0;
    int Losses = 0;
    int Bursts = 0;
    bool Kinematic = false;
    bool Pushing = false;
};

/// A plausible skier template for tests (independent of the tuned content files); `constants` entries override
/// the template's constants (same names as SkierConstants' fields).
nlohmann::json TestSkierTemplate(const nlohmann::json& constants = nlohmann::json::object());
/// A ground table of the curve form (V2) with one key per curve: for the versions that need the V1 form.
nlohmann::json CurveGroundTable();
/// The same template with no glide, snow removal or air drag: only the forces a test looks at act.
nlohmann::json FrictionlessSkierTemplate(const nlohmann::json& constants = nlohmann::json::object());

class SkierTestWorld
{
public:
    SkierTestWorld();
    ~SkierTestWorld();
    SkierTestWorld(const SkierTestWorld&) = delete;
    SkierTestWorld& operator=(const SkierTestWorld&) = delete;

    /// The ground y = -grade * z (falling toward +z) over x in -halfWidth..halfWidth, z in -100..length, on the
    /// terrain layer.
    engine::GameObject* AddGround(float grade = 0.0f, float length = 2000.0f, float halfWidth = 200.0f);
    /// A quad on `layer` at height y over x0..x1, z0..z1 with vertex alphas (x0,z0), (x0,z1), (x1,z0), (x1,z1);
    /// triangles {0, 1, 2} and {2, 1, 3}.
    engine::GameObject* AddQuad(float x0, float x1, float z0, float z1, float y, int layer, const float alphas[4]);
    /// A skier object built from `templateJson` (with CountingVisuals), initialised against Race with `stream` and
    /// `racer`.
    SkierPhysics4* MakeSkier(const nlohmann::json& templateJson, InputStream* stream = nullptr,
                             const std::string& name = "skier", ISkierRacer* racer = nullptr);
    /// One physics tick at the race's current frame, then the frame is counted.
    void Tick(SkierPhysics4& physics, int count = 1);

    engine::HeadlessHost Host;
    engine::Scene* Scene = nullptr;
    FakeSkierRace Race;

    engine::BulletPhysicsWorld& Physics() { return *mWorld; }

private:
    std::unique_ptr<engine::BulletPhysicsWorld> mWorld;
};

} // namespace korveld::test
