#pragma once

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <memory>

namespace korveld
{

class FrameTimer;

/// The second render-scale control of a camera, beside DynaRes: draws the camera into a pooled off-screen texture
/// of Scale times the screen size and, unless FixedScale is set, moves Scale by ScaleChange per frame between
/// MinScale and MaxScale so the average frame time of Timer stays within AllowedVariationPercent of the target.
/// The smaller image is stretched to the screen by an image pass; at scale 1 the camera draws to the screen itself,
/// with no pass. Only renders to the screen are redirected: a camera with a texture of its own keeps it.
///
/// Without a target (SetTargetFps never called) every frame counts as too slow, so an active component settles
/// at MinScale.
class DynamicScale : public engine::Component, public engine::ICameraListener
{
public:
    DynamicScale() = default;
    DynamicScale(const DynamicScale& other);
    ~DynamicScale() override;
    KV_COMPONENT_CLONE(DynamicScale)
    std::string TypeName() const override { return "DynamicScale"; }

    FrameTimer* Timer = nullptr;
    float MaxScale = 1.0f;
    float MinScale = 0.5f;
    float ScaleChange = 0.1f;
    /// Tolerated deviation from the target frame time, as a share of it.
    float AllowedVariationPercent = 0.1f;
    bool FixedScale = false;
    /// The current share of the screen size.
    float Scale = 1.0f;

    /// Target frame time = 1000 / fps milliseconds.
    void SetTargetFps(float fps) { mTargetFrameTime = fps > 0.0f ? 1000.0f / fps : 0.0f; }
    float TargetFrameTime() const { return mTargetFrameTime; }
    /// Applies Scale: a new off-screen texture below 1, the screen at 1 and above.
    void SetFramebufferScale();
    /// The off-screen texture in use; none at scale 1.
    const std::shared_ptr<engine::RenderTexture>& RenderTarget() const { return mDynamicRenderTex; }
    /// The last averages read from the timer, milliseconds.
    double GpuFrameTime() const { return mGpuFrameTime; }
    double TotalFrameTime() const { return mTotalFrameTime; }

    /// One control step (Update calls it every frame).
    void Control();

    void OnPreCull(engine::Camera& camera) override;
    void OnPostRender(engine::Camera& camera) override;
    /// Only after a render this component redirected.
    bool HasImagePass() const override { return mRedirected; }
    void OnRenderImage(engine::Camera& camera, engine::RenderTexture* source,
                       engine::RenderTexture* destination) override;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ReleaseTarget();

    engine::Handle<engine::Camera> mCamera;
    float mTargetFrameTime = 0.0f;
    double mGpuFrameTime = 0.0;
    double mTotalFrameTime = 0.0;
    float mPreviousScale = 1.0f;
    std::shared_ptr<engine::RenderTexture> mDynamicRenderTex;
    /// The render in progress draws into mDynamicRenderTex instead of the screen.
    bool mRedirected = false;
};

} // namespace korveld
