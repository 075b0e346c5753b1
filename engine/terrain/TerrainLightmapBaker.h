#pragma once

#include "engine/math/Vector3.h"

#include <memory>

namespace korveld::engine
{

class TerrainData;
class Texture2D;

/// Bakes the light map of a terrain tile, in the form the renderer reads light maps (see RenderSettings::lightmaps):
/// red is the share of the sun that reaches the ground (the angle between the ground and the sun's direction, and
/// the shadows the terrain's own relief throws, with soft edges), green the share of the sky (how much of the sky
/// the surrounding relief leaves open). Texel (i, j) covers the tile's normalised area ((i, j) + 0.5) / size, so
/// the light map coordinate of a normalised tile position is that position. The result is deterministic: the same
/// data and sun give the same texels in every build.
class TerrainLightmapBaker
{
public:
    /// Texels per side by default.
    static constexpr int DEFAULT_SIZE = 512;

    /// sunDirection: the direction the sun's light travels (world, need not be unit length; a zero vector bakes
    /// light from straight above). size: texels per side, 2..4096 (clamped).
    static std::shared_ptr<Texture2D> Bake(const TerrainData& data, const Vector3& sunDirection,
                                           int size = DEFAULT_SIZE);

    /// The sun and sky shares at normalised tile position (u, v), as Bake stores them (before quantisation).
    struct Shares
    {
        float sun = 0.0f;
        float sky = 0.0f;
    };
    static Shares SharesAt(const TerrainData& data, const Vector3& towardSun, float u, float v);
};

} // namespace korveld::engine
