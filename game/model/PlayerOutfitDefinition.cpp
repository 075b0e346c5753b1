#include "game/model/PlayerOutfitDefinition.h"

#include "engine/math/Mathf.h"
#include "game/model/util/CountryCodes.h"
#include "game/model/util/JsonHelper.h"

#include <nlohmann/json.hpp>

namespace korveld
{

namespace
{

namespace Mathf = engine::Mathf;

constexpr std::int32_t DEFAULT_CHANNEL = 128;

bool IsOutfitPart(EPlayerItemType part)
{
    for (EPlayerItemType p : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        if (p == part)
        {
            return true;
        }
    }
    return false;
}

// Channel × 255 cut towards zero, as stored.
std::string ChannelText(float channel)
{
    return std::to_string(Mathf::TruncateToInt(channel * 255.0f));
}

// Stored channel back to 0..1: ÷ 255, the inverse of ChannelText, so a colour is stable across saves.
float ChannelValue(const JsonHelper::ParsedObject& object, std::string_view key)
{
    const std::int32_t stored = object.Get(key, DEFAULT_CHANNEL);
    return Mathf::Clamp01(static_cast<float>(stored) / 255.0f);
}

/// A value as a JSON string body. Every code of the country list and every number passes unchanged; only a quote,
/// a backslash or a control character (which no stored field holds) is escaped, so the text stays readable JSON.
std::string StringBody(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20)
        {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
        else
        {
            out += c;
        }
    }
    return out;
}

void AppendField(std::string& text, std::string_view key, const std::string& value)
{
    text += '"';
    text += key;
    text += "\" : \"";
    text += value;
    text += '"';
}

} // namespace

std::int32_t PlayerOutfitDefinition::GetPart(EPlayerItemType part) const
{
    if (!IsOutfitPart(part))
    {
        return 0;
    }
    auto it = OutfitValues.find(part);
    return it == OutfitValues.end() ? 0 : it->second;
}

void PlayerOutfitDefinition::SetPart(EPlayerItemType part, std::int32_t idx)
{
    if (IsOutfitPart(part))
    {
        OutfitValues[part] = idx;
    }
}

std::string PlayerOutfitDefinition::ToJson() const
{
    std::string text = "{ ";
    for (EPlayerItemType part : OUTFIT_PARTS)
    {
        text += ' ';
        AppendField(text, ToString(part), std::to_string(GetPart(part)));
        text += ", ";
    }
    // The code is written as it stands, known or not; only reading replaces an unknown one.
    const std::string country = StringBody(CountryCode);
    const std::pair<const char*, std::string> fields[] = {
        {"r1", ChannelText(PrimaryColor.r)},   {"g1", ChannelText(PrimaryColor.g)},
        {"b1", ChannelText(PrimaryColor.b)},   {"r2", ChannelText(SecondaryColor.r)},
        {"g2", ChannelText(SecondaryColor.g)}, {"b2", ChannelText(SecondaryColor.b)},
        {"nr", std::to_string(StartNumber)},   {"country", country},
    };
    for (const auto& [key, value] : fields)
    {
        AppendField(text, key, value);
        text += ", ";
    }
    AppendField(text, "sex", std::to_string(static_cast<std::int32_t>(Sex)));
    text += '}';
    return text;
}

engine::Result<void> PlayerOutfitDefinition::FromJson(std::string_view json)
{
    // The flat reader turns malformed text into an empty object, which would read as a complete set of defaults;
    // check the text first so that a damaged outfit is reported instead of silently replaced.
    const nlohmann::json parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
    {
        return engine::Result<void>::Fail("outfit text is not a JSON object");
    }
    const JsonHelper::ParsedObject object = JsonHelper::ParseJsonObject(json);

    for (EPlayerItemType part : OUTFIT_PARTS)
    {
        SetPart(part, object.Get(ToString(part), std::int32_t{-1}));
    }
    PrimaryColor =
        engine::Color(ChannelValue(object, "r1"), ChannelValue(object, "g1"), ChannelValue(object, "b1"), 1.0f);
    SecondaryColor =
        engine::Color(ChannelValue(object, "r2"), ChannelValue(object, "g2"), ChannelValue(object, "b2"), 1.0f);
    StartNumber = Mathf::Clamp(object.Get("nr", std::int32_t{1}), 1, 99);
    std::string country = object.Get("country", std::string(DEFAULT_COUNTRY));
    CountryCode = CountryCodes::IndexOf(country) >= 0 ? std::move(country) : std::string(DEFAULT_COUNTRY);
    Sex = static_cast<ESex>(object.Get("sex", std::int32_t{0}));
    return engine::Result<void>::Ok();
}

} // namespace korveld
