/*
 * Converts between points and 0..1 fractions of a rectangle's extent, handling each axis on its
 * own through Mathf's clamped interpolation.
 */
#include "engine/math/Rect.h"

#include "engine/math/Mathf.h"

namespace korveld::engine
{

Vector2 Rect::NormalizedToPoint(const Vector2& normalized) const
{
    return {Mathf::Lerp(x, x + width, normalized.x), Mathf::Lerp(y, y + height, normalized.y)};
}

Vector2 Rect::PointToNormalized(const Vector2& point) const
{
    return {Mathf::InverseLerp(x, x + width, point.x), Mathf::InverseLerp(y, y + height, point.y)};
}

} // namespace korveld::engine
