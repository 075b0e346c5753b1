#pragma once

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <array>
#include <string>

namespace korveld::engine
{
class Transform;
}

namespace korveld
{

/// The procedural skier rig: turns the animator's state ("Prepare", "Ride", "Win", "Loose"), its parameters
/// ("forward" tuck, "direction" lean, "push") and the foot goals into bone rotations. The legs reach the foot goals
/// with two-bone inverse kinematics, knees towards the character's front; the rest is posed forward.
class SkierRig final : public engine::Component, public engine::IAnimatorRig
{
public:
    /// Bones in their fixed order (the skinned meshes' bone order).
    enum Bone : int
    {
        Hips,
        Spine,
        Chest,
        Neck,
        Head,
        LeftShoulder,
        LeftUpperArm,
        LeftLowerArm,
        LeftHand,
        RightShoulder,
        RightUpperArm,
        RightLowerArm,
        RightHand,
        LeftUpperLeg,
        LeftLowerLeg,
        LeftFoot,
        RightUpperLeg,
        RightLowerLeg,
        RightFoot,
        BoneCount,
    };
    /// Bone names as the model's objects are called.
    static const char* BoneName(int bone);

    SkierRig() = default;
    SkierRig(const SkierRig& other);
    KV_COMPONENT_CLONE(SkierRig)
    std::string TypeName() const override { return "SkierRig"; }
    void RemapReferences(const engine::CloneContext& context) override;

    engine::Animator* Animator = nullptr;
    std::array<engine::Transform*, BoneCount> Bones{};

    // IAnimatorRig
    void ApplyPose(engine::Animator& animator, float deltaTime) override;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void Attach();
    void PoseLeg(engine::Animator& animator, engine::AvatarIKGoal goal, Bone upper, float tuck);
    engine::Handle<engine::Animator> mAttached;
    /// Seconds of the pole-push swing.
    float mPushPhase = 0.0f;
    float mStateTime = 0.0f;
    std::string mLastState;
};

} // namespace korveld
