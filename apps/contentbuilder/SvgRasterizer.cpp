/*
 * Draws SVG text into a picture of a given size. librsvg parses the text and renders it through a
 * Cairo context into a memory surface, whose pixels are then converted one by one into a
 * PixelImage. The library objects sit in unique_ptrs, so the early returns on failure release them
 * as well.
 */
#include "apps/contentbuilder/SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace korveld::content
{

using namespace korveld::engine;

namespace
{
// These deleters let unique_ptr release C library objects, each with the call its library asks
// for.
struct HandleDeleter
{
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter
{
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
} // namespace

Result<PixelImage> RasterizeSvg(std::string_view svg, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return Result<PixelImage>::Fail("picture size must be positive");
    }
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (handle == nullptr)
    {
        // The message is copied before the error is freed, since it belongs to the error.
        std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr)
        {
            g_error_free(error);
        }
        return Result<PixelImage>::Fail("SVG cannot be read: " + message);
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    // The drawing is scaled to fit this box with its proportions kept; whatever it leaves
    // uncovered stays transparent.
    RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error))
    {
        std::string message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr)
        {
            g_error_free(error);
        }
        return Result<PixelImage>::Fail("SVG cannot be drawn: " + message);
    }
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    PixelImage image(width, height);
    for (int row = 0; row < height; ++row)
    {
        // Rows are stepped by the stride in bytes, which Cairo may make larger than width * 4.
        const auto* source = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int x = 0; x < width; ++x)
        {
            // Cairo keeps premultiplied ARGB in native byte order; textures keep straight RGBA.
            const std::uint32_t p = source[x];
            const unsigned a = p >> 24;
            // Undoes the multiplication by alpha, rounding to nearest: a stored 64 at alpha 128
            // gives 128. Alpha 0 has no colour to recover and would divide by zero, so it gives 0.
            const auto unpremultiply = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2) / a); };
            // Cairo's first row is the top one, while row 0 of the result is the bottom, so in a
            // picture 4 high source row 0 lands on y = 3.
            image.At(x, height - 1 - row) =
                Color32(static_cast<std::uint8_t>(unpremultiply((p >> 16) & 255u)),
                        static_cast<std::uint8_t>(unpremultiply((p >> 8) & 255u)),
                        static_cast<std::uint8_t>(unpremultiply(p & 255u)), static_cast<std::uint8_t>(a));
        }
    }
    return Result<PixelImage>::Ok(std::move(image));
}

} // namespace korveld::content
