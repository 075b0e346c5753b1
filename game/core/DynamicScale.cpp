/*
 * Adapts the resolution a camera renders at to the measured frame time. Update runs Control, which
 * picks Scale and, when it changed, has SetFramebufferScale fetch a pooled texture of the new
 * size. Around a render, OnPreCull points the camera at that texture, OnPostRender points it back
 * at the screen and OnRenderImage stretches the result over. mRedirected carries the decision made
 * in OnPreCull through the later steps. Awake has to find the camera before OnEnable can register
 * with it.
 */
#include "game/core/DynamicScale.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/core/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace korveld
{

namespace
{
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

/// Steps of 0.1 added to and taken from a float drift off their tenths (0.5 + 5 x 0.1 is not 1); a scale is kept
/// on whole ten-thousandths so that the range ends are met exactly.
float Tidy(float scale)
{
    return std::round(scale * 10000.0f) / 10000.0f;
}
} // namespace

// The camera handle, the texture and the measurements are left out, so a copy does not share or
// release the source's texture. mPreviousScale stays at 1, so a copied Scale of 0.7 counts as a
// change in the copy's first Control and gets its own texture.
DynamicScale::DynamicScale(const DynamicScale& other)
    : Component(other), ICameraListener(), Timer(other.Timer), MaxScale(other.MaxScale), MinScale(other.MinScale),
      ScaleChange(other.ScaleChange), AllowedVariationPercent(other.AllowedVariationPercent),
      FixedScale(other.FixedScale), Scale(other.Scale), mTargetFrameTime(other.mTargetFrameTime)
{
}

DynamicScale::~DynamicScale()
{
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
    }
    ReleaseTarget();
}

void DynamicScale::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Timer);
}

void DynamicScale::Awake()
{
    mCamera = engine::Handle<engine::Camera>(GetComponent<engine::Camera>());
}

void DynamicScale::Start()
{
    // Only some phones scale their frame buffers themselves; this build always draws through its own texture.
    const engine::Platform& platform = engine::Platform::Get();
    engine::Log::Info("dynamic scale support: False platform: " +
                      std::string(engine::RuntimePlatformName(platform.Identity())) +
                      ", gfxDevice: " + platform.Device().graphicsDeviceName);
}

void DynamicScale::OnEnable()
{
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->AddListener(*this);
    }
}

void DynamicScale::OnDisable()
{
    // Without this, HasImagePass could go on announcing a pass for a render that was cut short by
    // disabling.
    mRedirected = false;
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
        // Only our own texture is detached; one that other code gave the camera stays. The pooled
        // texture itself is kept for the next enable.
        if (mDynamicRenderTex && camera->GetTargetTexture() == mDynamicRenderTex)
        {
            camera->SetTargetTexture(nullptr);
        }
    }
}

void DynamicScale::Update()
{
    Control();
}

void DynamicScale::Control()
{
    if (!FixedScale && Timer != nullptr)
    {
        mGpuFrameTime = Timer->GetAverageGpuFrameTime();
        mTotalFrameTime = Timer->GetAverageFrameTime();
        const double target = mTargetFrameTime;
        const double allowed = target * static_cast<double>(AllowedVariationPercent);
        // At 60 fps and 0.1 the target is 16.67 ms and the band runs from 15.0 to 18.33 ms: an
        // average of 20 ms takes Scale from 1 to 0.9, 14 ms raises it again, and 17 ms leaves it
        // alone. The clamps let a step that overshoots a limit end on it.
        if (mTotalFrameTime > target + allowed)
        {
            Scale = std::max(MinScale, Tidy(Scale - ScaleChange));
        }
        if (mTotalFrameTime < target - allowed)
        {
            Scale = std::min(MaxScale, Tidy(Scale + ScaleChange));
        }
    }
    // Stands outside the FixedScale test so that a Scale assigned from elsewhere is applied too.
    // Comparing first avoids swapping the texture every frame.
    if (Scale != mPreviousScale)
    {
        engine::Log::Info("Setting scale to " + Number(Scale) + ", gpu_frametime: " + Number(mGpuFrameTime) +
                          ", total_frametime: " + Number(mTotalFrameTime) +
                          ", target_frametime: " + Number(mTargetFrameTime));
        mPreviousScale = Scale;
        SetFramebufferScale();
    }
}

void DynamicScale::ReleaseTarget()
{
    if (mDynamicRenderTex)
    {
        engine::RenderTexture::ReleaseTemporary(mDynamicRenderTex);
        mDynamicRenderTex.reset();
    }
}

void DynamicScale::SetFramebufferScale()
{
    engine::Camera* camera = mCamera.Get();
    // Has to be worked out before ReleaseTarget, which clears the pointer compared here.
    const bool drawingIntoOurs =
        camera != nullptr && mDynamicRenderTex && camera->GetTargetTexture() == mDynamicRenderTex;
    ReleaseTarget();
    if (Scale >= 1.0f)
    {
        if (drawingIntoOurs)
        {
            camera->SetTargetTexture(nullptr);
        }
        return;
    }
    const engine::Screen& screen = engine::Screen::Get();
    // Fractions of a pixel are cut off, so 0.5 of 1920 x 1081 gives 960 x 540. The lower bound of
    // 1 keeps a tiny scale or screen from asking for an empty texture.
    engine::RenderTextureDescriptor descriptor(
        std::max(1, static_cast<int>(Scale * static_cast<float>(screen.GetWidth()))),
        std::max(1, static_cast<int>(Scale * static_cast<float>(screen.GetHeight()))),
        engine::RenderTextureFormat::Default, 24);
    descriptor.msaaSamples = 1;
    descriptor.sRGB = false;
    descriptor.memorylessColor = true;
    mDynamicRenderTex = engine::RenderTexture::GetTemporary(descriptor);
    mDynamicRenderTex->SetFilterMode(engine::FilterMode::Bilinear);
    if (drawingIntoOurs)
    {
        camera->SetTargetTexture(mDynamicRenderTex);
    }
}

void DynamicScale::OnPreCull(engine::Camera& camera)
{
    mRedirected = Scale < 1.0f && camera.GetTargetTexture() == nullptr;
    if (mRedirected)
    {
        // Scale can already be below 1 before any Control has applied it, so the texture is
        // fetched on demand.
        if (!mDynamicRenderTex)
        {
            SetFramebufferScale();
        }
        camera.SetTargetTexture(mDynamicRenderTex);
    }
}

void DynamicScale::OnPostRender(engine::Camera& camera)
{
    if (mRedirected)
    {
        // Back to the screen, so that the next OnPreCull finds no target and redirects again.
        // mRedirected stays set until OnRenderImage, because HasImagePass reports it.
        camera.SetTargetTexture(nullptr);
    }
}

void DynamicScale::OnRenderImage(engine::Camera& camera, engine::RenderTexture* source,
                                 engine::RenderTexture* destination)
{
    (void)camera;
    mRedirected = false;
    engine::Graphics::Blit(source, destination);
}

} // namespace korveld
