/*
 * Builds, inverts and measures the 2D affine maps that place interface elements in their canvas.
 */
#include "engine/ui/UiMatrix.h"

#include "engine/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

UiMatrix UiMatrix::FromTrs(const Vector2& position, const Quaternion& rotation, const Vector3& scale)
{
    // Without rotation the off-diagonal terms are written as exact zeros, which IsAxisAligned
    // tests for.
    if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f)
    {
        return UiMatrix{scale.x, 0.0f, 0.0f, scale.y, position.x, position.y};
    }
    const Matrix4x4 m = Matrix4x4::TRS(Vector3(position.x, position.y, 0.0f), rotation, scale);
    return UiMatrix{m(0, 0), m(0, 1), m(1, 0), m(1, 1), m(0, 3), m(1, 3)};
}

UiMatrix UiMatrix::Inverse() const
{
    const float det = Determinant();
    // An infinite or NaN determinant is treated like zero, so neither spreads into the result.
    if (det == 0.0f || !std::isfinite(det))
    {
        return UiMatrix{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    const float inv = 1.0f / det;
    UiMatrix r{m11 * inv, -m01 * inv, -m10 * inv, m00 * inv, 0.0f, 0.0f};
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives m00 0.5
    // and tx -5.
    r.tx = -(r.m00 * tx + r.m01 * ty);
    r.ty = -(r.m10 * tx + r.m11 * ty);
    return r;
}

float UiMatrix::ScaleX() const
{
    return std::sqrt(m00 * m00 + m10 * m10);
}

float UiMatrix::ScaleY() const
{
    return std::sqrt(m01 * m01 + m11 * m11);
}

Rect UiMatrix::MapBounds(const Rect& rect) const
{
    // Under rotation any of the four corners can be the outermost one, so all are mapped.
    const Vector2 a = Apply(Vector2(rect.XMin(), rect.YMin()));
    const Vector2 b = Apply(Vector2(rect.XMin(), rect.YMax()));
    const Vector2 c = Apply(Vector2(rect.XMax(), rect.YMax()));
    const Vector2 d = Apply(Vector2(rect.XMax(), rect.YMin()));
    return Rect::MinMaxRect(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
                            std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}));
}

} // namespace korveld::engine
