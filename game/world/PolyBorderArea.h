#pragma once

#include "game/world/PolyArea.h"

#include <cstddef>
#include <vector>

namespace korveld
{

/// A PolyArea with a border strip of width Border inside its edges; base of the forest areas.
class PolyBorderArea : public PolyArea
{
public:
    KV_COMPONENT_CLONE(PolyBorderArea)

    /// Width of the border strip, metres.
    float Border = 0.0f;

    /// The inner polygon, one point per corner: point i is where the previous edge and edge i cross after each was
    /// moved by Border along the normal (d.y, -d.x) of its unit direction d and lengthened by Border at their shared
    /// corner. Where the moved edges do not cross (three corners on a line, a very sharp corner) the point is the
    /// corner moved by Border along the bisector of the two edge normals. Also kept as InnerPoly(). Empty for an
    /// empty polygon.
    const std::vector<engine::Vector2>& GetInnerPoly();
    /// The polygon `points` moved inward by `width`: point i is where the previous edge and edge i cross after each
    /// was moved by `width` along the normal (d.y, -d.x) of its unit direction d and lengthened by `lengthen` at
    /// their shared corner; where they do not cross, the corner moved by `width` along the bisector of the normals.
    static std::vector<engine::Vector2> InsetPolygon(const std::vector<engine::Vector2>& points, float width,
                                                     float lengthen);
    /// The inner polygon of the last GetInnerPoly or GetBorderPoly.
    const std::vector<engine::Vector2>& InnerPoly() const { return mInnerPoly; }
    /// The quad of the border strip along edge idx: outer point idx, outer point idx + 1 (the last edge wraps to
    /// point 0), inner point idx + 1, inner point idx. Recomputes the inner polygon. Empty for an index outside
    /// the corners (logged).
    std::vector<engine::Vector2> GetBorderPoly(int idx);
    /// center = the mean of the points; radius = the largest distance of a point from it (both 0 without points).
    static void GetPolyCenterRadius(const std::vector<engine::Vector2>& points, engine::Vector2& center, float& radius);
    /// Squared distance from `point` to the edge from corner idx to corner idx + 1 (wrapping), or to the nearer
    /// end where the point's projection falls outside the edge. 0 for an index outside the corners (logged).
    float GetSqareDistanceFromBorder(int idx, const engine::Vector2& point) const;

private:
    std::vector<engine::Vector2> mInnerPoly;
};

} // namespace korveld
