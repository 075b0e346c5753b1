/*
 * Turns a canvas's render target and scale mode into the rectangle, scale and matrix of its
 * interface tree. GetTargetRect picks the pixels, GetScaleFactor derives pixels per unit from
 * them, and GetRootMatrix and ApplyTargetSize combine both. Root or nested is worked out on demand
 * from the canvas slots of the parent rectangles, which RegisterParts fills in.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

// The target override is left out, so a copy made during an override lays itself out for its real
// target.
Canvas::Canvas(const Canvas& other)
    : UiBehaviour(other), mRenderMode(other.mRenderMode), mWorldCamera(other.mWorldCamera),
      mSortingOrder(other.mSortingOrder), mOverrideSorting(other.mOverrideSorting), mScaleMode(other.mScaleMode),
      mScaleFactor(other.mScaleFactor), mReferenceResolution(other.mReferenceResolution),
      mMatchWidthOrHeight(other.mMatchWidthOrHeight), mReferenceDpi(other.mReferenceDpi),
      mFallbackDpi(other.mFallbackDpi)
{
}

void Canvas::RemapReferences(const CloneContext& context)
{
    context.Remap(mWorldCamera);
}

void Canvas::SetWorldCamera(Camera* camera)
{
    mWorldCamera = camera;
}

void Canvas::SetScaleFactor(float factor)
{
    // The finite test has to come first: std::max would pass a NaN first argument straight
    // through.
    mScaleFactor = std::isfinite(factor) ? std::max(factor, 0.01f) : 1.0f;
}

void Canvas::SetReferenceResolution(const Vector2& resolution)
{
    // Both sides divide the target size in GetScaleFactor; NaN fails these comparisons as well.
    KV_GUARD_VOID(resolution.x >= 1.0f && resolution.y >= 1.0f, "Canvas " + GetName() + ": reference resolution below 1");
    mReferenceResolution = resolution;
}

void Canvas::SetMatchWidthOrHeight(float match)
{
    mMatchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
}

void Canvas::RegisterParts(RectTransform::Parts& parts, bool add)
{
    if (add)
    {
        parts.canvas = this;
    }
    else if (parts.canvas == this)
    {
        // Clears the slot only while it holds this canvas, so another one registered there stays.
        parts.canvas = nullptr;
    }
}

void Canvas::OnEnable()
{
    UiSystem::Get().Register(*this);
}

void Canvas::OnDisable()
{
    UiSystem::Get().Unregister(*this);
}

bool Canvas::IsRootCanvas() const
{
    const RectTransform* self = GetRectTransform();
    for (const RectTransform* rt = self != nullptr ? self->GetParentRect() : nullptr; rt != nullptr;
         rt = rt->GetParentRect())
    {
        if (rt->GetParts().canvas != nullptr)
        {
            return false;
        }
    }
    return true;
}

Canvas* Canvas::GetRootCanvas()
{
    Canvas* root = this;
    const RectTransform* self = GetRectTransform();
    // No early exit: each canvas found higher up replaces the last, leaving the topmost.
    for (const RectTransform* rt = self != nullptr ? self->GetParentRect() : nullptr; rt != nullptr;
         rt = rt->GetParentRect())
    {
        if (rt->GetParts().canvas != nullptr)
        {
            root = rt->GetParts().canvas;
        }
    }
    return root;
}

Camera* Canvas::GetDrawingCamera() const
{
    return mRenderMode == CanvasRenderMode::ScreenSpaceCamera ? mWorldCamera.Get() : nullptr;
}

Rect Canvas::GetTargetRect() const
{
    if (mHasTargetOverride)
    {
        return mTargetOverride;
    }
    if (const Camera* camera = GetDrawingCamera())
    {
        return camera->GetPixelRect();
    }
    const Screen& screen = RenderSystem::Get().GetScreen();
    return Rect(0.0f, 0.0f, static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight()));
}

float Canvas::GetScaleFactor() const
{
    float scale = mScaleFactor;
    switch (mScaleMode)
    {
    case CanvasScaleMode::ConstantPixelSize:
        break;
    case CanvasScaleMode::ScaleWithScreenSize:
    {
        const Rect target = GetTargetRect();
        // A minimised, zero-sized target counts as one pixel, since log2 of 0 would be minus
        // infinity.
        const float w = std::max(target.width, 1.0f) / mReferenceResolution.x;
        const float h = std::max(target.height, 1.0f) / mReferenceResolution.y;
        // Averaging logarithms lets opposite ratios cancel: w = 2 and h = 0.5 at match 0.5 give
        // 2^0 = 1, where a plain average gives 1.25.
        scale = std::exp2(Mathf::Lerp(std::log2(w), std::log2(h), mMatchWidthOrHeight));
        break;
    }
    case CanvasScaleMode::ConstantPhysicalSize:
    {
        const float dpi = RenderSystem::Get().GetScreen().GetDpi();
        scale = (dpi > 0.0f ? dpi : mFallbackDpi) / mReferenceDpi;
        break;
    }
    }
    // ApplyTargetSize divides by this result, so zero, negative or non-finite scales fall back to
    // 1.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

UiMatrix Canvas::GetRootMatrix() const
{
    const Rect target = GetTargetRect();
    const float scale = GetScaleFactor();
    UiMatrix m = UiMatrix::Scale(scale, scale);
    // Canvas origin is the centre pivot, so (0, 0) lands mid-target: pixel (960, 540) for
    // 1920x1080 at the origin.
    m.tx = target.x + target.width * 0.5f;
    m.ty = target.y + target.height * 0.5f;
    return m;
}

void Canvas::ApplyTargetSize()
{
    RectTransform* rt = GetRectTransform();
    // Nested canvases keep the rectangle their own layout gives them.
    if (rt == nullptr || !IsRootCanvas())
    {
        return;
    }
    const Rect target = GetTargetRect();
    const float scale = GetScaleFactor();
    // Pixels to canvas units: 1920x1080 at scale 1.5 becomes 1280x720.
    const Vector2 size(target.width / scale, target.height / scale);
    // With both anchors on one point the size delta set below is the full size, independent of any
    // parent.
    if (rt->GetAnchorMin() != Vector2(0.0f, 0.0f) || rt->GetAnchorMax() != Vector2(0.0f, 0.0f))
    {
        rt->SetAnchors(Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f));
    }
    if (rt->GetPivot() != Vector2(0.5f, 0.5f))
    {
        rt->SetPivot(Vector2(0.5f, 0.5f));
    }
    rt->SetAnchoredPosition(Vector2(0.0f, 0.0f));
    rt->SetSizeDelta(size);
}

void Canvas::ForceUpdateCanvases()
{
    UiSystem::Get().UpdateCanvases();
}

} // namespace korveld::engine
