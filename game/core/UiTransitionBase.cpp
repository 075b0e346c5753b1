/*
 * Moves a value between 0 and 1 a step per frame and leaves drawing it to derived classes. The
 * Transition methods only set up a move; Update then waits out the delay, advances the value and
 * ends the move, with direction 0 meaning at rest. Those methods initialise first, so a move may
 * be requested before the component has started.
 */
#include "game/core/UiTransitionBase.h"

#include "engine/core/Time.h"

#include <algorithm>

namespace korveld
{

void UiTransitionBase::Initialize()
{
    // Start calls this again after an early request; without the guard the value would jump back
    // to 0.
    if (!mInitialized)
    {
        mTransitionValue = 0.0f;
        mInitialized = true;
    }
}

void UiTransitionBase::UpdateVisuals()
{
    if (!mInitialized)
    {
        Initialize();
    }
}

void UiTransitionBase::SetToOut()
{
    if (!mInitialized)
    {
        Initialize();
    }
    mTransitionValue = 0.0f;
    mTransitionDirection = 0;
    mDelayValue = 0.0f;
    mOnFinishedCallback = nullptr;
    UpdateVisuals();
}

void UiTransitionBase::SetToIn()
{
    if (!mInitialized)
    {
        Initialize();
    }
    mDelayValue = 0.0f;
    mOnFinishedCallback = nullptr;
    mTransitionValue = 1.0f;
    mTransitionDirection = 0;
    UpdateVisuals();
}

void UiTransitionBase::TransitionIn(std::function<void()> onIn)
{
    if (!mInitialized)
    {
        Initialize();
    }
    // The value is left alone, so a move reversed halfway goes on from where it stands. A callback
    // still pending from the earlier move is replaced without being run.
    mTransitionDirection = 1;
    mOnFinishedCallback = std::move(onIn);
}

void UiTransitionBase::TransitionOut(std::function<void()> onOut)
{
    if (!mInitialized)
    {
        Initialize();
    }
    mTransitionDirection = -1;
    mOnFinishedCallback = std::move(onOut);
}

void UiTransitionBase::TransitionOutToIn(std::function<void()> onIn)
{
    // Must come first, since it clears the delay, direction and callback that are set next.
    SetToOut();
    mDelayValue = Delay;
    mTransitionDirection = 1;
    mOnFinishedCallback = std::move(onIn);
}

void UiTransitionBase::Update()
{
    const float dt = engine::Time::Current().UnscaledDeltaTime();
    if (mDelayValue > 0.0f)
    {
        // The frame that uses up the delay does not move the value yet, and its surplus time is
        // not carried over.
        mDelayValue -= dt;
        return;
    }
    if (mTransitionDirection == 0)
    {
        return;
    }
    // With a Duration of 0.3 a frame of 0.03 s moves the value by 0.1. A Duration of 0 counts as
    // 0.1, which also avoids dividing by zero.
    mTransitionValue +=
        dt / std::clamp(Duration, MIN_DURATION, MAX_DURATION) * static_cast<float>(mTransitionDirection);
    if (mTransitionValue <= 0.0f || mTransitionValue >= 1.0f)
    {
        mTransitionValue = mTransitionValue <= 0.0f ? 0.0f : 1.0f;
        mTransitionDirection = 0;
        // Taken out first: the callback may start the next move with a callback of its own.
        std::function<void()> callback = std::move(mOnFinishedCallback);
        mOnFinishedCallback = nullptr;
        if (callback)
        {
            callback();
        }
    }
    UpdateVisuals();
}

float UiTransitionBase::EasedValue() const
{
    if (TweenMethods::TweenFunction curve = TweenMethods::GetTweenFunction(TweenFunction))
    {
        return curve(0.0f, 1.0f, mTransitionValue);
    }
    return mTransitionValue;
}

} // namespace korveld
