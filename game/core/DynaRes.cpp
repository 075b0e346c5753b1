/*
 * Draws the camera's view into a scaled texture and adjusts the scale to the measured frame time.
 * Around each render, OnPreCull sets the texture as target, OnPostRender takes it off, and
 * OnRenderImage copies the picture out; mRedirected links these steps. Separately, Update runs the
 * scale control and LateUpdate follows changes of the screen size. Both replace the texture inside
 * the configuration, which is why it is looked up anew for each render.
 */
#include "game/core/DynaRes.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/core/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korveld
{

namespace
{
std::string ScaleText(float scale)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(scale));
    return text;
}
} // namespace

// Only settings are copied. The camera handle, configuration and listener registration belong to
// one instance, and the copy gets its own in Awake and OnEnable.
DynaRes::DynaRes(const DynaRes& other)
    : Component(other), ICameraListener(), baseWidth(other.baseWidth), baseHeight(other.baseHeight),
      checkForScreenSizeChange(other.checkForScreenSizeChange), Timer(other.Timer), Dynamic(other.Dynamic),
      ChangesPerSecond(other.ChangesPerSecond), mTargetFrameTime(other.mTargetFrameTime)
{
}

DynaRes::~DynaRes()
{
    // The handle gives null once the camera is gone, so the two may be destroyed in either order.
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
    }
}

void DynaRes::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Timer);
}

void DynaRes::Awake()
{
    baseWidth = engine::Screen::Get().GetWidth();
    baseHeight = engine::Screen::Get().GetHeight();
    mCamera = engine::Handle<engine::Camera>(GetComponent<engine::Camera>());
    mConfig = std::make_unique<DynaResConfig>(1.0f);
}

void DynaRes::OnEnable()
{
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->AddListener(*this);
    }
}

void DynaRes::OnDisable()
{
    mRedirected = false;
    if (engine::Camera* camera = mCamera.Get())
    {
        camera->RemoveListener(*this);
        // Switched off mid-render: the screen again. A target set by someone else (the preview texture) stays.
        if (mConfig && camera->GetTargetTexture() == mConfig->Texture())
        {
            camera->SetTargetTexture(nullptr);
        }
    }
}

void DynaRes::OnPreCull(engine::Camera& camera)
{
    // Decided afresh for every render, so a camera that was given its own target since the last
    // one is left alone.
    mRedirected = mConfig && mConfig->Texture() && camera.GetTargetTexture() == nullptr;
    if (mRedirected)
    {
        camera.SetTargetTexture(mConfig->Texture());
    }
}

void DynaRes::OnPostRender(engine::Camera& camera)
{
    if (mRedirected)
    {
        // The flag stays set here because HasImagePass still has to report true for the copy that
        // follows; OnRenderImage clears it.
        camera.SetTargetTexture(nullptr);
    }
}

void DynaRes::OnRenderImage(engine::Camera& camera, engine::RenderTexture* source, engine::RenderTexture* destination)
{
    (void)camera;
    mRedirected = false;
    engine::Graphics::Blit(source, destination);
}

void DynaRes::Update()
{
    if (Dynamic)
    {
        Control(engine::Time::Current().UnscaledTime());
    }
}

void DynaRes::LateUpdate()
{
    // Screen-size following (the end-of-frame check): height first, then width.
    if (!checkForScreenSizeChange || !mConfig)
    {
        return;
    }
    const engine::Screen& screen = engine::Screen::Get();
    if (screen.GetHeight() != baseHeight)
    {
        baseHeight = screen.GetHeight();
        // ForceResolution takes the height first. Going from 1920x1080 to 1280x720 passes through
        // 1920x720 here and reaches 1280x720 in the width step, recreating the texture twice.
        mConfig->ForceResolution(screen.GetHeight(), baseWidth);
    }
    if (screen.GetWidth() != baseWidth)
    {
        baseWidth = screen.GetWidth();
        mConfig->ForceResolution(baseHeight, screen.GetWidth());
    }
}

void DynaRes::Control(float now)
{
    if (!mConfig || Timer == nullptr || now <= mChangeTimer + ChangesPerSecond)
    {
        return;
    }
    // The wait restarts with every check, even one that leaves the scale alone.
    mChangeTimer = now;
    const float f = Timer->GetAverageFrameTime();
    const float t = mTargetFrameTime;
    const float scale = mConfig->GetScale();
    // The average must be in milliseconds like the target. At 60 fps the target is about 16.7, so
    // the scale rises below about 13.3, falls above 20 and holds in between; 21 ms at scale 1.0
    // gives 0.9.
    if (f < t - 0.2f * t && scale < 1.0f)
    {
        // Steps are kept on whole tenths so five steps from 0.5 reach exactly 1.0 despite float rounding.
        mConfig->Scale(std::min(1.0f, std::round((scale + 0.1f) * 10.0f) / 10.0f));
        engine::Log::Info("scaling up to " + ScaleText(mConfig->GetScale()));
    }
    else if (f > t + 0.2f * t && scale > 0.5f)
    {
        mConfig->Scale(std::max(0.5f, std::round((scale - 0.1f) * 10.0f) / 10.0f));
        engine::Log::Info("scaling down to " + ScaleText(mConfig->GetScale()));
    }
}

} // namespace korveld
