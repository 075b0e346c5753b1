#pragma once

#include "engine/scene/Component.h"
#include "game/model/util/TweenMethods.h"

#include <functional>

namespace korveld
{

/// Slides, grows or fades an element in and out: a value between 0 (out) and 1 (in) moved toward one end over
/// `Duration` seconds of unscaled time, after an optional `Delay` (out-to-in moves only), eased by `TweenFunction`
/// and applied by the derived class. When the value reaches an end the pending callback runs once and is dropped.
class UiTransitionBase : public engine::Component
{
public:
    /// Limits of the duration actually used, seconds.
    static constexpr float MIN_DURATION = 0.1f;
    static constexpr float MAX_DURATION = 10.0f;

    /// Seconds of a full move from 0 to 1 (used clamped to MIN_DURATION .. MAX_DURATION).
    float Duration = 0.3f;
    /// Seconds to wait before a move started by TransitionOutToIn.
    float Delay = 0.0f;
    /// Easing curve; `none` is linear.
    TweenMethods::TweenType TweenFunction = TweenMethods::TweenType::none;

    float TransitionValue() const { return mTransitionValue; }
    bool IsIn() const { return mTransitionValue >= 1.0f; }
    bool IsOut() const { return mTransitionValue <= 0.0f; }
    bool IsTransitioningIn() const { return mTransitionDirection == 1; }
    bool IsTransitioningOut() const { return mTransitionDirection == -1; }

    /// Snap to out (value 0), cancelling any move and its callback.
    void SetToOut();
    /// Snap to in (value 1), cancelling any move and its callback.
    void SetToIn();
    /// Move in from the current value; `onIn` (may be empty) runs once when the value reaches 1.
    void TransitionIn(std::function<void()> onIn);
    /// Move out from the current value; `onOut` (may be empty) runs once when the value reaches 0.
    void TransitionOut(std::function<void()> onOut);
    /// Snap out, wait `Delay` seconds, then move in; `onIn` runs once at the end.
    void TransitionOutToIn(std::function<void()> onIn);

    /// Sets up the element once (value 0); derived classes also pick up their targets here.
    virtual void Initialize();
    /// Applies the value to the element.
    virtual void UpdateVisuals();

protected:
    void Start() override { Initialize(); }
    void Update() override;

    /// The value through the easing curve (curves that overshoot give values outside 0..1).
    float EasedValue() const;

    bool mInitialized = false;
    float mTransitionValue = 0.0f;
    int mTransitionDirection = 0;
    float mDelayValue = 0.0f;
    std::function<void()> mOnFinishedCallback;
};

} // namespace korveld
