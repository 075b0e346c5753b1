#pragma once

#include "game/model/PlayerOutfitDefinition.h"
#include "game/model/SkiSettings.h"

namespace korveld
{

/// The setup one racer races with: ski settings and outfit (defaults of both when new).
class TrackPlayerSettings
{
public:
    korveld::SkiSettings SkiSettings;
    PlayerOutfitDefinition PlayerOutfit;
};

} // namespace korveld
