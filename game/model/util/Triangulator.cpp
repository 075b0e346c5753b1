/*
 * Cuts a polygon into triangles by repeatedly removing a convex corner whose triangle holds no
 * other remaining vertex. The work happens on a list of point indexes, first put into
 * positive-area order because the corner and containment tests both assume that winding. A budget
 * of failed attempts ends the search when no corner qualifies.
 */
#include "game/model/util/Triangulator.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace korveld
{

using engine::Vector2;

namespace
{

float Cross(const Vector2& a, const Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Shoelace sum, positive for counter-clockwise points with y up. `previous` starts at the last
// point so that the closing edge is included.
float SignedArea(std::span<const Vector2> points)
{
    const std::size_t n = points.size();
    float area = 0.0f;
    for (std::size_t i = 0, previous = n - 1; i < n; previous = i++)
    {
        area += Cross(points[previous], points[i]);
    }
    return area * 0.5f;
}

// Expects a, b, c in positive winding. The comparisons include 0, so a point lying on an edge
// counts as inside and blocks the ear.
bool InsideTriangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p)
{
    return Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f && Cross(b - a, p - a) >= 0.0f;
}

bool IsEar(std::span<const Vector2> points, const std::vector<int>& v, std::size_t u, std::size_t mid, std::size_t w,
           std::size_t nv)
{
    const Vector2& a = points[static_cast<std::size_t>(v[u])];
    const Vector2& b = points[static_cast<std::size_t>(v[mid])];
    const Vector2& c = points[static_cast<std::size_t>(v[w])];
    // The smallest positive float: collinear and reflex corners never count as ears.
    if (Cross(b - a, c - a) < std::numeric_limits<float>::denorm_min())
    {
        return false;
    }
    for (std::size_t q = 0; q < nv; ++q)
    {
        if (q == u || q == mid || q == w)
        {
            continue;
        }
        if (InsideTriangle(a, b, c, points[static_cast<std::size_t>(v[q])]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<int> Triangulator::Triangulate(std::span<const Vector2> points, int offset)
{
    std::vector<int> result;
    const std::size_t n = points.size();
    if (n < 3)
    {
        return result;
    }
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    if (!(SignedArea(points) > 0.0f))
    {
        std::reverse(v.begin(), v.end());
    }

    std::size_t nv = n;
    // Two rounds over the remaining vertices without an ear end the search; each ear found renews
    // the budget.
    std::size_t budget = 2 * nv;
    std::size_t mid = nv - 1;
    while (nv > 2)
    {
        if (budget == 0)
        {
            return result; // no ear left: a polygon this method cannot finish
        }
        --budget;
        std::size_t u = mid;
        // Removing the last entry of `v` leaves `mid` equal to the new `nv`, hence the wrap.
        if (u >= nv)
        {
            u = 0;
        }
        mid = u + 1;
        if (mid >= nv)
        {
            mid = 0;
        }
        std::size_t w = mid + 1;
        if (w >= nv)
        {
            w = 0;
        }
        if (IsEar(points, v, u, mid, w, nv))
        {
            result.push_back(v[u] + offset);
            result.push_back(v[mid] + offset);
            result.push_back(v[w] + offset);
            // After the erase `mid` already denotes the following vertex, which becomes the next
            // `u`. A counter-clockwise square starts with u = 3, mid = 0, w = 1, giving 3,0,1 and
            // then 1,2,3.
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(mid));
            --nv;
            budget = 2 * nv;
        }
    }
    // Reversing the flat list also flips each triangle's winding: the square's list becomes
    // 3,2,1,1,0,3.
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace korveld
