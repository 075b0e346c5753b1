#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/DynaResConfig.h"

#include <memory>

namespace korveld
{

class FrameTimer;

/// Renders the camera's view into an off-screen texture at a fraction of the screen size and, when dynamic, steps
/// that fraction between 0.5 and 1.0 (0.1 at a time, at most once per ChangesPerSecond seconds) so the frame time
/// stays within 20 % of the target. The lower-resolution image is stretched to the screen by an image pass.
///
/// Only renders to the screen are redirected: a camera that draws into a texture of its own (the map previews)
/// keeps it. While the component is disabled the camera draws straight to the screen, with no image pass.
class DynaRes : public engine::Component, public engine::ICameraListener
{
public:
    DynaRes() = default;
    DynaRes(const DynaRes& other);
    ~DynaRes() override;
    KV_COMPONENT_CLONE(DynaRes)
    std::string TypeName() const override { return "DynaRes"; }

    /// Target frame time = 1000 / fps milliseconds.
    void SetTargetFps(float fps) { mTargetFrameTime = 1000.0f / fps; }
    float TargetFrameTime() const { return mTargetFrameTime; }
    engine::Camera* Cam() const { return mCamera.Get(); }
    DynaResConfig* Config() const { return mConfig.get(); }

    /// One control step at unscaled time `now` (seconds); Update calls it.
    void Control(float now);

    int baseWidth = 0;
    int baseHeight = 0;
    bool checkForScreenSizeChange = false;
    FrameTimer* Timer = nullptr;
    bool Dynamic = false;
    /// Minimum seconds between two checks.
    float ChangesPerSecond = 1.0f;

    void OnPreCull(engine::Camera& camera) override;
    void OnPostRender(engine::Camera& camera) override;
    /// Only after a render this component redirected: a screen render needs no copy.
    bool HasImagePass() const override { return mRedirected; }
    void OnRenderImage(engine::Camera& camera, engine::RenderTexture* source,
                       engine::RenderTexture* destination) override;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    engine::Handle<engine::Camera> mCamera;
    std::unique_ptr<DynaResConfig> mConfig;
    float mTargetFrameTime = 1000.0f / 60.0f;
    float mChangeTimer = 0.0f;
    /// The render in progress draws into the configuration's texture instead of the screen.
    bool mRedirected = false;
};

} // namespace korveld
