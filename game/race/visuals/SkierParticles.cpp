/*
 * Feeds two dust systems from the skier's physics. Each Update, Step turns speed, smoothed drift
 * and ground into an emission rate and a colour; LateUpdate then runs Place, which moves the
 * emitters to the feet and caps particle speed. Burst emits into the same two systems directly,
 * without going through the rates. All of them rely on the pointers cached by FindScene.
 */
#include "game/race/visuals/SkierParticles.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/RaceSceneSetup.h"
#include "game/model/WeatherSetting.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Color;
using engine::Vector3;
using engine::Mathf::Clamp01;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;

// Copies the particle references and settings only. Emission values, smoothed drift and the cached
// scene pointers start from their defaults, so mStarted is false and the copy looks up its own
// physics and transforms.
SkierParticles::SkierParticles(const SkierParticles& other)
    : engine::Component(other), LeftSkiSmallParticles(other.LeftSkiSmallParticles),
      RightSkiSmallParticles(other.RightSkiSmallParticles), LeftDustParticles(other.LeftDustParticles),
      RightDustParticles(other.RightDustParticles), ParticlesMinSpeed(other.ParticlesMinSpeed),
      ParticleMax(other.ParticleMax), OffTrackIsDeepSnow(other.OffTrackIsDeepSnow)
{
}

void SkierParticles::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(LeftSkiSmallParticles);
    context.Remap(RightSkiSmallParticles);
    context.Remap(LeftDustParticles);
    context.Remap(RightDustParticles);
}

void SkierParticles::Start()
{
    FindScene();
}

void SkierParticles::FindScene()
{
    // Set even if a lookup below finds nothing, so Step does not repeat the scene search every
    // frame.
    mStarted = true;
    mSkierPhysics = GetComponent<SkierPhysicsBase>();
    mLeftParticlesTransform = LeftDustParticles != nullptr ? LeftDustParticles->GetTransform() : nullptr;
    mRightParticlesTransform = RightDustParticles != nullptr ? RightDustParticles->GetTransform() : nullptr;
    // Allocated once: both sides reuse it every frame.
    mParticles.resize(LeftDustParticles != nullptr
                          ? static_cast<std::size_t>(std::max(0, LeftDustParticles->Main().maxParticles))
                          : 0u);
    mTerrainManager = engine::FindFirst<TerrainManager>();
    mRaceSceneSetup = engine::FindFirst<RaceSceneSetup>();
}

void SkierParticles::Update()
{
    Step(engine::Time::Current().DeltaTime());
}

Color SkierParticles::TerrainColor(const Vector3& position) const
{
    if (mTerrainManager == nullptr || mRaceSceneSetup == nullptr || mRaceSceneSetup->LightLookupTexture == nullptr)
    {
        return Color::White();
    }
    const engine::Vector2 uv = mTerrainManager->WorldToLightLookup(position);
    const Color light = mRaceSceneSetup->LightLookupTexture->GetPixelBilinear(uv.x, uv.y);
    // Only the brightness of the light is kept; the hue comes from the weather. Light (0.9, 0.6,
    // 0.3) averages to about 0.6, and a tint of (1, 1, 0.5) then gives (0.6, 0.6, 0.3).
    const float a = (light.r + light.g + light.b) * 0.33333f;
    const WeatherSetting* weather = mTerrainManager->CurrentWeather();
    const Color tint = weather != nullptr ? weather->ParticleColor : Color::White();
    return Color(a * tint.r, a * tint.g, a * tint.b, 1.0f);
}

void SkierParticles::Step(float deltaTime)
{
    // Covers a Step called before Start, which would otherwise find no physics and return.
    if (!mStarted)
    {
        FindScene();
    }
    ISkierBalancer* balancer = mSkierPhysics != nullptr ? mSkierPhysics->GetSkierBalancer() : nullptr;
    if (balancer == nullptr)
    {
        return;
    }
    const float speed = mSkierPhysics->GetSpeedMps();
    const float drift = mSkierPhysics->GetDriftFactor();
    SpeedFactor = InverseLerp(3.0f, ParticlesMinSpeed, speed);
    // Closes a share of the gap that depends on the frame time: at 0.02 s it is a tenth, so a
    // drift jumping from 0 to 1 reads 0.1, then 0.19.
    SmoothedDriftFactor = Lerp(SmoothedDriftFactor, drift, deltaTime * 5.0f);
    // In k below, ground counts only under 0.5: 0.25 gives 0.5 and 0 gives 1, while higher values
    // turn negative and lose to the drift term, which is at least 0.
    const float ground = balancer->GetGroundProperty();
    // Drifting throws snow, and soft ground does even without drift.
    const float k = std::max(Clamp01(std::fabs(SmoothedDriftFactor)), (1.0f - ground) * 2.0f - 1.0f);
    // With deep snow off the track, firm ground damps the dust: full up to ground 0.5, half at
    // 0.75, none at 1. For example, ground 0.75, smoothed drift 0.4 and SpeedFactor 1 give 0.5 *
    // 0.4 = 0.2, or 40 particles per second.
    const float b = OffTrackIsDeepSnow ? 1.0f - Clamp01(2.0f * ground - 1.0f) : 0.5f;
    // Applied only to the dust's alpha and rate below, so the public emission fields keep their
    // values while the skier crashes or is not visible.
    const float v = mSkierPhysics->IsCrashing() || !mSkierPhysics->GhostVisible() ? 0.0f : 1.0f;
    const LegBalancer* left = balancer->LeftLeg();
    const LegBalancer* right = balancer->RightLeg();
    LeftEmissionSmall = left != nullptr && left->FootOnGround() ? b * k * SpeedFactor : 0.0f;
    RightEmissionSmall = right != nullptr && right->FootOnGround() ? b * k * SpeedFactor : 0.0f;
    // The small systems are held at zero on every step; the values named after them drive the dust
    // systems instead.
    for (engine::ParticleSystem* small : {LeftSkiSmallParticles, RightSkiSmallParticles})
    {
        if (small != nullptr)
        {
            small->Emission().rateOverTime = 0.0f;
        }
    }
    if (LeftDustParticles != nullptr && RightDustParticles != nullptr)
    {
        LeftDustParticles->Main().startSpeed = engine::MinMaxCurve(0.0f);
        RightDustParticles->Main().startSpeed = engine::MinMaxCurve(0.0f);
        const Color colour = TerrainColor(mSkierPhysics->GetPosition());
        // Emission scales both alpha and rate, so weak dust is fainter as well as sparser: 0.5
        // means alpha 0.5 at 100 particles per second.
        LeftDustParticles->Main().startColor =
            engine::MinMaxGradient(Color(colour.r, colour.g, colour.b, v * LeftEmissionSmall));
        RightDustParticles->Main().startColor =
            engine::MinMaxGradient(Color(colour.r, colour.g, colour.b, v * RightEmissionSmall));
        LeftDustParticles->Emission().rateOverTime = v * LeftEmissionSmall * DUST_RATE;
        RightDustParticles->Emission().rateOverTime = v * RightEmissionSmall * DUST_RATE;
    }
}

void SkierParticles::Place()
{
    // Place does no lookup of its own. Until FindScene has run, the physics pointer is null and
    // nothing is moved.
    ISkierBalancer* balancer = mSkierPhysics != nullptr ? mSkierPhysics->GetSkierBalancer() : nullptr;
    if (balancer == nullptr)
    {
        return;
    }
    const float speed = mSkierPhysics->GetSpeedMps();
    struct Side
    {
        engine::Transform* transform;
        engine::ParticleSystem* dust;
        const LegBalancer* leg;
    };
    for (const Side& side : {Side{mLeftParticlesTransform, LeftDustParticles, balancer->LeftLeg()},
                             Side{mRightParticlesTransform, RightDustParticles, balancer->RightLeg()}})
    {
        if (side.transform == nullptr || side.dust == nullptr || side.leg == nullptr)
        {
            continue;
        }
        side.transform->SetPositionAndRotation(side.leg->InterpolatedFootTarget(), side.leg->FootRotation());
        // Spray never flies away faster than the skier moves.
        const int count = side.dust->GetParticles(mParticles);
        for (int i = 0; i < count; ++i)
        {
            engine::Particle& particle = mParticles[static_cast<std::size_t>(i)];
            // Keeps the direction and shortens the length: a velocity of 8 at skier speed 6
            // becomes 6. Burst particles are in the same systems, so they are capped too, and at
            // speed 0 they stop.
            if (particle.velocity.Magnitude() > speed)
            {
                particle.velocity = particle.velocity.Normalized() * speed;
            }
        }
        // The loop changed only the buffer, so the particles have to be written back to take
        // effect.
        side.dust->SetParticles(mParticles, count);
    }
}

void SkierParticles::Burst(const Vector3& point, const Vector3& normal, float strength)
{
    // Strength 5 gives k 0.5, hence 25 particles in each system and a velocity scale of 3. From
    // strength 10 on it stays at 50 particles and 5.5; below 0.2 the count truncates to 0 and
    // nothing is thrown.
    const float k = Clamp01(strength / 10.0f);
    const int n = static_cast<int>(k * 50.0f);
    const float f = k * 5.0f + 0.5f;
    if (n <= 0 || LeftDustParticles == nullptr || RightDustParticles == nullptr)
    {
        return;
    }
    Color colour = TerrainColor(point);
    // The rounding below turns this into 128/255, slightly more than half.
    colour.a = 0.5f;
    // As a 32-bit colour.
    colour = Color(std::round(colour.r * 255.0f) / 255.0f, std::round(colour.g * 255.0f) / 255.0f,
                   std::round(colour.b * 255.0f) / 255.0f, std::round(colour.a * 255.0f) / 255.0f);
    for (engine::ParticleSystem* dust : {LeftDustParticles, RightDustParticles})
    {
        engine::Random& random = dust->GetRandom();
        for (int i = 0; i < n; ++i)
        {
            // Drawn into named values because C++ leaves the evaluation order of function
            // arguments open; calls inside the Vector3 arguments could take the random sequence in
            // a different order.
            const float r1 = random.Value();
            const float r2 = random.Value();
            const float r3 = random.Value();
            const float r4 = random.Value();
            engine::EmitParams params;
            // Scatter is in x and z only, up to half a unit each way. Here it is added before
            // scaling, so a stronger burst also spreads faster.
            params.velocity = (normal + Vector3(r1 - 0.5f, 0.0f, r2 - 0.5f)) * f;
            params.position = point + Vector3(r3 - 0.5f, 0.0f, r4 - 0.5f);
            params.startColor = colour;
            params.startLifetime = 3.0f;
            dust->Emit(params, 1);
        }
    }
}

} // namespace korveld
