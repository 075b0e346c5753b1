/*
 * Turns a path into a shared sprite and remembers what it made. Find looks through the registered
 * sprites, then those still alive, then the cells of the sheet index, and last tries the path as a
 * texture of its own; Get wraps Find and puts the white sprite in place of null. The functions
 * share one LibraryState, whose index is read by the first lookup that gets as far as needing it.
 * Sprites and sheet textures made here are held weakly, so their users decide how long they live,
 * while registered sprites and the white one are held strongly.
 */
#include "engine/ui/SpriteLibrary.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace korveld::engine
{

namespace
{
// One parsed index entry. It keeps the sheet's path rather than a texture, so reading the index
// loads no pictures.
struct Cell
{
    std::string sheet;
    Rect rect;
    Vector4 border;
    Vector2 pivot = Vector2(0.5f, 0.5f);
    float ppu = 100.0f;
};

struct LibraryState
{
    bool indexRead = false;
    std::map<std::string, Cell> cells;
    std::map<std::string, std::weak_ptr<Texture2D>> sheets;
    // An expired entry stays in the map until its path is made again or Reset runs, so a found key
    // proves nothing before lock() succeeds.
    std::map<std::string, std::weak_ptr<Sprite>> live;
    std::map<std::string, std::shared_ptr<Sprite>> registered;
    std::set<std::string> reported;
    std::shared_ptr<Sprite> white;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

/// Numbers read from data are used only when finite.
float Number(const nlohmann::json& node, float fallback)
{
    if (!node.is_number())
        return fallback;
    const float value = node.get<float>();
    return std::isfinite(value) ? value : fallback;
}

// Fills `cells` from the JSON index. A bad sheet or sprite entry is logged and skipped while the
// rest is still read, and a path listed twice keeps the later cell.
void ReadIndex(LibraryState& state)
{
    // Set before anything can fail, so a missing or damaged index is tried once and not again on
    // each lookup until Reset.
    state.indexRead = true;
    const std::shared_ptr<TextAsset> index = Resources::LoadText(SpriteLibrary::SHEET_INDEX);
    if (index == nullptr)
    {
        return;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json root = nlohmann::json::parse(index->GetText(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("sheets") || !root["sheets"].is_array())
    {
        Log::Error(std::string("sprite sheet index ") + SpriteLibrary::SHEET_INDEX + " is damaged; sheets not used");
        return;
    }
    for (const nlohmann::json& sheet : root["sheets"])
    {
        if (!sheet.is_object() || !sheet.contains("texture") || !sheet["texture"].is_string() ||
            !sheet.contains("sprites") || !sheet["sprites"].is_object())
        {
            Log::Error("sprite sheet entry without texture or sprites skipped");
            continue;
        }
        const std::string texture = sheet["texture"].get<std::string>();
        for (const auto& [path, entry] : sheet["sprites"].items())
        {
            if (!entry.is_object() || !entry.contains("rect") || !entry["rect"].is_array() || entry["rect"].size() != 4)
            {
                Log::Error("sprite " + path + " has no rectangle; skipped");
                continue;
            }
            Cell cell;
            cell.sheet = texture;
            const nlohmann::json& r = entry["rect"];
            cell.rect = Rect(Number(r[0], 0.0f), Number(r[1], 0.0f), Number(r[2], 1.0f), Number(r[3], 1.0f));
            if (entry.contains("border") && entry["border"].is_array() && entry["border"].size() == 4)
            {
                const nlohmann::json& b = entry["border"];
                cell.border = Vector4(Number(b[0], 0.0f), Number(b[1], 0.0f), Number(b[2], 0.0f), Number(b[3], 0.0f));
            }
            if (entry.contains("pivot") && entry["pivot"].is_array() && entry["pivot"].size() == 2)
            {
                cell.pivot = Vector2(Number(entry["pivot"][0], 0.5f), Number(entry["pivot"][1], 0.5f));
            }
            cell.ppu = entry.contains("ppu") ? Number(entry["ppu"], 100.0f) : 100.0f;
            state.cells[path] = cell;
        }
    }
}

// Lets the sprites of one sheet share a texture. Once its last owner is gone, lock() fails and the
// sheet is loaded again; a failed load is not cached, so the next call tries anew.
std::shared_ptr<Texture2D> SheetTexture(LibraryState& state, const std::string& path)
{
    if (auto it = state.sheets.find(path); it != state.sheets.end())
    {
        if (auto texture = it->second.lock())
        {
            return texture;
        }
    }
    std::shared_ptr<Texture2D> texture = Resources::LoadTexture(path);
    if (texture == nullptr)
    {
        return nullptr;
    }
    texture->SetWrapMode(TextureWrapMode::Clamp);
    texture->SetFilterMode(FilterMode::Bilinear);
    texture->Apply(false, false);
    state.sheets[path] = texture;
    return texture;
}
} // namespace

std::shared_ptr<Sprite> SpriteLibrary::Find(const std::string& path)
{
    LibraryState& state = State();
    if (auto it = state.registered.find(path); it != state.registered.end())
    {
        return it->second;
    }
    if (auto it = state.live.find(path); it != state.live.end())
    {
        if (auto sprite = it->second.lock())
        {
            return sprite;
        }
    }
    if (!state.indexRead)
    {
        ReadIndex(state);
    }
    std::shared_ptr<Sprite> sprite;
    if (auto it = state.cells.find(path); it != state.cells.end())
    {
        const Cell& cell = it->second;
        if (std::shared_ptr<Texture2D> texture = SheetTexture(state, cell.sheet))
        {
            sprite = Sprite::Create(texture, cell.rect, cell.pivot, cell.ppu, cell.border, path);
        }
    }
    // Reached for a path the index does not list, and also for a listed one whose sheet could not
    // be loaded.
    if (sprite == nullptr)
    {
        if (std::shared_ptr<Texture2D> texture = Resources::LoadTexture(path))
        {
            texture->SetWrapMode(TextureWrapMode::Clamp);
            texture->Apply(true, false);
            sprite = Sprite::FromTexture(texture, path);
        }
    }
    if (sprite != nullptr)
    {
        state.live[path] = sprite;
    }
    return sprite;
}

std::shared_ptr<Sprite> SpriteLibrary::Get(const std::string& path)
{
    if (std::shared_ptr<Sprite> sprite = Find(path))
    {
        return sprite;
    }
    // insert reports true only the first time a path goes in, which limits the warning to one per
    // path.
    if (State().reported.insert(path).second)
    {
        Log::Warning("sprite '" + path + "' not found; a white image is shown");
    }
    return White();
}

std::shared_ptr<Sprite> SpriteLibrary::White()
{
    LibraryState& state = State();
    if (state.white == nullptr)
    {
        auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
        texture->SetName("white");
        texture->Fill(Color::White());
        texture->SetWrapMode(TextureWrapMode::Clamp);
        texture->Apply(false, false);
        state.white = Sprite::FromTexture(texture, "white");
    }
    return state.white;
}

// A second call for the same path replaces the first. A null sprite hides the path: Find returns
// null at once and Get falls back to white.
void SpriteLibrary::Register(const std::string& path, std::shared_ptr<Sprite> sprite)
{
    State().registered[path] = std::move(sprite);
}

// Sprites still held elsewhere live on but are forgotten, so the next Find makes a second one for
// the same path. The white sprite is kept, so it stays the same object across a Reset.
void SpriteLibrary::Reset()
{
    LibraryState& state = State();
    state.indexRead = false;
    state.cells.clear();
    state.sheets.clear();
    state.live.clear();
    state.registered.clear();
    state.reported.clear();
}

} // namespace korveld::engine
