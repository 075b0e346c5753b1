/*
 * Computes easing curves as pure functions of start, end and progress, and looks them up by
 * number. Each curve scales a shape by c = end - start and adds start, so a falling range works
 * like a rising one. The in-out curves double the progress and join two half-height pieces at the
 * midpoint. Apart from `Linear` and `Spring`, progress is not clamped, so values outside 0..1
 * continue the formula. Callers can use a curve directly or take its pointer from the table at the
 * end.
 */
#include "game/model/util/TweenMethods.h"

#include <array>
#include <cmath>

namespace korveld
{

namespace
{

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float BACK = 1.70158f;
constexpr float BACK_PLUS_ONE = 2.70158f;
constexpr float BACK_IN_OUT = 2.5949094f;          // 1.70158 * 1.525
constexpr float BACK_IN_OUT_PLUS_ONE = 3.5949094f; // 1.70158 * 1.525 + 1
constexpr float ELASTIC_PERIOD = 0.3f;
constexpr float ELASTIC_SHIFT = 0.075f; // period / 4

float Sin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float Cos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

float Sqrt(float x)
{
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

float Pow(float x, float y)
{
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// NaN fails both comparisons and is returned unchanged.
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

/// The bounce shape: EaseOutBounce with start 0.
float Bounce(float c, float v)
{
    // Four parabolas of equal steepness; 7.5625 is 2.75 squared, so this first one reaches c at v
    // = 1 / 2.75.
    if (v < 0.36363637f)
    {
        return c * (7.5625f * v * v);
    }
    if (v < 0.72727275f)
    {
        // Centred on 1.5 / 2.75, where the curve dips to 0.75 c before climbing back to c.
        const float w = v - 0.54545456f;
        return c * (7.5625f * w * w + 0.75f);
    }
    // This one comparison is made in double precision, as the curve was authored.
    if (static_cast<double>(v) < 2.5 / 2.75)
    {
        const float w = v - 0.8181818f;
        return c * (7.5625f * w * w + 0.9375f);
    }
    // At v = 1, w is about 0.04545 and 7.5625 * w * w adds 0.015625 to 0.984375, so the curve ends
    // at c.
    const float w = v - 0.95454544f;
    return c * (7.5625f * w * w + 0.984375f);
}

// A sine of period 0.3, shifted by a quarter period so that it is -1 at w = 0. The elastic curves
// rely on that value to meet their end or midpoint.
float ElasticWave(float w)
{
    return Sin((w - ELASTIC_SHIFT) * TWO_PI / ELASTIC_PERIOD);
}

} // namespace

float TweenMethods::EaseInQuad(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value + start;
}

float TweenMethods::EaseOutQuad(float start, float end, float value)
{
    const float c = end - start;
    // The parabola has its top at value 2 - 1 = 1, so motion slows to rest there; halfway it has
    // already covered 0.75 c.
    return -c * value * (value - 2.0f) + start;
}

float TweenMethods::EaseInOutQuad(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return c * 0.5f * w * w + start;
    }
    // The second half restarts at w = 0 with c / 2. Progress 0.75 gives w = 0.5 and 0.875 c.
    w -= 1.0f;
    return -c * 0.5f * (w * (w - 2.0f) - 1.0f) + start;
}

float TweenMethods::EaseInCubic(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value + start;
}

float TweenMethods::EaseOutCubic(float start, float end, float value)
{
    const float c = end - start;
    // Shifting progress to -1..0 turns the ease-in power into an ease-out: at 0.5, w is -0.5 and
    // the factor is 1 - 0.125 = 0.875.
    const float w = value - 1.0f;
    return c * (w * w * w + 1.0f) + start;
}

float TweenMethods::EaseInOutCubic(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return c * 0.5f * w * w * w + start;
    }
    // Subtracting 2 maps the second half to -1..0, where the cube plus 2 runs from 1 to 2 and half
    // of it from 0.5 to 1.
    w -= 2.0f;
    return c * 0.5f * (w * w * w + 2.0f) + start;
}

float TweenMethods::EaseInQuart(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value * value + start;
}

float TweenMethods::EaseOutQuart(float start, float end, float value)
{
    const float c = end - start;
    const float w = value - 1.0f;
    // An even power loses the sign of `w`, so the shape is negated here, unlike in the cubic and
    // quintic versions.
    return -c * (w * w * w * w - 1.0f) + start;
}

float TweenMethods::EaseInOutQuart(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return c * 0.5f * w * w * w * w + start;
    }
    w -= 2.0f;
    // The even power again calls for the negated form: w = -1 gives c / 2 and w = 0 gives c.
    return -c * 0.5f * (w * w * w * w - 2.0f) + start;
}

float TweenMethods::EaseInQuint(float start, float end, float value)
{
    const float c = end - start;
    return c * value * value * value * value * value + start;
}

float TweenMethods::EaseOutQuint(float start, float end, float value)
{
    const float c = end - start;
    const float w = value - 1.0f;
    return c * (w * w * w * w * w + 1.0f) + start;
}

float TweenMethods::EaseInOutQuint(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return c * 0.5f * w * w * w * w * w + start;
    }
    w -= 2.0f;
    return c * 0.5f * (w * w * w * w * w + 2.0f) + start;
}

float TweenMethods::EaseInSine(float start, float end, float value)
{
    const float c = end - start;
    // The cosine falls from 1 to 0, so the added c cancels it at the start and remains alone at
    // the end.
    return -c * Cos(value * HALF_PI) + c + start;
}

float TweenMethods::EaseOutSine(float start, float end, float value)
{
    const float c = end - start;
    return c * Sin(value * HALF_PI) + start;
}

float TweenMethods::EaseInOutSine(float start, float end, float value)
{
    const float c = end - start;
    return -c * 0.5f * (Cos(PI * value) - 1.0f) + start;
}

float TweenMethods::EaseInExpo(float start, float end, float value)
{
    const float c = end - start;
    // A power of two does not reach 0: progress 0 gives start + c / 1024, while progress 1 gives
    // the end.
    return c * Pow(2.0f, 10.0f * (value - 1.0f)) + start;
}

float TweenMethods::EaseOutExpo(float start, float end, float value)
{
    const float c = end - start;
    // Mirrors the ease-in, so the small gap lies at the end: progress 1 gives start + c * 1023 /
    // 1024.
    return c * (-Pow(2.0f, -10.0f * value) + 1.0f) + start;
}

float TweenMethods::EaseInOutExpo(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return c * 0.5f * Pow(2.0f, 10.0f * (w - 1.0f)) + start;
    }
    w -= 1.0f;
    // Both halves give c / 2 at the midpoint; the outer ends stay c / 2048 short of the range.
    return c * 0.5f * (-Pow(2.0f, -10.0f * w) + 2.0f) + start;
}

float TweenMethods::EaseInCirc(float start, float end, float value)
{
    const float c = end - start;
    // A quarter circle: progress 0.6 gives 1 - 0.8 = 0.2 of c. Progress beyond 1 in size makes the
    // root's argument negative and the result NaN.
    return -c * (Sqrt(1.0f - value * value) - 1.0f) + start;
}

float TweenMethods::EaseOutCirc(float start, float end, float value)
{
    const float c = end - start;
    const float w = value - 1.0f;
    return c * Sqrt(1.0f - w * w) + start;
}

float TweenMethods::EaseInOutCirc(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        return -c * 0.5f * (Sqrt(1.0f - w * w) - 1.0f) + start;
    }
    // Recentred on -1..0, so the root grows from 0 to 1 and the half picks up at c / 2.
    w -= 2.0f;
    return c * 0.5f * (Sqrt(1.0f - w * w) + 1.0f) + start;
}

float TweenMethods::Linear(float start, float end, float value)
{
    return start + (end - start) * Clamp01(value);
}

float TweenMethods::Spring(float start, float end, float value)
{
    const float u = Clamp01(value);
    // The clamp keeps the base of the fractional power from going negative. At u = 0 the factor is
    // 0 and at u = 1 the sine term vanishes, leaving 1; at u = 0.5 it is already about 1.05, an
    // overshoot.
    const float g = (Sin(u * PI * (0.2f + 2.5f * u * u * u)) * Pow(1.0f - u, 2.2f) + u) * (1.0f + 1.2f * (1.0f - u));
    return start + (end - start) * g;
}

float TweenMethods::EaseInBounce(float start, float end, float value)
{
    const float c = end - start;
    // The bounce-out shape run backwards in time and turned upside down, so the small bounces come
    // first.
    return c - Bounce(c, 1.0f - value) + start;
}

float TweenMethods::EaseOutBounce(float start, float end, float value)
{
    return Bounce(end - start, value) + start;
}

float TweenMethods::EaseInOutBounce(float start, float end, float value)
{
    const float c = end - start;
    if (value < 0.5f)
    {
        // Plays the bounce-in at double speed and half height; progress 0.25 uses Bounce at 0.5,
        // which is 0.765625 c, and gives about 0.117 c.
        return (c - Bounce(c, 1.0f - value * 2.0f)) * 0.5f + start;
    }
    return Bounce(c, value * 2.0f - 1.0f) * 0.5f + c * 0.5f + start;
}

float TweenMethods::EaseInBack(float start, float end, float value)
{
    const float c = end - start;
    // The bracket is negative below progress of about 0.63, which pulls the curve behind start: at
    // 0.5 it is about -0.088 c. At 1 the bracket is 1.
    return c * value * value * (BACK_PLUS_ONE * value - BACK) + start;
}

float TweenMethods::EaseOutBack(float start, float end, float value)
{
    const float c = end - start;
    const float w = value - 1.0f;
    return c * (w * w * (BACK_PLUS_ONE * w + BACK) + 1.0f) + start;
}

float TweenMethods::EaseInOutBack(float start, float end, float value)
{
    const float c = end - start;
    float w = value / 0.5f;
    if (w < 1.0f)
    {
        // The two constants differ by 1, so the bracket is 1 at w = 1 and this half ends at c / 2.
        return c * 0.5f * (w * w * (BACK_IN_OUT_PLUS_ONE * w - BACK_IN_OUT)) + start;
    }
    w -= 2.0f;
    return c * 0.5f * (w * w * (BACK_IN_OUT_PLUS_ONE * w + BACK_IN_OUT) + 2.0f) + start;
}

float TweenMethods::EaseInElastic(float start, float end, float value)
{
    const float c = end - start;
    // The formula would give start - c / 2048 here, so the exact start is returned instead.
    if (value == 0.0f)
    {
        return start;
    }
    if (value == 1.0f)
    {
        return start + c;
    }
    const float w = value - 1.0f;
    // The power grows the swing as `w` nears 0. At progress 0.5 it is 1/32 and the wave 0.5, so
    // the curve sits c / 64 behind start.
    return -(c * Pow(2.0f, 10.0f * w) * ElasticWave(w)) + start;
}

float TweenMethods::EaseOutElastic(float start, float end, float value)
{
    const float c = end - start;
    if (value == 0.0f)
    {
        return start;
    }
    if (value == 1.0f)
    {
        return start + c;
    }
    // Here the swing dies away around the end value: progress 0.5 gives 1/32 * 0.5, an overshoot
    // of c / 64.
    return c * Pow(2.0f, -10.0f * value) * ElasticWave(value) + c + start;
}

float TweenMethods::EaseInOutElastic(float start, float end, float value)
{
    const float c = end - start;
    const float doubled = value / 0.5f;
    if (value == 0.0f)
    {
        return start;
    }
    if (doubled == 2.0f)
    {
        return start + c;
    }
    // `w` runs from -1 to 1. At the midpoint it is 0 and the wave -1, so both branches agree on c
    // / 2.
    const float w = doubled - 1.0f;
    if (doubled < 1.0f)
    {
        return -0.5f * (c * Pow(2.0f, 10.0f * w) * ElasticWave(w)) + start;
    }
    return c * Pow(2.0f, -10.0f * w) * ElasticWave(w) * 0.5f + c + start;
}

TweenMethods::TweenFunction TweenMethods::GetTweenFunction(TweenType type)
{
    // The position in the table is the `TweenType` number, so entries must keep the enum's order
    // and a new type needs its entry at the matching place.
    static constexpr std::array<TweenFunction, 33> FUNCTIONS = {
        nullptr,       EaseInQuad,    EaseOutQuad,    EaseInOutQuad,  EaseInCubic,      EaseOutCubic,    EaseInOutCubic,
        EaseInQuart,   EaseOutQuart,  EaseInOutQuart, EaseInQuint,    EaseOutQuint,     EaseInOutQuint,  EaseInSine,
        EaseOutSine,   EaseInOutSine, EaseInExpo,     EaseOutExpo,    EaseInOutExpo,    EaseInCirc,      EaseOutCirc,
        EaseInOutCirc, Linear,        Spring,         EaseInBounce,   EaseOutBounce,    EaseInOutBounce, EaseInBack,
        EaseOutBack,   EaseInOutBack, EaseInElastic,  EaseOutElastic, EaseInOutElastic,
    };
    const auto index = static_cast<std::int32_t>(type);
    // The enum can hold any 32-bit number, so the signed index is checked at both ends before the
    // cast to an unsigned one.
    if (index < 0 || index >= static_cast<std::int32_t>(FUNCTIONS.size()))
    {
        return nullptr;
    }
    return FUNCTIONS[static_cast<std::size_t>(index)];
}

} // namespace korveld
