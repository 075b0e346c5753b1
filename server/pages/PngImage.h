#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::server
{

/// The pictures behind news items and advert boards: drawn from their name (a sky, a mountain, stripes in
/// colours derived from the name), the same bytes every time, encoded as PNG.
class PngImage
{
public:
    static constexpr int WIDTH = 256;
    static constexpr int HEIGHT = 128;

    /// The PNG bytes of the picture called `name`.
    static std::string Render(std::string_view name, int width = WIDTH, int height = HEIGHT);
    /// PNG bytes of RGB pixels (row by row, top first).
    static std::string Encode(const std::vector<std::uint8_t>& rgb, int width, int height);
};

} // namespace korveld::server
