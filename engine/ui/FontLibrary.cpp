/*
 * Resolves font names to shared fonts, reading them on demand and keeping the results in one
 * process-wide state. A lookup tries the stored fonts, then the built-in resources, then the
 * fallback folder, and ends at the default font. Names already reported missing live in the same
 * state, so asking for one repeatedly logs a single line until Reset.
 */
#include "engine/ui/FontLibrary.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/ui/Font.h"

#include <map>
#include <set>

namespace korveld::engine
{

namespace
{
struct LibraryState
{
    std::map<std::string, std::shared_ptr<Font>> fonts;
    std::set<std::string> reported;
    std::filesystem::path fallback = FontLibrary::SYSTEM_FOLDER;
};

LibraryState& State()
{
    // Built on the first call, so use from another static initialiser does not depend on
    // initialisation order.
    static LibraryState state;
    return state;
}

constexpr std::size_t MAX_FONT_FILE = 32u << 20;

bool IsPlainName(const std::string& name)
{
    // The name becomes part of a resource path and a file path, so a slash or ".." anywhere is
    // refused, even in "a..b".
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

std::shared_ptr<Font> Read(const std::string& name)
{
    if (!IsPlainName(name))
    {
        return nullptr;
    }
    std::optional<std::vector<std::uint8_t>> bytes = Resources::LoadBytes(std::string(FontLibrary::RESOURCE_FOLDER) + "/" + name);
    if (!bytes && !State().fallback.empty())
    {
        auto file = AtomicFile::Read(State().fallback / (name + ".ttf"), MAX_FONT_FILE);
        // A read can succeed and still report that there is no such file, hence the second check.
        if (file && file.Value().exists)
        {
            bytes = std::vector<std::uint8_t>(file.Value().bytes.begin(), file.Value().bytes.end());
        }
    }
    if (!bytes)
    {
        return nullptr;
    }
    auto font = Font::FromBytes(std::move(*bytes), name);
    if (!font)
    {
        Log::Error(font.Error());
        return nullptr;
    }
    return font.Value();
}
} // namespace

std::shared_ptr<Font> FontLibrary::Get(const std::string& name)
{
    LibraryState& state = State();
    if (auto it = state.fonts.find(name); it != state.fonts.end())
    {
        return it->second;
    }
    if (std::shared_ptr<Font> font = Read(name))
    {
        // Only successful reads are stored; a missing name is searched for again on the next call.
        state.fonts[name] = font;
        return font;
    }
    // insert().second is true only for a name's first report. The default font is left out because
    // Default() reports it itself, as an error.
    if (name != DEFAULT_FONT && state.reported.insert(name).second)
    {
        Log::Warning("font '" + name + "' not found; texts use " + DEFAULT_FONT);
    }
    return Default();
}

std::shared_ptr<Font> FontLibrary::Default()
{
    LibraryState& state = State();
    if (auto it = state.fonts.find(DEFAULT_FONT); it != state.fonts.end())
    {
        return it->second;
    }
    std::shared_ptr<Font> font = Read(DEFAULT_FONT);
    if (font == nullptr)
    {
        if (state.reported.insert(DEFAULT_FONT).second)
        {
            Log::Error(std::string("default font ") + DEFAULT_FONT + " not found; texts draw nothing");
        }
        return nullptr;
    }
    state.fonts[DEFAULT_FONT] = font;
    return font;
}

void FontLibrary::Register(const std::string& name, std::shared_ptr<Font> font)
{
    State().fonts[name] = std::move(font);
}

void FontLibrary::SetFallbackFolder(std::filesystem::path folder)
{
    State().fallback = std::move(folder);
}

void FontLibrary::ApplyAtlases()
{
    for (auto& [name, font] : State().fonts)
    {
        (void)name;
        if (font != nullptr)
        {
            font->ApplyAtlases();
        }
    }
}

void FontLibrary::Reset()
{
    LibraryState& state = State();
    state.fonts.clear();
    state.reported.clear();
    state.fallback = SYSTEM_FOLDER;
}

} // namespace korveld::engine
