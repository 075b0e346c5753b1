#pragma once

#include <initializer_list>
#include <vector>

namespace korveld::engine
{

/// One key of a FloatCurve: at time the curve passes through value; inTangent and outTangent are
/// the slopes (value per unit of time) arriving at and leaving the key. An infinite tangent makes
/// the segment on that side a step that holds the earlier key's value.
struct Keyframe
{
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

/// Piecewise cubic Hermite curve of a float over time, as used by skier and ground tables.
/// Between two keys k0 and k1 it evaluates, with d = k1.time - k0.time and s = (t - k0.time) / d,
///   (2s^3 - 3s^2 + 1) v0 + (s^3 - 2s^2 + s) d m0 + (-2s^3 + 3s^2) v1 + (s^3 - s^2) d m1
/// with m0 = k0.outTangent and m1 = k1.inTangent. Outside the key range it holds the first or last
/// value; one key gives a constant; no keys give 0. Keys are kept sorted by time.
class FloatCurve
{
public:
    FloatCurve() = default;
    /// Curve from keys in any order (sorted by time; keys of equal time keep their given order).
    FloatCurve(std::initializer_list<Keyframe> keys);
    explicit FloatCurve(std::vector<Keyframe> keys);

    /// Straight line from (timeStart, valueStart) to (timeEnd, valueEnd); a single key holding
    /// valueStart when the times agree.
    static FloatCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// Smooth ease (zero tangents at both ends) between the two points.
    static FloatCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// A single key: the same value everywhere.
    static FloatCurve Constant(float value);

    /// Value of the curve at time t.
    float Evaluate(float t) const;

    /// Inserts key in time order and answers its index, or -1 when a key with the same time exists.
    int AddKey(const Keyframe& key);
    /// Removes the key at index; out-of-range indices are ignored.
    void RemoveKey(int index);
    const std::vector<Keyframe>& Keys() const { return mKeys; }
    int Length() const { return static_cast<int>(mKeys.size()); }

private:
    std::vector<Keyframe> mKeys;
};

} // namespace korveld::engine
