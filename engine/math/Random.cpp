/*
 * Generates seeded pseudo-random numbers with xoshiro128** and shapes them into floats, integers,
 * points and rotations. Seed expands one 64-bit value into the four state words, and NextUInt is
 * the single step that advances them; the other draws reach it directly or through Value and
 * Range. The same seed and the same sequence of calls therefore repeat the same results, while an
 * added or removed draw shifts whatever follows.
 */
#include "engine/math/Random.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace korveld::engine
{

namespace
{

std::uint32_t RotateLeft(std::uint32_t value, int shift)
{
    // shift must stay within 1..31, because at 0 the right shift would be by 32, which is
    // undefined.
    return (value << shift) | (value >> (32 - shift));
}

std::uint64_t SplitMix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

Random::Random(std::uint64_t seed)
{
    Seed(seed);
}

void Random::Seed(std::uint64_t seed)
{
    std::uint64_t s = seed;
    std::uint64_t a = SplitMix64(s);
    std::uint64_t b = SplitMix64(s);
    mState[0] = static_cast<std::uint32_t>(a);
    mState[1] = static_cast<std::uint32_t>(a >> 32);
    mState[2] = static_cast<std::uint32_t>(b);
    mState[3] = static_cast<std::uint32_t>(b >> 32);
    // xoshiro must not start from the all-zero state (it would stay there).
    if ((mState[0] | mState[1] | mState[2] | mState[3]) == 0)
    {
        mState[0] = 1;
    }
}

std::uint32_t Random::NextUInt()
{
    std::uint32_t result = RotateLeft(mState[1] * 5u, 7) * 9u;
    // Taken before mState[1] is overwritten below; the xor steps depend on their order.
    std::uint32_t t = mState[1] << 9;
    mState[2] ^= mState[0];
    mState[3] ^= mState[1];
    mState[1] ^= mState[2];
    mState[0] ^= mState[3];
    mState[2] ^= t;
    mState[3] = RotateLeft(mState[3], 11);
    return result;
}

float Random::Value()
{
    // 24 bits fit a float exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max)
{
    float t = Value();
    float lo = Mathf::Min(min, max);
    float hi = Mathf::Max(min, max);
    // min + (max - min) can round to a neighbour of max, so the top draw returns max itself.
    if (t == 1.0f)
    {
        return max;
    }
    return Mathf::Clamp(min + (max - min) * t, lo, hi);
}

int Random::Range(int min, int maxExclusive)
{
    // An empty or reversed range returns min without consuming a draw.
    if (maxExclusive <= min)
    {
        return min;
    }
    // Widened to 64 bits since the difference can exceed int; the full int range gives 4294967295,
    // which still fits.
    std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: unbiased without a division on the common path.
    std::uint64_t product = static_cast<std::uint64_t>(NextUInt()) * span;
    std::uint32_t low = static_cast<std::uint32_t>(product);
    if (low < span)
    {
        // This is 2^32 mod span. For span 6 it is 4, so a draw of 0x80000000 (product 3 * 2^32,
        // low 0) is rejected and redrawn.
        std::uint32_t threshold = (0u - span) % span;
        while (low < threshold)
        {
            product = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(product >> 32));
}

Vector2 Random::InsideUnitCircle()
{
    // Rejection from the enclosing square keeps the density uniform; about 79% of tries pass, so
    // the number of draws varies.
    while (true)
    {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.SqrMagnitude() <= 1.0f)
        {
            return p;
        }
    }
}

Vector3 Random::InsideUnitSphere()
{
    while (true)
    {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.SqrMagnitude() <= 1.0f)
        {
            return p;
        }
    }
}

Vector3 Random::OnUnitSphere()
{
    while (true)
    {
        Vector3 p = InsideUnitSphere();
        // Points too near the centre would lose their direction when normalised.
        if (p.SqrMagnitude() > 1e-4f)
        {
            return p.Normalized();
        }
    }
}

Quaternion Random::Rotation()
{
    // Shoemake's uniform sampling of unit quaternions from three uniform numbers.
    float u1 = Value();
    float u2 = Value() * 2.0f * Mathf::PI;
    float u3 = Value() * 2.0f * Mathf::PI;
    // The squares of a and b sum to 1, so the quaternion already has unit length up to rounding.
    float a = std::sqrt(1.0f - u1);
    float b = std::sqrt(u1);
    return Quaternion::Normalize({a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)});
}

} // namespace korveld::engine
