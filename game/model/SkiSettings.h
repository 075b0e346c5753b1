#pragma once

#include <string>
#include <string_view>

namespace korveld
{

/// Whole-percent view of a ski setup.
struct SkiSettingsPercents
{
    int turning = 0;
    int glide = 0;
    int edges = 0;
};

/// The skis' preparation divided between turning (shown as agility), glide and edges: three shares in 0..1 that the
/// skier physics reads. The percent setters keep the percent total at 100 or below. Text form "33/33/34".
class SkiSettings
{
public:
    static constexpr float DEFAULT_TURNING = 0.33f;
    static constexpr float DEFAULT_GLIDE = 0.33f;
    static constexpr float DEFAULT_EDGES = 0.34f;

    /// The default setup 0.33 / 0.33 / 0.34.
    SkiSettings() = default;
    /// The setup of a text form; the default setup when the text is not valid.
    explicit SkiSettings(std::string_view text);

    void CopyFrom(const SkiSettings& other);

    /// The shares as whole percents: each share × 100 rounded half to even and clamped to 0..100, then lowered one
    /// unit at a time until the total is at most 100.
    SkiSettingsPercents ToIntValues() const;
    /// Out-value form of ToIntValues.
    void ToIntValues(int& turning, int& glide, int& edges) const;

    int TurningInt() const { return ToIntValues().turning; }
    int GlideInt() const { return ToIntValues().glide; }
    int EdgesInt() const { return ToIntValues().edges; }
    /// Sets one percent (clamped to 0..100), takes any excess over 100 from the other two, and stores all three
    /// percents back as fractions, so afterwards every share is a whole percent.
    void SetTurningInt(int value);
    void SetGlideInt(int value);
    void SetEdgesInt(int value);

    /// True when each share lies within 0.01 (inclusive) of its default.
    bool IsDefault() const;

    /// The three percents "turning/glide/edges".
    std::string ToString() const;
    /// Reads a text form; answers false and changes nothing for an invalid one. Shares read from text are clamped
    /// to 0..1 and never go below 0 when an excess over 1 is taken away.
    bool FromString(std::string_view text);

    /// Lowers the percents one unit at a time until their total is at most 100.
    static void FixIntValues(int& turning, int& glide, int& edges);
    /// Clamps `changedValue` to 0..100 and takes any excess of the total over 100 from `var1` and `var2`.
    static void Distribute(int& changedValue, int& var1, int& var2);

    float Turning = DEFAULT_TURNING;
    float Glide = DEFAULT_GLIDE;
    float Edges = DEFAULT_EDGES;

private:
    void StorePercents(int turning, int glide, int edges);
};

} // namespace korveld
