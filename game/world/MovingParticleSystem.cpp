/*
 * Keeps a fixed set of particles around a moving focus by wrapping their positions inside a box.
 * Start caches the particle system and sizes a buffer; each Update then copies the particles out,
 * shifts those beyond a face and writes them back. Without a focus or a particle system, Update
 * leaves everything alone.
 */
#include "game/world/MovingParticleSystem.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>

namespace korveld
{

using engine::Vector3;

// The cached system and the buffer are not copied, because a clone has to find its own in Start.
MovingParticleSystem::MovingParticleSystem(const MovingParticleSystem& other)
    : engine::Component(other), Size(other.Size), mFocusTransform(other.mFocusTransform)
{
}

void MovingParticleSystem::Start()
{
    mParticlesystem = GetComponent<engine::ParticleSystem>();
    if (mParticlesystem != nullptr)
    {
        mParticles.resize(static_cast<std::size_t>(std::max(0, mParticlesystem->Main().maxParticles)));
    }
}

Vector3 MovingParticleSystem::BoxCenter() const
{
    const Vector3 half = Size * 0.5f;
    // With the default Size the centre lies 50 m ahead, along the full forward direction, so
    // looking up or down also raises or lowers the box.
    const float ahead = std::max(half.x, half.z);
    return mFocusTransform->GetPosition() + mFocusTransform->Forward() * ahead;
}

void MovingParticleSystem::Update()
{
    if (mFocusTransform != nullptr && mParticlesystem != nullptr)
    {
        Wrap();
    }
}

void MovingParticleSystem::Wrap()
{
    // The system may have been given more room since Start.
    const auto capacity = static_cast<std::size_t>(std::max(0, mParticlesystem->Main().maxParticles));
    if (mParticles.size() < capacity)
    {
        mParticles.resize(capacity);
    }
    const Vector3 half = Size * 0.5f;
    const Vector3 centre = BoxCenter();
    const Vector3 low = centre - half;
    const Vector3 high = centre + half;
    const int count = mParticlesystem->GetParticles(mParticles);
    for (int i = 0; i < count; ++i)
    {
        Vector3& p = mParticles[static_cast<std::size_t>(i)].position;
        // One box size per axis and frame: a particle far outside comes back over several frames.
        for (int axis = 0; axis < 3; ++axis)
        {
            // For a box from -50 to 50 on this axis, a particle at 53 moves to -47 and keeps its
            // offset within the repeating pattern.
            if (p[axis] > high[axis])
            {
                p[axis] -= Size[axis];
            }
            if (p[axis] < low[axis])
            {
                p[axis] += Size[axis];
            }
        }
    }
    mParticlesystem->SetParticles(mParticles, count);
}

void MovingParticleSystem::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(mFocusTransform);
    // These belong to the object copied from; Update stays idle until Start has looked the system
    // up again.
    mParticlesystem = nullptr;
    mParticles.clear();
}

} // namespace korveld
