/*
 * Turns a JSON theme into lookup tables and answers colours, font sizes, fonts and measures from
 * them by key. The first Get loads and parses the built-in resource into one shared instance,
 * which later calls reuse until Set or Reset replaces it. Parse fills a separate theme and returns
 * it only when no entry was refused, so a bad entry never leaves a half-filled theme in use. A
 * lookup with a missing key goes through Report and still gets a usable value.
 */
#include "engine/ui/Theme.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/HexDigits.h"
#include "engine/core/Log.h"
#include "engine/ui/FontLibrary.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

namespace korveld::engine
{

namespace
{
std::unique_ptr<Theme>& Current()
{
    static std::unique_ptr<Theme> theme;
    return theme;
}

} // namespace

Theme& Theme::Get()
{
    std::unique_ptr<Theme>& theme = Current();
    if (theme == nullptr)
    {
        // An empty theme is stored before loading, so after a missing or damaged resource later
        // calls find it and neither load nor log again until Reset.
        theme = std::make_unique<Theme>();
        const std::shared_ptr<TextAsset> text = Resources::LoadText(RESOURCE);
        if (text == nullptr)
        {
            Log::Warning(std::string("interface theme ") + RESOURCE + " not found; default colours and sizes are used");
        }
        else if (auto parsed = Parse(text->GetText()); !parsed)
        {
            Log::Error(std::string("interface theme ") + RESOURCE + ": " + parsed.Error());
        }
        else
        {
            *theme = std::move(parsed).Value();
        }
    }
    return *theme;
}

void Theme::Set(Theme theme)
{
    // The previous theme is destroyed here, so a reference kept from an earlier Get must not be
    // used afterwards.
    Current() = std::make_unique<Theme>(std::move(theme));
}

void Theme::Reset()
{
    Current().reset();
}

Result<Color> Theme::ParseColor(std::string_view text)
{
    if (text.empty() || text.front() != '#' || (text.size() != 7 && text.size() != 9))
    {
        return Result<Color>::Fail("colour '" + std::string(text) + "' is not #rrggbb or #rrggbbaa");
    }
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Each pair of digits fills one channel: in #2f80ed, i = 1 reads 2 and f, so 2 * 16 + 15 = 47
    // and channels[0] becomes 47 / 255, about 0.184. Seven characters end the loop after i = 5 and
    // alpha keeps its 1.0; nine also reach i = 7, which fills channels[3].
    for (std::size_t i = 1; i + 1 < text.size(); i += 2)
    {
        const int hi = HexDigitValue(text[i]);
        const int lo = HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
        {
            return Result<Color>::Fail("colour '" + std::string(text) + "' has a character that is not hexadecimal");
        }
        channels[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Result<Color>::Ok(Color(channels[0], channels[1], channels[2], channels[3]));
}

Result<Theme> Theme::Parse(std::string_view text)
{
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        return Result<Theme>::Fail("not a JSON object");
    }
    // A missing format reads as 0, which differs from FORMAT, and is refused too.
    if (root.value("format", 0) != FORMAT)
    {
        return Result<Theme>::Fail("unknown theme format");
    }
    Theme theme;
    // A section that is missing or not an object is skipped, while one bad entry inside a section
    // rejects the whole theme.
    if (root.contains("colors") && root["colors"].is_object())
    {
        for (const auto& [key, value] : root["colors"].items())
        {
            if (!value.is_string())
            {
                return Result<Theme>::Fail("colour " + key + " is not a text");
            }
            auto color = ParseColor(value.get<std::string>());
            if (!color)
            {
                return Result<Theme>::Fail(key + ": " + color.Error());
            }
            theme.mColors[key] = color.Value();
        }
    }
    const auto numbers = [&root](const char* section, std::map<std::string, float>& out) -> Result<void>
    {
        if (!root.contains(section) || !root[section].is_object())
        {
            return Result<void>::Ok();
        }
        for (const auto& [key, value] : root[section].items())
        {
            // The finite test runs on the float, because a JSON number such as 1e39 is valid but
            // too large for one.
            if (!value.is_number() || !std::isfinite(value.get<float>()))
            {
                return Result<void>::Fail(std::string(section) + " " + key + " is not a number");
            }
            out[key] = value.get<float>();
        }
        return Result<void>::Ok();
    };
    for (auto [section, table] : {std::pair{"fontSizes", &theme.mFontSizes}, std::pair{"spacing", &theme.mSpacing},
                                  std::pair{"sizes", &theme.mSizes}})
    {
        if (auto read = numbers(section, *table); !read)
        {
            return Result<Theme>::Fail(read.Error());
        }
    }
    if (root.contains("fonts") && root["fonts"].is_object())
    {
        for (const auto& [key, value] : root["fonts"].items())
        {
            if (!value.is_string())
            {
                return Result<Theme>::Fail("font " + key + " is not a text");
            }
            theme.mFonts[key] = value.get<std::string>();
        }
    }
    return Result<Theme>::Ok(std::move(theme));
}

void Theme::Report(const char* kind, const std::string& key) const
{
    // The kind is part of the stored entry, so a key missing from both spacing and sizes is logged
    // once for each.
    if (mReported.insert(std::string(kind) + ":" + key).second)
    {
        Log::Warning(std::string("theme has no ") + kind + " '" + key + "'; a default is used");
    }
}

Color Theme::GetColor(const std::string& key) const
{
    if (auto it = mColors.find(key); it != mColors.end())
    {
        return it->second;
    }
    Report("colour", key);
    return Color::White();
}

float Theme::Number(const std::map<std::string, float>& table, const char* kind, const std::string& key) const
{
    if (auto it = table.find(key); it != table.end())
    {
        return it->second;
    }
    Report(kind, key);
    return 0.0f;
}

int Theme::GetFontSize(const std::string& key) const
{
    const float size = Number(mFontSizes, "font size", key);
    // Number answers 0 for a missing key, which becomes 14 here, as does a stored size of zero or
    // less; 20.5 rounds to 21.
    return size > 0.0f ? static_cast<int>(std::lround(size)) : 14;
}

std::string Theme::GetFont(const std::string& key) const
{
    if (auto it = mFonts.find(key); it != mFonts.end())
    {
        return it->second;
    }
    Report("font", key);
    return FontLibrary::DEFAULT_FONT;
}

float Theme::GetSpacing(const std::string& key) const
{
    return Number(mSpacing, "spacing", key);
}

float Theme::GetSize(const std::string& key) const
{
    return Number(mSizes, "size", key);
}

} // namespace korveld::engine
