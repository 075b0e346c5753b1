#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

class Animator;

/// Hands and feet that inverse kinematics can pull towards goals.
enum class AvatarIKGoal
{
    LeftFoot = 0,
    RightFoot = 1,
    LeftHand = 2,
    RightHand = 3,
};

/// Which clock drives an animator.
enum class AnimatorUpdateMode
{
    Normal,       ///< scaled frame time
    UnscaledTime, ///< real frame time (keeps running while the game is paused)
};

/// Receives the animator's inverse-kinematics pass: set goals and weights here.
class IAnimatorIKListener
{
public:
    virtual ~IAnimatorIKListener() = default;
    virtual void OnAnimatorIK(Animator& animator, int layerIndex) = 0;
};

/// A procedural rig: turns the animator's state (current states, parameters, IK goals) into bone
/// transforms. Called once per animator update after the IK pass.
class IAnimatorRig
{
public:
    virtual ~IAnimatorRig() = default;
    virtual void ApplyPose(Animator& animator, float deltaTime) = 0;
};

/// Runs an AnimatorController: parameters, one current state per layer with its normalised time,
/// transitions, foot and hand IK goals and a look-at target, then hands the result to the rig.
///
/// Each Update (while enabled): every layer's time advances by deltaTime * speed * state speed /
/// state length; the first transition whose conditions hold is taken (consuming its triggers),
/// the IK listeners run for layers with an IK pass, then the rig poses the bones. Setting a
/// parameter that the controller does not declare, or of another kind, logs a warning and changes
/// nothing. A set trigger stays set until a transition consumes it or ResetTrigger clears it.
class Animator final : public Component
{
public:
    /// One recorded call (SetRecording), for tests that check what game code asked for.
    struct Call
    {
        std::string operation; ///< "SetFloat", "SetInteger", "SetBool", "SetTrigger", "ResetTrigger", "Play"
        std::string name;
        float value = 0.0f;
        int layer = -1;
    };

    Animator() = default;
    Animator(const Animator& other);
    KV_COMPONENT_CLONE(Animator)
    std::string TypeName() const override { return "Animator"; }

    /// The state machine (shared template data). Setting it resets parameters to their defaults and
    /// every layer to its default state at time 0.
    const std::shared_ptr<const AnimatorController>& GetController() const { return mController; }
    void SetController(std::shared_ptr<const AnimatorController> controller);

    // ---- Parameters ----
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    /// Whether the trigger is set (and not yet consumed).
    bool IsTriggerSet(const std::string& name) const { return GetBool(name); }
    bool HasParameter(const std::string& name) const;

    // ---- States ----
    /// Switches layer (-1 = the first layer holding the state) to stateName at normalizedTime at once.
    /// An unknown state logs a warning and changes nothing.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0.0f);
    /// Name of the current state of layer; empty without a controller or layer.
    std::string GetCurrentStateName(int layer = 0) const;
    /// Time in play-throughs of the current state (1 = one full play-through, keeps growing when looping).
    float GetCurrentNormalizedTime(int layer = 0) const;
    bool IsInState(const std::string& stateName, int layer = 0) const;
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }

    /// Playback speed multiplier (1 = normal).
    float GetSpeed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }
    AnimatorUpdateMode GetUpdateMode() const { return mUpdateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { mUpdateMode = mode; }

    /// Advances by deltaTime seconds (what Update does with the frame time).
    void Step(float deltaTime);

    // ---- Inverse kinematics ----
    void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
    /// Weights 0..1 (clamped): how far the limb is pulled to the goal.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    void SetLookAtPosition(const Vector3& position) { mLookAtPosition = position; }
    /// Overall look-at weight and the share of body, head and eyes (0..1 each, clamped).
    void SetLookAtWeight(float weight, float bodyWeight = 0.0f, float headWeight = 1.0f, float eyesWeight = 0.0f);
    const Vector3& GetLookAtPosition() const { return mLookAtPosition; }
    float GetLookAtWeight() const { return mLookAtWeight; }

    void AddIKListener(IAnimatorIKListener& listener);
    void RemoveIKListener(IAnimatorIKListener& listener);
    /// The procedural rig (not owned; nullptr = none).
    void SetRig(IAnimatorRig* rig) { mRig = rig; }
    IAnimatorRig* GetRig() const { return mRig; }

    // ---- Recording ----
    /// Records every parameter and Play call while on (off by default).
    void SetRecording(bool recording) { mRecording = recording; }
    const std::vector<Call>& GetRecordedCalls() const { return mCalls; }
    void ClearRecordedCalls() { mCalls.clear(); }

protected:
    void Update() override;

private:
    struct ParameterValue
    {
        float floatValue = 0.0f;
        int intValue = 0;
        bool boolValue = false;
    };
    struct LayerState
    {
        int state = 0;
        float normalizedTime = 0.0f;
    };
    struct IKGoal
    {
        Vector3 position;
        Quaternion rotation = Quaternion::Identity();
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };

    /// Index of the parameter, warning when missing or of another kind.
    int Lookup(const std::string& name, AnimatorControllerParameterType type, const char* operation) const;
    bool ConditionHolds(const AnimatorCondition& condition) const;
    void TryTransitions(int layer);
    void Record(const char* operation, const std::string& name, float value, int layer = -1);

    std::shared_ptr<const AnimatorController> mController;
    std::vector<ParameterValue> mValues;
    std::vector<LayerState> mLayers;
    float mSpeed = 1.0f;
    AnimatorUpdateMode mUpdateMode = AnimatorUpdateMode::Normal;
    std::array<IKGoal, 4> mGoals{};
    Vector3 mLookAtPosition;
    float mLookAtWeight = 0.0f;
    float mLookAtBody = 0.0f;
    float mLookAtHead = 1.0f;
    float mLookAtEyes = 0.0f;
    /// Not copied: listeners and rigs belong to the components of this object.
    std::vector<IAnimatorIKListener*> mIKListeners;
    IAnimatorRig* mRig = nullptr;
    bool mRecording = false;
    std::vector<Call> mCalls;
};

} // namespace korveld::engine
