/*
 * Poses a skier's skeleton by code from an animator's state and parameters. Attach registers the
 * rig with its Animator, and OnDisable withdraws it. ApplyPose sets trunk, head and arms as local
 * rotations, then calls PoseLeg for each leg, which solves hip and knee so that the foot meets its
 * goal. The trunk must come first, because the legs start from world positions that depend on it.
 */
#include "game/race/visuals/SkierRig.h"

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp01;
using engine::Mathf::Lerp;

namespace
{

constexpr float PI = 3.14159265f;
/// Pole pushes per second.
constexpr float PUSH_RATE = 1.4f;

Quaternion Euler(float x, float y, float z)
{
    return Quaternion::Euler(x, y, z);
}

/// The rotation whose -y runs along `along` with +z as close to `front` as that allows.
Quaternion AlongDown(const Vector3& along, const Vector3& front)
{
    Vector3 z = front - along * Vector3::Dot(front, along);
    // When front runs along the bone, nothing is left to normalise, so the world's forward stands
    // in.
    if (z.SqrMagnitude() < 1e-8f)
    {
        z = Vector3::Forward();
    }
    return Quaternion::LookRotation(z.Normalized(), -along);
}

} // namespace

const char* SkierRig::BoneName(int bone)
{
    // Indexed by the Bone values, so the order must match them.
    static constexpr const char* NAMES[BoneCount] = {
        "Hips",          "Spine",         "Chest",        "Neck",         "Head",         "LeftShoulder",
        "LeftUpperArm",  "LeftLowerArm",  "LeftHand",     "RightShoulder", "RightUpperArm", "RightLowerArm",
        "RightHand",     "LeftUpperLeg",  "LeftLowerLeg", "LeftFoot",     "RightUpperLeg", "RightLowerLeg",
        "RightFoot",
    };
    return bone >= 0 && bone < BoneCount ? NAMES[bone] : "";
}

// mAttached and the pose timers are not copied: a copy is unattached until its own OnEnable or
// Start.
SkierRig::SkierRig(const SkierRig& other) : engine::Component(other), Animator(other.Animator), Bones(other.Bones)
{
}

void SkierRig::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Animator);
    for (engine::Transform*& bone : Bones)
    {
        context.Remap(bone);
    }
}

void SkierRig::OnEnable()
{
    Attach();
}

void SkierRig::Start()
{
    // Attaching again sets the same values, and picks up an Animator assigned after OnEnable found
    // none.
    Attach();
}

void SkierRig::Attach()
{
    if (Animator != nullptr)
    {
        Animator->SetRig(this);
        mAttached = Animator;
    }
}

void SkierRig::OnDisable()
{
    // Uses the animator that was really attached, even if Animator has been reassigned since, and
    // leaves it alone if another rig has taken over.
    if (engine::Animator* animator = mAttached.Get(); animator != nullptr && animator->GetRig() == this)
    {
        animator->SetRig(nullptr);
    }
    mAttached.Reset();
}

void SkierRig::ApplyPose(engine::Animator& animator, float deltaTime)
{
    // One missing bone cancels the whole pose before anything changes; the code below and PoseLeg
    // use the bones without further checks.
    for (engine::Transform* bone : Bones)
    {
        if (bone == nullptr)
        {
            return;
        }
    }
    const std::string state = animator.GetCurrentStateName(0);
    if (state != mLastState)
    {
        // Time restarts with each new state, so the arm wave of a win starts from its middle
        // position.
        mLastState = state;
        mStateTime = 0.0f;
    }
    mStateTime += deltaTime;
    const bool prepare = state == "Prepare";
    const bool win = state == "Win";
    const bool loose = state == "Loose";
    // Tuck 0 (upright) .. 1 (deep tuck) and lean -1..1 from the balancer's poses.
    const float tuck = prepare || win || loose ? 0.15f : Clamp01((animator.GetFloat("forward") + 1.0f) * 0.5f);
    // The three named states ignore the balancer and hold tuck 0.15 without lean. Otherwise a
    // "forward" of 0 gives tuck 0.5.
    const float lean = prepare || win || loose ? 0.0f : engine::Mathf::Clamp(animator.GetFloat("direction"), -1.0f, 1.0f);
    const bool push = animator.GetBool("push") && !win && !loose;
    // The phase counts whole pushes, one taking about 0.71 s. Resetting it makes each new push
    // start at swing 0.
    mPushPhase = push ? mPushPhase + deltaTime * PUSH_RATE : 0.0f;
    const float swing = push ? std::sin(mPushPhase * 2.0f * PI) : 0.0f;

    // Trunk: bent forward by the tuck, rolled into the turn; the head looks ahead.
    const float hipsPitch = Lerp(12.0f, 38.0f, tuck);
    const float spinePitch = Lerp(8.0f, 28.0f, tuck) + (push ? 10.0f + 10.0f * swing : 0.0f);
    const float chestPitch = Lerp(4.0f, 18.0f, tuck) + (loose ? 15.0f : 0.0f);
    Bones[Hips]->SetLocalRotation(Euler(hipsPitch, 0.0f, -lean * 12.0f));
    Bones[Spine]->SetLocalRotation(Euler(spinePitch, 0.0f, -lean * 6.0f));
    Bones[Chest]->SetLocalRotation(Euler(chestPitch, 0.0f, 0.0f));
    // Neck and head take back 85 percent of this sum, except at a loss. Tuck 0.5 without a push
    // bends 25 + 18 + 11 = 54 degrees; neck -29.7 and head -16.2 leave 8.1.
    const float bent = hipsPitch + spinePitch + chestPitch;
    Bones[Neck]->SetLocalRotation(Euler(loose ? 10.0f : -bent * 0.55f, 0.0f, 0.0f));
    Bones[Head]->SetLocalRotation(Euler(loose ? 20.0f : -bent * 0.3f, 0.0f, 0.0f));

    // Arms (left negative z abducts outwards, right positive): forward and bent, tucked in front of the face at a
    // deep tuck, swinging with a push, raised at a win, hanging at a loss.
    for (int side = 0; side < 2; ++side)
    {
        const float mirror = side == 0 ? -1.0f : 1.0f;
        const int shoulder = side == 0 ? LeftShoulder : RightShoulder;
        float upperPitch = -Lerp(35.0f, 75.0f, tuck) + bent * 0.8f;
        float upperRoll = mirror * Lerp(22.0f, 8.0f, tuck);
        float lowerPitch = -Lerp(45.0f, 95.0f, tuck);
        float handPitch = Lerp(70.0f, 150.0f, tuck);
        // Later cases overwrite earlier ones, so prepare wins over push. Win and loose never meet
        // push, which was cleared for them above.
        if (push)
        {
            upperPitch = -40.0f * swing + bent * 0.5f;
            lowerPitch = -30.0f;
            handPitch = 50.0f;
        }
        if (prepare)
        {
            upperPitch = -25.0f + bent * 0.8f;
            lowerPitch = -35.0f;
            handPitch = 35.0f;
        }
        if (win)
        {
            // Waves between -175 and -155 degrees, once in about 1.6 s.
            upperPitch = -165.0f + 10.0f * std::sin(mStateTime * 4.0f);
            upperRoll = mirror * 20.0f;
            lowerPitch = -10.0f;
            handPitch = 0.0f;
        }
        if (loose)
        {
            upperPitch = bent * 0.8f - 5.0f;
            upperRoll = mirror * 8.0f;
            lowerPitch = -10.0f;
            handPitch = 20.0f;
        }
        Bones[shoulder]->SetLocalRotation(Quaternion::Identity());
        // The offsets need upper arm, lower arm and hand to follow their shoulder directly in the
        // Bone order.
        Bones[shoulder + 1]->SetLocalRotation(Euler(upperPitch, 0.0f, upperRoll));
        Bones[shoulder + 2]->SetLocalRotation(Euler(lowerPitch, 0.0f, 0.0f));
        Bones[shoulder + 3]->SetLocalRotation(Euler(handPitch, 0.0f, 0.0f));
    }

    PoseLeg(animator, engine::AvatarIKGoal::LeftFoot, LeftUpperLeg, tuck);
    PoseLeg(animator, engine::AvatarIKGoal::RightFoot, RightUpperLeg, tuck);
}

void SkierRig::PoseLeg(engine::Animator& animator, engine::AvatarIKGoal goal, Bone upper, float tuck)
{
    engine::Transform* thigh = Bones[upper];
    engine::Transform* shin = Bones[upper + 1];
    engine::Transform* foot = Bones[upper + 2];
    const float weight = animator.GetIKPositionWeight(goal);
    const Vector3 hip = thigh->GetPosition();
    // Bone lengths are measured from the current pose on each call, so they follow the model's
    // size.
    const float a = (shin->GetPosition() - hip).Magnitude();
    const float b = (foot->GetPosition() - shin->GetPosition()).Magnitude();
    const Vector3 front = Bones[Hips]->GetParent() != nullptr ? Bones[Hips]->GetParent()->Forward() : Vector3::Forward();
    const Vector3 up = Bones[Hips]->GetParent() != nullptr ? Bones[Hips]->GetParent()->Up() : Vector3::Up();
    // Without a goal the foot stays under the hip, the knee bent by the tuck.
    const float rest = (a + b) * Lerp(0.97f, 0.8f, tuck);
    const Vector3 free = hip - up * rest;
    // Weight 0 gives the free position, 1 the goal, and values between blend the two.
    const Vector3 target = Vector3::Lerp(free, animator.GetIKPosition(goal), weight);
    Vector3 toTarget = target - hip;
    // The upper limit keeps the knee slightly bent and the triangle solvable when the goal is too
    // far; the lower one avoids dividing by zero when it lies on the hip.
    const float reach = std::fmax(1e-4f, std::fmin(toTarget.Magnitude(), (a + b) * 0.999f));
    const Vector3 along = toTarget.Normalized();
    // Law of cosines: the hip's angle between the thigh and the line to the foot.
    const float cosHip = engine::Mathf::Clamp((a * a + reach * reach - b * b) / (2.0f * a * reach), -1.0f, 1.0f);
    // With a = b = 0.45 and reach 0.72 the cosine is 0.8 and the sine 0.6, which puts the knee
    // 0.36 down the line and 0.27 out to the front.
    const float sinHip = std::sqrt(std::fmax(0.0f, 1.0f - cosHip * cosHip));
    Vector3 bend = front - along * Vector3::Dot(front, along);
    // A leg pointing straight along front has no sideways part, so front itself is used.
    bend = bend.SqrMagnitude() > 1e-8f ? bend.Normalized() : front;
    const Vector3 knee = hip + (along * cosHip + bend * sinHip) * a;
    const Vector3 ankle = hip + along * reach;
    // Set from the hip outwards, since turning a bone carries along those attached below it.
    thigh->SetRotation(AlongDown((knee - hip).Normalized(), front));
    shin->SetRotation(AlongDown((ankle - knee).Normalized(), front));
    const Quaternion footRotation = animator.GetIKRotation(goal);
    const engine::Transform* character = Bones[Hips]->GetParent();
    // Unlike the position, the rotation is not blended: any weight above 0 takes the goal's
    // rotation in full.
    foot->SetRotation(animator.GetIKRotationWeight(goal) > 0.0f ? footRotation
                      : character != nullptr        ? character->GetRotation()
                                                    : Quaternion::Identity());
}

} // namespace korveld
