#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

class Material;

/// A value that is either constant (min == max) or drawn uniformly from min..max per particle.
struct MinMaxCurve
{
    float min = 0.0f;
    float max = 0.0f;

    constexpr MinMaxCurve() = default;
    constexpr MinMaxCurve(float constant) : min(constant), max(constant) {}
    constexpr MinMaxCurve(float minValue, float maxValue) : min(minValue), max(maxValue) {}
    float Evaluate(Random& random) const;
};

/// A colour that is either constant or blended at random between two colours per particle.
struct MinMaxGradient
{
    Color min = Color::White();
    Color max = Color::White();

    constexpr MinMaxGradient() = default;
    constexpr MinMaxGradient(const Color& constant) : min(constant), max(constant) {}
    constexpr MinMaxGradient(const Color& a, const Color& b) : min(a), max(b) {}
    Color Evaluate(Random& random) const;
};

/// Space in which particles live: Local moves them with the emitter, World leaves them behind.
enum class ParticleSystemSimulationSpace
{
    Local,
    World,
};

/// Where new particles appear (in the emitter's local frame) and where they head.
enum class ParticleSystemShapeType
{
    Point,  ///< at the emitter, heading along +z
    Sphere, ///< inside a sphere of `radius`, heading outward
    Box,    ///< inside a box of `boxSize`, heading along +z
};

/// What Stop does with the particles alive.
enum class ParticleSystemStopBehavior
{
    StopEmitting,
    StopEmittingAndClear,
};

/// One live particle. Position and velocity are in the system's simulation space.
struct Particle
{
    Vector3 position;
    /// Metres per second.
    Vector3 velocity;
    /// Seconds left; the particle dies when this reaches 0.
    float remainingLifetime = 0.0f;
    float startLifetime = 0.0f;
    /// Metres.
    float startSize = 1.0f;
    Color startColor = Color::White();
    /// Degrees about the view axis, and degrees per second.
    float rotation = 0.0f;
    float angularVelocity = 0.0f;
    std::uint32_t randomSeed = 0;
};

/// Overrides for Emit(EmitParams, count); unset fields take the system's start values.
struct EmitParams
{
    /// In simulation space; replaces the shape's position.
    std::optional<Vector3> position;
    std::optional<Vector3> velocity;
    std::optional<float> startSize;
    std::optional<Color> startColor;
    std::optional<float> startLifetime;
    std::optional<float> rotation;
};

/// The settings of a particle system that every particle starts from.
struct ParticleSystemMain
{
    /// Seconds of one emission cycle.
    float duration = 5.0f;
    bool loop = true;
    MinMaxCurve startLifetime{5.0f};
    MinMaxCurve startSpeed{5.0f};
    MinMaxCurve startSize{1.0f};
    MinMaxCurve startRotation{0.0f};
    MinMaxGradient startColor{Color::White()};
    /// Multiple of the world gravity (0, -9.81, 0) pulling every particle.
    float gravityModifier = 0.0f;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    /// Simulation speed multiplier.
    float simulationSpeed = 1.0f;
    /// Live particles at most; emission beyond it is dropped.
    int maxParticles = 1000;
    /// Start emitting when the system first runs.
    bool playOnAwake = true;
};

/// Automatic emission while playing.
struct ParticleSystemEmission
{
    bool enabled = true;
    /// Particles per second.
    float rateOverTime = 10.0f;
    /// Particles per metre the emitter moves (world space).
    float rateOverDistance = 0.0f;
};

struct ParticleSystemShape
{
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Point;
    float radius = 1.0f;
    Vector3 boxSize = Vector3::One();
};

/// CPU particle system: emits particles with start values, moves them by their velocity and gravity
/// every frame, and lets callers read and write the live particles.
///
/// Update (while the component runs and the system is not paused) advances by the scaled frame
/// time times simulationSpeed: live particles age and move (the emitter's own motion does not move
/// World particles), dead ones are dropped (order of the survivors kept), then a playing system
/// emits by rate over time and over distance. Emit works whether playing or not. Random draws come
/// from the system's own generator (SetRandomSeed), never a global one.
class ParticleSystem final : public Component
{
public:
    /// The world gravity the modifier scales, metres per second squared.
    static constexpr Vector3 GRAVITY{0.0f, -9.81f, 0.0f};

    ParticleSystem() = default;
    KV_COMPONENT_CLONE(ParticleSystem)
    std::string TypeName() const override { return "ParticleSystem"; }

    ParticleSystemMain& Main() { return mMain; }
    const ParticleSystemMain& Main() const { return mMain; }
    ParticleSystemEmission& Emission() { return mEmission; }
    const ParticleSystemEmission& Emission() const { return mEmission; }
    ParticleSystemShape& Shape() { return mShape; }
    const ParticleSystemShape& Shape() const { return mShape; }

    /// Starts (or resumes) emitting from the start of the cycle.
    void Play();
    void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    /// Freezes the simulation (and emission) until Play.
    void Pause();
    /// Removes every live particle.
    void Clear();
    bool IsPlaying() const { return mPlaying && !mPaused; }
    bool IsEmitting() const { return mPlaying && !mPaused && (mMain.loop || mTime < mMain.duration); }
    bool IsPaused() const { return mPaused; }
    bool IsStopped() const { return !mPlaying && mParticles.empty(); }
    /// Emitting, or particles still alive.
    bool IsAlive() const { return IsEmitting() || !mParticles.empty(); }
    /// Seconds into the current cycle.
    float GetTime() const { return mTime; }

    /// Emits count particles with the start values (up to the particle cap).
    void Emit(int count);
    /// Emits count particles with the overrides of params.
    void Emit(const EmitParams& params, int count);

    int GetParticleCount() const { return static_cast<int>(mParticles.size()); }
    /// Copies up to out.size() live particles into out; answers how many.
    int GetParticles(std::span<Particle> out) const;
    /// Live particles.
    const std::vector<Particle>& GetParticles() const { return mParticles; }
    /// Replaces the live particles with the first count of particles (count limited to the span
    /// and to maxParticles). Particles with no lifetime left die at the next step.
    void SetParticles(std::span<const Particle> particles, int count);
    void SetParticles(std::span<const Particle> particles)
    {
        SetParticles(particles, static_cast<int>(particles.size()));
    }

    /// Advances by deltaTime seconds (Update does this with the frame time).
    void Simulate(float deltaTime);

    void SetRandomSeed(std::uint64_t seed) { mRandom.Seed(seed); }
    Random& GetRandom() { return mRandom; }

    /// Material the particles are drawn with; without one (or while the component does not run)
    /// nothing is drawn.
    const std::shared_ptr<Material>& GetMaterial() const { return mMaterial; }
    void SetMaterial(std::shared_ptr<Material> material) { mMaterial = std::move(material); }

protected:
    void Start() override;
    void Update() override;
    /// Hands the live particles (in world space) to this frame's camera renders.
    void LateUpdate() override;

private:
    void EmitOne(const EmitParams* params);
    Vector3 ToSimulationSpace(const Vector3& localPoint) const;
    Vector3 DirectionToSimulationSpace(const Vector3& localDirection) const;

    ParticleSystemMain mMain;
    ParticleSystemEmission mEmission;
    ParticleSystemShape mShape;
    std::vector<Particle> mParticles;
    Random mRandom{0x5EED};
    std::shared_ptr<Material> mMaterial;
    bool mPlaying = false;
    bool mPaused = false;
    float mTime = 0.0f;
    float mTimeAccumulator = 0.0f;
    float mDistanceAccumulator = 0.0f;
    std::optional<Vector3> mLastEmitterPosition;
};

} // namespace korveld::engine
