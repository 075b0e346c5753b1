/*
 * Box arithmetic that works on corners for overlap tests and growth to fit, while the stored state
 * stays centre and half-size. Min and Max derive the corners, and corner-based changes go back
 * through SetMinMax; Expand alters the extents alone. SqrDistance builds on ClosestPoint, and
 * IntersectRay clips the ray against one axis after another.
 */
#include "engine/math/Bounds.h"

#include "engine/math/Mathf.h"

namespace korveld::engine
{

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max)
{
    Bounds b;
    b.SetMinMax(min, max);
    return b;
}

void Bounds::SetMinMax(const Vector3& min, const Vector3& max)
{
    // The centre is derived from the new extents, so they must be set first: min 2 and max 6 give
    // extents 2, then centre 4.
    extents = (max - min) * 0.5f;
    center = min + extents;
}

bool Bounds::Contains(const Vector3& point) const
{
    Vector3 min = Min();
    Vector3 max = Max();
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
           point.z <= max.z;
}

void Bounds::Encapsulate(const Vector3& point)
{
    SetMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other)
{
    SetMinMax(Vector3::Min(Min(), other.Min()), Vector3::Max(Max(), other.Max()));
}

void Bounds::Expand(float amount)
{
    float half = amount * 0.5f;
    extents += Vector3(half, half, half);
}

void Bounds::Expand(const Vector3& amount)
{
    extents += amount * 0.5f;
}

bool Bounds::Intersects(const Bounds& other) const
{
    Vector3 aMin = Min(), aMax = Max(), bMin = other.Min(), bMax = other.Max();
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
           aMax.z >= bMin.z;
}

Vector3 Bounds::ClosestPoint(const Vector3& point) const
{
    Vector3 min = Min();
    Vector3 max = Max();
    return {Mathf::Clamp(point.x, min.x, max.x), Mathf::Clamp(point.y, min.y, max.y),
            Mathf::Clamp(point.z, min.z, max.z)};
}

float Bounds::SqrDistance(const Vector3& point) const
{
    return (ClosestPoint(point) - point).SqrMagnitude();
}

std::optional<float> Bounds::IntersectRay(const Ray& ray) const
{
    // Slab test; entering distance starts at 0 so an origin inside the box answers 0.
    Vector3 min = Min();
    Vector3 max = Max();
    float enter = 0.0f;
    float leave = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis)
    {
        float origin = ray.origin[axis];
        float direction = ray.direction[axis];
        // A ray nearly parallel to the slab would divide by almost zero. It stays either inside or
        // outside the slab, so the origin's position decides.
        if (Mathf::Abs(direction) < 1e-12f)
        {
            if (origin < min[axis] || origin > max[axis])
            {
                return std::nullopt;
            }
            continue;
        }
        float t1 = (min[axis] - origin) / direction;
        float t2 = (max[axis] - origin) / direction;
        // A negative direction meets the max face first. Slab 2..5 with origin 0 and direction -1
        // gives -2 and -5, swapped to -5 and -2; leave then falls below the starting enter of 0, a
        // miss.
        if (t1 > t2)
        {
            float swap = t1;
            t1 = t2;
            t2 = swap;
        }
        enter = Mathf::Max(enter, t1);
        leave = Mathf::Min(leave, t2);
        if (enter > leave)
        {
            return std::nullopt;
        }
    }
    return enter;
}

} // namespace korveld::engine
