#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

float MinMaxCurve::Evaluate(Random& random) const
{
    return min == max ? min : random.Range(min, max);
}

Color MinMaxGradient::Evaluate(Random& random) const
{
    return min == max ? min : Color::LerpUnclamped(min, max, random.Value());
}

void ParticleSystem::Start()
{
    if (mMain.playOnAwake && !mPlaying)
    {
        Play();
    }
}

void ParticleSystem::Update()
{
    Simulate(Time::Current().DeltaTime());
}

void ParticleSystem::LateUpdate()
{
    if (!mMaterial || mParticles.empty())
    {
        return;
    }
    const bool local = mMain.simulationSpace == ParticleSystemSimulationSpace::Local;
    ParticleDrawCall call;
    call.systemId = GetInstanceId();
    call.material = mMaterial.get();
    call.layer = GetGameObject()->GetLayer();
    call.positionsAndSizes.reserve(mParticles.size());
    call.colors.reserve(mParticles.size());
    call.rotations.reserve(mParticles.size());
    for (const Particle& particle : mParticles)
    {
        const Vector3 world = local ? GetTransform()->TransformPoint(particle.position) : particle.position;
        call.positionsAndSizes.push_back(Vector4::FromVector3(world, particle.startSize));
        call.colors.push_back(particle.startColor);
        call.rotations.push_back(particle.rotation);
    }
    RenderSystem::Get().QueueParticles(std::move(call));
}

void ParticleSystem::Play()
{
    if (mPaused)
    {
        mPaused = false;
        mPlaying = true;
        return;
    }
    if (!mPlaying)
    {
        mTime = 0.0f;
        mTimeAccumulator = 0.0f;
        mDistanceAccumulator = 0.0f;
        mLastEmitterPosition.reset();
    }
    mPlaying = true;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior)
{
    mPlaying = false;
    mPaused = false;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear)
    {
        Clear();
    }
}

void ParticleSystem::Pause()
{
    mPaused = true;
}

void ParticleSystem::Clear()
{
    mParticles.clear();
}

Vector3 ParticleSystem::ToSimulationSpace(const Vector3& localPoint) const
{
    if (mMain.simulationSpace == ParticleSystemSimulationSpace::World && GetTransform() != nullptr)
    {
        return GetTransform()->TransformPoint(localPoint);
    }
    return localPoint;
}

Vector3 ParticleSystem::DirectionToSimulationSpace(const Vector3& localDirection) const
{
    if (mMain.simulationSpace == ParticleSystemSimulationSpace::World && GetTransform() != nullptr)
    {
        return GetTransform()->TransformDirection(localDirection);
    }
    return localDirection;
}

void ParticleSystem::EmitOne(const EmitParams* params)
{
    Vector3 localPosition = Vector3::Zero();
    Vector3 localDirection = Vector3::Forward();
    if (mShape.enabled)
    {
        switch (mShape.shapeType)
        {
        case ParticleSystemShapeType::Sphere:
            localPosition = mRandom.InsideUnitSphere() * mShape.radius;
            localDirection = localPosition.SqrMagnitude() > 0.0f ? localPosition.Normalized() : mRandom.OnUnitSphere();
            break;
        case ParticleSystemShapeType::Box:
            localPosition =
                Vector3((mRandom.Value() - 0.5f) * mShape.boxSize.x, (mRandom.Value() - 0.5f) * mShape.boxSize.y,
                        (mRandom.Value() - 0.5f) * mShape.boxSize.z);
            break;
        case ParticleSystemShapeType::Point:
        default:
            break;
        }
    }
    Particle particle;
    particle.position = ToSimulationSpace(localPosition);
    const float speed = mMain.startSpeed.Evaluate(mRandom);
    particle.velocity = DirectionToSimulationSpace(localDirection) * speed;
    particle.startLifetime = mMain.startLifetime.Evaluate(mRandom);
    particle.startSize = mMain.startSize.Evaluate(mRandom);
    particle.startColor = mMain.startColor.Evaluate(mRandom);
    particle.rotation = mMain.startRotation.Evaluate(mRandom);
    particle.randomSeed = mRandom.NextUInt();
    if (params != nullptr)
    {
        if (params->position)
        {
            particle.position = *params->position;
        }
        if (params->velocity)
        {
            particle.velocity = *params->velocity;
        }
        if (params->startSize)
        {
            particle.startSize = *params->startSize;
        }
        if (params->startColor)
        {
            particle.startColor = *params->startColor;
        }
        if (params->startLifetime)
        {
            particle.startLifetime = *params->startLifetime;
        }
        if (params->rotation)
        {
            particle.rotation = *params->rotation;
        }
    }
    particle.remainingLifetime = particle.startLifetime;
    mParticles.push_back(particle);
}

void ParticleSystem::Emit(int count)
{
    for (int i = 0; i < count && GetParticleCount() < mMain.maxParticles; ++i)
    {
        EmitOne(nullptr);
    }
}

void ParticleSystem::Emit(const EmitParams& params, int count)
{
    for (int i = 0; i < count && GetParticleCount() < mMain.maxParticles; ++i)
    {
        EmitOne(&params);
    }
}

int ParticleSystem::GetParticles(std::span<Particle> out) const
{
    const std::size_t count = std::min(out.size(), mParticles.size());
    std::copy_n(mParticles.begin(), count, out.begin());
    return static_cast<int>(count);
}

void ParticleSystem::SetParticles(std::span<const Particle> particles, int count)
{
    const int limit = std::min({count, static_cast<int>(particles.size()), std::max(0, mMain.maxParticles)});
    mParticles.assign(particles.begin(), particles.begin() + std::max(0, limit));
}

void ParticleSystem::Simulate(float deltaTime)
{
    if (mPaused || deltaTime <= 0.0f)
    {
        return;
    }
    const float dt = deltaTime * mMain.simulationSpeed;

    Vector3 gravity = GRAVITY * mMain.gravityModifier;
    if (mMain.simulationSpace == ParticleSystemSimulationSpace::Local && GetTransform() != nullptr)
    {
        gravity = GetTransform()->InverseTransformDirection(gravity);
    }
    for (Particle& particle : mParticles)
    {
        particle.remainingLifetime -= dt;
        particle.velocity += gravity * dt;
        particle.position += particle.velocity * dt;
        particle.rotation += particle.angularVelocity * dt;
    }
    std::erase_if(mParticles, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });

    if (!IsEmitting())
    {
        return;
    }
    mTime += dt;
    if (mMain.loop && mMain.duration > 0.0f)
    {
        mTime = std::fmod(mTime, mMain.duration);
    }
    if (!mEmission.enabled)
    {
        return;
    }
    mTimeAccumulator += mEmission.rateOverTime * dt;
    if (mEmission.rateOverDistance > 0.0f && GetTransform() != nullptr)
    {
        const Vector3 position = GetTransform()->GetPosition();
        if (mLastEmitterPosition)
        {
            mDistanceAccumulator += Vector3::Distance(*mLastEmitterPosition, position) * mEmission.rateOverDistance;
        }
        mLastEmitterPosition = position;
    }
    const int fromTime = static_cast<int>(mTimeAccumulator);
    const int fromDistance = static_cast<int>(mDistanceAccumulator);
    mTimeAccumulator -= static_cast<float>(fromTime);
    mDistanceAccumulator -= static_cast<float>(fromDistance);
    Emit(fromTime + fromDistance);
}

} // namespace korveld::engine
