/*
 * Builds sprites whose rectangle and border are made valid once, in Create, so that the getters
 * can use them without further checks. FromTexture is Create with a rectangle of the full texture
 * size. The two UV methods divide the stored pixel positions by the texture's size at the time of
 * the call.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Texture2D.h"

#include <algorithm>

namespace korveld::engine
{

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border, std::string name)
{
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<Sprite> sprite(new Sprite());
    sprite->mName = std::move(name);
    sprite->mPivot = pivot;
    sprite->mPixelsPerUnit = std::max(pixelsPerUnit, 0.01f);
    if (texture != nullptr)
    {
        const float w = static_cast<float>(texture->GetWidth());
        const float h = static_cast<float>(texture->GetHeight());
        const float x0 = std::clamp(rect.XMin(), 0.0f, w);
        const float y0 = std::clamp(rect.YMin(), 0.0f, h);
        // The lower limit is the clamped left edge, so the width cannot turn negative: on a
        // texture 64 wide, a rectangle from 80 to 100 becomes 64 to 64, width 0.
        const float x1 = std::clamp(rect.XMax(), x0, w);
        const float y1 = std::clamp(rect.YMax(), y0, h);
        sprite->mRect = Rect::MinMaxRect(x0, y0, x1, y1);
    }
    else
    {
        sprite->mRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    }
    // Moved only now, because the clipping above still reads the texture's size.
    sprite->mTexture = std::move(texture);
    // Each pair of opposite borders fits into the rectangle; a border that asks for more is shrunk in proportion.
    Vector4 b(std::max(border.x, 0.0f), std::max(border.y, 0.0f), std::max(border.z, 0.0f), std::max(border.w, 0.0f));
    const float width = sprite->mRect.width;
    const float height = sprite->mRect.height;
    if (b.x + b.z > width && b.x + b.z > 0.0f)
    {
        // With width 10, borders of 8 and 12 give k = 0.5 and become 4 and 6, which just meet.
        const float k = width / (b.x + b.z);
        b.x *= k;
        b.z *= k;
    }
    if (b.y + b.w > height && b.y + b.w > 0.0f)
    {
        const float k = height / (b.y + b.w);
        b.y *= k;
        b.w *= k;
    }
    sprite->mBorder = b;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture, std::string name)
{
    Rect rect(0.0f, 0.0f, 1.0f, 1.0f);
    if (texture != nullptr)
    {
        rect = Rect(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    }
    return Create(std::move(texture), rect, Vector2(0.5f, 0.5f), 100.0f, Vector4(0.0f, 0.0f, 0.0f, 0.0f),
                  std::move(name));
}

Vector4 Sprite::GetOuterUv() const
{
    if (mTexture == nullptr)
    {
        return Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const float w = static_cast<float>(mTexture->GetWidth());
    const float h = static_cast<float>(mTexture->GetHeight());
    // A rectangle from x 64 to 128 on a texture 256 wide gives 0.25 and 0.5.
    return Vector4(mRect.XMin() / w, mRect.YMin() / h, mRect.XMax() / w, mRect.YMax() / h);
}

Vector4 Sprite::GetInnerUv() const
{
    if (mTexture == nullptr)
    {
        return Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const float w = static_cast<float>(mTexture->GetWidth());
    const float h = static_cast<float>(mTexture->GetHeight());
    // Left and bottom borders move inwards by adding, right and top by subtracting. With borders
    // of 16, x 64 to 128 of 256 gives 0.3125 and 0.4375.
    return Vector4((mRect.XMin() + mBorder.x) / w, (mRect.YMin() + mBorder.y) / h, (mRect.XMax() - mBorder.z) / w,
                   (mRect.YMax() - mBorder.w) / h);
}

} // namespace korveld::engine
