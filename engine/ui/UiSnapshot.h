#pragma once

#include "engine/core/Result.h"
#include "engine/math/Color.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korveld::engine
{

class Canvas;

/// Pictures of canvases for people to look at (tests write them under build/<preset>/artifacts/ui/): the canvas
/// is laid out for a target of the given size, drawn over a background colour into an off-screen target by the
/// active render backend (GL, or the null backend's CPU drawing) and read back. The screen and the canvas are left
/// as they were.
class UiSnapshot
{
public:
    /// Pixels of `canvas` (a root canvas) drawn at width x height, rows from the bottom.
    static Result<std::vector<Color>> Capture(Canvas& canvas, int width, int height,
                                              const Color& background = Color(0.0f, 0.0f, 0.0f, 1.0f));
    /// The same, written as a PNG file (folders made as needed).
    static Result<void> WritePng(Canvas& canvas, const std::filesystem::path& file, int width, int height,
                                 const Color& background = Color(0.0f, 0.0f, 0.0f, 1.0f));
    /// Writes pixels (width x height, rows from the bottom) as a PNG file.
    static Result<void> WritePixels(const std::vector<Color>& pixels, int width, int height,
                                    const std::filesystem::path& file);
};

} // namespace korveld::engine
