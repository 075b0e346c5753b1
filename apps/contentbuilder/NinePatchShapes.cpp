/*
 * Draws the interface's basic widget pictures in code, so that no image files are needed for them.
 * Each shape is a function that gives a brightness and an alpha for a pixel centre; Paint runs it
 * over the picture and stores the result as grey, which leaves the colour to a tint. Most edges
 * come from signed distances turned into alpha by Coverage. Rows count upwards, so y = 0 is the
 * bottom of a shape. Stretchable shapes also carry a border that marks the parts to keep unscaled.
 */
#include "apps/contentbuilder/NinePatchShapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
/// Signed distance from (px, py) to a rounded rectangle [x0, x1] x [y0, y1] with corner radius r (negative inside).
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r)
{
    // The box is shrunk by r to an inner rectangle, the distance is measured to that, and r is
    // taken off again, which rounds the corners. r must not exceed half the shorter side, or the
    // inner half sizes turn negative. For a box from 0.5 to 47.5 with r = 14, the centre gives
    // -9.5 - 14 = -23.5, its distance to the nearest side.
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r;
    const float hy = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs(px - cx) - hx;
    const float qy = std::fabs(py - cy) - hy;
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

/// Coverage of a pixel by the inside of a distance field (one pixel of anti-aliasing).
float Coverage(float distance)
{
    // A pixel centre exactly on the edge gets 0.5; half a pixel inside it is 1 and half a pixel
    // outside it is 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Turns a value from 0 to 1 into a byte, rounding to the nearest: 0.82 * 255 = 209.1 gives 209.
// Values out of range are clamped first, as the cast would wrap them.
std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

/// Fills a picture from a function of the pixel centre giving brightness and alpha.
PixelImage Paint(int width, int height, const std::function<void(float x, float y, float& value, float& alpha)>& shade)
{
    PixelImage image(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // A shade that leaves its outputs alone yields a transparent white pixel.
            float value = 1.0f;
            float alpha = 0.0f;
            shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, value, alpha);
            const std::uint8_t v = Byte(value);
            image.At(x, y) = Color32(v, v, v, Byte(alpha));
        }
    }
    image.BleedColors();
    return image;
}

// Makes a square rounded box whose edge ring and vertical shading are baked in as brightness.
// `borderShade` is the ring's brightness, and a `borderWidth` of 0 leaves the ring out.
GeneratedSprite RoundedBox(const std::string& path, int size, float radius, float borderShade, float borderWidth,
                           float topLight, float bottomShade)
{
    const float s = static_cast<float>(size);
    GeneratedSprite sprite;
    sprite.path = path;
    sprite.image = Paint(size, size,
                         [=](float x, float y, float& value, float& alpha)
                         {
                             // The box is inset by half a pixel, so its edge runs through the
                             // centres of the outermost pixels and they come out half covered.
                             const float d = RoundedRectDistance(x, y, 0.5f, 0.5f, s - 0.5f, s - 0.5f, radius);
                             alpha = Coverage(d);
                             // A slight vertical sheen: lighter at the top, darker at the bottom, and an edge ring.
                             const float t = y / s;
                             // t is near 0 at the bottom and near 1 at the top. With a bottomShade
                             // of 0.16 the brightness rises from about 0.84 to 1.
                             value = 1.0f - bottomShade * (1.0f - t) + topLight * t;
                             if (borderWidth > 0.0f && d > -borderWidth)
                             {
                                 // The ring fades in over one pixel. With width 1.5 and shade 0.82
                                 // on white, d = 0 gives 0.82, d = -1 gives 0.91 and d = -2 stays
                                 // 1.
                                 const float ring = std::clamp(d + borderWidth, 0.0f, 1.0f);
                                 value = value * (1.0f - ring) + borderShade * ring;
                             }
                             value = std::clamp(value, 0.0f, 1.0f);
                         });
    // The border has to hold the whole corner curve and the ring. The panel's is 14 + 2 = 16,
    // which leaves 16 of its 48 pixels to stretch.
    const float b = std::ceil(radius) + 2.0f;
    sprite.border = Vector4(b, b, b, b);
    return sprite;
}
} // namespace

std::vector<GeneratedSprite> GenerateNinePatchShapes()
{
    std::vector<GeneratedSprite> shapes;
    shapes.push_back(RoundedBox("ui/widgets/panel", 48, 14.0f, 0.82f, 1.5f, 0.0f, 0.0f));
    shapes.push_back(RoundedBox("ui/widgets/button", 40, 10.0f, 0.72f, 1.5f, 0.0f, 0.16f));
    shapes.push_back(RoundedBox("ui/widgets/field", 36, 8.0f, 0.62f, 2.0f, 0.0f, 0.0f));
    shapes.push_back(RoundedBox("ui/widgets/checkbox", 32, 7.0f, 0.7f, 2.0f, 0.0f, 0.0f));
    shapes.push_back(RoundedBox("ui/widgets/row", 24, 6.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    // The radius is half of the inset box's 31 pixels, so the straight sides vanish and the shape
    // is a full circle.
    shapes.push_back(RoundedBox("ui/widgets/pill", 32, 15.5f, 1.0f, 0.0f, 0.0f, 0.0f));

    // A round knob with a soft rim, for switch knobs and slider handles.
    {
        GeneratedSprite knob;
        knob.path = "ui/widgets/knob";
        const float s = 40.0f;
        knob.image = Paint(40, 40,
                           [s](float x, float y, float& value, float& alpha)
                           {
                               const float dx = x - s * 0.5f, dy = y - s * 0.5f;
                               // The circle's radius is 19, one pixel short of the picture's edge.
                               // The outer 2.5 pixels get the darker rim, and the inside brightens
                               // slightly towards the top.
                               const float d = std::sqrt(dx * dx + dy * dy) - (s * 0.5f - 1.0f);
                               alpha = Coverage(d);
                               value = d > -2.5f ? 0.78f : 1.0f - 0.06f * (1.0f - y / s);
                           });
        shapes.push_back(std::move(knob));
    }
    // A ring for focus and selection frames (only the edge is drawn).
    {
        GeneratedSprite outline;
        outline.path = "ui/widgets/outline";
        const float s = 40.0f;
        outline.image = Paint(40, 40,
                              [s](float x, float y, float& value, float& alpha)
                              {
                                  const float d = RoundedRectDistance(x, y, 0.5f, 0.5f, s - 0.5f, s - 0.5f, 12.0f);
                                  // The shape minus itself shrunk by 2.5 pixels leaves a band of
                                  // that width: alpha is 0.5 at d = 0, 1 at d = -1 and -2, and 0
                                  // again at d = -3.
                                  alpha = Coverage(d) * (1.0f - Coverage(d + 2.5f));
                                  value = 1.0f;
                              });
        outline.border = Vector4(14.0f, 14.0f, 14.0f, 14.0f);
        shapes.push_back(std::move(outline));
    }
    // A tab: rounded on top, square at the bottom, with an open edge where it meets the page.
    {
        GeneratedSprite tab;
        tab.path = "ui/widgets/tab";
        const float s = 40.0f;
        tab.image = Paint(40, 40,
                          [s](float x, float y, float& value, float& alpha)
                          {
                              // The box reaches 20 pixels below the picture, so its lower rounded
                              // corners fall outside and the sides run straight down to a fully
                              // opaque bottom row.
                              const float d = RoundedRectDistance(x, y, 0.5f, -20.0f, s - 0.5f, s - 0.5f, 10.0f);
                              alpha = Coverage(d);
                              value = 1.0f;
                          });
        // The second value is the bottom border, which can be small because there is no curve to
        // protect there.
        tab.border = Vector4(12.0f, 4.0f, 12.0f, 12.0f);
        shapes.push_back(std::move(tab));
    }
    // A soft shadow to lay under panels and popups.
    {
        GeneratedSprite shadow;
        shadow.path = "ui/widgets/shadow";
        const float s = 64.0f;
        shadow.image = Paint(64, 64,
                             [s](float x, float y, float& value, float& alpha)
                             {
                                 const float d = RoundedRectDistance(x, y, 16.0f, 16.0f, s - 16.0f, s - 16.0f, 12.0f);
                                 // The shadow fades over 15 pixels outside a box that is 16 in
                                 // from the edge, so it reaches zero before the picture ends. The
                                 // smooth curve gives 0.5 halfway, at d = 7.5.
                                 const float t = std::clamp(1.0f - d / 15.0f, 0.0f, 1.0f);
                                 alpha = d <= 0.0f ? 1.0f : t * t * (3.0f - 2.0f * t);
                                 value = 0.0f;
                             });
        // 30 covers the 16 pixel margin and the corner radius of 12, leaving 4 pixels in the
        // middle to stretch.
        shadow.border = Vector4(30.0f, 30.0f, 30.0f, 30.0f);
        shapes.push_back(std::move(shadow));
    }
    // A vertical gradient for page backgrounds (tinted, stretched).
    {
        GeneratedSprite gradient;
        gradient.path = "ui/widgets/gradient";
        gradient.image = Paint(4, 64,
                               [](float, float y, float& value, float& alpha)
                               {
                                   // Brightness climbs from about 0.55 at the bottom to nearly 1
                                   // at the top. It doesn't depend on x, so four columns are
                                   // enough.
                                   value = 0.55f + 0.45f * (y / 64.0f);
                                   alpha = 1.0f;
                               });
        shapes.push_back(std::move(gradient));
    }
    {
        GeneratedSprite white;
        white.path = "ui/widgets/white";
        // Plain opaque white shows a tint unchanged.
        white.image = Paint(4, 4, [](float, float, float& value, float& alpha) { value = alpha = 1.0f; });
        shapes.push_back(std::move(white));
    }
    return shapes;
}

} // namespace korveld::content
