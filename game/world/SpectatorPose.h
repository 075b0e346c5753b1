#pragma once

#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <string>

namespace korveld::engine
{
class Animation;
class GameObject;
class Transform;
} // namespace korveld::engine

namespace korveld
{

/// Poses a spectator figure from the clip its animation plays: rigid parts only. One of the pose objects (arms
/// down, arms up, clapping, waving) is shown at a time and the figure's body sways, hops or turns with the clip's
/// time. Clips by name: "Idle", "Clap", "Cheer", "Wave"; any other shows the arms down.
class SpectatorPose : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SpectatorPose)
    SpectatorPose() = default;

    /// The moving body (scene reference into the figure).
    engine::Transform* Figure = nullptr;
    /// Pose objects, children of the body (scene references).
    engine::GameObject* ArmsDown = nullptr;
    engine::GameObject* ArmsUp = nullptr;
    engine::GameObject* Clapping = nullptr;
    engine::GameObject* Waving = nullptr;

    /// The pose shown now, or null before the first frame.
    engine::GameObject* ShownPose() const { return mShown; }
    /// Poses the figure for `clip` at `time` seconds into it.
    void Apply(const std::string& clip, float time);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Show(engine::GameObject* pose);

    engine::Animation* mAnimation = nullptr;
    engine::GameObject* mShown = nullptr;
    /// Per figure, so a crowd does not move in step.
    float mPhase = 0.0f;
};

} // namespace korveld
