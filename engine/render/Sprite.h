#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

#include <memory>
#include <string>

namespace korveld::engine
{

class Texture2D;

/// A rectangle of a texture shown by interface images: a whole picture or one cell of a packed sheet, with the
/// nine-patch border that sliced images keep unstretched.
///
/// Sprites are shared: always made by Create (so holders can keep them alive with shared_from_this), never
/// copied. A sprite keeps its texture alive.
class Sprite final : public std::enable_shared_from_this<Sprite>
{
public:
    /// A sprite over `rect` (pixels of `texture`, bottom-left origin; clipped to the texture) with `pivot`
    /// (normalised, (0.5, 0.5) = centre), `pixelsPerUnit` (pixels of the texture per canvas unit at reference
    /// size; at least 0.01) and `border` (left, bottom, right, top, pixels; negative values read as 0, and each
    /// pair is held to the rectangle). A null texture gives an empty 1 x 1 rectangle.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                          const Vector2& pivot = Vector2(0.5f, 0.5f), float pixelsPerUnit = 100.0f,
                                          const Vector4& border = Vector4(0.0f, 0.0f, 0.0f, 0.0f),
                                          std::string name = {});
    /// A sprite over the whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture, std::string name = {});

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    const std::string& GetName() const { return mName; }
    const std::shared_ptr<Texture2D>& GetTexture() const { return mTexture; }
    /// Rectangle in texture pixels.
    const Rect& GetRect() const { return mRect; }
    /// Nine-patch border in pixels: x left, y bottom, z right, w top.
    const Vector4& GetBorder() const { return mBorder; }
    bool HasBorder() const { return mBorder.x > 0.0f || mBorder.y > 0.0f || mBorder.z > 0.0f || mBorder.w > 0.0f; }
    const Vector2& GetPivot() const { return mPivot; }
    float GetPixelsPerUnit() const { return mPixelsPerUnit; }
    /// Texture coordinates of the rectangle: x, y = lower-left corner, z, w = upper-right corner (0..1).
    Vector4 GetOuterUv() const;
    /// Texture coordinates of the rectangle inside the border, same layout.
    Vector4 GetInnerUv() const;

private:
    Sprite() = default;

    std::string mName;
    std::shared_ptr<Texture2D> mTexture;
    Rect mRect;
    Vector2 mPivot = Vector2(0.5f, 0.5f);
    float mPixelsPerUnit = 100.0f;
    Vector4 mBorder;
};

} // namespace korveld::engine
