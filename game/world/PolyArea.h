#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

#include <optional>
#include <vector>

namespace korveld
{

/// A polygon on the ground plane (2D x = world x, 2D y = world z, metres) with its bounding box, centre and radius,
/// and the polygon tests the world, the course and the editor use. Base of slope segments, bordered areas, forests
/// and spectator areas.
///
/// A box whose BoundMin and BoundMax agree in x or in y counts as not yet computed: the instance tests then
/// compute it first.
class PolyArea : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PolyArea)

    /// Corners in order; the last corner connects back to the first.
    std::vector<engine::Vector2> Points;

    const engine::Vector2& BoundMin() const { return mBoundMin; }
    const engine::Vector2& BoundMax() const { return mBoundMax; }
    /// Middle of the bounding box.
    const engine::Vector2& Center() const { return mCenter; }
    /// Distance from Center to BoundMax (half the box diagonal), metres.
    float Radius() const { return mRadius; }

    /// Recomputes box, centre and radius from Points (without corners the box keeps its values).
    void CalculateBounds();
    /// Whether the point lies in the box grown by `border` on every side, edges included.
    bool IsInBounds(const engine::Vector2& point, float border);
    /// Whether the point lies strictly inside the box.
    bool IsPointInBounds(const engine::Vector2& point);
    /// Crossing-rule test against Points.
    bool IsPointInPoly(const engine::Vector2& point);
    /// Whether some point lies strictly inside the box and inside the polygon (tested in list order).
    bool IsAnyPointInPoly(const std::vector<engine::Vector2>& points);

    /// Crossing rule (any simple polygon): a point exactly on a left or bottom edge counts as outside, on a right
    /// or top edge as inside.
    static bool IsPointInPolyConcave(const std::vector<engine::Vector2>& polygon, const engine::Vector2& point);
    /// Convex test: inside when the point is not to the left of any edge (points on edges count as inside). The
    /// inside must lie to the right of every edge.
    static bool IsPointInPolyConvex(const std::vector<engine::Vector2>& polygon, const engine::Vector2& point);
    /// True when the sum of x_i * y_j - y_i * x_j over the edges is positive.
    static bool IsClockwise(const std::vector<engine::Vector2>& polygon);
    /// Crossing point of the segments a1-a2 and b1-b2 (ends included), or the zero vector when they do not cross;
    /// parallel and collinear segments answer the zero vector.
    static engine::Vector2 Intersect(const engine::Vector2& a1, const engine::Vector2& a2, const engine::Vector2& b1,
                                     const engine::Vector2& b2);
    /// Same crossing, told apart from a miss: nullopt when the segments do not cross or are parallel.
    static std::optional<engine::Vector2> TryIntersect(const engine::Vector2& a1, const engine::Vector2& a2,
                                                       const engine::Vector2& b1, const engine::Vector2& b2);
    /// Nearest point to `point` on the segment p1-p2 (p1 when the two coincide).
    static engine::Vector2 ClosestPointOnLine(const engine::Vector2& p1, const engine::Vector2& p2,
                                              const engine::Vector2& point);
    /// `p` itself when it lies inside the polygon (crossing rule); otherwise the nearest boundary point moved by
    /// `border` metres into the polygon along its edge's normal, or along the bisector of the two edge normals
    /// within 0.1 m of a corner. Corner 0 for an empty search.
    static engine::Vector2 ClosestPointInPoly(const std::vector<engine::Vector2>& polygon, const engine::Vector2& p,
                                              float border);

protected:
    /// Computes the box when it is degenerate (not yet computed).
    void EnsureBounds();

private:
    engine::Vector2 mBoundMin;
    engine::Vector2 mBoundMax;
    engine::Vector2 mCenter;
    float mRadius = 0.0f;
};

} // namespace korveld
