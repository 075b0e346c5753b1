#pragma once

#include "engine/math/Color.h"

#include <memory>

namespace korveld::engine
{
class Material;
}

namespace korveld
{

/// The colours, border width and material of the slope-segment overlay's parts: implemented by the editor's
/// overlay and by the free-ride map preview. Colours are RGBA 0..1.
class ISegmentRenderer
{
public:
    virtual ~ISegmentRenderer() = default;

    /// Fill of an active segment.
    virtual engine::Color GetColorEnabled() const = 0;
    /// Fill of an inactive segment.
    virtual engine::Color GetColorDisabled() const = 0;
    /// Fill of a segment marked Disabled.
    virtual engine::Color GetColorInactive() const = 0;
    /// Border of an active segment.
    virtual engine::Color GetColorBorderEnabled() const = 0;
    /// Border of an inactive segment.
    virtual engine::Color GetColorBorderDisabled() const = 0;
    /// Border of a segment marked Disabled.
    virtual engine::Color GetColorBorderInactive() const = 0;
    /// Width of the border band, metres.
    virtual float GetBorderWidth() const = 0;
    /// Material of every part mesh (may be none).
    virtual std::shared_ptr<engine::Material> GetMaterial() const = 0;
};

/// The overlay's look as scene data, with its defaults: green where a course may go, red where it may not, grey
/// for segments that are never usable. Shared by the implementations of ISegmentRenderer.
struct SegmentOverlayLook
{
    float BorderWidth = 0.5f;
    std::shared_ptr<engine::Material> Material;
    engine::Color ColorEnabled{0.0f, 1.0f, 0.0f, 0.3f};
    engine::Color ColorDisabled{1.0f, 0.0f, 0.0f, 0.3f};
    engine::Color ColorEnabledBorder{0.0f, 0.7f, 0.0f, 0.9f};
    engine::Color ColorDisabledBorder{1.0f, 0.0f, 0.0f, 0.9f};
    engine::Color ColorInactive{1.0f, 1.0f, 1.0f, 0.2f};
    engine::Color ColorInactiveBorder{0.5f, 0.5f, 0.5f, 0.3f};
};

/// An ISegmentRenderer answering from its Look (scene data).
class LookSegmentRenderer : public ISegmentRenderer
{
public:
    SegmentOverlayLook Look;

    engine::Color GetColorEnabled() const override { return Look.ColorEnabled; }
    engine::Color GetColorDisabled() const override { return Look.ColorDisabled; }
    engine::Color GetColorInactive() const override { return Look.ColorInactive; }
    engine::Color GetColorBorderEnabled() const override { return Look.ColorEnabledBorder; }
    engine::Color GetColorBorderDisabled() const override { return Look.ColorDisabledBorder; }
    engine::Color GetColorBorderInactive() const override { return Look.ColorInactiveBorder; }
    float GetBorderWidth() const override { return Look.BorderWidth; }
    std::shared_ptr<engine::Material> GetMaterial() const override { return Look.Material; }
};

} // namespace korveld
