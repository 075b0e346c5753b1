/*
 * Turns a sprite, or a plain colour quad, and the fill settings into mesh geometry for the image's
 * rectangle. The setters store checked values and mark the vertices dirty; OnPopulateMesh later
 * picks the simple, sliced or filled builder from mType. SpriteSize converts sprite pixels to
 * canvas units for the preferred size, the native size and the aspect fit. Radial fills use
 * ExitPoint to find where the sector's edges meet the border and UvAt to give those points
 * matching texture coordinates.
 */
#include "engine/ui/Image.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/SpriteLibrary.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
constexpr float DEGREES = 3.14159265358979f / 180.0f;

/// The point where a ray from `c` (inside or on the border of `rect`) along `angle` degrees leaves the rectangle.
Vector2 ExitPoint(const Rect& rect, const Vector2& c, float angle)
{
    const float dx = std::cos(angle * DEGREES);
    const float dy = std::sin(angle * DEGREES);
    float t = 1e30f;
    // An axis along which the ray hardly moves is left out, which avoids dividing by almost zero,
    // and the nearest border wins. From the centre of a 200 x 100 rectangle, 0 degrees gives t =
    // 100, while 45 degrees meets the top border first, 50 right and 50 up.
    if (std::fabs(dx) > 1e-6f)
    {
        t = std::min(t, ((dx > 0.0f ? rect.XMax() : rect.XMin()) - c.x) / dx);
    }
    if (std::fabs(dy) > 1e-6f)
    {
        t = std::min(t, ((dy > 0.0f ? rect.YMax() : rect.YMin()) - c.y) / dy);
    }
    // For a start on the border, rounding could give a slightly negative distance; this and the
    // clamps below keep the point within the rectangle.
    t = std::max(t, 0.0f);
    return Vector2(std::clamp(c.x + dx * t, rect.XMin(), rect.XMax()), std::clamp(c.y + dy * t, rect.YMin(), rect.YMax()));
}

// Maps a point of the rectangle linearly into the uv rectangle: a quarter of the way across, with
// uv.x 0.2 and uv.z 0.6, gives u = 0.3. A side of length zero uses the lower uv edge instead of
// dividing by zero.
Vector2 UvAt(const Rect& rect, const Vector4& uv, const Vector2& p)
{
    const float u = rect.width != 0.0f ? (p.x - rect.x) / rect.width : 0.0f;
    const float v = rect.height != 0.0f ? (p.y - rect.y) / rect.height : 0.0f;
    return Vector2(uv.x + (uv.z - uv.x) * u, uv.y + (uv.w - uv.y) * v);
}
} // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite)
{
    // Setting the same sprite again changes nothing, so a stored library path survives.
    if (mSprite == sprite)
    {
        return;
    }
    mSprite = std::move(sprite);
    // The new sprite need not come from the old path, so the path is dropped; SetSpritePath writes
    // its own afterwards.
    mSpritePath.clear();
    SetVerticesDirty();
}

void Image::SetSprite(Sprite* sprite)
{
    // shared_from_this needs a sprite that a shared_ptr already owns. Null becomes an empty
    // pointer and clears the image.
    SetSprite(sprite != nullptr ? sprite->shared_from_this() : std::shared_ptr<Sprite>());
}

void Image::SetSpritePath(const std::string& path)
{
    SetSprite(path.empty() ? nullptr : SpriteLibrary::Get(path));
    // Stored after SetSprite, which clears the path when the sprite changes.
    mSpritePath = path;
}

void Image::SetType(ImageType type)
{
    mType = type;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value)
{
    mPreserveAspect = value;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool value)
{
    mFillCenter = value;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method)
{
    mFillMethod = method;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin)
{
    // The range keeps PopulateFilled inside its four-entry tables. Horizontal and vertical fills
    // test just for 1, so 2 and 3 act like 0 there.
    mFillOrigin = std::clamp(origin, 0, 3);
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount)
{
    // std::clamp would let NaN through, so non-finite amounts are caught first; infinity too
    // becomes 0, not 1.
    const float clamped = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    if (clamped != mFillAmount)
    {
        mFillAmount = clamped;
        SetVerticesDirty();
    }
}

void Image::SetFillClockwise(bool value)
{
    mFillClockwise = value;
    SetVerticesDirty();
}

void Image::SetPixelsPerUnitMultiplier(float value)
{
    // The multiplier is a divisor in the border scale, so it must stay above zero; NaN and
    // infinity fall back to 1.
    mPixelsPerUnitMultiplier = std::isfinite(value) ? std::max(value, 0.01f) : 1.0f;
    SetVerticesDirty();
}

std::shared_ptr<const Texture> Image::GetMainTexture() const
{
    return mSprite != nullptr ? std::shared_ptr<const Texture>(mSprite->GetTexture()) : nullptr;
}

Vector2 Image::SpriteSize() const
{
    if (mSprite == nullptr)
    {
        return Vector2();
    }
    // At 200 pixels per unit the scale is 0.5, so a sprite 64 pixels wide measures 32 canvas
    // units.
    const float scale = REFERENCE_PIXELS_PER_UNIT / mSprite->GetPixelsPerUnit();
    return Vector2(mSprite->GetRect().width * scale, mSprite->GetRect().height * scale);
}

float Image::GetPreferredWidth() const
{
    // A sliced image asks just for its left and right borders, since its centre can stretch to
    // whatever width it gets. Borders of 12 and 12 at 100 pixels per unit with multiplier 2 give
    // 12.
    return mType == ImageType::Sliced && mSprite != nullptr
               ? (mSprite->GetBorder().x + mSprite->GetBorder().z) * REFERENCE_PIXELS_PER_UNIT /
                     mSprite->GetPixelsPerUnit() / mPixelsPerUnitMultiplier
               : SpriteSize().x;
}

float Image::GetPreferredHeight() const
{
    return mType == ImageType::Sliced && mSprite != nullptr
               ? (mSprite->GetBorder().y + mSprite->GetBorder().w) * REFERENCE_PIXELS_PER_UNIT /
                     mSprite->GetPixelsPerUnit() / mPixelsPerUnitMultiplier
               : SpriteSize().y;
}

void Image::SetNativeSize()
{
    RectTransform* rt = GetRectTransform();
    if (rt == nullptr || mSprite == nullptr)
    {
        return;
    }
    const Vector2 size = SpriteSize();
    rt->SetAnchorMax(rt->GetAnchorMin());
    rt->SetSizeDelta(size);
}

void Image::OnPopulateMesh(UiMesh& mesh, const UiPopulateContext& context)
{
    const Color32 white(255, 255, 255, 255);
    if (mSprite == nullptr)
    {
        // No sprite: a plain quad of the colour (sliced and filled forms still cut it, so bars work unskinned).
        if (mType == ImageType::Filled)
        {
            PopulateFilled(mesh, context.rect, white);
        }
        else
        {
            mesh.AddQuad(context.rect, Vector4(0.0f, 0.0f, 1.0f, 1.0f), white);
        }
        return;
    }
    switch (mType)
    {
    case ImageType::Simple:
        PopulateSimple(mesh, context.rect, white);
        break;
    case ImageType::Sliced:
        // A sprite without a border takes the simple path, where mPreserveAspect has an effect;
        // the sliced and filled builders don't read it.
        if (mSprite->HasBorder())
        {
            PopulateSliced(mesh, context.rect, white);
        }
        else
        {
            PopulateSimple(mesh, context.rect, white);
        }
        break;
    case ImageType::Filled:
        PopulateFilled(mesh, context.rect, white);
        break;
    }
}

void Image::PopulateSimple(UiMesh& mesh, Rect rect, Color32 color) const
{
    if (mPreserveAspect)
    {
        const Vector2 size = SpriteSize();
        // Sizes of zero or less skip the fit, as the aspect ratios would divide by zero. A sprite
        // of aspect 2 in a 100 x 100 rectangle becomes 100 x 50, moved up by 25 to stay centred.
        if (size.x > 0.0f && size.y > 0.0f && rect.width > 0.0f && rect.height > 0.0f)
        {
            const float spriteAspect = size.x / size.y;
            const float rectAspect = rect.width / rect.height;
            if (spriteAspect > rectAspect)
            {
                const float h = rect.width / spriteAspect;
                rect = Rect(rect.x, rect.y + (rect.height - h) * 0.5f, rect.width, h);
            }
            else
            {
                const float w = rect.height * spriteAspect;
                rect = Rect(rect.x + (rect.width - w) * 0.5f, rect.y, w, rect.height);
            }
        }
    }
    mesh.AddQuad(rect, mSprite->GetOuterUv(), color);
}

void Image::PopulateSliced(UiMesh& mesh, const Rect& rect, Color32 color) const
{
    const float scale = REFERENCE_PIXELS_PER_UNIT / mSprite->GetPixelsPerUnit() / mPixelsPerUnitMultiplier;
    Vector4 border = mSprite->GetBorder() * scale;
    // A rectangle smaller than its borders shrinks them in proportion, so the corners never overlap.
    if (border.x + border.z > rect.width && border.x + border.z > 0.0f)
    {
        // Borders of 30 and 30 in a width of 40 shrink by two thirds to 20 each, leaving the
        // centre column no width.
        const float k = std::max(rect.width, 0.0f) / (border.x + border.z);
        border.x *= k;
        border.z *= k;
    }
    if (border.y + border.w > rect.height && border.y + border.w > 0.0f)
    {
        const float k = std::max(rect.height, 0.0f) / (border.y + border.w);
        border.y *= k;
        border.w *= k;
    }
    const Vector4 outer = mSprite->GetOuterUv();
    const Vector4 inner = mSprite->GetInnerUv();
    // Four cuts per axis bound three columns and three rows, and positions and uvs share the
    // index. The uv cuts don't shrink with the borders, so a squeezed corner still shows its whole
    // part of the sprite.
    const float xs[4] = {rect.XMin(), rect.XMin() + border.x, rect.XMax() - border.z, rect.XMax()};
    const float ys[4] = {rect.YMin(), rect.YMin() + border.y, rect.YMax() - border.w, rect.YMax()};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            if (row == 1 && column == 1 && !mFillCenter)
            {
                continue;
            }
            // Patches without area, such as the left column when that border is 0, add no quad.
            if (xs[column + 1] - xs[column] <= 0.0f || ys[row + 1] - ys[row] <= 0.0f)
            {
                continue;
            }
            mesh.AddQuad(Rect::MinMaxRect(xs[column], ys[row], xs[column + 1], ys[row + 1]),
                         Vector4(us[column], vs[row], us[column + 1], vs[row + 1]), color);
        }
    }
}

void Image::PopulateFilled(UiMesh& mesh, const Rect& rect, Color32 color) const
{
    if (mFillAmount <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f)
    {
        return;
    }
    // OnPopulateMesh also comes here without a sprite, and then the full 0 to 1 range is used.
    const Vector4 uv = mSprite != nullptr ? mSprite->GetOuterUv() : Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    if (mFillMethod == FillMethod::Horizontal || mFillMethod == FillMethod::Vertical)
    {
        Rect part = rect;
        Vector4 partUv = uv;
        if (mFillMethod == FillMethod::Horizontal)
        {
            // Position and uv are cut by the same share, so the sprite is cropped, not squeezed.
            // Amount 0.25 of width 200 from origin 1 covers the last 50 units and the last quarter
            // of the uv range.
            const float w = rect.width * mFillAmount;
            const float du = (uv.z - uv.x) * mFillAmount;
            if (mFillOrigin == 1)
            {
                part = Rect(rect.XMax() - w, rect.y, w, rect.height);
                partUv.x = uv.z - du;
            }
            else
            {
                part = Rect(rect.x, rect.y, w, rect.height);
                partUv.z = uv.x + du;
            }
        }
        else
        {
            const float h = rect.height * mFillAmount;
            const float dv = (uv.w - uv.y) * mFillAmount;
            if (mFillOrigin == 1)
            {
                part = Rect(rect.x, rect.YMax() - h, rect.width, h);
                partUv.y = uv.w - dv;
            }
            else
            {
                part = Rect(rect.x, rect.y, rect.width, h);
                partUv.w = uv.y + dv;
            }
        }
        mesh.AddQuad(part, partUv, color);
        return;
    }

    // Radial fills: the sector about the centre point, cut to the rectangle, as a fan of triangles.
    Vector2 centre = rect.Center();
    float inward = 0.0f; // direction into the rectangle, degrees
    float total = 360.0f;
    if (mFillMethod == FillMethod::Radial90)
    {
        total = 90.0f;
        static constexpr float DIAGONALS[4] = {45.0f, -45.0f, -135.0f, 135.0f};
        const Vector2 corners[4] = {Vector2(rect.XMin(), rect.YMin()), Vector2(rect.XMin(), rect.YMax()),
                                    Vector2(rect.XMax(), rect.YMax()), Vector2(rect.XMax(), rect.YMin())};
        // Corners and diagonals share the index: origin 0 is the bottom-left corner, and its 45
        // degrees point into the rectangle.
        centre = corners[mFillOrigin];
        inward = DIAGONALS[mFillOrigin];
    }
    else if (mFillMethod == FillMethod::Radial180)
    {
        total = 180.0f;
        static constexpr float NORMALS[4] = {90.0f, 0.0f, -90.0f, 180.0f};
        const Vector2 edges[4] = {Vector2(centre.x, rect.YMin()), Vector2(rect.XMin(), centre.y),
                                  Vector2(centre.x, rect.YMax()), Vector2(rect.XMax(), centre.y)};
        centre = edges[mFillOrigin];
        inward = NORMALS[mFillOrigin];
    }
    else
    {
        // The fill starts at the origin edge: bottom, left, top, right.
        static constexpr float STARTS[4] = {-90.0f, 180.0f, 90.0f, 0.0f};
        inward = STARTS[mFillOrigin];
    }
    // Clockwise turns by decreasing angle. Radial 90 and 180 start at one side of their sector, 360 at its origin.
    const float direction = mFillClockwise ? -1.0f : 1.0f;
    // Radial90 at origin 0 clockwise starts at 45 + 45 = 90 degrees, straight up, and turns down
    // to 0; counter-clockwise it runs from 0 to 90.
    const float start = mFillMethod == FillMethod::Radial360 ? inward : inward - direction * total * 0.5f;
    const float sweep = total * mFillAmount;

    struct Point
    {
        float angle;
        Vector2 p;
    };
    std::vector<Point> points;
    // Point angles are measured from the start in the turning direction, so they grow from 0 to
    // the sweep for either direction.
    points.push_back(Point{0.0f, ExitPoint(rect, centre, start)});
    const Vector2 corners[4] = {Vector2(rect.XMin(), rect.YMin()), Vector2(rect.XMin(), rect.YMax()),
                                Vector2(rect.XMax(), rect.YMax()), Vector2(rect.XMax(), rect.YMin())};
    for (const Vector2& corner : corners)
    {
        const Vector2 d = corner - centre;
        // In a Radial90 fill one corner is the centre itself and has no direction to measure.
        if (d.x * d.x + d.y * d.y < 1e-8f)
        {
            continue;
        }
        float relative = (std::atan2(d.y, d.x) / DEGREES - start) * direction;
        // std::fmod keeps the sign of its input, so 360 is added and the remainder taken again:
        // -225 becomes 135.
        relative = std::fmod(std::fmod(relative, 360.0f) + 360.0f, 360.0f);
        // Corners at the two ends of the sector are left out, as the exit points already stand
        // there. In a square, a clockwise Radial360 from the bottom at amount 0.25 sweeps 90
        // degrees and takes in just the bottom-left corner, at 45.
        if (relative > 1e-3f && relative < sweep - 1e-3f)
        {
            points.push_back(Point{relative, corner});
        }
    }
    // The corner table isn't in turning order, and the fan needs its rim in order. The start point
    // stays in front.
    std::sort(points.begin() + 1, points.end(), [](const Point& a, const Point& b) { return a.angle < b.angle; });
    points.push_back(Point{sweep, ExitPoint(rect, centre, start + direction * sweep)});

    // The mesh may already hold vertices, so the index of the centre is taken before it is added;
    // the rim points follow it directly.
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(UiVertex{centre, UvAt(rect, uv, centre), color});
    for (const Point& point : points)
    {
        mesh.vertices.push_back(UiVertex{point.p, UvAt(rect, uv, point.p), color});
    }
    mesh.AddFan(first);
}

} // namespace korveld::engine
