#pragma once

#include <cstdint>

namespace korveld
{

/// The easing curves of the menus' move and scale animations. Each curve maps progress `value` (normally 0..1)
/// to a float running from `start` (at 0) to `end` (at 1); the back, elastic and spring curves overshoot. All
/// arithmetic is 32-bit float; sines, cosines and powers are taken in double and rounded to float.
class TweenMethods
{
public:
    /// Stored and authored as these numbers.
    enum class TweenType : std::int32_t
    {
        none = 0,
        easeInQuad = 1,
        easeOutQuad = 2,
        easeInOutQuad = 3,
        easeInCubic = 4,
        easeOutCubic = 5,
        easeInOutCubic = 6,
        easeInQuart = 7,
        easeOutQuart = 8,
        easeInOutQuart = 9,
        easeInQuint = 10,
        easeOutQuint = 11,
        easeInOutQuint = 12,
        easeInSine = 13,
        easeOutSine = 14,
        easeInOutSine = 15,
        easeInExpo = 16,
        easeOutExpo = 17,
        easeInOutExpo = 18,
        easeInCirc = 19,
        easeOutCirc = 20,
        easeInOutCirc = 21,
        linear = 22,
        spring = 23,
        easeInBounce = 24,
        easeOutBounce = 25,
        easeInOutBounce = 26,
        easeInBack = 27,
        easeOutBack = 28,
        easeInOutBack = 29,
        easeInElastic = 30,
        easeOutElastic = 31,
        easeInOutElastic = 32,
    };

    /// (start, end, value) -> eased value.
    using TweenFunction = float (*)(float start, float end, float value);

    /// The curve of `type`; nullptr for `none` and for any number outside 1..32.
    static TweenFunction GetTweenFunction(TweenType type);

    static float EaseInQuad(float start, float end, float value);
    static float EaseOutQuad(float start, float end, float value);
    static float EaseInOutQuad(float start, float end, float value);
    static float EaseInCubic(float start, float end, float value);
    static float EaseOutCubic(float start, float end, float value);
    static float EaseInOutCubic(float start, float end, float value);
    static float EaseInQuart(float start, float end, float value);
    static float EaseOutQuart(float start, float end, float value);
    static float EaseInOutQuart(float start, float end, float value);
    static float EaseInQuint(float start, float end, float value);
    static float EaseOutQuint(float start, float end, float value);
    static float EaseInOutQuint(float start, float end, float value);
    static float EaseInSine(float start, float end, float value);
    static float EaseOutSine(float start, float end, float value);
    static float EaseInOutSine(float start, float end, float value);
    static float EaseInExpo(float start, float end, float value);
    static float EaseOutExpo(float start, float end, float value);
    static float EaseInOutExpo(float start, float end, float value);
    static float EaseInCirc(float start, float end, float value);
    static float EaseOutCirc(float start, float end, float value);
    static float EaseInOutCirc(float start, float end, float value);
    /// Clamps value to 0..1.
    static float Linear(float start, float end, float value);
    /// Clamps value to 0..1.
    static float Spring(float start, float end, float value);
    static float EaseInBounce(float start, float end, float value);
    static float EaseOutBounce(float start, float end, float value);
    static float EaseInOutBounce(float start, float end, float value);
    static float EaseInBack(float start, float end, float value);
    static float EaseOutBack(float start, float end, float value);
    static float EaseInOutBack(float start, float end, float value);
    static float EaseInElastic(float start, float end, float value);
    static float EaseOutElastic(float start, float end, float value);
    static float EaseInOutElastic(float start, float end, float value);
};

} // namespace korveld
