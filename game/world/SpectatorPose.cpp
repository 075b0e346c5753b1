/*
 * Turns the name and time of the playing clip into a rigid pose. LateUpdate reads both from the
 * animation that Start looked up and passes them to Apply, which selects a pose object through
 * Show and then writes the body's local position and rotation. Show remembers what it last
 * switched on, so the pose objects are touched only when the pose changes.
 */
#include "game/world/SpectatorPose.h"

#include "engine/anim/Animation.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace korveld
{

using engine::Vector3;

namespace
{
constexpr float TWO_PI = 6.28318531f;
/// Hop height of a cheering spectator, metres, and its hops per second.
constexpr float HOP_HEIGHT = 0.22f;
constexpr float HOP_RATE = 1.8f;
/// Claps per second.
constexpr float CLAP_RATE = 3.0f;
/// Sway of a standing spectator, degrees, and its period in seconds.
constexpr float SWAY_DEGREES = 4.0f;
constexpr float SWAY_PERIOD = 2.6f;
} // namespace

void SpectatorPose::Start()
{
    mAnimation = GetComponent<engine::Animation>();
    // A phase and speed from the object's id: figures made together still move apart.
    const auto id = static_cast<std::uint32_t>(GetGameObject()->GetInstanceId() * 2654435761u);
    // Lies between 0 and 0.999. A phase of 0.5 plays the clip at speed 1.0 and shifts the sway by
    // 1.3 s.
    mPhase = static_cast<float>(id % 1000u) / 1000.0f;
    if (mAnimation != nullptr)
    {
        mAnimation->SetSpeed(0.85f + 0.3f * mPhase);
    }
    Apply("", 0.0f);
}

void SpectatorPose::LateUpdate()
{
    if (mAnimation != nullptr)
    {
        Apply(mAnimation->GetPlayingClipName(), mAnimation->GetTime());
    }
}

void SpectatorPose::Apply(const std::string& clip, float time)
{
    const float t = time + mPhase * SWAY_PERIOD;
    Vector3 lift = Vector3::Zero();
    float yaw = 0.0f;
    float lean = SWAY_DEGREES * std::sin(TWO_PI * t / SWAY_PERIOD);
    if (clip == "Cheer")
    {
        Show(ArmsUp);
        // The absolute sine peaks twice per period, hence the factor 0.5: 0.9 periods per second
        // give 1.8 hops, and the lift is never negative.
        lift.y = HOP_HEIGHT * std::fabs(std::sin(TWO_PI * HOP_RATE * 0.5f * time));
        lean *= 0.5f;
    }
    else if (clip == "Clap")
    {
        // A cycle lasts a third of a second: hands together for the first half, about 0.17 s, then
        // arms down.
        Show(std::fmod(time * CLAP_RATE, 1.0f) < 0.5f ? Clapping : ArmsDown);
        lean *= 0.3f;
    }
    else if (clip == "Wave")
    {
        Show(Waving);
        yaw = 12.0f * std::sin(TWO_PI * t / SWAY_PERIOD);
    }
    else
    {
        Show(ArmsDown);
    }
    if (Figure != nullptr)
    {
        Figure->SetLocalPosition(lift);
        Figure->SetLocalRotation(engine::Quaternion::Euler(0.0f, yaw, lean));
    }
}

void SpectatorPose::Show(engine::GameObject* pose)
{
    // A figure that lacks the wanted pose object shows its arms down instead.
    if (pose == nullptr)
    {
        pose = ArmsDown;
    }
    if (pose == mShown)
    {
        return;
    }
    for (engine::GameObject* each : {ArmsDown, ArmsUp, Clapping, Waving})
    {
        if (each != nullptr)
        {
            each->SetActive(each == pose);
        }
    }
    mShown = pose;
}

void SpectatorPose::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Figure);
    context.Remap(ArmsDown);
    context.Remap(ArmsUp);
    context.Remap(Clapping);
    context.Remap(Waving);
    mAnimation = nullptr;
    // With no pose remembered, the clone's next Show sets the active state of its pose objects
    // afresh.
    mShown = nullptr;
}

} // namespace korveld
