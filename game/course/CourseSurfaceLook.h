#pragma once

#include "game/model/ModelEnums.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Material;
struct Vector3;
} // namespace korveld::engine

namespace korveld
{

class ISegmentManager;
class ITrackViewSettings;
class TrackSegment;
class WeatherSetting;
struct WeatherMaterials;

/// The look shared by the race renderers that lay surface segments (slalom and the speed disciplines): their own
/// copies of the weather's surface and border materials and the view distances of the segments' level of detail.
/// A plain member of those renderers, not a base: a further base would make every dynamic cast of the renderer
/// components (component look-ups scan them) walk one more branch.
class CourseSurfaceLook
{
public:
    CourseSurfaceLook() = default;
    /// Copies the view settings, not the material copies.
    CourseSurfaceLook(const CourseSurfaceLook& other) : mViewSettings(other.mViewSettings) {}
    CourseSurfaceLook& operator=(const CourseSurfaceLook&) = delete;
    ~CourseSurfaceLook();

    /// Squared view distances of the detailed and of the coarse surface, square metres, from ViewSettings (the
    /// FixedTrackViewSettings defaults without any).
    float HighVisibility() const;
    float LowVisibility() const;

    /// Settings of the renderer's own (null: the application's user settings). Must outlive the renderer.
    void SetViewSettings(const ITrackViewSettings* settings) { mViewSettings = settings; }
    /// The settings the level of detail reads: the renderer's own, else the application's user settings
    /// (ITrackViewSettings::UserSettings), else none.
    const ITrackViewSettings* ViewSettings() const;

    const std::shared_ptr<engine::Material>& MatHigh() const { return mMatHigh; }
    const std::shared_ptr<engine::Material>& MatLow() const { return mMatLow; }
    const std::shared_ptr<engine::Material>& MatBorder() const { return mMatBorder; }

    /// Own copies of the weather's surface (twice) and border material out of the template data (Sun without a
    /// setting).
    void CopySurfaceMaterials(const WeatherSetting* weatherSettings, const WeatherMaterials& center,
                              const WeatherMaterials& border);
    /// The weather's look written into the material copies (nothing without a setting).
    void ApplyWeatherFloats(const WeatherSetting* weatherSettings);
    /// Drops the material copies.
    void ReleaseSurfaceMaterials();

    /// Range of the ground property in the detailed surface: 0 .. 0.5 in snow, 0.5 .. 1 otherwise.
    static float MinGroundProperty(WeatherType weather) { return weather == WeatherType::Snow ? 0.0f : 0.5f; }
    static float MaxGroundProperty(WeatherType weather) { return weather == WeatherType::Snow ? 0.5f : 1.0f; }

    /// Each surface segment's level of detail for the camera, then the slope segments' (without a manager: none).
    static void UpdateSegmentVisibility(const std::vector<std::unique_ptr<TrackSegment>>& segments,
                                        ISegmentManager* segmentManager, const engine::Vector3& cameraPosition,
                                        const engine::Vector3& cameraDirection);

private:
    const ITrackViewSettings* mViewSettings = nullptr;
    std::shared_ptr<engine::Material> mMatHigh;
    std::shared_ptr<engine::Material> mMatLow;
    std::shared_ptr<engine::Material> mMatBorder;
};

} // namespace korveld
