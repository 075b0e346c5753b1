/*
 * Drives one camera through its modes: perspective with the configured quality by default, and an
 * orthographic top view for the editor and the preview; the editor can also orbit a focus point in
 * perspective. Editor setters mostly write targets for zoom, position, focus and rotation, and
 * LateUpdate eases the current values towards them, keeping the top view inside the bounds. Bounds
 * and zoom range therefore have to be set before zooming or panning. Several setters choose their
 * meaning by the camera's present projection. Weather particles, post-processing, dynamic
 * resolution and the audio listener are switched here too.
 */
#include "game/world/CameraManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/core/DynaRes.h"
#include "game/core/StateService.h"
#include "game/model/WeatherSetting.h"

#include <algorithm>

namespace korveld
{

using engine::Vector3;
namespace Mathf = engine::Mathf;

namespace
{
/// Smoothing rates of the editor and preview views per unscaled second.
constexpr float ZOOM_RATE = 10.0f;
constexpr float POSITION_RATE = 5.0f;
constexpr float ROTATION_RATE = 5.0f;
/// The perspective editor view's focus is grounded by a ray from this far above the top view's camera, metres.
constexpr float FOCUS_RAY_ABOVE = 50.0f;
/// Reach of the pan's ground ray from just above the bounds, metres.
constexpr float PAN_GROUND_RAY_LENGTH = 100000.0f;
/// Zoom fraction the Preview mode starts at.
constexpr float PREVIEW_START_ZOOM = 0.5f;
/// Share of the screen size dynamic resolution draws at.
constexpr float DYNA_RES_SCALE = 0.5f;

engine::AntialiasingMode Antialiasing(const ConfigData& config)
{
    return config.EnablePostprocessing ? engine::AntialiasingMode::FastApproximateAntialiasing
                                       : engine::AntialiasingMode::None;
}

/// `value` clamped to lo..hi; the middle of the two when the range is empty (a view larger than the bounds is
/// centred on them instead of being pushed against one side).
float ClampOrCentre(float value, float lo, float hi)
{
    // With bounds 0..100 and a half view of 60 the limits become 60 and 40, an empty range, and
    // the result is 50.
    return lo <= hi ? Mathf::Clamp(value, lo, hi) : (lo + hi) * 0.5f;
}
} // namespace

Vector3 CameraManager::GetPosition() const
{
    return GetTransform()->GetPosition();
}

engine::Quaternion CameraManager::Rotation() const
{
    return GetTransform()->GetRotation();
}

engine::Camera* CameraManager::GetCamera() const
{
    return GetComponent<engine::Camera>();
}

// A call with the current mode returns at once and reapplies nothing; changed quality settings go
// through RefreshQualitySettings instead.
void CameraManager::SetMode(Mode mode)
{
    if (mode == mMode)
    {
        return;
    }
    mMode = mode;
    engine::Camera* camera = GetCamera();
    if (camera == nullptr)
    {
        return;
    }
    // The preview draws into its own texture. In every other mode the target is null, which sends
    // the camera back to the screen.
    camera->SetTargetTexture(mode == Mode::Preview ? PreviewTexture() : nullptr);
    const ConfigData& config = StateService::Get().ConfigState;
    MovingParticleSystem* particles = mParticleSystem.Get();
    switch (mode)
    {
    case Mode::Preview:
        EnterPreview();
        break;
    case Mode::Editor:
        // The editor's top-down view: orthographic on the screen, kept in the bounds like the preview.
        camera->SetEnabled(true);
        camera->SetOrthographic(true);
        camera->ResetAspect();
        GetTransform()->SetRotation(
            engine::Quaternion::Euler(CameraEditorRotation.x, CameraEditorRotation.y, CameraEditorRotation.z));
        mEditorPositionTarget = GetTransform()->GetPosition();
        break;
    case Mode::Off:
        camera->SetEnabled(false);
        break;
    // The remaining modes share the perspective setup. This case resets the aspect that Preview
    // fixed at 1 and shows the particles Preview hid, then returns so that the plain drawing set
    // up below the switch does not undo the configured quality.
    default:
        camera->SetEnabled(true);
        camera->SetOrthographic(false);
        camera->ResetAspect();
        camera->SetFieldOfView(FOV_STANDARD);
        ApplyQuality(config);
        if (particles != nullptr)
        {
            particles->GetGameObject()->SetActive(true);
        }
        return;
    }
    if (mode == Mode::Off)
    {
        return;
    }
    // The editor and the map previews are drawn plain: no effects, and the full resolution of the texture.
    SetEnablePostProcessing(false);
    if (auto* layer = GetComponent<engine::PostProcessLayer>())
    {
        layer->SetAntialiasingMode(Antialiasing(config));
    }
    if (mode == Mode::Preview)
    {
        // High switches DynaRes off on both paths of SetDynaResParams, so the preview keeps full
        // resolution whatever the stored quality level is.
        SetDynaResParams(ConfigData::EResolution::High, config.TargetFrameRate);
        if (particles != nullptr)
        {
            particles->GetGameObject()->SetActive(false);
        }
    }
}

// Relies on SetMode having checked the camera for null. The aspect of 1 matches the square preview
// texture.
void CameraManager::EnterPreview()
{
    engine::Camera* camera = GetCamera();
    camera->SetEnabled(true);
    camera->SetOrthographic(true);
    camera->SetAspect(1.0f);
    GetTransform()->SetRotation(
        engine::Quaternion::Euler(CameraEditorRotation.x, CameraEditorRotation.y, CameraEditorRotation.z));
    mEditorPositionTarget = GetTransform()->GetPosition();
    // Needs the orthographic projection and the aspect set above: SetEditorZoom picks its branch
    // by the projection and limits the size by the aspect.
    SetEditorZoom(PREVIEW_START_ZOOM, true);
}

const std::shared_ptr<engine::RenderTexture>& CameraManager::PreviewTexture()
{
    // Created on first use and then kept across mode changes; a texture already set in the field
    // is used as it is.
    if (PreviewTargetTexture == nullptr)
    {
        const int size = std::max(1, PreviewTextureSize);
        PreviewTargetTexture = std::make_shared<engine::RenderTexture>(size, size, 24);
        PreviewTargetTexture->SetName("CameraPreview");
    }
    return PreviewTargetTexture;
}

void CameraManager::SetEditorBounds(const Vector3& min, const Vector3& max)
{
    mBoundsMin = min;
    mBoundsMax = max;
}

void CameraManager::SetEditorZoomMinMax(float min, float max)
{
    // One range serves both projections: in the top view the zoom is half the visible height, in
    // the 3D view the distance from the camera to its focus.
    mEditorZoomMin = min;
    mEditorZoomMax = max;
}

// In the top view the size is also cut down until the view fits the bounds. With a zoom range of
// 10..100, fraction 0.5 gives 55; at aspect 2 and bounds 80 wide and 200 deep, hx = 40 is below
// 110, so the size becomes 40 / 2 = 20, which hz = 100 leaves alone.
void CameraManager::SetEditorZoom(float fraction, bool immediate)
{
    if (IsOrthographic())
    {
        float size = Mathf::Lerp(mEditorZoomMin, mEditorZoomMax, fraction);
        const float aspect = GetCamera()->GetAspect();
        const float hx = (mBoundsMax.x - mBoundsMin.x) * 0.5f;
        const float hz = (mBoundsMax.z - mBoundsMin.z) * 0.5f;
        if (hx < size * aspect && aspect > 0.0f)
        {
            size = hx / aspect;
        }
        if (hz < size)
        {
            size = hz;
        }
        (void)SetEditorOrthoSize(size, immediate);
        return;
    }
    mEditorZoomTarget = Mathf::Lerp(mEditorZoomMin, mEditorZoomMax, fraction);
    if (immediate)
    {
        mEditorZoomFactor = mEditorZoomTarget;
    }
}

// Sets the target size and returns its place in the zoom range, so 55 in 10..100 gives 0.5.
// Preview applies the size at once even without immediate; the editor otherwise leaves the change
// to LateUpdate.
float CameraManager::SetEditorOrthoSize(float size, bool immediate)
{
    mEditorZoomTarget = Mathf::Clamp(size, mEditorZoomMin, mEditorZoomMax);
    engine::Camera* camera = GetCamera();
    if ((mMode == Mode::Preview || immediate) && camera != nullptr)
    {
        // The factor must change before the clamp below, because OrthoWidth computes the half
        // width from it.
        mEditorZoomFactor = mEditorZoomTarget;
        camera->SetOrthographicSize(mEditorZoomFactor);
        Vector3 position = ClampToBounds(GetTransform()->GetPosition(), OrthoWidth(), mEditorZoomFactor);
        position.y = mBoundsMax.y + ORTHO_HEIGHT_ABOVE_BOUNDS;
        GetTransform()->SetPosition(position);
    }
    return Mathf::InverseLerp(mEditorZoomMin, mEditorZoomMax, mEditorZoomTarget);
}

void CameraManager::SetPreviewOrthoSize(float size)
{
    engine::Camera* camera = GetCamera();
    if (mMode != Mode::Preview || camera == nullptr)
    {
        return;
    }
    // Current value and target are set together, or LateUpdate would ease the size back to the old
    // target. Unlike SetEditorOrthoSize this does not apply the zoom range.
    mEditorZoomFactor = size;
    mEditorZoomTarget = size;
    camera->SetOrthographicSize(size);
}

// The position means the camera's own place in the top view but the point looked at in the 3D
// view. There, even an immediate call leaves the transform alone until the next orbit update.
void CameraManager::SetEditorPosition(const Vector3& position, bool immediate)
{
    if (IsOrthographic())
    {
        mEditorPositionTarget = position;
        if (immediate)
        {
            GetTransform()->SetPosition(position);
        }
        return;
    }
    mEditorFocusTarget = position;
    if (immediate)
    {
        mEditorFocusCurrent = position;
        mEditorPositionTarget = position - GetTransform()->Forward() * mEditorZoomFactor;
    }
}

// The rotation is eased even for an immediate call, and it shows only in the 3D view, where
// UpdateEditorOrbit reads it. Roll is forced to 0, which the panning in MoveEditorCamWithZoom
// depends on.
void CameraManager::SetEditorRotation(const Vector3& angles, bool /*immediate*/)
{
    mEditorRotationTargetAngles = Vector3(angles.x, angles.y, 0.0f);
}

void CameraManager::EditorRotate(engine::Vector2 delta)
{
    if (GetCamera() == nullptr || IsOrthographic())
    {
        return;
    }
    // Pitch falls as delta.y grows: 50 degrees with a delta of 10 becomes 40, before the limits
    // apply. Yaw has no limits and may grow past a full turn.
    mEditorRotationTargetAngles.x =
        Mathf::Clamp(mEditorRotationTargetAngles.x - delta.y, EDITOR_PITCH_MIN, EDITOR_PITCH_MAX);
    mEditorRotationTargetAngles.y += delta.x;
}

// In the top view the camera itself moves by the given amount, starting from where it is now and
// not from its pending target. In the 3D view the focus moves the opposite way and the camera
// follows it at the zoom distance.
void CameraManager::MoveEditorCamWithZoom(engine::Vector2 move)
{
    if (GetCamera() == nullptr)
    {
        return;
    }
    if (IsOrthographic())
    {
        const Vector3 position = GetTransform()->GetPosition();
        mEditorPositionTarget = ClampToBounds(Vector3(position.x + move.x, position.y, position.z + move.y),
                                              OrthoWidth(), mEditorZoomFactor);
        return;
    }
    const Vector3 right = GetTransform()->Right();
    // The heading along the ground: the roll is always 0, so the right vector is level and this is of unit length.
    const Vector3 heading = Vector3::Cross(right, Vector3::Up());
    // With right at (1, 0, 0) the heading is (0, 0, 1), so a move of (2, 3) shifts the focus by
    // (-2, 0, -3).
    Vector3 focus = mEditorFocusTarget - (right * move.x + heading * move.y);
    focus.x = ClampOrCentre(focus.x, mBoundsMin.x + EDITOR_FOCUS_MARGIN, mBoundsMax.x - EDITOR_FOCUS_MARGIN);
    focus.z = ClampOrCentre(focus.z, mBoundsMin.z + EDITOR_FOCUS_MARGIN, mBoundsMax.z - EDITOR_FOCUS_MARGIN);
    const float top = mBoundsMax.y + EDITOR_FOCUS_MARGIN;
    // Uses the x and z already clamped above, so the height belongs to the final focus point.
    // Where the ray finds no ground, the focus stays at the ray's starting height.
    focus.y = GroundHeightBelow(Vector3(focus.x, top, focus.z), GroundLayerMask).value_or(top);
    mEditorFocusTarget = focus;
    mEditorPositionTarget = focus - GetTransform()->Forward() * mEditorZoomFactor;
}

// Turns a pixel distance into world units of the top view, as a share of the full visible width
// and height. On a 1000 x 500 view with size 50 and aspect 2, 100 pixels across give 0.1 * 100 * 2
// = 20 units, and 100 pixels down give 0.2 * 50 * 2 = 20. The lower limit of 1 avoids dividing by
// an empty view.
engine::Vector2 CameraManager::PixelToWorldScale(engine::Vector2 pixels) const
{
    const engine::Camera* camera = GetCamera();
    if (camera == nullptr)
    {
        return engine::Vector2(0.0f, 0.0f);
    }
    const engine::Rect rect = camera->GetPixelRect();
    return engine::Vector2(pixels.x / std::max(1.0f, rect.width) * OrthoWidth() * 2.0f,
                           pixels.y / std::max(1.0f, rect.height) * mEditorZoomFactor * 2.0f);
}

void CameraManager::SetEditorViewMode(bool mode3d)
{
    engine::Camera* camera = GetCamera();
    if (camera == nullptr)
    {
        return;
    }
    engine::Transform* transform = GetTransform();
    if (mode3d && camera->IsOrthographic())
    {
        camera->SetOrthographic(false);
        camera->SetFieldOfView(FOV_STANDARD);
        mEditorRotationTargetAngles = Vector3(CameraEditor3dRotation.x, CameraEditor3dRotation.y, 0.0f);
        // The glide starts from the top view's angles over the same ground point, so the view tilts down into the
        // 3D view around what the top view showed instead of sweeping in from an old focus.
        mEditorRotationCurrent = Vector3(CameraEditorRotation.x, CameraEditorRotation.y, 0.0f);
        Vector3 focus = transform->GetPosition();
        // The top view's camera hangs above the bounds, so its position is dropped to the ground
        // to get a focus. Without a hit the focus keeps the camera's height.
        if (auto height = GroundHeightBelow(focus + Vector3(0.0f, FOCUS_RAY_ABOVE, 0.0f),
                                            engine::Physics::DEFAULT_RAYCAST_LAYERS))
        {
            focus.y = *height;
        }
        mEditorFocusCurrent = focus;
        // The projection is already perspective here, so this sets the focus target and not a
        // camera position. It equals the current focus, so only the angles and any unfinished zoom
        // still have to glide.
        SetEditorPosition(focus, false);
        return;
    }
    if (camera->IsOrthographic())
    {
        return;
    }
    // Back to the top view over the point the 3D view looked at, at the same zoom.
    camera->SetOrthographic(true);
    transform->SetRotation(engine::Quaternion::Euler(CameraEditorRotation));
    // Only x and z of this position last: SetEditorOrthoSize clamps them to the bounds and lifts
    // the camera above the top of the bounds.
    transform->SetPosition(mEditorFocusTarget);
    (void)SetEditorOrthoSize(mEditorZoomTarget, true);
    // Read after the clamp, so LateUpdate has no leftover distance to glide.
    mEditorPositionTarget = transform->GetPosition();
}

// An empty result means the ray hit nothing; the fallback height is left to the caller, as panning
// and the switch to 3D choose different ones.
std::optional<float> CameraManager::GroundHeightBelow(const Vector3& origin, std::uint32_t layers)
{
    if (auto hit = engine::Physics::Raycast(origin, Vector3::Down(), PAN_GROUND_RAY_LENGTH, layers))
    {
        return hit->point.y;
    }
    return std::nullopt;
}

// Eases zoom, focus and angles separately, then derives the camera's place from them. The rotation
// has to be set before Forward is read, or the camera would be placed along the previous frame's
// direction. At dt = 0.02 the zoom covers 0.2 of its remaining gap and the focus and angles 0.1.
void CameraManager::UpdateEditorOrbit(float dt)
{
    mEditorZoomFactor = Mathf::Lerp(mEditorZoomFactor, mEditorZoomTarget, dt * ZOOM_RATE);
    mEditorFocusCurrent = Vector3::Lerp(mEditorFocusCurrent, mEditorFocusTarget, dt * POSITION_RATE);
    const float t = dt * ROTATION_RATE;
    mEditorRotationCurrent = Vector3(Mathf::LerpAngle(mEditorRotationCurrent.x, mEditorRotationTargetAngles.x, t),
                                     Mathf::LerpAngle(mEditorRotationCurrent.y, mEditorRotationTargetAngles.y, t),
                                     0.0f);
    engine::Transform* transform = GetTransform();
    transform->SetRotation(engine::Quaternion::Euler(mEditorRotationCurrent));
    mEditorPositionTarget = mEditorFocusCurrent - transform->Forward() * mEditorZoomFactor;
    transform->SetPosition(mEditorPositionTarget);
}

void CameraManager::RenderFrame()
{
    if (engine::Camera* camera = GetCamera())
    {
        camera->Render();
    }
}

// Follows the eased zoom, so during a glide it differs from the fraction SetEditorOrthoSize
// returns, which belongs to the target.
float CameraManager::ZoomValue() const
{
    return Mathf::InverseLerp(mEditorZoomMin, mEditorZoomMax, mEditorZoomFactor);
}

// Half the visible width, not the whole: size 50 at aspect 2 gives 100. Callers that change the
// zoom must store the new factor first.
float CameraManager::OrthoWidth() const
{
    const engine::Camera* camera = GetCamera();
    return mEditorZoomFactor * (camera != nullptr ? camera->GetAspect() : 1.0f);
}

bool CameraManager::IsOrthographic() const
{
    const engine::Camera* camera = GetCamera();
    return camera != nullptr && camera->IsOrthographic();
}

// Keeps the whole view inside the bounds, not just its centre: with x bounds 0..200 and a half
// width of 50, x stays within 50..150. The height passes through unchanged.
Vector3 CameraManager::ClampToBounds(const Vector3& position, float halfWidth, float halfHeight) const
{
    return Vector3(ClampOrCentre(position.x, mBoundsMin.x + halfWidth, mBoundsMax.x - halfWidth), position.y,
                   ClampOrCentre(position.z, mBoundsMin.z + halfHeight, mBoundsMax.z - halfHeight));
}

// Unscaled time keeps the editor views gliding when game time is slowed or stopped. The other
// modes return early, leaving the transform to whoever moves the camera there.
void CameraManager::LateUpdate()
{
    if (mMode != Mode::Preview && mMode != Mode::Editor)
    {
        return;
    }
    engine::Camera* camera = GetCamera();
    if (camera == nullptr)
    {
        return;
    }
    const float dt = engine::Time::Current().UnscaledDeltaTime();
    if (mMode == Mode::Editor && !camera->IsOrthographic())
    {
        UpdateEditorOrbit(dt);
        return;
    }
    // Zoom goes first because the clamp below needs this frame's view size; zooming out near an
    // edge thus pushes the camera inwards in the same frame.
    mEditorZoomFactor = Mathf::Lerp(mEditorZoomFactor, mEditorZoomTarget, dt * ZOOM_RATE);
    camera->SetOrthographicSize(mEditorZoomFactor);
    Vector3 position = Vector3::Lerp(GetTransform()->GetPosition(), mEditorPositionTarget, dt * POSITION_RATE);
    position = ClampToBounds(position, OrthoWidth(), mEditorZoomFactor);
    position.y = std::max(position.y, mBoundsMax.y + ORTHO_HEIGHT_ABOVE_BOUNDS);
    GetTransform()->SetPosition(position);
}

// The listener is added only when first enabled; disabling a camera that has none adds nothing.
void CameraManager::SetEnable3dListener(bool enable)
{
    engine::AudioListener* listener = GetGameObject()->GetComponent<engine::AudioListener>();
    if (listener == nullptr && enable)
    {
        listener = GetGameObject()->AddComponent<engine::AudioListener>();
    }
    if (listener != nullptr)
    {
        listener->SetEnabled(enable);
    }
}

bool CameraManager::GetEnable3dListener() const
{
    const engine::AudioListener* listener = GetGameObject()->GetComponent<engine::AudioListener>();
    return listener != nullptr && listener->IsEnabled();
}

// Null clears the previous weather: its particle instance is destroyed and the profile is removed.
void CameraManager::SetWeatherSettings(const WeatherSetting* setting)
{
    mWeatherSetting = setting;
    SetParticleSystem(setting != nullptr ? setting->ParticlePrefab : nullptr);
    SetPostProcessProfile(setting != nullptr ? setting->PostProcessingProfile : nullptr);
}

void CameraManager::SetPostProcessProfile(std::shared_ptr<engine::PostProcessProfile> profile)
{
    mProfile = std::move(profile);
    if (auto* volume = GetComponent<engine::PostProcessVolume>())
    {
        volume->SetProfile(mProfile);
    }
}

void CameraManager::SetEnablePostProcessing(bool enable)
{
    if (auto* volume = GetComponent<engine::PostProcessVolume>())
    {
        volume->SetEnabled(enable);
    }
    if (auto* layer = GetComponent<engine::PostProcessLayer>())
    {
        layer->SetEnabled(enable);
    }
}

// Asks the volume alone, so a camera with just a layer reports false even after its layer was
// enabled.
bool CameraManager::GetEnablePostProcessing() const
{
    const auto* volume = GetComponent<engine::PostProcessVolume>();
    return volume != nullptr && volume->IsEnabled();
}

void CameraManager::RefreshQualitySettings()
{
    // The state holder is built on first use, so there are always settings to apply.
    ApplyQuality(StateService::Get().ConfigState);
}

void CameraManager::ApplyQuality(const ConfigData& config)
{
    if (auto* layer = GetComponent<engine::PostProcessLayer>())
    {
        layer->SetAntialiasingMode(Antialiasing(config));
    }
    SetEnablePostProcessing(config.EnablePostprocessing);
    SetDynaResParams(config.MobileResolution, config.TargetFrameRate);
}

// The resolution setting acts only at the Custom quality level off the desktop; otherwise DynaRes
// is switched off. Those conditions and the frame rate come from the stored config, not from the
// arguments.
void CameraManager::SetDynaResParams(ConfigData::EResolution mobileResolution,
                                     ConfigData::ETargetFrameRate /*targetFrameRate*/)
{
    DynaRes* dynaRes = GetComponent<DynaRes>();
    if (dynaRes == nullptr)
    {
        return;
    }
    const ConfigData& config = StateService::Get().ConfigState;
    const bool custom = !config.IsDesktop && config.QualityLevel == ConfigData::EQualityLevel::Custom;
    if (!custom)
    {
        dynaRes->SetEnabled(false);
        return;
    }
    // High turns DynaRes off, Auto turns it on with Dynamic set, and any other value turns it on
    // with Dynamic cleared.
    dynaRes->SetEnabled(mobileResolution != ConfigData::EResolution::High);
    dynaRes->Dynamic = mobileResolution == ConfigData::EResolution::Auto;
    if (DynaResConfig* scale = dynaRes->Config())
    {
        scale->Scale(DYNA_RES_SCALE);
    }
    dynaRes->SetTargetFps(static_cast<float>(config.TargetFrameRateAsInt()));
}

void CameraManager::UpdateDofEffect(float focusDistance, float focalLength)
{
    if (!DepthOfFieldActive())
    {
        return;
    }
    // DepthOfFieldActive has already ruled out a null profile. The profile is shared, so other
    // holders of it see the new values too.
    mProfile->depthOfField.focusDistance = focusDistance;
    mProfile->depthOfField.focalLength = focalLength;
}

bool CameraManager::DepthOfFieldActive() const
{
    return mProfile != nullptr && mProfile->depthOfField.enabled && GetEnablePostProcessing();
}

// The old instance is destroyed at once, before the new one is made, so two weathers never
// overlap. A null template therefore just removes the particles.
void CameraManager::SetParticleSystem(const MovingParticleSystem* particleTemplate)
{
    if (MovingParticleSystem* current = mParticleSystem.Get())
    {
        engine::SceneManager::DestroyImmediate(current->GetGameObject());
    }
    mParticleSystem = nullptr;
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (particleTemplate == nullptr || scenes == nullptr)
    {
        return;
    }
    engine::GameObject* instance = scenes->Instantiate(*particleTemplate->GetGameObject());
    MovingParticleSystem* particles = instance != nullptr ? instance->GetComponent<MovingParticleSystem>() : nullptr;
    if (particles != nullptr)
    {
        particles->SetFocusTransform(GetTransform());
        mParticleSystem = particles;
    }
}

void CameraManager::OnDestroy()
{
    // The instance lives in the active scene, not under the camera: it goes with the camera (at the end of the
    // frame, as the scene being torn down may hold it too).
    if (MovingParticleSystem* current = mParticleSystem.Get())
    {
        engine::Destroy(current->GetGameObject());
    }
    mParticleSystem = nullptr;
}

} // namespace korveld
