#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Handle.h"
#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiMatrix.h"

namespace korveld::engine
{

class Camera;
class RenderTexture;

/// How a root canvas is drawn. The numbers are stored in scene files.
enum class CanvasRenderMode
{
    /// Over everything on the screen, after every camera.
    ScreenSpaceOverlay = 0,
    /// Into the target of `worldCamera` right after that camera renders (the screen or a render texture); without a
    /// camera it acts as an overlay canvas.
    ScreenSpaceCamera = 1,
};

/// How a root canvas turns target pixels into canvas units. The numbers are stored in scene files.
enum class CanvasScaleMode
{
    /// One canvas unit is `scaleFactor` pixels.
    ConstantPixelSize = 0,
    /// The reference resolution maps onto the target: width ratio and height ratio are blended in log space by
    /// `matchWidthOrHeight` (0 = width, 1 = height), so layouts made for the reference keep their proportions.
    ScaleWithScreenSize = 1,
    /// One canvas unit is one point at `referenceDpi`: the scale is the screen's dots per inch (or `fallbackDpi`
    /// when the device does not say) over the reference.
    ConstantPhysicalSize = 2,
};

/// The root of an interface tree: what it draws into, in which order and at which scale. A canvas below another
/// canvas is part of that canvas; with `overrideSorting` its subtree draws at its own sorting order (popups above
/// pages).
///
/// The root canvas's rectangle covers its whole target (in canvas units); its pivot is the centre.
class Canvas : public UiBehaviour
{
public:
    Canvas() = default;
    Canvas(const Canvas& other);
    KV_COMPONENT_CLONE(Canvas)
    std::string TypeName() const override { return "Canvas"; }
    void RemapReferences(const CloneContext& context) override;

    CanvasRenderMode GetRenderMode() const { return mRenderMode; }
    void SetRenderMode(CanvasRenderMode mode) { mRenderMode = mode; }
    Camera* GetWorldCamera() const { return mWorldCamera.Get(); }
    void SetWorldCamera(Camera* camera);
    /// Canvases of one target draw in increasing sorting order (ties: creation order); higher orders are hit first.
    int GetSortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order) { mSortingOrder = order; }
    /// For a nested canvas: draw (and hit-test) its subtree at its own sorting order.
    bool GetOverrideSorting() const { return mOverrideSorting; }
    void SetOverrideSorting(bool value) { mOverrideSorting = value; }

    CanvasScaleMode GetScaleMode() const { return mScaleMode; }
    void SetScaleMode(CanvasScaleMode mode) { mScaleMode = mode; }
    /// Pixels per canvas unit for ConstantPixelSize (at least 0.01).
    float GetScaleFactorSetting() const { return mScaleFactor; }
    void SetScaleFactor(float factor);
    const Vector2& GetReferenceResolution() const { return mReferenceResolution; }
    /// Sizes below 1 are refused (logged).
    void SetReferenceResolution(const Vector2& resolution);
    float GetMatchWidthOrHeight() const { return mMatchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);
    float GetReferenceDpi() const { return mReferenceDpi; }
    void SetReferenceDpi(float dpi) { mReferenceDpi = dpi > 1.0f ? dpi : 1.0f; }
    float GetFallbackDpi() const { return mFallbackDpi; }
    void SetFallbackDpi(float dpi) { mFallbackDpi = dpi > 1.0f ? dpi : 1.0f; }

    /// Whether no canvas lies above this one.
    bool IsRootCanvas() const;
    /// The root canvas of this one (itself when it is a root).
    Canvas* GetRootCanvas();
    /// The camera this canvas is drawn by: worldCamera in camera mode, else null (the overlay).
    Camera* GetDrawingCamera() const;
    /// Target pixels the root canvas covers: the screen, or the drawing camera's pixel rectangle.
    Rect GetTargetRect() const;
    /// Pixels per canvas unit now (see the scale modes); always positive.
    float GetScaleFactor() const;
    /// Canvas units to target pixels for the root canvas's rectangle.
    UiMatrix GetRootMatrix() const;
    /// Makes the root canvas's rectangle cover its target (done by every canvas update).
    void ApplyTargetSize();

    /// Makes the canvas lay itself out for `target` pixels instead of its real target until cleared (pictures of
    /// canvases at other sizes).
    void SetTargetOverride(const Rect& target)
    {
        mTargetOverride = target;
        mHasTargetOverride = true;
    }
    void ClearTargetOverride() { mHasTargetOverride = false; }

    /// Brings layout and geometry of every canvas up to date now (normally done before drawing and before input).
    static void ForceUpdateCanvases();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void RegisterParts(RectTransform::Parts& parts, bool add) override;

private:
    friend class UiComponentFields;
    CanvasRenderMode mRenderMode = CanvasRenderMode::ScreenSpaceOverlay;
    Handle<Camera> mWorldCamera;
    int mSortingOrder = 0;
    bool mOverrideSorting = false;
    CanvasScaleMode mScaleMode = CanvasScaleMode::ConstantPixelSize;
    float mScaleFactor = 1.0f;
    Vector2 mReferenceResolution = Vector2(1280.0f, 720.0f);
    float mMatchWidthOrHeight = 0.5f;
    float mReferenceDpi = 96.0f;
    float mFallbackDpi = 96.0f;
    Rect mTargetOverride;
    bool mHasTargetOverride = false;
};

} // namespace korveld::engine
