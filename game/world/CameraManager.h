#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/ConfigData.h"
#include "game/world/MovingParticleSystem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace korveld::engine
{
class Camera;
class PostProcessLayer;
class PostProcessVolume;
class RenderTexture;
struct PostProcessProfile;
} // namespace korveld::engine

namespace korveld
{

class WeatherSetting;

/// The scene's game camera. Its object carries the camera the race is watched through; the world's level of detail
/// (trees, crowds) follows its transform.
///
/// The camera has one internal mode at a time. This class holds the mode switch and the views of the menus: the
/// `Preview` mode is an orthographic top view that renders into `PreviewTargetTexture` (the course list draws its
/// map previews with it), kept inside the editor bounds. The `Editor` mode opens as an orthographic top view of the
/// screen; SetEditorViewMode switches it to a perspective orbit around a focus point on the ground (and back), which
/// the editor turns, pans and zooms. The race views (start, towers, fly-through, follow, free, sequences) are added
/// with the race screens; until then those modes only switch the camera back to a perspective view of the screen.
class CameraManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CameraManager)

    /// The camera's internal modes; stored numbers.
    enum class Mode : std::int32_t
    {
        StartPosition = 0,
        FinishArea = 1,
        TrackSpline = 2,
        FollowPlayer = 3,
        ReplayPlayer = 4,
        Editor = 5,
        Preview = 6,
        Free = 7,
        Sequence = 8,
        Off = 9,
    };

    /// Editor zoom range until SetEditorZoomMinMax: orthographic half height or camera distance, metres.
    static constexpr float EDITOR_DEFAULT_ZOOM_MIN = 50.0f;
    static constexpr float EDITOR_DEFAULT_ZOOM_MAX = 1000.0f;
    /// Vertical field of view of the perspective views, degrees.
    static constexpr float FOV_STANDARD = 60.0f;
    /// How far above the bounds the orthographic views stay, metres.
    static constexpr float ORTHO_HEIGHT_ABOVE_BOUNDS = 100.0f;
    /// Pitch range of the perspective editor view, degrees down from the horizon.
    static constexpr float EDITOR_PITCH_MIN = 45.0f;
    static constexpr float EDITOR_PITCH_MAX = 80.0f;
    /// How far inside the bounds a pan keeps the perspective editor view's focus, metres.
    static constexpr float EDITOR_FOCUS_MARGIN = 1.0f;
    /// Side of the preview texture made when the scene sets none, pixels.
    static constexpr int DEFAULT_PREVIEW_TEXTURE_SIZE = 512;

    // ---- Scene values ----

    /// Target of the Preview mode; a square texture of PreviewTextureSize is made on first use when none is set.
    std::shared_ptr<engine::RenderTexture> PreviewTargetTexture;
    /// Side of the preview texture made on first use, pixels.
    int PreviewTextureSize = DEFAULT_PREVIEW_TEXTURE_SIZE;
    /// Euler angles (degrees) of the orthographic views: straight down.
    engine::Vector3 CameraEditorRotation{90.0f, 0.0f, 0.0f};
    /// Euler angles (degrees) of the default perspective editor view.
    engine::Vector3 CameraEditor3dRotation{60.0f, 0.0f, 0.0f};
    /// Layers of the ground (picking in the editor, grounding the perspective editor view's focus).
    std::uint32_t GroundLayerMask = ~0u;
    /// Added to the focal length of the free and sequence views, millimetres.
    float FreeFocusLengthModifier = 0.0f;

    /// The camera's world position.
    engine::Vector3 GetPosition() const;
    /// The camera's world rotation.
    engine::Quaternion Rotation() const;
    /// The camera component on this object, or null.
    engine::Camera* GetCamera() const;

    // ---- Modes ----

    /// Switches to `mode` (nothing when unchanged): Preview renders orthographically into the preview texture
    /// (looking along CameraEditorRotation, zoomed to the middle of the range); Off disables the camera; every
    /// other mode renders the screen in perspective with a field of view of FOV_STANDARD.
    void SetMode(Mode mode);
    Mode GetCurrentMode() const { return mMode; }

    // ---- Editor and preview views ----

    /// The world box the editor and preview views keep to (the terrain's bounds).
    void SetEditorBounds(const engine::Vector3& min, const engine::Vector3& max);
    /// The zoom range (orthographic half height or camera distance, metres).
    void SetEditorZoomMinMax(float min, float max);
    /// Zoom to `fraction` (0 closest .. 1 farthest) of the range. Orthographic: the size is first reduced so the
    /// view never shows more than the bounds, then set as SetEditorOrthoSize does. Perspective: the distance target.
    void SetEditorZoom(float fraction, bool immediate);
    /// Target size clamped to the range; in Preview or when immediate it is applied at once and the camera is
    /// placed inside the bounds, ORTHO_HEIGHT_ABOVE_BOUNDS above them. Answers the target as a fraction of the
    /// range.
    float SetEditorOrthoSize(float size, bool immediate);
    /// In Preview only: orthographic size, zoom and zoom target become `size` at once, unclamped.
    void SetPreviewOrthoSize(float size);
    /// Where the view goes. Orthographic: the position target (placed there at once when immediate). Perspective:
    /// the focus point (and the position at the zoom distance behind it when immediate).
    void SetEditorPosition(const engine::Vector3& position, bool immediate);
    /// Pitch and yaw targets (degrees, angles.x and angles.y) of the perspective editor view; the roll stays 0. The
    /// view always glides to them: `immediate` has no effect.
    void SetEditorRotation(const engine::Vector3& angles, bool immediate);
    /// Turns the perspective editor view: the pitch target goes down by delta.y, kept within EDITOR_PITCH_MIN ..
    /// EDITOR_PITCH_MAX, the yaw target turns by delta.x (degrees). The top view does not turn.
    void EditorRotate(engine::Vector2 delta);
    /// Pans by `move` world metres (a drag converted with PixelToWorldScale). Top view: the position target, kept a
    /// half view inside the bounds. Perspective: the focus point, against the camera's right and its horizontal
    /// heading so the ground follows the finger, kept EDITOR_FOCUS_MARGIN inside the bounds and on the ground.
    void MoveEditorCamWithZoom(engine::Vector2 move);
    /// The world distance (metres) a drag of `pixels` covers in the orthographic view at the current zoom.
    engine::Vector2 PixelToWorldScale(engine::Vector2 pixels) const;
    /// `mode3d` on a top view: a perspective view at CameraEditor3dRotation orbiting the ground under the camera.
    /// Every other call (a perspective view included) gives the orthographic top view, centred on the focus point.
    void SetEditorViewMode(bool mode3d);
    /// Renders one frame of the camera now (into the preview texture in Preview).
    void RenderFrame();

    /// The zoom as a fraction of the range.
    float ZoomValue() const;
    /// The current zoom: orthographic half height, or the camera distance in a perspective view.
    float OrthoZoomFactor() const { return mEditorZoomFactor; }
    /// Orthographic half width: the zoom times the camera's aspect.
    float OrthoWidth() const;
    bool IsOrthographic() const;
    const engine::Vector3& EditorBoundsMin() const { return mBoundsMin; }
    const engine::Vector3& EditorBoundsMax() const { return mBoundsMax; }
    const engine::Vector3& EditorPositionTarget() const { return mEditorPositionTarget; }
    /// The ground point the perspective editor view orbits (target of its glide).
    const engine::Vector3& EditorFocusTarget() const { return mEditorFocusTarget; }
    /// Pitch and yaw targets of the perspective editor view, degrees.
    const engine::Vector3& EditorRotationTarget() const { return mEditorRotationTargetAngles; }

    // ---- Audio ----

    /// Switches the camera's audio listener (the ears of the 3D scene) on or off; the first switch on gives the
    /// camera object its listener.
    void SetEnable3dListener(bool enable);
    bool GetEnable3dListener() const;

    // ---- Weather ----

    /// The weather's look (none: no weather particles); its particle template follows the camera.
    void SetWeatherSettings(const WeatherSetting* setting);
    /// Replaces the weather particle instance: the old one is destroyed; a template is instantiated under no
    /// parent and follows this camera. None: no instance remains.
    void SetParticleSystem(const MovingParticleSystem* particleTemplate);
    /// The weather particle instance following the camera, or null.
    MovingParticleSystem* ParticleSystem() const { return mParticleSystem.Get(); }
    const WeatherSetting* GetWeatherSettings() const { return mWeatherSetting; }

    // ---- Post-processing and render scale ----
    //
    // The camera object's PostProcessVolume holds the weather's profile, its PostProcessLayer the anti-aliasing and
    // its DynaRes the render scale; each may be absent, and what it would carry is then skipped.

    /// Puts `profile` on the volume (none: no effects) and keeps its depth of field for UpdateDofEffect.
    void SetPostProcessProfile(std::shared_ptr<engine::PostProcessProfile> profile);
    /// Switches the volume and the layer together; reads whether the volume runs.
    void SetEnablePostProcessing(bool enable);
    bool GetEnablePostProcessing() const;
    /// Re-applies the user settings: fast approximate anti-aliasing with post-processing (none without),
    /// post-processing as set, and the render scale. Every switch to a perspective view does the same.
    void RefreshQualitySettings();
    /// The render scale of the settings: dynamic resolution runs only on a mobile device at the custom quality
    /// level with the resolution Auto (dynamic) or Low (fixed half scale), at the settings' target frame rate;
    /// everywhere else it is off. The frame rate argument is not read: the settings decide it.
    void SetDynaResParams(ConfigData::EResolution mobileResolution, ConfigData::ETargetFrameRate targetFrameRate);
    /// With post-processing running and a profile whose depth of field is on: its focus distance (metres) and
    /// focal length (millimetres) become these; the profile's other values stay.
    void UpdateDofEffect(float focusDistance, float focalLength);
    /// Whether UpdateDofEffect would change anything.
    bool DepthOfFieldActive() const;

    /// Per-frame update of the current mode's view (the Preview glide), after every per-frame update.
    void LateUpdate() override;

private:
    void EnterPreview();
    /// The perspective editor view's glide: zoom, focus and angles towards their targets, the camera at the zoom
    /// distance behind the focus.
    void UpdateEditorOrbit(float dt);
    /// Height of the first hit of a ray from `origin` straight down through `layers`, if any.
    static std::optional<float> GroundHeightBelow(const engine::Vector3& origin, std::uint32_t layers);
    /// The quality part of RefreshQualitySettings for the given settings.
    void ApplyQuality(const ConfigData& config);
    void OnDestroy() override;
    /// Keeps an orthographic view of half width `halfWidth` and half height `halfHeight` inside the bounds: x and z
    /// clamped so the view's edges stay within them (centred when the view is larger than the bounds).
    engine::Vector3 ClampToBounds(const engine::Vector3& position, float halfWidth, float halfHeight) const;
    const std::shared_ptr<engine::RenderTexture>& PreviewTexture();

    Mode mMode = Mode::StartPosition;
    const WeatherSetting* mWeatherSetting = nullptr;
    engine::Handle<MovingParticleSystem> mParticleSystem;
    /// The profile on the volume; its depth of field is what UpdateDofEffect changes.
    std::shared_ptr<engine::PostProcessProfile> mProfile;
    float mEditorZoomFactor = 0.0f;
    float mEditorZoomTarget = 0.0f;
    float mEditorZoomMin = EDITOR_DEFAULT_ZOOM_MIN;
    float mEditorZoomMax = EDITOR_DEFAULT_ZOOM_MAX;
    engine::Vector3 mEditorPositionTarget;
    engine::Vector3 mEditorFocusTarget;
    engine::Vector3 mEditorFocusCurrent;
    /// Pitch and yaw of the perspective editor view (degrees, roll 0): the targets and the glide's current angles.
    /// The current angles are kept here rather than read back from the transform, whose Euler angles are ambiguous
    /// looking straight down.
    engine::Vector3 mEditorRotationTargetAngles;
    engine::Vector3 mEditorRotationCurrent;
    engine::Vector3 mBoundsMin;
    engine::Vector3 mBoundsMax;
};

} // namespace korveld
