/*
 * Holds a renderer's own surface and border materials and works out how far its surfaces are
 * drawn. CopySurfaceMaterials comes first, ApplyWeatherFloats then writes into those copies, and
 * ReleaseSurfaceMaterials lets them go. UpdateSegmentVisibility stands apart: it uses no member
 * and passes the camera on to the surface segments and the segment manager.
 */
#include "game/course/CourseSurfaceLook.h"

#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "game/course/CourseParts.h"
#include "game/course/CourseSurfaceSegment.h"
#include "game/model/ITrackViewSettings.h"
#include "game/model/WeatherSetting.h"
#include "game/world/ISegmentManager.h"

namespace korveld
{

CourseSurfaceLook::~CourseSurfaceLook() = default;

const ITrackViewSettings* CourseSurfaceLook::ViewSettings() const
{
    // Looked up on every query rather than kept: the settings are read fresh each time anyway, so a change of the
    // quality level shows at the next visibility update, and nothing is left pointing at a replaced record.
    return mViewSettings != nullptr ? mViewSettings : ITrackViewSettings::UserSettings();
}

float CourseSurfaceLook::HighVisibility() const
{
    const ITrackViewSettings* settings = ViewSettings();
    const float d = settings != nullptr ? settings->TrackHighVisibleDistance() : FixedTrackViewSettings::DEFAULT_HIGH;
    // Squared so that it can be compared with a squared distance without taking a root: 50 becomes
    // 2500.
    return d * d;
}

float CourseSurfaceLook::LowVisibility() const
{
    const ITrackViewSettings* settings = ViewSettings();
    const float d = settings != nullptr ? settings->TrackLowVisibleDistance() : FixedTrackViewSettings::DEFAULT_LOW;
    return d * d;
}

void CourseSurfaceLook::CopySurfaceMaterials(const WeatherSetting* weatherSettings, const WeatherMaterials& center,
                                             const WeatherMaterials& border)
{
    // A missing setting selects the Sun materials, while ApplyWeatherFloats leaves their floats as
    // copied.
    const WeatherType weather = weatherSettings != nullptr ? weatherSettings->Weather : WeatherType::Sun;
    const CourseMaterials chosen = CourseParts::ChooseMaterials(weather, center, border);
    // Two copies of one source, so a change to the detailed surface's material leaves the coarse
    // one alone.
    mMatHigh = CourseParts::CopyMaterial(chosen.center, "course surface");
    mMatLow = CourseParts::CopyMaterial(chosen.center, "course surface");
    mMatBorder = CourseParts::CopyMaterial(chosen.border, "course border");
}

void CourseSurfaceLook::ApplyWeatherFloats(const WeatherSetting* weatherSettings)
{
    // Before the copies exist all three pointers are null and nothing is written.
    CourseParts::ApplyWeatherFloats(weatherSettings, mMatHigh.get(), mMatLow.get(), mMatBorder.get());
}

void CourseSurfaceLook::ReleaseSurfaceMaterials()
{
    // This drops only the share held here; another holder of the pointer keeps the material alive.
    mMatHigh.reset();
    mMatLow.reset();
    mMatBorder.reset();
}

void CourseSurfaceLook::UpdateSegmentVisibility(const std::vector<std::unique_ptr<TrackSegment>>& segments,
                                                ISegmentManager* segmentManager, const engine::Vector3& cameraPosition,
                                                const engine::Vector3& cameraDirection)
{
    for (const auto& segment : segments)
    {
        // Segments of other types fail the cast and are skipped.
        if (auto* own = dynamic_cast<CourseSurfaceSegment*>(segment.get()))
        {
            own->UpdateVisibility(cameraPosition, cameraDirection);
        }
    }
    if (segmentManager != nullptr)
    {
        segmentManager->LodUpdate(cameraPosition);
    }
}

} // namespace korveld
