#pragma once

#include <memory>
#include <string>

namespace korveld::engine
{

/// Anti-aliasing of a camera's post-processing layer; stored numbers.
enum class AntialiasingMode
{
    None = 0,
    FastApproximateAntialiasing = 1,
    SubpixelMorphologicalAntialiasing = 2,
    TemporalAntialiasing = 3,
};

/// Depth-of-field effect of a post-processing profile.
struct DepthOfFieldSettings
{
    bool enabled = false;
    /// Distance to the point of focus, metres (> 0.1).
    float focusDistance = 10.0f;
    /// Ratio of aperture (f-stop), 0.05..32; smaller values blur more.
    float aperture = 5.6f;
    /// Distance between lens and film, millimetres, 1..300; larger values blur more.
    float focalLength = 50.0f;
};

/// A set of post-processing effect settings that volumes point at; shared between volumes and the
/// weather settings that choose them.
struct PostProcessProfile
{
    std::string name;
    DepthOfFieldSettings depthOfField;
};

/// What a camera render hands the backend about post-processing: whether the camera's layer runs
/// at all, its anti-aliasing and the depth of field of the active global profile.
///
/// The renderer's anti-aliasing is the quality level's multisampling of screen renders; there is no
/// separate image pass. A camera without a layer is multisampled as the quality says; a camera with a
/// layer only while the layer runs with an anti-aliasing mode other than none (every mode is drawn as
/// that multisampling). Depth of field is handed over but not drawn.
struct PostProcessState
{
    bool enabled = false;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    DepthOfFieldSettings depthOfField;
    /// The screen render may use the quality's multisampling.
    bool multisample = true;
};

} // namespace korveld::engine
