#pragma once

#include <string>
#include <vector>

namespace korveld::engine
{

/// Kind of an animator parameter.
enum class AnimatorControllerParameterType
{
    Float,
    Int,
    Bool,
    Trigger,
};

/// A parameter an animator controller declares, with its default.
struct AnimatorControllerParameter
{
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

/// Test of one transition condition against a parameter.
enum class AnimatorConditionMode
{
    If,       ///< bool or trigger set
    IfNot,    ///< bool not set
    Greater,  ///< float or int above threshold
    Less,     ///< float or int below threshold
    Equals,   ///< int equal to threshold
    NotEqual, ///< int not equal to threshold
};

struct AnimatorCondition
{
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

/// A state of a layer: a motion of the given length, looping or holding its last pose.
struct AnimatorState
{
    std::string name;
    /// Length of one play-through in seconds (> 0; lengths ≤ 0 count as 1).
    float length = 1.0f;
    bool loop = true;
    /// Playback speed multiplier of this state.
    float speed = 1.0f;
};

/// A move from one state (or from any state, when `from` is empty) to another when all conditions
/// hold and, with hasExitTime, the normalised time has reached exitTime. Triggers used by the
/// conditions are consumed when the transition is taken.
struct AnimatorTransition
{
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
};

/// One layer of a controller: its states (the first is the default) and transitions, checked in order.
struct AnimatorLayer
{
    std::string name = "Base Layer";
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    /// Whether the animator runs its inverse-kinematics pass (IK listeners) for this layer.
    bool ikPass = false;
};

/// The state machine an Animator runs: parameters and layers. Template data, shared by animators.
struct AnimatorController
{
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorLayer> layers;

    /// Index of the parameter with that name, or -1.
    int FindParameter(const std::string& parameterName) const;
};

} // namespace korveld::engine
