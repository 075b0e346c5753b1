#pragma once

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "game/model/ModelEnums.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korveld
{

/// The skier's outfit as stored and exchanged: one item id per outfit part, two colours, a start number, a
/// country and the sex. Its JSON text is one flat object whose values are all strings, built by hand (no escaping:
/// every value written is digits or a country code of the country list).
class PlayerOutfitDefinition
{
public:
    enum class ESex : std::int32_t
    {
        Male = 0,
        Female = 1,
    };

    /// The seven outfit parts in ascending type order.
    static constexpr std::array<EPlayerItemType, 7> OUTFIT_PARTS = {
        EPlayerItemType::Dress,  EPlayerItemType::Helmet,  EPlayerItemType::Boots,  EPlayerItemType::Ski,
        EPlayerItemType::Gloves, EPlayerItemType::Goggles, EPlayerItemType::Sticks,
    };
    static constexpr const char* DEFAULT_COUNTRY = "AT";

    /// Item id of an outfit part; 0 for a type that is no outfit part or a part without a value.
    std::int32_t GetPart(EPlayerItemType part) const;
    /// Stores an item id for an outfit part; ignored for any other type.
    void SetPart(EPlayerItemType part, std::int32_t idx);

    /// The JSON text: "{ ", then ` "<Part>" : "<id>", ` per part, then `"r1" : "<r*255>", ` ... and finally
    /// `"sex" : "<n>"}`. Colour channels are written × 255, cut towards zero; alphas are not written.
    std::string ToJson() const;
    /// Reads a JSON text, overwriting every field: missing parts become -1, colour channels are read ÷ 255 (so a
    /// colour survives any number of saves), default 128; the start number is clamped to 1..99; an unknown country
    /// becomes "AT"; the sex is taken as it stands. Text that is not a JSON object answers an error and changes
    /// nothing.
    engine::Result<void> FromJson(std::string_view json);

    /// Item id per outfit part; -1 marks a part read as missing.
    std::map<EPlayerItemType, std::int32_t> OutfitValues;
    engine::Color PrimaryColor = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
    engine::Color SecondaryColor = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    ESex Sex = ESex::Male;
    /// Start number shown on the dress, 1..99 when read.
    std::int32_t StartNumber = 1;
    /// ISO 3166-1 alpha-2 code.
    std::string CountryCode = DEFAULT_COUNTRY;
};

} // namespace korveld
