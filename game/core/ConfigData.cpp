/*
 * Turns the stored user settings into the values the game works with: view distances, detail
 * levels, frame rate, resolution numbers and page flags. The quality getters share one pattern: a
 * five-entry row picked by QualityLevel through ByLevel, with Custom answered from the Custom
 * fields instead. Some results build on others, so a change to the TreeDetailLevel row also moves
 * the nearby and distant forms. LowMemMode overrides the chosen level for distant tree detail, 3D
 * trees and the 3D crowd.
 */
#include "game/core/ConfigData.h"

#include "engine/math/Mathf.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"

#include <charconv>

namespace korveld
{

using engine::Mathf::Clamp01;

namespace
{
using Q = ConfigData::EQualityLevel;

/// One row of the quality table: values for Lowest..Epic; Custom is computed by the caller.
template <class T> T ByLevel(Q level, const T (&row)[5])
{
    // The clamp keeps an out-of-range level inside the row. Custom (5) would land on the Epic
    // entry, so callers must branch on it first.
    const int index = static_cast<int>(level);
    return row[index < 0 ? 0 : (index > 4 ? 4 : index)];
}

// Succeeds only when the whole text is one number that fits an int. A leading minus is accepted; a
// plus sign or a space is not.
bool ParseDecimal(std::string_view text, int& out)
{
    out = 0;
    if (text.empty())
    {
        return false;
    }
    // Checking ptr rejects trailing characters: "1080p" parses as 1080 but stops at the p, so out
    // goes back to 0.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || ptr != text.data() + text.size())
    {
        out = 0;
        return false;
    }
    return true;
}
} // namespace

ConfigData::ConfigData()
{
    // Linux counts as desktop: every platform that is not a mobile one.
    IsDesktop = !engine::Platform::Get().IsMobile();
    EnablePostprocessing = IsDesktop;
}

bool ConfigData::IsPageVisited(EMenuPageId page) const
{
    // A mask of several pages answers true as soon as one of them was visited; None has no bits
    // and gives false.
    return (static_cast<std::int32_t>(page) & VisitedPages) > 0;
}

void ConfigData::VisitPage(EMenuPageId page)
{
    VisitedPages |= static_cast<std::int32_t>(page);
}

void ConfigData::SetDesktopResolution(int width, int height)
{
    DesktopResolution = std::to_string(width) + "x" + std::to_string(height);
}

bool ConfigData::DesktopResolutionEquals(int width, int height) const
{
    // Compares text, not numbers, so it matches the exact form SetDesktopResolution writes:
    // "01920x1080" does not equal 1920, 1080.
    return DesktopResolution == std::to_string(width) + "x" + std::to_string(height);
}

void ConfigData::GetDesktopResolution(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (DesktopResolution.empty())
    {
        return;
    }
    const std::size_t x = DesktopResolution.find('x');
    // The second search starts behind the first x, so "1920x1080x60" is refused as a whole.
    if (x == std::string::npos || DesktopResolution.find('x', x + 1) != std::string::npos)
    {
        return;
    }
    std::string_view text(DesktopResolution);
    // The halves are parsed independently: "1920x" gives 1920 and 0, so a caller has to check both
    // numbers.
    ParseDecimal(text.substr(0, x), width);
    ParseDecimal(text.substr(x + 1), height);
}

int ConfigData::TargetFrameRateAsInt() const
{
    switch (TargetFrameRate)
    {
    case ETargetFrameRate::UseVSync:
    {
        const int rate = engine::Screen::Get().GetCurrentResolution().refreshRate;
        return rate > 0 ? rate : 60;
    }
    case ETargetFrameRate::Target30:
        return 30;
    case ETargetFrameRate::Target60:
        return 60;
    case ETargetFrameRate::Target90:
        return 90;
    case ETargetFrameRate::Unlimited:
        return 200;
    }
    // Reached when the field holds a number outside the enum, which a cast from an integer can
    // produce.
    return 60;
}

ConfigData::ETextureQuality ConfigData::GetTextureQualitySetting() const
{
    if (QualityLevel == Q::Custom)
    {
        return CustomTextureQuality;
    }
    // ETextureQuality counts reduction steps, so its numbers fall as quality rises: Lowest gives
    // Low (2), Epic gives High (0).
    static constexpr ETextureQuality ROW[5] = {ETextureQuality::Low, ETextureQuality::Medium, ETextureQuality::Medium,
                                               ETextureQuality::High, ETextureQuality::High};
    return ByLevel(QualityLevel, ROW);
}

float ConfigData::GetViewDistanceSetting() const
{
    // The entries are slider positions that roughly match the high track distances: 0.22 in the
    // Custom formula below gives 100 + 900 * 0.22 = 298, close to Medium's 300.
    static constexpr float ROW[5] = {0.0f, 0.05f, 0.22f, 0.55f, 1.0f};
    return QualityLevel == Q::Custom ? CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::TrackHighVisibleDistance() const
{
    static constexpr float ROW[5] = {100.0f, 150.0f, 300.0f, 600.0f, 1000.0f};
    return QualityLevel == Q::Custom ? 100.0f + 900.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::TrackLowVisibleDistance() const
{
    static constexpr float ROW[5] = {300.0f, 300.0f, 500.0f, 10000.0f, 10000.0f};
    // The slider adds to a base of 300, so 0.5 gives 5300, between the Medium and High entries.
    return QualityLevel == Q::Custom ? 300.0f + 10000.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::TreeDetailLevel() const
{
    static constexpr float ROW[5] = {0.1f, 0.2f, 0.4f, 0.6f, 1.0f};
    return QualityLevel == Q::Custom ? CustomTreeDetails : ByLevel(QualityLevel, ROW);
}

float ConfigData::TreeBlendBillboard() const
{
    static constexpr float ROW[5] = {0.0f, 0.0f, 20.0f, 60.0f, 120.0f};
    return QualityLevel == Q::Custom ? 120.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::TreeBlendNear() const
{
    static constexpr float ROW[5] = {0.0f, 0.0f, 30.0f, 80.0f, 150.0f};
    return QualityLevel == Q::Custom ? 150.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::TreeBlendFar() const
{
    static constexpr float ROW[5] = {1.0f, 1.0f, 40.0f, 100.0f, 170.0f};
    return QualityLevel == Q::Custom ? 170.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::SegmentVisibleDistance() const
{
    static constexpr float ROW[5] = {200.0f, 200.0f, 300.0f, 500.0f, 1000.0f};
    return QualityLevel == Q::Custom ? 200.0f + 800.0f * CustomHighViewDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::SlopeObjectLowVisibleDistance() const
{
    // Slope objects follow CustomObjectDistance rather than the view distance slider; at 0.5 the
    // low distance is 300, the same as Medium.
    static constexpr float ROW[5] = {100.0f, 200.0f, 300.0f, 400.0f, 500.0f};
    return QualityLevel == Q::Custom ? 100.0f + 400.0f * CustomObjectDistance : ByLevel(QualityLevel, ROW);
}

float ConfigData::SlopeObjectHighVisibleDistance() const
{
    static constexpr float ROW[5] = {50.0f, 50.0f, 100.0f, 150.0f, 200.0f};
    return QualityLevel == Q::Custom ? 50.0f + 150.0f * CustomObjectDistance : ByLevel(QualityLevel, ROW);
}

bool ConfigData::TrackMarksEnabled() const
{
    static constexpr bool ROW[5] = {false, true, true, true, true};
    return QualityLevel == Q::Custom ? CustomEnableTrackmarks : ByLevel(QualityLevel, ROW);
}

int ConfigData::GetAutoreducedTextureQualityLimit() const
{
    // Works on the numeric steps: Medium (1) plus two reductions gives 3.
    return static_cast<int>(GetTextureQualitySetting()) + TextureReduction;
}

float ConfigData::TreeDetailLevelNearby() const
{
    // Rescales 0..0.5 to 0..1, so nearby trees reach full detail early: Medium 0.4 gives 0.8, High
    // 0.6 gives 1.2 and is clamped to 1.
    return Clamp01((TreeDetailLevel() - 0.0f) / (0.5f - 0.0f));
}

float ConfigData::TreeDetailLevelDistant() const
{
    if (LowMemMode)
    {
        return 0.0f;
    }
    // Rescales 0.2..1 to 0..1, so distant detail starts above Low: Medium 0.4 gives 0.25, while
    // Lowest 0.1 comes out negative and is clamped to 0.
    return Clamp01((TreeDetailLevel() - 0.2f) / (1.0f - 0.2f));
}

bool ConfigData::Tree3dEnabled() const
{
    // Tested before the level so that low memory also overrules the player's Custom choice.
    if (LowMemMode)
    {
        return false;
    }
    // Custom is 5 and would pass the numeric comparison below, so it must be answered first.
    if (QualityLevel == Q::Custom)
    {
        return CustomUse3dTrees;
    }
    return static_cast<int>(QualityLevel) >= static_cast<int>(Q::Medium);
}

bool ConfigData::Crowd3dEnabled() const
{
    if (LowMemMode)
    {
        return false;
    }
    switch (QualityLevel)
    {
    case Q::Medium:
    case Q::High:
    case Q::Epic:
        return true;
    case Q::Custom:
        return CustomUse3dSpectators;
    case Q::Lowest:
    case Q::Low:
        return false;
    }
    return false;
}

std::string ConfigData::FormatDateTime(const DateTime& value)
{
    return value.ToIsoString();
}

DateTime ConfigData::ParseDateTime(std::string_view text)
{
    auto parsed = DateTime::Parse(text);
    return parsed ? parsed.Value() : DateTime{};
}

} // namespace korveld
