/*
 * Builds, edits and samples curves made of time-sorted keys. The factories and the list
 * constructor end in the vector constructor, whose sort sets up the order that the binary searches
 * in Evaluate and AddKey need; AddKey and RemoveKey preserve it. Evaluate first settles times at
 * or beyond the end keys, then blends the two keys around t.
 */
#include "engine/math/FloatCurve.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{

bool EarlierKey(const Keyframe& a, const Keyframe& b)
{
    return a.time < b.time;
}

} // namespace

FloatCurve::FloatCurve(std::initializer_list<Keyframe> keys) : FloatCurve(std::vector<Keyframe>(keys)) {}

FloatCurve::FloatCurve(std::vector<Keyframe> keys) : mKeys(std::move(keys))
{
    std::stable_sort(mKeys.begin(), mKeys.end(), EarlierKey);
}

FloatCurve FloatCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    // Equal times would make the slope divide by zero.
    if (timeStart == timeEnd)
    {
        return Constant(valueStart);
    }
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return FloatCurve{{timeStart, valueStart, 0.0f, slope}, {timeEnd, valueEnd, slope, 0.0f}};
}

FloatCurve FloatCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    if (timeStart == timeEnd)
    {
        return Constant(valueStart);
    }
    return FloatCurve{{timeStart, valueStart, 0.0f, 0.0f}, {timeEnd, valueEnd, 0.0f, 0.0f}};
}

FloatCurve FloatCurve::Constant(float value)
{
    return FloatCurve{{0.0f, value, 0.0f, 0.0f}};
}

float FloatCurve::Evaluate(float t) const
{
    if (mKeys.empty())
    {
        return 0.0f;
    }
    const Keyframe& first = mKeys.front();
    const Keyframe& last = mKeys.back();
    // Written as negations so that a NaN time lands on the first key instead of past the end.
    if (!(t > first.time))
    {
        return first.value;
    }
    if (!(t < last.time))
    {
        return last.value;
    }
    // First key strictly later than t; the key before it is at or before t, so d > 0.
    auto next = std::upper_bound(mKeys.begin(), mKeys.end(), t,
                                 [](float time, const Keyframe& key) { return time < key.time; });
    // t lies strictly between the end keys here, so next is neither begin nor end and both
    // neighbours exist. Where keys share a time, the last of them serves as k0.
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent))
    {
        return k0.value;
    }
    float d = k1.time - k0.time;
    float s = (t - k0.time) / d;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Tangents are per unit of time, hence the factor d. Keys (0, 0) and (2, 4) at t = 0.5 have s
    // = 0.25: zero tangents give 0.15625 * 4 = 0.625, while slopes of 2 add 0.375 and give 1, the
    // straight line.
    return h00 * k0.value + h10 * d * k0.outTangent + h01 * k1.value + h11 * d * k1.inTangent;
}

int FloatCurve::AddKey(const Keyframe& key)
{
    // The first key not earlier than the new one is both the place to look for an equal time and
    // the insertion point. Adding 2 to times 0, 1, 3 answers 2 and shifts the later key's index.
    auto position = std::lower_bound(mKeys.begin(), mKeys.end(), key, EarlierKey);
    if (position != mKeys.end() && position->time == key.time)
    {
        return -1;
    }
    position = mKeys.insert(position, key);
    return static_cast<int>(position - mKeys.begin());
}

void FloatCurve::RemoveKey(int index)
{
    if (index < 0 || index >= Length())
    {
        return;
    }
    mKeys.erase(mKeys.begin() + index);
}

} // namespace korveld::engine
