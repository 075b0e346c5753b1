/*
 * Keeps the running state of a shared, read-only controller. mValues and mLayers run parallel to
 * the controller's parameters and layers, so one index serves both sides, and SetController
 * rebuilds the two together. Named setters and getters reach a value through Lookup, while
 * transitions read it through ConditionHolds. A step settles clocks and transitions first, then
 * calls the IK listeners, then the rig, so both see the states just chosen. IK goals and look-at
 * values are merely stored here and stay until they are set again.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace korveld::engine
{

namespace
{
const char* KindName(AnimatorControllerParameterType type)
{
    switch (type)
    {
    case AnimatorControllerParameterType::Float:
        return "float";
    case AnimatorControllerParameterType::Int:
        return "int";
    case AnimatorControllerParameterType::Bool:
        return "bool";
    case AnimatorControllerParameterType::Trigger:
    default:
        return "trigger";
    }
}

// The enumerators run from 0 to 3 and serve directly as indices into the four entries of mGoals,
// so a further goal needs a larger array too.
std::size_t GoalIndex(AvatarIKGoal goal)
{
    return static_cast<std::size_t>(goal);
}
} // namespace

// Shares the controller but copies parameter values, set triggers and layer progress, so the clone
// carries on mid-state. The recording flag is taken over, the recorded calls are not. A new member
// has to be added to this list by hand, or the clone starts with its default.
Animator::Animator(const Animator& other)
    : Component(other), mController(other.mController), mValues(other.mValues), mLayers(other.mLayers),
      mSpeed(other.mSpeed), mUpdateMode(other.mUpdateMode), mGoals(other.mGoals),
      mLookAtPosition(other.mLookAtPosition), mLookAtWeight(other.mLookAtWeight), mLookAtBody(other.mLookAtBody),
      mLookAtHead(other.mLookAtHead), mLookAtEyes(other.mLookAtEyes), mRecording(other.mRecording)
{
}

// Passing the controller already in use resets it too, since old and new are not compared. Speed,
// IK goals, listeners and recorded calls stay as they are.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller)
{
    mController = std::move(controller);
    // Cleared before the null check, so that without a controller the layer count is 0 and no old
    // index remains usable.
    mValues.clear();
    mLayers.clear();
    if (!mController)
    {
        return;
    }
    // Builds one value per parameter in declaration order, because an index from FindParameter is
    // used on mValues unchanged.
    for (const AnimatorControllerParameter& parameter : mController->parameters)
    {
        ParameterValue value;
        value.floatValue = parameter.defaultFloat;
        value.intValue = parameter.defaultInt;
        // A trigger begins unset even if its declaration has defaultBool true; otherwise it could
        // fire a transition before anyone set it.
        value.boolValue = parameter.type == AnimatorControllerParameterType::Trigger ? false : parameter.defaultBool;
        mValues.push_back(value);
    }
    mLayers.resize(mController->layers.size());
}

// Returns an index valid for both the controller's parameters and mValues, or -1 after a warning,
// so callers need only test the sign. Without a controller every name counts as missing.
int Animator::Lookup(const std::string& name, AnimatorControllerParameterType type, const char* operation) const
{
    const int index = mController ? mController->FindParameter(name) : -1;
    if (index < 0)
    {
        Log::Warning(std::string("Animator.") + operation + ": parameter '" + name + "' does not exist");
        return -1;
    }
    const AnimatorControllerParameterType actual = mController->parameters[static_cast<std::size_t>(index)].type;
    // Bools and triggers share their storage and may be read either way.
    const bool boolLike =
        (type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger) &&
        (actual == AnimatorControllerParameterType::Bool || actual == AnimatorControllerParameterType::Trigger);
    // Float and Int may stand in for each other because the numeric setters write both fields:
    // SetFloat with 2.7 on an Int parameter is accepted and leaves 2 for GetInteger.
    const bool numeric =
        (type == AnimatorControllerParameterType::Float || type == AnimatorControllerParameterType::Int) &&
        (actual == AnimatorControllerParameterType::Float || actual == AnimatorControllerParameterType::Int);
    if (actual != type && !boolLike && !numeric)
    {
        Log::Warning(std::string("Animator.") + operation + ": parameter '" + name + "' is a " + KindName(actual) +
                     ", not a " + KindName(type));
        return -1;
    }
    return index;
}

// Callers record before they look the name up, so the list also holds calls that were then refused
// with a warning.
void Animator::Record(const char* operation, const std::string& name, float value, int layer)
{
    if (mRecording)
    {
        mCalls.push_back({operation, name, value, layer});
    }
}

void Animator::SetFloat(const std::string& name, float value)
{
    Record("SetFloat", name, value);
    const int index = Lookup(name, AnimatorControllerParameterType::Float, "SetFloat");
    if (index >= 0)
    {
        mValues[static_cast<std::size_t>(index)].floatValue = value;
        // The cast cuts towards zero, so 2.7 gives 2 and -2.7 gives -2. Conditions on an Int
        // parameter read this field.
        mValues[static_cast<std::size_t>(index)].intValue = static_cast<int>(value);
    }
}

float Animator::GetFloat(const std::string& name) const
{
    const int index = Lookup(name, AnimatorControllerParameterType::Float, "GetFloat");
    return index >= 0 ? mValues[static_cast<std::size_t>(index)].floatValue : 0.0f;
}

void Animator::SetInteger(const std::string& name, int value)
{
    Record("SetInteger", name, static_cast<float>(value));
    const int index = Lookup(name, AnimatorControllerParameterType::Int, "SetInteger");
    if (index >= 0)
    {
        mValues[static_cast<std::size_t>(index)].intValue = value;
        mValues[static_cast<std::size_t>(index)].floatValue = static_cast<float>(value);
    }
}

int Animator::GetInteger(const std::string& name) const
{
    const int index = Lookup(name, AnimatorControllerParameterType::Int, "GetInteger");
    return index >= 0 ? mValues[static_cast<std::size_t>(index)].intValue : 0;
}

// Lookup accepts a trigger here as well, so passing true has the effect of SetTrigger, apart from
// the recorded operation name.
void Animator::SetBool(const std::string& name, bool value)
{
    Record("SetBool", name, value ? 1.0f : 0.0f);
    const int index = Lookup(name, AnimatorControllerParameterType::Bool, "SetBool");
    if (index >= 0)
    {
        mValues[static_cast<std::size_t>(index)].boolValue = value;
    }
}

bool Animator::GetBool(const std::string& name) const
{
    const int index = Lookup(name, AnimatorControllerParameterType::Bool, "GetBool");
    return index >= 0 && mValues[static_cast<std::size_t>(index)].boolValue;
}

// Raises a flag, not a counter: two calls before the next step still allow only one transition to
// consume it.
void Animator::SetTrigger(const std::string& name)
{
    Record("SetTrigger", name, 1.0f);
    const int index = Lookup(name, AnimatorControllerParameterType::Trigger, "SetTrigger");
    if (index >= 0)
    {
        mValues[static_cast<std::size_t>(index)].boolValue = true;
    }
}

void Animator::ResetTrigger(const std::string& name)
{
    Record("ResetTrigger", name, 0.0f);
    const int index = Lookup(name, AnimatorControllerParameterType::Trigger, "ResetTrigger");
    if (index >= 0)
    {
        mValues[static_cast<std::size_t>(index)].boolValue = false;
    }
}

// Asks the controller directly, which avoids the warning Lookup would log for a missing name.
bool Animator::HasParameter(const std::string& name) const
{
    return mController && mController->FindParameter(name) >= 0;
}

// Bypasses transitions and their conditions and leaves set triggers alone. The IK listeners and
// the rig follow with the next Step.
void Animator::Play(const std::string& stateName, int layer, float normalizedTime)
{
    Record("Play", stateName, normalizedTime, layer);
    if (mController)
    {
        // With three layers, -1 searches 0 to 2, while layer 1 searches 1 to 1. A layer past the
        // end fails the second loop test at once and ends in the warning below.
        const int first = layer < 0 ? 0 : layer;
        const int last = layer < 0 ? GetLayerCount() - 1 : layer;
        for (int l = first; l <= last && l < GetLayerCount(); ++l)
        {
            const auto& states = mController->layers[static_cast<std::size_t>(l)].states;
            for (std::size_t s = 0; s < states.size(); ++s)
            {
                if (states[s].name == stateName)
                {
                    mLayers[static_cast<std::size_t>(l)].state = static_cast<int>(s);
                    mLayers[static_cast<std::size_t>(l)].normalizedTime = normalizedTime;
                    return;
                }
            }
        }
    }
    Log::Warning("Animator.Play: state '" + stateName + "' not found");
}

std::string Animator::GetCurrentStateName(int layer) const
{
    if (!mController || layer < 0 || layer >= GetLayerCount())
    {
        return {};
    }
    const auto& states = mController->layers[static_cast<std::size_t>(layer)].states;
    const int state = mLayers[static_cast<std::size_t>(layer)].state;
    // A layer without states still holds state 0, which fails this test (0 < 0) and yields an
    // empty name.
    return state < static_cast<int>(states.size()) ? states[static_cast<std::size_t>(state)].name : std::string();
}

float Animator::GetCurrentNormalizedTime(int layer) const
{
    if (layer < 0 || layer >= GetLayerCount())
    {
        return 0.0f;
    }
    return mLayers[static_cast<std::size_t>(layer)].normalizedTime;
}

bool Animator::IsInState(const std::string& stateName, int layer) const
{
    // The empty name is ruled out first, because an invalid layer also reports an empty name and
    // would match it.
    return !stateName.empty() && GetCurrentStateName(layer) == stateName;
}

// Needs a controller, which Step has checked before it calls TryTransitions. A condition on an
// undeclared parameter fails in every mode, even IfNot and NotEqual, and so blocks its transition.
bool Animator::ConditionHolds(const AnimatorCondition& condition) const
{
    const int index = mController->FindParameter(condition.parameter);
    if (index < 0)
    {
        return false;
    }
    const ParameterValue& value = mValues[static_cast<std::size_t>(index)];
    const AnimatorControllerParameterType type = mController->parameters[static_cast<std::size_t>(index)].type;
    // After SetFloat with 2.7, "Greater 2" on an Int parameter tests 2 > 2 and fails; on a Float
    // parameter it passes.
    const float number =
        type == AnimatorControllerParameterType::Int ? static_cast<float>(value.intValue) : value.floatValue;
    switch (condition.mode)
    {
    case AnimatorConditionMode::If:
        return value.boolValue;
    case AnimatorConditionMode::IfNot:
        return !value.boolValue;
    case AnimatorConditionMode::Greater:
        return number > condition.threshold;
    case AnimatorConditionMode::Less:
        return number < condition.threshold;
    case AnimatorConditionMode::Equals:
        return number == condition.threshold;
    case AnimatorConditionMode::NotEqual:
    default:
        return number != condition.threshold;
    }
}

// Takes at most one transition per call, the first in declaration order that passes all tests.
// Step handles layers in turn, so a trigger consumed by layer 0 is already unset when layer 1
// looks at it.
void Animator::TryTransitions(int layer)
{
    const AnimatorLayer& definition = mController->layers[static_cast<std::size_t>(layer)];
    LayerState& current = mLayers[static_cast<std::size_t>(layer)];
    const std::string currentName = GetCurrentStateName(layer);
    for (const AnimatorTransition& transition : definition.transitions)
    {
        if (!transition.from.empty() && transition.from != currentName)
        {
            continue;
        }
        // A transition from any state never re-enters the state it leads to.
        if (transition.from.empty() && transition.to == currentName)
        {
            continue;
        }
        // A non-looping state is held at 1, so it meets an exit time of 1 but not one of 1.5; a
        // looping state gets there after one and a half rounds.
        if (transition.hasExitTime && current.normalizedTime < transition.exitTime)
        {
            continue;
        }
        // An empty condition list counts as holding, so such a transition is taken as soon as the
        // checks above let it pass.
        const bool holds = std::all_of(transition.conditions.begin(), transition.conditions.end(),
                                       [this](const AnimatorCondition& c) { return ConditionHolds(c); });
        if (!holds)
        {
            continue;
        }
        int target = -1;
        for (std::size_t s = 0; s < definition.states.size(); ++s)
        {
            if (definition.states[s].name == transition.to)
            {
                target = static_cast<int>(s);
                break;
            }
        }
        // Tested before any trigger is cleared, so a transition to an unknown state uses up
        // nothing and later ones still get their turn.
        if (target < 0)
        {
            continue;
        }
        for (const AnimatorCondition& condition : transition.conditions)
        {
            const int index = mController->FindParameter(condition.parameter);
            if (index >= 0 && mController->parameters[static_cast<std::size_t>(index)].type ==
                                  AnimatorControllerParameterType::Trigger)
            {
                mValues[static_cast<std::size_t>(index)].boolValue = false;
            }
        }
        current.state = target;
        // Overshoot is dropped: leaving a looping state at 1.2 starts the target at 0, not at 0.2.
        current.normalizedTime = 0.0f;
        return;
    }
}

void Animator::Step(float deltaTime)
{
    if (mController)
    {
        for (int layer = 0; layer < GetLayerCount(); ++layer)
        {
            const AnimatorLayer& definition = mController->layers[static_cast<std::size_t>(layer)];
            LayerState& current = mLayers[static_cast<std::size_t>(layer)];
            if (current.state < static_cast<int>(definition.states.size()))
            {
                const AnimatorState& state = definition.states[static_cast<std::size_t>(current.state)];
                // The fallback keeps the division below away from zero. For example, 0.5 s at
                // speed 2 and state speed 1 in a 4 s state adds 0.5 * 2 * 1 / 4 = 0.25.
                const float length = state.length > 0.0f ? state.length : 1.0f;
                current.normalizedTime += deltaTime * mSpeed * state.speed / length;
                if (!state.loop && current.normalizedTime > 1.0f)
                {
                    current.normalizedTime = 1.0f;
                }
            }
            TryTransitions(layer);
        }
        // Walks a copy because a callback may add or remove listeners, which would invalidate
        // iterators into mIKListeners. The search below skips a listener removed during the pass;
        // one added meanwhile waits for the next step.
        const std::vector<IAnimatorIKListener*> listeners = mIKListeners;
        for (int layer = 0; layer < GetLayerCount(); ++layer)
        {
            if (!mController->layers[static_cast<std::size_t>(layer)].ikPass)
            {
                continue;
            }
            for (IAnimatorIKListener* listener : listeners)
            {
                if (std::find(mIKListeners.begin(), mIKListeners.end(), listener) != mIKListeners.end())
                {
                    listener->OnAnimatorIK(*this, layer);
                }
            }
        }
    }
    // Stands outside the controller check, so a rig is posed without a state machine too. It comes
    // last to pick up the goals the listeners have just set.
    if (mRig != nullptr)
    {
        mRig->ApplyPose(*this, deltaTime);
    }
}

void Animator::Update()
{
    const Time& time = Time::Current();
    Step(mUpdateMode == AnimatorUpdateMode::UnscaledTime ? time.UnscaledDeltaTime() : time.DeltaTime());
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position)
{
    mGoals[GoalIndex(goal)].position = position;
}

void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation)
{
    mGoals[GoalIndex(goal)].rotation = rotation;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight)
{
    // Clamped on the way in, so readers can count on the range: 1.5 is stored as 1 and -0.2 as 0.
    mGoals[GoalIndex(goal)].positionWeight = Mathf::Clamp01(weight);
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight)
{
    mGoals[GoalIndex(goal)].rotationWeight = Mathf::Clamp01(weight);
}

Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const
{
    return mGoals[GoalIndex(goal)].position;
}

Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const
{
    return mGoals[GoalIndex(goal)].rotation;
}

float Animator::GetIKPositionWeight(AvatarIKGoal goal) const
{
    return mGoals[GoalIndex(goal)].positionWeight;
}

float Animator::GetIKRotationWeight(AvatarIKGoal goal) const
{
    return mGoals[GoalIndex(goal)].rotationWeight;
}

// Replaces all four weights each time. SetLookAtWeight(0.5) also puts the head at 1 and body and
// eyes at 0, through the declared defaults.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight)
{
    mLookAtWeight = Mathf::Clamp01(weight);
    mLookAtBody = Mathf::Clamp01(bodyWeight);
    mLookAtHead = Mathf::Clamp01(headWeight);
    mLookAtEyes = Mathf::Clamp01(eyesWeight);
}

// Stores a plain pointer, so a listener must be removed before it is destroyed. A second
// registration is ignored, which keeps it to one callback per IK layer and step.
void Animator::AddIKListener(IAnimatorIKListener& listener)
{
    if (std::find(mIKListeners.begin(), mIKListeners.end(), &listener) == mIKListeners.end())
    {
        mIKListeners.push_back(&listener);
    }
}

// Takes effect at once, even within a running IK pass; a listener that was not added changes
// nothing.
void Animator::RemoveIKListener(IAnimatorIKListener& listener)
{
    std::erase(mIKListeners, &listener);
}

} // namespace korveld::engine
