#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace korveld::engine
{

/// A 2D affine map (rotation, scale and shear in m, then translation t), the placement of interface elements in
/// their canvas: [x'] = [m00 m01] [x] + [tx]
///               [y']   [m10 m11] [y]   [ty]
struct UiMatrix
{
    float m00 = 1.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static UiMatrix Identity() { return {}; }
    static UiMatrix Translation(const Vector2& offset) { return UiMatrix{1.0f, 0.0f, 0.0f, 1.0f, offset.x, offset.y}; }
    static UiMatrix Scale(float sx, float sy) { return UiMatrix{sx, 0.0f, 0.0f, sy, 0.0f, 0.0f}; }
    /// Position, then rotation (its effect on the xy plane), then scale (x and y), as a transform applies them.
    static UiMatrix FromTrs(const Vector2& position, const Quaternion& rotation, const Vector3& scale);

    Vector2 Apply(const Vector2& p) const { return Vector2(m00 * p.x + m01 * p.y + tx, m10 * p.x + m11 * p.y + ty); }
    /// Applies the linear part only (directions).
    Vector2 ApplyVector(const Vector2& v) const { return Vector2(m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y); }
    UiMatrix operator*(const UiMatrix& o) const
    {
        return UiMatrix{m00 * o.m00 + m01 * o.m10, m00 * o.m01 + m01 * o.m11, m10 * o.m00 + m11 * o.m10,
                        m10 * o.m01 + m11 * o.m11, m00 * o.tx + m01 * o.ty + tx, m10 * o.tx + m11 * o.ty + ty};
    }
    float Determinant() const { return m00 * m11 - m01 * m10; }
    /// The inverse; a degenerate map (determinant 0) answers the map that sends everything to the origin.
    UiMatrix Inverse() const;
    /// Whether the map keeps axes axis-aligned (no rotation or shear).
    bool IsAxisAligned() const { return m01 == 0.0f && m10 == 0.0f; }
    /// Length of the mapped unit x and y vectors.
    float ScaleX() const;
    float ScaleY() const;
    /// Axis-aligned bounds of the mapped rectangle.
    Rect MapBounds(const Rect& rect) const;
};

} // namespace korveld::engine
