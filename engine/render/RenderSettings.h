#pragma once

#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Handle.h"

namespace korveld::engine
{

class Material;
class Light;
class Texture2D;

/// Fog falloff. The numbers are the values stored in weather settings and must not change.
enum class FogMode
{
    Linear = 1,
    Exponential = 2,
    ExponentialSquared = 3,
};

/// Source of ambient light. Stored numbers are fixed.
enum class AmbientMode
{
    Skybox = 0,
    Trilight = 1,
    Flat = 3,
    Custom = 4,
};

/// The scene-wide look: sky, ambient light and fog. One instance lives in the render system
/// (RenderSettings::Get()); every camera render reads it.
struct RenderSettings
{
    /// Material drawn behind everything by cameras that clear to the skybox; none = background colour.
    std::shared_ptr<Material> skybox;
    AmbientMode ambientMode = AmbientMode::Skybox;
    /// Flat ambient colour (used when ambientMode is Flat).
    Color ambientLight = Color(0.212f, 0.227f, 0.259f, 1.0f);
    float ambientIntensity = 1.0f;
    bool fog = false;
    Color fogColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    FogMode fogMode = FogMode::ExponentialSquared;
    /// Density of the exponential modes, per metre.
    float fogDensity = 0.01f;
    /// Distances of the linear mode, metres.
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    /// The light that stands for the sun (weak: reads as none once the light is destroyed).
    Handle<Light> sun;
    /// Baked light maps, addressed by the light-map index of renderers and terrain tiles (null entries
    /// and indices outside the list mean no light map). A texel holds how much of the scene's light
    /// reaches the surface: red the share of the sun (its angle and the shadows of the terrain
    /// baked in), green the share of the sky; the weather's light colours are applied when drawn.
    std::vector<std::shared_ptr<Texture2D>> lightmaps;
    /// Colours are scaled by exposure and compressed by a filmic curve instead of clipping, so bright
    /// snow keeps its shading (off: colours are shown as computed, clipped at 1).
    bool toneMapping = false;
    float exposure = 1.0f;

    /// The render system's settings.
    static RenderSettings& Get();
};

} // namespace korveld::engine
