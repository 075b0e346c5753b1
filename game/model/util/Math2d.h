#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace korveld
{

/// 2D vector geometry on the ground plane (2D y = world z), in 32-bit floats. Degenerate input yields the fixed
/// results stated per operation; nothing here reports errors.
class Math2d
{
public:
    /// (v.x, v.z): the ground-plane point of a 3D position.
    static engine::Vector2 AsVector2(const engine::Vector3& v) { return {v.x, v.z}; }
    /// (v.y, -v.x): `v` turned a right angle towards its right-hand side.
    static engine::Vector2 NormalVectorOf(const engine::Vector2& v) { return {v.y, -v.x}; }
    /// Distance of `p` from the infinite line through `l1` and `l2`, metres; 0 when l1 and l2 lie within 1e-5.
    static float PointLineDistance(const engine::Vector2& l1, const engine::Vector2& l2, const engine::Vector2& p);
    /// The crossing point of segments a1-a2 and b1-b2 (ends inclusive), or (0, 0) when they do not cross.
    /// Parallel and collinear segments, overlapping or not, answer (0, 0); a crossing exactly at the origin looks
    /// like a miss.
    static engine::Vector2 Intersect(const engine::Vector2& a1, const engine::Vector2& a2, const engine::Vector2& b1,
                                     const engine::Vector2& b2);
    /// Whether segments a1-a2 and b1-b2 cross (ends inclusive). False when their direction vectors are equal within
    /// 1e-5, even when they overlap, and for any parallel pair.
    static bool DoIntersect(const engine::Vector2& a1, const engine::Vector2& a2, const engine::Vector2& b1,
                            const engine::Vector2& b2);
};

} // namespace korveld
