/*
 * Paints a top-down map of an area into an in-memory RGBA buffer and can store it as a PNG. The
 * pixels live in one Canvas, which the passes paint over in turn: shaded relief, forests, forest
 * shadows, then course lines. The order matters, since relief overwrites each pixel and the
 * shadows read the forest mask that the forest pass fills. Ground positions are Vector2 values
 * whose y holds the area's z. Unusable forest outlines and courses that fail to parse are left
 * out, while encoding and file errors reach the caller as a failed Result.
 */
#include "apps/contentbuilder/AreaPictureContent.h"

#include "engine/core/Log.h"
#include "engine/math/PerlinNoise.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/ImageCodec.h"
#include "game/model/TrackDefinition.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace korveld::content
{

using engine::Vector2;
using engine::Vector3;
using nlohmann::json;

namespace
{

struct Rgb
{
    // Channels nominally run from 0 to 1; they stay floats through all blending and are clamped
    // and rounded only in Canvas::Rgba.
    float r, g, b;
};

constexpr Rgb SNOW{0.96f, 0.975f, 1.0f};
constexpr Rgb SNOW_SHADE{0.52f, 0.6f, 0.76f};
constexpr Rgb FOREST{0.12f, 0.29f, 0.21f};
constexpr Rgb COURSE{0.2f, 0.5f, 0.93f};
/// Light from the left and a little from below the picture, so the main slope (facing the bottom) is lit and
/// ridges and hollows show on it.
const Vector3 LIGHT = Vector3(-0.55f, 1.0f, -0.3f).Normalized();
/// The relief is drawn steeper than it is: at this scale the slopes would otherwise look flat.
constexpr float RELIEF = 2.5f;
/// Share of a forest's pixels that are trees; the rest is snow between them.
constexpr float TREE_COVER = 0.93f;
/// Size of the clumps that make a forest's crown look uneven, metres.
constexpr float CLUMP = 14.0f;
// Measured in picture pixels, unlike CLUMP, so a course line is equally thick whatever the area's
// size.
constexpr float COURSE_HALF_WIDTH = 1.6f;

// Linear blend: t = 0 gives a, t = 1 gives b. t is not clamped here, so callers must keep it
// within 0 to 1.
Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(const Rgb& c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

/// A stable value in [0, 1) for a pixel, the same on every build.
float PixelNoise(int x, int y)
{
    // Unsigned arithmetic makes the overflow of these products well defined: it wraps. Negative
    // signed overflow rules would not give that promise.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps the low 16 bits, so the largest result is 65535 / 65536 and 1 is not reached.
    return static_cast<float>(h & 0xffffu) / 65536.0f;
}

// Even-odd test: counts the edges crossed by a ray from the point towards larger x. In a square
// from 0 to 10, the point (5, 5) crosses only the edge at x = 10, so the flag flips once and ends
// true.
bool Inside(const std::vector<Vector2>& outline, float x, float z)
{
    bool inside = false;
    // j trails i by one corner and starts at the last, which closes the outline. For an empty
    // outline size() - 1 wraps round, but the loop body does not run.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
    {
        const Vector2& a = outline[i];
        const Vector2& b = outline[j];
        // The first condition holds only when the edge's ends lie on different sides of z, so b.y
        // - a.y cannot be zero in the division. It also counts a corner shared by two edges
        // consistently.
        if ((a.y > z) != (b.y > z) && x < (b.x - a.x) * (z - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

/// The forest outlines of the area's world; entries that are not outlines of at least three corners are skipped.
std::vector<std::vector<Vector2>> ForestOutlines(const json& area)
{
    std::vector<std::vector<Vector2>> outlines;
    const auto world = area.find("world");
    if (world == area.end() || !world->is_object() || !world->contains("forests"))
        return outlines;
    // Indexing a const json object with a missing key is undefined, hence the contains checks
    // before each lookup.
    const json& forests = (*world)["forests"];
    if (!forests.is_object() || !forests.contains("areas") || !forests["areas"].is_array())
        return outlines;
    for (const json& forest : forests["areas"])
    {
        if (!forest.is_object() || !forest.contains("outline") || !forest["outline"].is_array())
            continue;
        std::vector<Vector2> outline;
        for (const json& corner : forest["outline"])
        {
            if (!corner.is_array() || corner.size() != 2 || !corner[0].is_number() || !corner[1].is_number())
            {
                // One malformed corner discards the whole outline: emptied, it fails the
                // three-corner test below, so no forest is drawn from half its corners.
                outline.clear();
                break;
            }
            outline.emplace_back(corner[0].get<float>(), corner[1].get<float>());
        }
        if (outline.size() >= 3)
            outlines.push_back(std::move(outline));
    }
    return outlines;
}

// Holds the picture's colours and a same-sized mask of tree pixels, and converts between ground
// metres and pixels. It keeps a reference to the terrain settings, which must outlive it.
class Canvas
{
public:
    // The area's full depth fills the picture's height, and its width is centred. With sizeZ 3400
    // and sizeX 3000 a pixel is 10 m and mLeft is 1500 - 2000 = -500, so the picture spans x from
    // -500 to 3500. The initialisers build on one another, so the members' declaration order must
    // stay as it is.
    Canvas(const AreaTerrainSettings& terrain)
        : mTerrain(terrain), mMetresPerPixel(terrain.sizeZ / static_cast<float>(AREA_PICTURE_HEIGHT)),
          mLeft(terrain.sizeX * 0.5f - AREA_PICTURE_WIDTH * 0.5f * mMetresPerPixel),
          mPixels(static_cast<std::size_t>(AREA_PICTURE_WIDTH) * AREA_PICTURE_HEIGHT), mForest(mPixels.size(), false)
    {
    }

    /// Ground position of a pixel's centre.
    Vector2 Ground(int x, int y) const
    {
        // Rows count downwards while z grows upwards, so z is subtracted from sizeZ; Pixel inverts
        // this.
        return {mLeft + (static_cast<float>(x) + 0.5f) * mMetresPerPixel,
                mTerrain.sizeZ - (static_cast<float>(y) + 0.5f) * mMetresPerPixel};
    }
    /// Pixel position (continuous, centres at .5) of a ground position.
    Vector2 Pixel(float gx, float gz) const
    {
        return {(gx - mLeft) / mMetresPerPixel, (mTerrain.sizeZ - gz) / mMetresPerPixel};
    }

    /// Lightness of the relief at a ground position: 1 where the ground is flat, more where it faces the light.
    float Light(float gx, float gz) const
    {
        const float step = mMetresPerPixel;
        // Central differences one pixel to each side give the slope in metres per metre.
        const float dx = (AreaHeight(mTerrain, gx + step, gz) - AreaHeight(mTerrain, gx - step, gz)) / (2.0f * step);
        const float dz = (AreaHeight(mTerrain, gx, gz + step) - AreaHeight(mTerrain, gx, gz - step)) / (2.0f * step);
        const Vector3 normal = Vector3(-dx * RELIEF, 1.0f, -dz * RELIEF).Normalized();
        // Dividing by LIGHT.y makes flat ground, whose normal is (0, 1, 0), come out as exactly 1.
        return Vector3::Dot(normal, LIGHT) / LIGHT.y;
    }

    void DrawRelief()
    {
        for (int y = 0; y < AREA_PICTURE_HEIGHT; ++y)
        {
            for (int x = 0; x < AREA_PICTURE_WIDTH; ++x)
            {
                const Vector2 g = Ground(x, y);
                const float light = std::clamp(Light(g.x, g.y), 0.0f, 1.25f);
                // Light 0 still keeps 15% snow colour, and light 1 gives plain SNOW. Beyond 1 the
                // colour moves on towards white, at most halfway, as (1.25 - 1) * 2 = 0.5.
                Rgb c = Mix(SNOW_SHADE, SNOW, std::min(1.0f, 0.15f + 0.85f * light));
                if (light > 1.0f)
                    c = Mix(c, Rgb{1.0f, 1.0f, 1.0f}, (light - 1.0f) * 2.0f);
                // Beyond the area's edges the mountains go on, dimmer and greyer.
                if (g.x < 0.0f || g.x > mTerrain.sizeX)
                    c = Mix(Scale(c, 0.8f), Rgb{0.55f, 0.6f, 0.68f}, 0.3f);
                At(x, y) = c;
            }
        }
    }

    // Needs a non-empty outline, which ForestOutlines guarantees. Only the outline's bounding box,
    // cut to the picture, is tested pixel by pixel.
    void DrawForest(const std::vector<Vector2>& outline)
    {
        float minX = outline[0].x, maxX = outline[0].x, minZ = outline[0].y, maxZ = outline[0].y;
        for (const Vector2& p : outline)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.y);
            maxZ = std::max(maxZ, p.y);
        }
        // The largest z is the top row because the picture's y axis is flipped.
        const Vector2 topLeft = Pixel(minX, maxZ);
        const Vector2 bottomRight = Pixel(maxX, minZ);
        for (int y = std::max(0, static_cast<int>(topLeft.y));
             y <= std::min(AREA_PICTURE_HEIGHT - 1, static_cast<int>(bottomRight.y)); ++y)
        {
            for (int x = std::max(0, static_cast<int>(topLeft.x));
                 x <= std::min(AREA_PICTURE_WIDTH - 1, static_cast<int>(bottomRight.x)); ++x)
            {
                const Vector2 g = Ground(x, y);
                if (!Inside(outline, g.x, g.y) || PixelNoise(x, y) >= TREE_COVER)
                    continue;
                const float light = std::clamp(Light(g.x, g.y), 0.0f, 1.25f);
                const float clump = engine::PerlinNoise::Noise(g.x / CLUMP, g.y / CLUMP);
                // Swapping the noise arguments gives a tint that mostly differs from the value
                // that just decided whether a tree stands here.
                At(x, y) = Scale(FOREST, 0.7f + 0.3f * light + 0.45f * clump + 0.15f * PixelNoise(y, x));
                // Gaps between trees stay unmarked, so they remain snow and can receive shadows.
                mForest[Index(x, y)] = true;
            }
        }
    }

    /// The trees throw short shadows away from the light onto the snow beside them.
    void DrawForestShadows()
    {
        for (int y = 0; y < AREA_PICTURE_HEIGHT; ++y)
        {
            // The light comes from the left, so shadows fall one or two pixels to the right, the
            // second fainter. Stopping at x = 2 keeps x - 2 inside the row.
            for (int x = AREA_PICTURE_WIDTH - 1; x >= 2; --x)
            {
                if (mForest[Index(x, y)])
                    continue;
                if (mForest[Index(x - 1, y)])
                    At(x, y) = Mix(At(x, y), SNOW_SHADE, 0.55f);
                else if (mForest[Index(x - 2, y)])
                    At(x, y) = Mix(At(x, y), SNOW_SHADE, 0.25f);
            }
        }
    }

    /// A line along the ground through `points`, with soft edges.
    void DrawLine(const std::vector<Vector2>& points, const Rgb& colour, float halfWidth)
    {
        // Each pair of neighbouring points is drawn as its own segment; fewer than two points draw
        // nothing.
        for (std::size_t i = 1; i < points.size(); ++i)
        {
            const Vector2 a = Pixel(points[i - 1].x, points[i - 1].y);
            const Vector2 b = Pixel(points[i].x, points[i].y);
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - halfWidth - 1.0f)));
            const int x1 =
                std::min(AREA_PICTURE_WIDTH - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + halfWidth + 1.0f)));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - halfWidth - 1.0f)));
            const int y1 =
                std::min(AREA_PICTURE_HEIGHT - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + halfWidth + 1.0f)));
            const Vector2 ab = b - a;
            // The floor avoids dividing by zero when two points coincide; the segment then becomes
            // a round dot.
            const float length2 = std::max(1e-6f, Vector2::Dot(ab, ab));
            for (int y = y0; y <= y1; ++y)
            {
                for (int x = x0; x <= x1; ++x)
                {
                    const Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    // Position of the closest point on the segment, clamped so the ends are
                    // rounded off.
                    const float t = std::clamp(Vector2::Dot(p - a, ab) / length2, 0.0f, 1.0f);
                    const Vector2 d = p - (a + ab * t);
                    // With a half width of 1.6, pixels up to 1.1 from the centre line are fully
                    // covered, one at 1.6 is half covered and from 2.1 on nothing is drawn.
                    const float cover = std::clamp(halfWidth + 0.5f - std::sqrt(Vector2::Dot(d, d)), 0.0f, 1.0f);
                    if (cover > 0.0f)
                        At(x, y) = Mix(At(x, y), colour, cover);
                }
            }
        }
    }

    std::vector<std::uint8_t> Rgba() const
    {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(mPixels.size() * 4);
        auto channel = [](float v)
        { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        for (const Rgb& c : mPixels)
        {
            bytes.push_back(channel(c.r));
            bytes.push_back(channel(c.g));
            bytes.push_back(channel(c.b));
            bytes.push_back(255);
        }
        return bytes;
    }

private:
    static std::size_t Index(int x, int y)
    {
        // Row by row, top row first, with no bounds check: callers keep x and y inside the
        // picture.
        return static_cast<std::size_t>(y) * AREA_PICTURE_WIDTH + static_cast<std::size_t>(x);
    }
    Rgb& At(int x, int y) { return mPixels[Index(x, y)]; }

    const AreaTerrainSettings& mTerrain;
    float mMetresPerPixel;
    float mLeft;
    std::vector<Rgb> mPixels;
    std::vector<bool> mForest;
};

} // namespace

std::vector<std::uint8_t> DrawAreaPicture(const json& area, const AreaTerrainSettings& terrain,
                                          const std::vector<SampleCourse>& courses)
{
    Canvas canvas(terrain);
    canvas.DrawRelief();
    for (const auto& outline : ForestOutlines(area))
        canvas.DrawForest(outline);
    canvas.DrawForestShadows();
    for (const SampleCourse& course : courses)
    {
        // A course that does not parse costs only its own line and a warning, not the whole
        // picture.
        auto definition = TrackDefinition::FromText(course.text);
        if (!definition)
        {
            engine::Log::Warning("area picture: course " + course.name + " left out: " + definition.Error());
            continue;
        }
        std::vector<Vector2> line;
        for (const auto& point : definition.Value().ControlPoints())
            line.push_back(point->Position2d());
        canvas.DrawLine(line, COURSE, COURSE_HALF_WIDTH);
    }
    return canvas.Rgba();
}

engine::Result<void> BuildAreaPicture(const json& area, const AreaTerrainSettings& terrain,
                                      const std::vector<SampleCourse>& courses, const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> rgba = DrawAreaPicture(area, terrain, courses);
    // Encoding comes before any file access, so a failure here leaves an existing picture
    // untouched.
    auto png = engine::ImageCodec::EncodePng(AREA_PICTURE_WIDTH, AREA_PICTURE_HEIGHT, rgba);
    if (!png)
        return engine::Result<void>::Fail("area picture " + file.string() + ": " + png.Error());
    std::error_code error;
    // The error_code overload reports failure without throwing, and a directory that already
    // exists is not an error.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return engine::Result<void>::Fail("cannot create " + file.parent_path().string() + ": " + error.message());
    const auto& bytes = png.Value();
    // The view only borrows the encoded bytes, which png keeps alive until the write returns.
    return engine::AtomicFile::Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                     0644);
}

} // namespace korveld::content
