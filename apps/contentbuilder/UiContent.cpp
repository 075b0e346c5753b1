/*
 * Turns the interface's source folder into built-in resources: the theme is checked and copied,
 * fonts are copied, generated shapes and rasterised SVGs are packed into PNG sheets with a JSON
 * index, and two scenes are built and serialised. BuildUiContent runs these stages in order and
 * stops at the first error, so files written before it stay on disk. The scene stage comes last
 * because its images look up sprites in the sheets just written. For that it points the shared
 * Resources root and SpriteLibrary at the output folder, and puts the root back at the end.
 */
#include "apps/contentbuilder/UiContent.h"

#include "apps/contentbuilder/DressLogoContent.h"
#include "apps/contentbuilder/NinePatchShapes.h"
#include "apps/contentbuilder/SpriteSheetPacker.h"
#include "apps/contentbuilder/SvgRasterizer.h"
#include "apps/contentbuilder/UiGallery.h"
#include "apps/contentbuilder/UiLayout.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/SpriteLibrary.h"
#include "engine/ui/Theme.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace korveld::content
{

using namespace korveld::engine;
namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Byte limits for AtomicFile::Read: 4u << 20 is 4 MiB for the theme and SVG text, 32u << 20 is 32
// MiB for a font.
constexpr std::size_t MAX_SOURCE_SIZE = 4u << 20;
constexpr std::size_t MAX_FONT_SIZE = 32u << 20;
/// Sizes icons and flags are rasterised at, pixels.
constexpr int ICON_SIZE = 64;
constexpr int FLAG_WIDTH = 96;
constexpr int FLAG_HEIGHT = 64;

/// The fonts copied into the built-in resources; the first must exist, the others are used when found.
constexpr const char* FONTS[] = {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansCondensed", "DejaVuSansCondensed-Bold"};

// Parent folders are made first, so a nested path such as ui/sheets/widgets.png works in an empty
// output folder. The error code of that step is not looked at; the caller sees the result of the
// write.
Result<void> WriteBytes(const fs::path& path, std::string_view bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return AtomicFile::Write(path, bytes, 0644);
}

// Read can succeed for a file that does not exist and says so through `exists`, so both cases are
// tested and end in the same message.
Result<std::string> ReadText(const fs::path& path, std::size_t limit)
{
    auto contents = AtomicFile::Read(path, limit);
    if (!contents || !contents.Value().exists)
    {
        return Result<std::string>::Fail("cannot read " + path.string());
    }
    return Result<std::string>::Ok(std::move(contents.Value().bytes));
}

/// The .svg files of a folder, by name.
std::vector<fs::path> SvgFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error_code the iterator of an unreadable or missing folder equals the end iterator,
    // so the result is an empty list and not an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".svg")
        {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting gives the packer the same sequence on each run,
    // which repeatable output depends on.
    std::sort(files.begin(), files.end());
    return files;
}

// Each sprite's path is the prefix plus the file name without extension: icons/play.svg with
// prefix "ui/icons/" becomes "ui/icons/play". The first file that cannot be read or rendered fails
// the whole folder.
Result<std::vector<SpriteSheetPacker::Entry>> RasterizeFolder(const fs::path& folder, const std::string& prefix,
                                                              int width, int height)
{
    std::vector<SpriteSheetPacker::Entry> entries;
    for (const fs::path& file : SvgFiles(folder))
    {
        auto text = ReadText(file, MAX_SOURCE_SIZE);
        if (!text)
        {
            return Result<std::vector<SpriteSheetPacker::Entry>>::Fail(text.Error());
        }
        auto image = RasterizeSvg(text.Value(), width, height);
        if (!image)
        {
            return Result<std::vector<SpriteSheetPacker::Entry>>::Fail(file.string() + ": " + image.Error());
        }
        image.Value().BleedColors();
        entries.push_back(SpriteSheetPacker::Entry{prefix + file.stem().string(), std::move(image).Value(), Vector4()});
    }
    return Result<std::vector<SpriteSheetPacker::Entry>>::Ok(std::move(entries));
}

// Returns the sheet's record for the index: the texture path without its .png extension, and the
// sprites keyed by path. The entries come in by value so that their pixels can be moved into the
// packer.
Result<json> WriteSheet(const std::string& name, std::vector<SpriteSheetPacker::Entry> entries, const fs::path& builtin)
{
    auto sheet = SpriteSheetPacker::Pack(std::move(entries));
    if (!sheet)
    {
        return Result<json>::Fail(sheet.Error());
    }
    Texture2D texture(sheet.Value().image.width, sheet.Value().image.height, TextureFormat::RGBA32, false);
    if (auto set = texture.SetPixels32(sheet.Value().image.pixels); !set)
    {
        return Result<json>::Fail(set.Error());
    }
    auto png = texture.EncodeToPNG();
    if (!png)
    {
        return Result<json>::Fail(png.Error());
    }
    const std::string texturePath = "ui/sheets/" + name;
    const auto& bytes = png.Value();
    if (auto written = WriteBytes(builtin / (texturePath + ".png"),
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        !written)
    {
        return Result<json>::Fail(written.Error());
    }
    json sprites = json::object();
    for (const SpriteSheetPacker::Placed& placed : sheet.Value().sprites)
    {
        // nlohmann reads a list of pairs that start with a string as an object, and four numbers
        // as an array, so this gives {"rect": [x, y, width, height]}.
        json entry = {{"rect", {placed.rect.x, placed.rect.y, placed.rect.width, placed.rect.height}}};
        // The border key is left out when no side is positive; a reader has to treat it as
        // optional.
        if (placed.border.x > 0.0f || placed.border.y > 0.0f || placed.border.z > 0.0f || placed.border.w > 0.0f)
        {
            entry["border"] = {placed.border.x, placed.border.y, placed.border.z, placed.border.w};
        }
        sprites[placed.path] = entry;
    }
    return Result<json>::Ok(json{{"texture", texturePath}, {"sprites", sprites}});
}

Result<void> WriteScene(const Scene& scene, const fs::path& builtin)
{
    std::vector<const GameObject*> roots;
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
    {
        roots.push_back(scene.GetRoot(i));
    }
    const json file = SceneFile::Write(scene.GetName(), roots, nullptr);
    // The scene's own name becomes the file name, so "DressLogo" lands in scenes/DressLogo.json.
    // By default dump throws on text that is not valid UTF-8.
    return WriteBytes(builtin / "scenes" / (scene.GetName() + ".json"), file.dump(1));
}
} // namespace

Result<void> BuildUiContent(const fs::path& source, const fs::path& builtin, const fs::path& fontFolder)
{
    // Theme.
    auto themeText = ReadText(source / "theme.json", MAX_SOURCE_SIZE);
    if (!themeText)
    {
        return Result<void>::Fail(themeText.Error());
    }
    // Parsing comes before writing, so a theme with errors does not replace the built one. What is
    // written is the source text, not a re-serialised copy.
    auto theme = Theme::Parse(themeText.Value());
    if (!theme)
    {
        return Result<void>::Fail("content/ui/theme.json: " + theme.Error());
    }
    if (auto written = WriteBytes(builtin / (std::string(Theme::RESOURCE) + ".json"), themeText.Value()); !written)
    {
        return Result<void>::Fail(written.Error());
    }

    // Fonts.
    for (const char* font : FONTS)
    {
        const fs::path file = fontFolder / (std::string(font) + ".ttf");
        auto bytes = ReadText(file, MAX_FONT_SIZE);
        if (!bytes)
        {
            // Comparing pointers is enough here, because `font` is copied straight from the array.
            // Only the first font is required; a missing later one logs a warning and is skipped.
            if (font == FONTS[0])
            {
                return Result<void>::Fail("font " + file.string() + " missing (package fonts-dejavu-core)");
            }
            Log::Warning("font " + file.string() + " missing (package fonts-dejavu-extra); texts use DejaVuSans");
            continue;
        }
        if (auto written = WriteBytes(builtin / FontLibrary::RESOURCE_FOLDER / (std::string(font) + ".ttf"), bytes.Value());
            !written)
        {
            return Result<void>::Fail(written.Error());
        }
    }

    // Sprite sheets.
    std::vector<SpriteSheetPacker::Entry> widgets;
    for (GeneratedSprite& shape : GenerateNinePatchShapes())
    {
        widgets.push_back(SpriteSheetPacker::Entry{shape.path, std::move(shape.image), shape.border});
    }
    auto icons = RasterizeFolder(source / "icons", "ui/icons/", ICON_SIZE, ICON_SIZE);
    if (!icons)
    {
        return Result<void>::Fail(icons.Error());
    }
    for (auto& icon : icons.Value())
    {
        widgets.push_back(std::move(icon));
    }
    auto flags = RasterizeFolder(source / "flags", "ui/flags/", FLAG_WIDTH, FLAG_HEIGHT);
    if (!flags)
    {
        return Result<void>::Fail(flags.Error());
    }
    json sheets = json::array();
    // Elements of a braced list are const, so each pair is copied into mutable bindings, from
    // which the entries can then be moved. The list order is also the order of the sheets in the
    // index.
    for (auto [name, entries] : {std::pair{std::string("widgets"), std::move(widgets)},
                                 std::pair{std::string("flags"), std::move(flags).Value()}})
    {
        auto sheet = WriteSheet(name, std::move(entries), builtin);
        if (!sheet)
        {
            return Result<void>::Fail(sheet.Error());
        }
        sheets.push_back(std::move(sheet).Value());
    }
    const json index = {{"format", 1}, {"sheets", sheets}};
    if (auto written = WriteBytes(builtin / (std::string(SpriteLibrary::SHEET_INDEX) + ".json"), index.dump(1));
        !written)
    {
        return Result<void>::Fail(written.Error());
    }

    // Scenes: images resolve their sprites against what was just written, so a mistyped sprite shows in the log.
    const fs::path previousRoot = Resources::Root();
    Resources::SetRoot(builtin);
    SpriteLibrary::Reset();
    UiLayout ui(theme.Value());
    // From here on errors are kept in `result` instead of returned, so the lines that restore the
    // previous root are reached. The logo scene is built only if the gallery was written.
    Result<void> result = Result<void>::Ok();
    {
        // The inner block destroys the scene before the sprite library is reset and the root
        // changes back.
        Scene gallery(gallery::SCENE);
        BuildUiGallery(gallery, ui);
        result = WriteScene(gallery, builtin);
    }
    if (result)
    {
        Scene logo("DressLogo");
        BuildDressLogo(logo, ui);
        result = WriteScene(logo, builtin);
    }
    SpriteLibrary::Reset();
    Resources::SetRoot(previousRoot);
    return result;
}

} // namespace korveld::content
