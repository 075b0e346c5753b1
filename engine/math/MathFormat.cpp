/*
 * Stream output for the math types; float values go through WriteTuple, which sets and restores
 * the stream's precision, while Color32 prints integers.
 */
#include "engine/math/MathFormat.h"

#include <initializer_list>
#include <ostream>

namespace korveld::engine
{

namespace
{

std::ostream& WriteTuple(std::ostream& out, std::initializer_list<float> values)
{
    // The call returns the previous precision, put back below so the caller's later output is
    // unaffected. Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001.
    std::streamsize precision = out.precision(9);
    out << '(';
    bool first = true;
    for (float v : values)
    {
        if (!first)
        {
            out << ", ";
        }
        out << v;
        first = false;
    }
    out << ')';
    out.precision(precision);
    return out;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Vector2& v)
{
    return WriteTuple(out, {v.x, v.y});
}
std::ostream& operator<<(std::ostream& out, const Vector3& v)
{
    return WriteTuple(out, {v.x, v.y, v.z});
}
std::ostream& operator<<(std::ostream& out, const Vector4& v)
{
    return WriteTuple(out, {v.x, v.y, v.z, v.w});
}
std::ostream& operator<<(std::ostream& out, const Quaternion& q)
{
    return WriteTuple(out, {q.x, q.y, q.z, q.w});
}

std::ostream& operator<<(std::ostream& out, const Matrix4x4& m)
{
    out << '[';
    for (int row = 0; row < 4; ++row)
    {
        if (row > 0)
        {
            out << ", ";
        }
        // Tuples are rows, whatever the storage order, so a translation shows as the last number
        // of the first three tuples.
        WriteTuple(out, {m(row, 0), m(row, 1), m(row, 2), m(row, 3)});
    }
    return out << ']';
}

std::ostream& operator<<(std::ostream& out, const Color& c)
{
    return WriteTuple(out, {c.r, c.g, c.b, c.a});
}

std::ostream& operator<<(std::ostream& out, const Color32& c)
{
    // A uint8_t streams as a character, so without the casts 65 would print as A.
    return out << '(' << static_cast<int>(c.r) << ", " << static_cast<int>(c.g) << ", " << static_cast<int>(c.b) << ", "
               << static_cast<int>(c.a) << ')';
}

std::ostream& operator<<(std::ostream& out, const Bounds& b)
{
    out << "Center: ";
    WriteTuple(out, {b.center.x, b.center.y, b.center.z});
    out << ", Extents: ";
    return WriteTuple(out, {b.extents.x, b.extents.y, b.extents.z});
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return WriteTuple(out, {r.x, r.y, r.width, r.height});
}

} // namespace korveld::engine
