/*
 * Places a gate pole and passes hits on to its sound and its bending simulation, both looked up on
 * the same object at each call.
 */
#include "game/course/Flag.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/course/FlagSimulation.h"

namespace korveld
{

namespace
{
constexpr float HIT_INTENSITY = 0.1f;
}

void Flag::SetPosDirScale(const engine::Vector3& position, const engine::Vector3& direction, float scale)
{
    engine::Transform* transform = GetTransform();
    transform->SetPosition(position);
    transform->LookAt(position + direction);
    transform->SetLocalScale(engine::Vector3(scale, scale, scale));
    // This is a separate copy: moving the transform by other means leaves Position() at the old
    // place, and FlagPair's constructor reads it.
    mPosition = position;
}

float Flag::Radius() const
{
    const FlagSimulation* simulation = GetComponent<FlagSimulation>();
    return simulation != nullptr ? simulation->GetRadius() : DEFAULT_RADIUS;
}

void Flag::Hit(float leftRight)
{
    if (engine::AudioSource* source = GetComponent<engine::AudioSource>())
    {
        source->Play();
    }
    else
    {
        // A missing sound is only logged; the pole still swings below.
        engine::Log::Error("could not find flag audio source");
    }
    if (FlagSimulation* simulation = GetComponent<FlagSimulation>())
    {
        simulation->ApplyHit(leftRight, HIT_INTENSITY);
    }
}

} // namespace korveld
