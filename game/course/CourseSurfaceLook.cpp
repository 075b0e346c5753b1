#include "game/course/CourseSurfaceLook.h"

#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "game/course/CourseParts.h"
#include "game/course/CourseSurfaceSegment.h"
#include "game/course/ITrackViewSettings.h"
#include "game/model/WeatherSetting.h"
#include "game/world/ISegmentManager.h"

namespace korveld
{

CourseSurfaceLook::~CourseSurfaceLook() = default;

float CourseSurfaceLook::HighVisibility() const
{
    const float d =
        mViewSettings != nullptr ? mViewSettings->TrackHighVisibleDistance() : FixedTrackViewSettings::DEFAULT_HIGH;
    return d * d;
}

float CourseSurfaceLook::LowVisibility() const
{
    const float d =
        mViewSettings != nullptr ? mViewSettings->TrackLowVisibleDistance() : FixedTrackViewSettings::DEFAULT_LOW;
    return d * d;
}

void CourseSurfaceLook::CopySurfaceMaterials(const WeatherSetting* weatherSettings, const WeatherMaterials& center,
                                             const WeatherMaterials& border)
{
    const WeatherType weather = weatherSettings != nullptr ? weatherSettings->Weather : WeatherType::Sun;
    const CourseMaterials chosen = CourseParts::ChooseMaterials(weather, center, border);
    mMatHigh = CourseParts::CopyMaterial(chosen.center, "course surface");
    mMatLow = CourseParts::CopyMaterial(chosen.center, "course surface");
    mMatBorder = CourseParts::CopyMaterial(chosen.border, "course border");
}

void CourseSurfaceLook::ApplyWeatherFloats(const WeatherSetting* weatherSettings)
{
    CourseParts::ApplyWeatherFloats(weatherSettings, mMatHigh.get(), mMatLow.get(), mMatBorder.get());
}

void CourseSurfaceLook::ReleaseSurfaceMaterials()
{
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
