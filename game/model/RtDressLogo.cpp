#include "game/model/RtDressLogo.h"

namespace korveld
{

void RtDressLogo::Set(std::int32_t startnumber, const std::string& playername, engine::Sprite* countrySprite)
{
    StartnumberText = std::to_string(startnumber);
    PlayernameText = playername;
    if (countrySprite != nullptr)
    {
        FlagImage = countrySprite;
    }
}

} // namespace korveld
