#pragma once

#include "engine/math/Vector2.h"

#include <span>
#include <vector>

namespace korveld
{

/// Cuts a simple 2D polygon into triangles by ear clipping (the track editor's flat slope-segment overlay).
class Triangulator
{
public:
    /// Point indexes plus `offset`, three per triangle, for a polygon given in either winding. Fewer than three
    /// points give nothing. Collinear and reflex corners are never ears; when no ear is left (self-intersecting
    /// polygons, collinear runs) the triangles found so far are answered in the order found, otherwise the whole
    /// list is reversed at the end (triangles last-found first, corners in the order w, v, u). O(n^3) worst case.
    static std::vector<int> Triangulate(std::span<const engine::Vector2> points, int offset);
};

} // namespace korveld
