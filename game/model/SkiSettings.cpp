/*
 * Holds three ski shares as fractions and keeps their sum within 100 percent whenever they are set
 * as percents or read from text. The integer setters convert to whole percents with ToIntValues,
 * let Distribute take any excess from the two other shares, and write back through StorePercents.
 * FromString applies its own reduction to the fractions, and ToString writes the corrected whole
 * percents.
 */
#include "game/model/SkiSettings.h"

#include "engine/math/Mathf.h"
#include "game/model/TextFields.h"

#include <cmath>

namespace korveld
{

namespace
{

namespace Mathf = engine::Mathf;

// True when b lies strictly between a and c.
template <class T> bool StrictlyBetween(T a, T b, T c)
{
    // Equal values give false, so callers need a separate rule for ties.
    return (a < b && b < c) || (c < b && b < a);
}

int ClampPercent(int value)
{
    return Mathf::Clamp(value, 0, 100);
}

} // namespace

SkiSettings::SkiSettings(std::string_view text)
{
    if (!FromString(text))
    {
        *this = SkiSettings();
    }
}

void SkiSettings::CopyFrom(const SkiSettings& other)
{
    Turning = other.Turning;
    Glide = other.Glide;
    Edges = other.Edges;
}

void SkiSettings::FixIntValues(int& turning, int& glide, int& edges)
{
    // Each pass removes one unit, from the strictly middle value if there is one: 50/30/21 becomes
    // 50/29/21. On a tie turning gives way first, then glide, so 34/33/34 becomes 33/33/34.
    while (turning + glide + edges > 100)
    {
        if (StrictlyBetween(glide, turning, edges))
        {
            --turning;
        }
        else if (StrictlyBetween(turning, glide, edges))
        {
            --glide;
        }
        else if (StrictlyBetween(turning, edges, glide))
        {
            --edges;
        }
        else if (turning > 0)
        {
            --turning;
        }
        else if (glide > 0)
        {
            --glide;
        }
        else
        {
            --edges;
        }
    }
}

SkiSettingsPercents SkiSettings::ToIntValues() const
{
    SkiSettingsPercents p;
    // Clamping each share first limits the correction below to 200 passes, even for fields far out
    // of range.
    p.turning = ClampPercent(Mathf::RoundToInt(Turning * 100.0f));
    p.glide = ClampPercent(Mathf::RoundToInt(Glide * 100.0f));
    p.edges = ClampPercent(Mathf::RoundToInt(Edges * 100.0f));
    FixIntValues(p.turning, p.glide, p.edges);
    return p;
}

void SkiSettings::ToIntValues(int& turning, int& glide, int& edges) const
{
    const SkiSettingsPercents p = ToIntValues();
    turning = p.turning;
    glide = p.glide;
    edges = p.edges;
}

void SkiSettings::Distribute(int& changedValue, int& var1, int& var2)
{
    // With the changed value capped at 100, the excess cannot be more than the other two hold
    // together, provided neither is negative.
    changedValue = ClampPercent(changedValue);
    const int total = changedValue + var1 + var2;
    // A sum below 100 is left alone; the free percents are not handed out.
    if (total <= 100)
    {
        return;
    }
    const int excess = total - 100;
    const int difference = std::abs(var1 - var2);
    // var2 counts as the larger one when the two are equal.
    int& larger = var1 > var2 ? var1 : var2;
    int& smaller = var1 > var2 ? var2 : var1;
    // Changed 60 with 30 and 20 has an excess of 10, equal to the difference, so only the 30
    // drops, to 20.
    if (excess <= difference)
    {
        larger -= excess;
    }
    else
    {
        // First bring the larger down to the smaller one's level, then split the rest; the odd unit goes to the
        // smaller one (to var1 when they are equal).
        const int rest = excess - difference;
        // Changed 71 with 30 and 20: excess 21, difference 10, rest 11, half 5. The larger loses
        // 15 and the smaller 6, giving 71/15/14.
        const int half = rest / 2;
        larger -= difference + half;
        smaller -= half + (rest % 2);
    }
    var1 = ClampPercent(var1);
    var2 = ClampPercent(var2);
}

void SkiSettings::StorePercents(int turning, int glide, int edges)
{
    Turning = static_cast<float>(turning) / 100.0f;
    Glide = static_cast<float>(glide) / 100.0f;
    Edges = static_cast<float>(edges) / 100.0f;
}

void SkiSettings::SetTurningInt(int value)
{
    SkiSettingsPercents p = ToIntValues();
    p.turning = value;
    Distribute(p.turning, p.glide, p.edges);
    StorePercents(p.turning, p.glide, p.edges);
}

void SkiSettings::SetGlideInt(int value)
{
    SkiSettingsPercents p = ToIntValues();
    p.glide = value;
    Distribute(p.glide, p.turning, p.edges);
    StorePercents(p.turning, p.glide, p.edges);
}

void SkiSettings::SetEdgesInt(int value)
{
    SkiSettingsPercents p = ToIntValues();
    p.edges = value;
    // Argument order settles ties: with glide and turning both at 30, setting edges to 41 takes
    // the odd unit from glide, giving 30/29/41.
    Distribute(p.edges, p.glide, p.turning);
    StorePercents(p.turning, p.glide, p.edges);
}

bool SkiSettings::IsDefault() const
{
    // A share about one percentage point off still counts as default.
    return std::fabs(Turning - DEFAULT_TURNING) <= 0.01f && std::fabs(Glide - DEFAULT_GLIDE) <= 0.01f &&
           std::fabs(Edges - DEFAULT_EDGES) <= 0.01f;
}

std::string SkiSettings::ToString() const
{
    const SkiSettingsPercents p = ToIntValues();
    return std::to_string(p.turning) + "/" + std::to_string(p.glide) + "/" + std::to_string(p.edges);
}

bool SkiSettings::FromString(std::string_view text)
{
    const std::vector<std::string_view> parts = textfields::Split(text, '/');
    if (parts.size() != 3)
    {
        return false;
    }
    const auto turning = textfields::ParseInt32(parts[0]);
    const auto glide = textfields::ParseInt32(parts[1]);
    const auto edges = textfields::ParseInt32(parts[2]);
    if (!turning || !glide || !edges)
    {
        return false;
    }
    // Out-of-range numbers are accepted and clamped: -5 reads as 0 and 250 as 1.
    float t = Mathf::Clamp01(static_cast<float>(*turning) / 100.0f);
    float g = Mathf::Clamp01(static_cast<float>(*glide) / 100.0f);
    float e = Mathf::Clamp01(static_cast<float>(*edges) / 100.0f);
    const float sum = t + g + e;
    if (sum > 1.0f)
    {
        float excess = sum - 1.0f;
        // Take what we can from the middle share first; a middle share smaller than the excess stops at 0 and the
        // rest comes off turning, glide and edges in that order, none going below 0.
        float* middle = StrictlyBetween(g, t, e)   ? &t
                        : StrictlyBetween(t, g, e) ? &g
                        : StrictlyBetween(t, e, g) ? &e
                                                   : nullptr;
        // For "60/50/20" the excess is 0.3 and glide is the middle share, so it falls to about 0.2
        // and the others stay.
        if (middle != nullptr)
        {
            const float taken = excess < *middle ? excess : *middle;
            *middle -= taken;
            excess -= taken;
        }
        // "100/100/100" has no middle share: the excess of 2 empties turning and glide, leaving
        // 0/0/100.
        for (float* share : {&t, &g, &e})
        {
            if (excess <= 0.0f)
            {
                break;
            }
            const float taken = excess < *share ? excess : *share;
            *share -= taken;
            excess -= taken;
        }
    }
    // The fields are assigned only here, so text that fails to parse leaves the object unchanged.
    Turning = t;
    Glide = g;
    Edges = e;
    return true;
}

} // namespace korveld
