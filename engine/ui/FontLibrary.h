#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace korveld::engine
{

class Font;

/// The fonts texts use, by name ("DejaVuSans", "DejaVuSansCondensed-Bold", ...): registered ones first, then the
/// built-in resources ("fonts/<name>.ttf", copied there by the content builder), then the fallback folder (Debian's
/// DejaVu folder, so texts show even without built content). Each font is read once and kept.
///
/// A name found nowhere logs one line (once per name) and answers the default font.
class FontLibrary
{
public:
    static constexpr const char* DEFAULT_FONT = "DejaVuSans";
    /// Folder of the fonts among the built-in resources.
    static constexpr const char* RESOURCE_FOLDER = "fonts";
    static constexpr const char* SYSTEM_FOLDER = "/usr/share/fonts/truetype/dejavu";

    /// The font called `name`, or the default font (logged) when there is none. Null only when not even the
    /// default font can be read (logged once).
    static std::shared_ptr<Font> Get(const std::string& name);
    /// The default font, or null when it cannot be read.
    static std::shared_ptr<Font> Default();
    /// Makes `font` the one answered for `name` (tests, tools).
    static void Register(const std::string& name, std::shared_ptr<Font> font);
    /// Folder searched after the built-in resources (empty = none).
    static void SetFallbackFolder(std::filesystem::path folder);
    /// Hands every atlas with new glyphs to the GPU.
    static void ApplyAtlases();
    /// Forgets every font and the names already reported missing (test fixtures); the fallback folder returns to
    /// SYSTEM_FOLDER.
    static void Reset();
};

} // namespace korveld::engine
