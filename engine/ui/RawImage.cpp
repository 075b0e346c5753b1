/*
 * Draws a texture, or the part of it selected by the uv rectangle, as a single quad over the
 * element's rectangle.
 */
#include "engine/ui/RawImage.h"

#include "engine/render/Texture.h"

namespace korveld::engine
{

void RawImage::SetTexture(std::shared_ptr<Texture> texture)
{
    mTexture = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(const Rect& uvRect)
{
    mUvRect = uvRect;
    SetVerticesDirty();
}

void RawImage::SetNativeSize()
{
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr || mTexture == nullptr)
    {
        return;
    }
    // With both anchors at one point the size delta is the size itself, whatever the parent
    // measures. A 512 x 256 texture with a uv width of 0.5 and height of 1 gives 256 x 256.
    rt->SetAnchorMax(rt->GetAnchorMin());
    rt->SetSizeDelta(Vector2(static_cast<float>(mTexture->GetWidth()) * mUvRect.width,
                             static_cast<float>(mTexture->GetHeight()) * mUvRect.height));
}

void RawImage::OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context)
{
    mesh.AddQuad(context.rect, Vector4(mUvRect.XMin(), mUvRect.YMin(), mUvRect.XMax(), mUvRect.YMax()),
                 Color32(255, 255, 255, 255));
}

} // namespace korveld::engine
