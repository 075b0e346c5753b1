/*
 * Draws interface triangles into a caller's float image on the CPU. Draw reduces a batch to a clip
 * range in whole pixels, then turns each triangle into three edge functions whose values at a
 * pixel centre serve both as the inside test and as the blend weights. Those weights mix the
 * vertex colours and texture coordinates, the sampled texel multiplies the colour, and the result
 * is blended over the image. Later triangles cover earlier ones, so list order matters.
 */
#include "engine/render/UiRasterizer.h"

#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
struct Edge
{
    // Coefficients of a * x + b * y + c, which is positive to the left of the edge, zero on it and
    // negative to the right. The edge (0, 0) to (4, 0) gives 0, 4, 0, so the point (1, 2) scores
    // 8.
    float a, b, c;
    /// Pixels exactly on the edge belong to the triangle whose edge runs this way, so two triangles sharing an
    /// edge never both draw it (the test is antisymmetric in the edge's direction).
    bool owns;
};

Edge MakeEdge(const Vector2& from, const Vector2& to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // In a counter-clockwise triangle the owned edges are those running up (right side) or exactly
    // leftwards (flat top).
    return Edge{-dy, dx, dy * from.x - dx * from.y, dy > 0.0f || (dy == 0.0f && dx < 0.0f)};
}

bool Inside(const Edge& e, float value)
{
    return value > 0.0f || (value == 0.0f && e.owns);
}

Color Mix(const Color& a, const Color& b, const Color& c, float wa, float wb, float wc)
{
    return Color(a.r * wa + b.r * wb + c.r * wc, a.g * wa + b.g * wb + c.g * wc, a.b * wa + b.b * wb + c.b * wc,
                 a.a * wa + b.a * wb + c.a * wc);
}
} // namespace

Color UiRasterizer::SampleTexture(const Texture& texture, float u, float v)
{
    // The readable check comes first because a refused read would log an error for each pixel and
    // answer transparent black, hiding the triangle. White leaves the vertex colour unchanged when
    // multiplied.
    if (const auto* texture2d = dynamic_cast<const Texture2D*>(&texture); texture2d != nullptr && texture2d->IsReadable())
    {
        return texture2d->GetPixelBilinear(u, v);
    }
    return Color::White();
}

void UiRasterizer::Draw(const UiDrawList& list, std::vector<Color>& pixels, int width, int height,
                        const Sampler& sampler)
{
    // The pixel index below relies on this size match; on a mismatch the image is left untouched.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
        return;
    }
    // Calling an empty std::function throws, so the default takes its place here.
    const Sampler& sample = sampler ? sampler : Sampler(&UiRasterizer::SampleTexture);
    for (const UiDrawBatch& batch : list.batches)
    {
        int clipX0 = 0, clipY0 = 0, clipX1 = width, clipY1 = height;
        if (batch.clipped)
        {
            // A pixel is kept when its centre lies inside the clip rectangle, as a GL scissor of the rounded
            // rectangle keeps it.
            clipX0 = std::max(clipX0, static_cast<int>(std::lround(batch.clipRect.XMin())));
            clipY0 = std::max(clipY0, static_cast<int>(std::lround(batch.clipRect.YMin())));
            // Upper bounds are exclusive: XMin 2.4 and XMax 5.6 round to 2 and 6, keeping columns
            // 2 to 5 with centres 2.5 to 5.5. An empty range simply draws nothing.
            clipX1 = std::min(clipX1, static_cast<int>(std::lround(batch.clipRect.XMax())));
            clipY1 = std::min(clipY1, static_cast<int>(std::lround(batch.clipRect.YMax())));
        }
        const std::uint32_t end = std::min<std::uint32_t>(batch.firstIndex + batch.indexCount,
                                                          static_cast<std::uint32_t>(list.indices.size()));
        // A trailing one or two indices form no triangle and are dropped: 7 indices from 0 draw
        // two triangles.
        for (std::uint32_t i = batch.firstIndex; i + 2 < end; i += 3)
        {
            const std::uint32_t i0 = list.indices[i], i1 = list.indices[i + 1], i2 = list.indices[i + 2];
            if (i0 >= list.vertices.size() || i1 >= list.vertices.size() || i2 >= list.vertices.size())
            {
                continue;
            }
            const UiVertex* v0 = &list.vertices[i0];
            const UiVertex* v1 = &list.vertices[i1];
            const UiVertex* v2 = &list.vertices[i2];
            float area = (v1->position.x - v0->position.x) * (v2->position.y - v0->position.y) -
                         (v2->position.x - v0->position.x) * (v1->position.y - v0->position.y);
            // A zero area would divide by zero below. A NaN or infinite coordinate makes the area
            // non-finite, so it stops here before the casts to int.
            if (area == 0.0f || !std::isfinite(area))
            {
                continue;
            }
            if (area < 0.0f)
            {
                // Swapping two corners makes a clockwise triangle counter-clockwise, so both
                // windings are drawn and inside is positive for all three edges. Colours and
                // texture coordinates are read through the swapped pointers and stay with their
                // corners.
                std::swap(v1, v2);
                area = -area;
            }
            // Each edge lies opposite the corner of the same number, so its value grows towards
            // that corner.
            const Edge e0 = MakeEdge(v1->position, v2->position);
            const Edge e1 = MakeEdge(v2->position, v0->position);
            const Edge e2 = MakeEdge(v0->position, v1->position);
            const float minX = std::min({v0->position.x, v1->position.x, v2->position.x});
            const float maxX = std::max({v0->position.x, v1->position.x, v2->position.x});
            const float minY = std::min({v0->position.y, v1->position.y, v2->position.y});
            const float maxY = std::max({v0->position.y, v1->position.y, v2->position.y});
            // Bounding box cut to the clip range, which also keeps the pixel index inside the
            // image.
            const int x0 = std::max(clipX0, static_cast<int>(std::floor(minX)));
            const int x1 = std::min(clipX1, static_cast<int>(std::ceil(maxX)));
            const int y0 = std::max(clipY0, static_cast<int>(std::floor(minY)));
            const int y1 = std::min(clipY1, static_cast<int>(std::ceil(maxY)));
            const Color c0 = v0->color.ToColor(), c1 = v1->color.ToColor(), c2 = v2->color.ToColor();
            for (int y = y0; y < y1; ++y)
            {
                const float py = static_cast<float>(y) + 0.5f;
                for (int x = x0; x < x1; ++x)
                {
                    const float px = static_cast<float>(x) + 0.5f;
                    const float w0 = e0.a * px + e0.b * py + e0.c;
                    const float w1 = e1.a * px + e1.b * py + e1.c;
                    const float w2 = e2.a * px + e2.b * py + e2.c;
                    if (!Inside(e0, w0) || !Inside(e1, w1) || !Inside(e2, w2))
                    {
                        continue;
                    }
                    // The three values add up to area, twice the triangle's surface. For (0, 0),
                    // (4, 0), (0, 4) area is 16, and the centre (0.5, 0.5) scores 12, 2 and 2,
                    // giving weights 0.75, 0.125 and 0.125.
                    const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
                    Color color = Mix(c0, c1, c2, b0, b1, b2);
                    if (batch.texture != nullptr)
                    {
                        const float u = v0->uv.x * b0 + v1->uv.x * b1 + v2->uv.x * b2;
                        const float v = v0->uv.y * b0 + v1->uv.y * b1 + v2->uv.y * b2;
                        const Color texel = sample(*batch.texture, u, v);
                        color = Color(color.r * texel.r, color.g * texel.g, color.b * texel.b, color.a * texel.a);
                    }
                    const float alpha = std::clamp(color.a, 0.0f, 1.0f);
                    if (alpha <= 0.0f)
                    {
                        continue;
                    }
                    Color& dst = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)];
                    const float keep = 1.0f - alpha;
                    // The source is straight alpha and is multiplied here; dst is already
                    // premultiplied, so it is only scaled by keep. White at alpha 0.5 over opaque
                    // black gives 0.5 grey with alpha 1.
                    dst = Color(color.r * alpha + dst.r * keep, color.g * alpha + dst.g * keep,
                                color.b * alpha + dst.b * keep, alpha + dst.a * keep);
                }
            }
        }
    }
}

} // namespace korveld::engine
