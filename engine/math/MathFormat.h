#pragma once

#include <iosfwd>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

/// Text forms of the math types for logs and test failure messages, e.g. "(1.5, 0, -2)".
/// Floats are written with up to 9 significant digits so the text identifies the exact value.
namespace korveld::engine
{

std::ostream& operator<<(std::ostream& out, const Vector2& v);
std::ostream& operator<<(std::ostream& out, const Vector3& v);
std::ostream& operator<<(std::ostream& out, const Vector4& v);
std::ostream& operator<<(std::ostream& out, const Quaternion& q);
std::ostream& operator<<(std::ostream& out, const Matrix4x4& m);
std::ostream& operator<<(std::ostream& out, const Color& c);
std::ostream& operator<<(std::ostream& out, const Color32& c);
std::ostream& operator<<(std::ostream& out, const Bounds& b);
std::ostream& operator<<(std::ostream& out, const Rect& r);

} // namespace korveld::engine
