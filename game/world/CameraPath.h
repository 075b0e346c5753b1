#pragma once

#include "game/world/CameraLocation.h"

#include <vector>

namespace korveld
{

/// A smooth camera path through authored world points, resampled at Resolution metres along natural cubic splines
/// on first use. The take's fraction is eased in and out (smooth step), so flights start and end gently.
class CameraPath : public CameraLocation
{
public:
    KV_COMPONENT_CLONE(CameraPath)

    /// Authored world positions in path order.
    std::vector<engine::Vector3> Points;
    /// Sample spacing, metres.
    float Resolution = 1.0f;

    /// Rebuilds the samples: ceil(polyline length / Resolution) points evenly spaced along the path. With fewer
    /// than two points only the length is reset (the samples stay as they were).
    void Resample();
    /// The eased position at fraction `t`; the zero vector when the path has no samples (fewer than two points).
    engine::Vector3 GetPosition(float t) override;

    /// Polyline length of Points, metres (0 before the first resample).
    float Length() const { return mLength; }
    const std::vector<engine::Vector3>& Samples() const { return mSamples; }

private:
    std::vector<engine::Vector3> mSamples;
    float mLength = 0.0f;
};

} // namespace korveld
