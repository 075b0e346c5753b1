#pragma once

namespace korveld
{

/// The user settings the race course renderers read for their level of detail: the view distances of the detailed
/// and the coarse course surface for the current quality. The application's user settings record (ConfigData)
/// implements it and is installed as UserSettings for the life of the application's state holder.
class ITrackViewSettings
{
public:
    virtual ~ITrackViewSettings() = default;

    /// The application's user settings, which a course renderer reads unless it was handed settings of its own;
    /// null while none is installed (tools and tests without the application's state).
    static const ITrackViewSettings* UserSettings();
    /// Installs (or, with null, removes) the application's user settings. Not owned; must outlive its installation.
    static void SetUserSettings(const ITrackViewSettings* settings);

    /// Distance up to which a segment shows its detailed surface, metres.
    virtual float TrackHighVisibleDistance() const = 0;
    /// Distance up to which a segment shows anything, metres.
    virtual float TrackLowVisibleDistance() const = 0;
};

/// Fixed view distances (the medium quality row when nothing else is given).
class FixedTrackViewSettings final : public ITrackViewSettings
{
public:
    static constexpr float DEFAULT_HIGH = 300.0f;
    static constexpr float DEFAULT_LOW = 500.0f;

    FixedTrackViewSettings() = default;
    FixedTrackViewSettings(float high, float low) : mHigh(high), mLow(low) {}

    float TrackHighVisibleDistance() const override { return mHigh; }
    float TrackLowVisibleDistance() const override { return mLow; }
    void Set(float high, float low)
    {
        mHigh = high;
        mLow = low;
    }

private:
    float mHigh = DEFAULT_HIGH;
    float mLow = DEFAULT_LOW;
};

} // namespace korveld
