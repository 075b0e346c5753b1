#include "game/world/CameraManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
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
/// Smoothing rates of the preview view per unscaled second.
constexpr float ZOOM_RATE = 10.0f;
constexpr float POSITION_RATE = 5.0f;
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
        SetDynaResParams(ConfigData::EResolution::High, config.TargetFrameRate);
        if (particles != nullptr)
        {
            particles->GetGameObject()->SetActive(false);
        }
    }
}

void CameraManager::EnterPreview()
{
    engine::Camera* camera = GetCamera();
    camera->SetEnabled(true);
    camera->SetOrthographic(true);
    camera->SetAspect(1.0f);
    GetTransform()->SetRotation(
        engine::Quaternion::Euler(CameraEditorRotation.x, CameraEditorRotation.y, CameraEditorRotation.z));
    mEditorPositionTarget = GetTransform()->GetPosition();
    SetEditorZoom(PREVIEW_START_ZOOM, true);
}

const std::shared_ptr<engine::RenderTexture>& CameraManager::PreviewTexture()
{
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
    mEditorZoomMin = min;
    mEditorZoomMax = max;
}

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

float CameraManager::SetEditorOrthoSize(float size, bool immediate)
{
    mEditorZoomTarget = Mathf::Clamp(size, mEditorZoomMin, mEditorZoomMax);
    engine::Camera* camera = GetCamera();
    if ((mMode == Mode::Preview || immediate) && camera != nullptr)
    {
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
    mEditorZoomFactor = size;
    mEditorZoomTarget = size;
    camera->SetOrthographicSize(size);
}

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

void CameraManager::RenderFrame()
{
    if (engine::Camera* camera = GetCamera())
    {
        camera->Render();
    }
}

float CameraManager::ZoomValue() const
{
    return Mathf::InverseLerp(mEditorZoomMin, mEditorZoomMax, mEditorZoomFactor);
}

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

Vector3 CameraManager::ClampToBounds(const Vector3& position, float halfWidth, float halfHeight) const
{
    return Vector3(ClampOrCentre(position.x, mBoundsMin.x + halfWidth, mBoundsMax.x - halfWidth), position.y,
                   ClampOrCentre(position.z, mBoundsMin.z + halfHeight, mBoundsMax.z - halfHeight));
}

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
    mEditorZoomFactor = Mathf::Lerp(mEditorZoomFactor, mEditorZoomTarget, dt * ZOOM_RATE);
    camera->SetOrthographicSize(mEditorZoomFactor);
    Vector3 position = Vector3::Lerp(GetTransform()->GetPosition(), mEditorPositionTarget, dt * POSITION_RATE);
    position = ClampToBounds(position, OrthoWidth(), mEditorZoomFactor);
    position.y = std::max(position.y, mBoundsMax.y + ORTHO_HEIGHT_ABOVE_BOUNDS);
    GetTransform()->SetPosition(position);
}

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
    mProfile->depthOfField.focusDistance = focusDistance;
    mProfile->depthOfField.focalLength = focalLength;
}

bool CameraManager::DepthOfFieldActive() const
{
    return mProfile != nullptr && mProfile->depthOfField.enabled && GetEnablePostProcessing();
}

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
