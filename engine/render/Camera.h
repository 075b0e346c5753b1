#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

class Camera;
class RenderTexture;

/// Render callbacks of a camera, for components that measure or redirect its rendering (frame
/// timers, dynamic resolution). Register with Camera::AddListener while running and remove before
/// going away; listeners are called in registration order.
class ICameraListener
{
public:
    virtual ~ICameraListener() = default;
    /// Before the camera culls; may change the camera (its target texture, for instance).
    virtual void OnPreCull(Camera& camera) { (void)camera; }
    /// After the camera drew its view (before the image passes).
    virtual void OnPostRender(Camera& camera) { (void)camera; }
    /// True when this listener has an image pass (OnRenderImage is called only then).
    virtual bool HasImagePass() const { return false; }
    /// Image pass: must write destination (none = the screen) from source, usually by
    /// Graphics::Blit(source, destination).
    virtual void OnRenderImage(Camera& camera, RenderTexture* source, RenderTexture* destination)
    {
        (void)camera;
        (void)source;
        (void)destination;
    }
};

/// A viewpoint that draws the running renderers of its culling mask into the screen or a target texture.
///
/// Space conventions: the camera looks along its transform's +z. Screen points are pixels of the
/// target (the screen when none) with (0, 0) at the bottom-left and z the distance in metres in
/// front of the camera along its forward axis; viewport points are the same normalised to 0..1 over
/// the camera's rect.
///
/// Rendering: every running camera renders once per frame in depth order (RenderSystem); Render()
/// renders one camera now, whether enabled or not. Order of one render: listeners' OnPreCull,
/// culling and drawing into the current target texture, OnPostRender, then the image passes, which
/// read what was drawn and write the camera's target as it stands after OnPostRender.
class Camera : public Component
{
public:
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;
    KV_COMPONENT_CLONE(Camera)
    std::string TypeName() const override { return "Camera"; }

    /// The first running camera tagged "MainCamera" in render order, or nullptr.
    static Camera* GetMain();
    /// Every running camera in render order.
    static std::vector<Camera*> GetAllCameras();

    // ---- Projection ----
    bool IsOrthographic() const { return mOrthographic; }
    void SetOrthographic(bool orthographic) { mOrthographic = orthographic; }
    /// Vertical field of view, degrees (perspective); clamped to 0.00001..179.
    float GetFieldOfView() const { return mFieldOfView; }
    void SetFieldOfView(float degrees);
    /// Half the vertical size of the view volume, metres (orthographic).
    float GetOrthographicSize() const { return mOrthographicSize; }
    void SetOrthographicSize(float size) { mOrthographicSize = size; }
    float GetNearClipPlane() const { return mNear; }
    void SetNearClipPlane(float distance) { mNear = distance; }
    float GetFarClipPlane() const { return mFar; }
    void SetFarClipPlane(float distance) { mFar = distance; }
    /// Width / height; follows the pixel rect until set, and again after ResetAspect().
    float GetAspect() const;
    void SetAspect(float aspect);
    void ResetAspect() { mAspectSet = false; }

    // ---- Output ----
    /// Target texture; none = the screen.
    const std::shared_ptr<RenderTexture>& GetTargetTexture() const { return mTargetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { mTargetTexture = std::move(target); }
    /// Normalised viewport rect on the target (0..1 each); default the whole target.
    const Rect& GetRect() const { return mRect; }
    void SetRect(const Rect& rect) { mRect = rect; }
    /// Viewport in pixels of the target.
    Rect GetPixelRect() const;
    /// Sets the viewport in pixels (stored normalised over the current target size).
    void SetPixelRect(const Rect& pixels);
    /// Size of the target in pixels.
    int GetTargetWidth() const;
    int GetTargetHeight() const;
    /// Pixel size of the viewport.
    int GetPixelWidth() const;
    int GetPixelHeight() const;

    CameraClearFlags GetClearFlags() const { return mClearFlags; }
    void SetClearFlags(CameraClearFlags flags) { mClearFlags = flags; }
    const Color& GetBackgroundColor() const { return mBackgroundColor; }
    void SetBackgroundColor(const Color& color) { mBackgroundColor = color; }
    /// Bit i set = objects on layer i are drawn. All layers by default.
    int GetCullingMask() const { return mCullingMask; }
    void SetCullingMask(int mask) { mCullingMask = mask; }
    /// Render order among cameras: lower first.
    float GetDepth() const { return mDepth; }
    void SetDepth(float depth) { mDepth = depth; }

    // ---- Matrices ----
    /// World to view space: view space looks down -z (OpenGL style), so this is the inverse of
    /// the camera's rotation and position followed by a flip of z.
    Matrix4x4 GetWorldToCameraMatrix() const;
    Matrix4x4 GetCameraToWorldMatrix() const;
    /// View to clip space for the current projection settings and aspect.
    Matrix4x4 GetProjectionMatrix() const;
    /// The six planes of the view volume (left, right, bottom, top, near, far), normals inward.
    std::array<Plane, 6> CalculateFrustumPlanes() const;

    // ---- Conversions ----
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    /// Ray from the near plane through a screen point (z ignored), direction normalised.
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // ---- Rendering ----
    /// Renders this camera now (also when it is disabled).
    void Render();
    /// Renders with every material's shader replaced by shaderName.
    void RenderWithShader(const std::string& shaderName);
    /// Adds a render listener (once; adding it again has no effect).
    void AddListener(ICameraListener& listener);
    void RemoveListener(ICameraListener& listener);
    const std::vector<ICameraListener*>& GetListeners() const { return mListeners; }
    /// Shader set for the current render (RenderWithShader), empty otherwise.
    const std::string& GetReplacementShader() const { return mReplacementShader; }

    /// Frame culling switch for renderers outside the view volume (on by default).
    bool GetUseOcclusionCulling() const { return mCullOutside; }
    void SetUseOcclusionCulling(bool cull) { mCullOutside = cull; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector3 ViewportToView(const Vector3& viewport) const;

    bool mOrthographic = false;
    float mFieldOfView = 60.0f;
    float mOrthographicSize = 5.0f;
    float mNear = 0.3f;
    float mFar = 1000.0f;
    float mAspect = 1.0f;
    bool mAspectSet = false;
    std::shared_ptr<RenderTexture> mTargetTexture;
    Rect mRect{0.0f, 0.0f, 1.0f, 1.0f};
    CameraClearFlags mClearFlags = CameraClearFlags::Skybox;
    Color mBackgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    int mCullingMask = -1;
    float mDepth = 0.0f;
    bool mCullOutside = true;
    std::string mReplacementShader;
    /// Not copied: listeners belong to the components of this object.
    std::vector<ICameraListener*> mListeners;
};

} // namespace korveld::engine
