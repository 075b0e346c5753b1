#pragma once

#include "engine/math/Vector2.h"

namespace korveld::engine
{

/// 2D rectangle from its corner (x, y) and its width and height, for screen, viewport and UI
/// areas. Contains is half-open: [XMin, XMax) x [YMin, YMax).
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float xValue, float yValue, float widthValue, float heightValue)
        : x(xValue), y(yValue), width(widthValue), height(heightValue)
    {
    }
    constexpr Rect(const Vector2& position, const Vector2& size)
        : x(position.x), y(position.y), width(size.x), height(size.y)
    {
    }
    /// Rectangle spanning xMin..xMax and yMin..yMax.
    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax)
    {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Moves the lower edge keeping the upper one (and so on for the other setters).
    constexpr void SetXMin(float value)
    {
        float xMax = XMax();
        x = value;
        width = xMax - x;
    }
    constexpr void SetYMin(float value)
    {
        float yMax = YMax();
        y = value;
        height = yMax - y;
    }
    constexpr void SetXMax(float value) { width = value - x; }
    constexpr void SetYMax(float value) { height = value - y; }

    /// True when point lies in [XMin, XMax) x [YMin, YMax); a negative width or height holds nothing.
    constexpr bool Contains(const Vector2& point) const
    {
        return point.x >= XMin() && point.x < XMax() && point.y >= YMin() && point.y < YMax();
    }
    /// True when the interiors of the two rectangles overlap (touching edges do not count).
    constexpr bool Overlaps(const Rect& other) const
    {
        return other.XMax() > XMin() && other.XMin() < XMax() && other.YMax() > YMin() && other.YMin() < YMax();
    }
    /// Point at normalised coordinates (0..1 each, clamped) inside the rectangle.
    Vector2 NormalizedToPoint(const Vector2& normalized) const;
    /// Normalised coordinates (0..1 each, clamped) of point; 0 along an axis of zero size.
    Vector2 PointToNormalized(const Vector2& point) const;

    constexpr bool operator==(const Rect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

} // namespace korveld::engine
