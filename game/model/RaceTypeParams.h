#pragma once

namespace korveld
{

/// The track editor's limits for one discipline (metres). The track editor controller fills one record per
/// discipline; the defaults here are only zero.
struct RaceTypeParams
{
    float MinWidth = 0.0f;
    float MaxWidth = 0.0f;
    float MinGateDistDefault = 0.0f;
    float MaxGateDistDefault = 0.0f;
    float MinGateDistCombination = 0.0f;
    float MaxGateDistCombination = 0.0f;
    float MinGateDistDelay = 0.0f;
    float MaxGateDistDelay = 0.0f;
    float MinVerticalDrop = 0.0f;
    float MaxVerticalDrop = 0.0f;
    float MinLength = 0.0f;
    float MaxLength = 0.0f;
};

} // namespace korveld
