/*
 * Draws triangle meshes in software into a grid of small orthographic views and turns the result
 * into one texture. The constructor fixes the grid and allocates one supersampled colour buffer,
 * which the later calls share. PaintTile finds a tile's place in it and runs PaintView twice, for
 * front and side, each run with a depth buffer of its own. Finish averages the samples into pixels
 * and colours the transparent ones, so it belongs after the last PaintTile.
 */
#include "apps/contentbuilder/BillboardAtlas.h"

#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korveld::content
{

using engine::Color;
using engine::Vector3;

namespace
{
/// Samples per pixel along each axis.
constexpr int SUPERSAMPLE = 2;
/// Shading of the painted views: ambient share and the light's direction (towards the light, in view space:
/// x right, y up, z towards the viewer).
constexpr float AMBIENT = 0.58f;
const Vector3 LIGHT = Vector3(-0.35f, 0.75f, 0.55f).Normalized();
} // namespace

// The samples start transparent, which is how Finish recognises uncovered ones. With 4 × 2 tiles
// and 64 × 64 views the atlas is 512 × 128 pixels and holds 1024 × 256 samples. mSamples is sized
// from mWidth and mHeight, so it must stay declared after them.
BillboardAtlas::BillboardAtlas(int tilesX, int tilesY, int viewWidth, int viewHeight)
    : mTilesX(tilesX), mViewWidth(viewWidth), mViewHeight(viewHeight), mWidth(2 * viewWidth * tilesX),
      mHeight(viewHeight * tilesY),
      mSamples(static_cast<std::size_t>(mWidth * SUPERSAMPLE) * static_cast<std::size_t>(mHeight * SUPERSAMPLE),
               Color(0.0f, 0.0f, 0.0f, 0.0f))
{
}

void BillboardAtlas::PaintTile(int tile, const engine::Mesh& mesh, const Vector3& size)
{
    // With 4 tiles per row, tile 6 is column 2, row 1: its front view starts at x = 4 view widths,
    // its side view at 5.
    const int column = tile % mTilesX;
    const int row = tile / mTilesX;
    PaintView(mesh, size, false, 2 * mViewWidth * column, mViewHeight * row);
    PaintView(mesh, size, true, 2 * mViewWidth * column + mViewWidth, mViewHeight * row);
}

// x0 and y0 are final pixels, while the work inside is done in samples. `size` needs positive
// extents, since the coordinates are divided by them.
void BillboardAtlas::PaintView(const engine::Mesh& mesh, const Vector3& size, bool side, int x0, int y0)
{
    const int w = mViewWidth * SUPERSAMPLE;
    const int h = mViewHeight * SUPERSAMPLE;
    const int stride = mWidth * SUPERSAMPLE;
    const float across = side ? size.z : size.x;
    std::vector<float> depth(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                             std::numeric_limits<float>::infinity());
    // View space: horizontal, vertical, towards the viewer.
    auto toView = [side](const Vector3& p) { return side ? Vector3(p.z, p.y, p.x) : Vector3(p.x, p.y, -p.z); };
    const auto& vertices = mesh.GetVertices();
    const auto& colors = mesh.GetColors();
    const std::vector<int> triangles = mesh.GetTriangles();
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const int i[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        Vector3 v[3];
        float sx[3];
        float sy[3];
        for (int k = 0; k < 3; ++k)
        {
            v[k] = toView(vertices[static_cast<std::size_t>(i[k])]);
            // With a width of 4 and w = 128, x = -2, 0 and 2 land at 0, 64 and 128. Vertically, y
            // = 0 is the bottom edge of the view.
            sx[k] = (v[k].x / across + 0.5f) * static_cast<float>(w);
            sy[k] = v[k].y / size.y * static_cast<float>(h);
        }
        Vector3 n = Vector3::Cross(v[1] - v[0], v[2] - v[0]).Normalized();
        if (n.z < 0.0f)
        {
            n = -n; // both faces are drawn: shade the one that faces the viewer
        }
        // Stays between 0.58 and 1: a dot product of 0.5 gives 0.58 + 0.42 × 0.5 = 0.79.
        const float shade = AMBIENT + (1.0f - AMBIENT) * std::max(0.0f, Vector3::Dot(n, LIGHT));
        // The first corner's colour serves the whole triangle. The alpha of 1 below marks a sample
        // as covered.
        const Color base = colors.empty() ? Color::White() : colors[static_cast<std::size_t>(i[0])];
        const Color lit(base.r * shade, base.g * shade, base.b * shade, 1.0f);
        // Twice the signed area, negative for one winding. The weights below are divided by it,
        // sign included, so both windings pass the same inside test. Edge-on triangles are
        // skipped, as their area would be a near-zero divisor.
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-9f)
        {
            continue;
        }
        // Clamping to the view cuts off geometry outside the box, so it cannot spill into a
        // neighbouring view.
        const int minX = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int maxX = std::min(w - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int minY = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int maxY = std::min(h - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = minY; y <= maxY; ++y)
        {
            for (int x = minX; x <= maxX; ++x)
            {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float b0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const float b1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const float b2 = 1.0f - b0 - b1;
                if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f)
                {
                    continue;
                }
                // Nearer to the viewer: larger view z.
                const float z = -(b0 * v[0].z + b1 * v[1].z + b2 * v[2].z);
                const std::size_t d =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                // At equal depth the triangle drawn first keeps the sample.
                if (z >= depth[d])
                {
                    continue;
                }
                depth[d] = z;
                mSamples[static_cast<std::size_t>(y0 * SUPERSAMPLE + y) * static_cast<std::size_t>(stride) +
                         static_cast<std::size_t>(x0 * SUPERSAMPLE + x)] = lit;
            }
        }
    }
}

std::shared_ptr<engine::Texture2D> BillboardAtlas::Finish(const std::string& name) const
{
    auto texture = std::make_shared<engine::Texture2D>(mWidth, mHeight);
    texture->SetName(name);
    const int stride = mWidth * SUPERSAMPLE;
    std::vector<Color> pixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight));
    for (int y = 0; y < mHeight; ++y)
    {
        for (int x = 0; x < mWidth; ++x)
        {
            Color sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int sy = 0; sy < SUPERSAMPLE; ++sy)
            {
                for (int sx = 0; sx < SUPERSAMPLE; ++sx)
                {
                    const Color& c =
                        mSamples[static_cast<std::size_t>(y * SUPERSAMPLE + sy) * static_cast<std::size_t>(stride) +
                                 static_cast<std::size_t>(x * SUPERSAMPLE + sx)];
                    // Weighting by alpha keeps edges from darkening: one red sample out of four
                    // ends as full red with alpha 0.25.
                    sum = Color(sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a);
                }
            }
            const float n = static_cast<float>(SUPERSAMPLE * SUPERSAMPLE);
            pixels[static_cast<std::size_t>(y * mWidth + x)] =
                sum.a > 0.0f ? Color(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n) : Color(0, 0, 0, 0);
        }
    }
    // Transparent pixels take the colour of the nearest covered pixel of their row (alpha stays 0).
    for (int y = 0; y < mHeight; ++y)
    {
        Color* row = &pixels[static_cast<std::size_t>(y * mWidth)];
        int last = -1;
        for (int x = 0; x < mWidth; ++x)
        {
            if (row[x].a > 0.0f)
            {
                // With covered pixels at 2 and 7 the fill starts at (2 + 7) / 2 + 1 = 5, so 5 and
                // 6 take the colour of 7 while 3 and 4 keep that of 2. Before the first covered
                // pixel it starts at 0.
                for (int fill = (last < 0 ? 0 : (last + x) / 2 + 1); fill < x; ++fill)
                {
                    row[fill] = Color(row[x].r, row[x].g, row[x].b, 0.0f);
                }
                last = x;
            }
            else if (last >= 0)
            {
                row[x] = Color(row[last].r, row[last].g, row[last].b, 0.0f);
            }
        }
    }
    (void)texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}

} // namespace korveld::content
