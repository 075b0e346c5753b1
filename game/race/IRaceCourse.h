#pragma once

#include "engine/math/Vector3.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <vector>

namespace korveld
{

class FlagPair;
class TrackDefinition;

/// What the race driver and its racers use of the course renderer of the race. The discipline renderers
/// implement it; the driver owns the renderer from Init to Release.
class IRaceCourse
{
public:
    virtual ~IRaceCourse() = default;

    /// The course's gates in course order; null when the renderer has no gate list (free ride).
    virtual const std::vector<FlagPair>* GetFlagPairs() const = 0;
    /// The course definition (checkpoints and their indices); null when none is loaded.
    virtual const TrackDefinition* GetTrackDefinition() const = 0;
    /// Where `position` lies along the course as a fraction 0..1, searching from sample `startIndex` (updated).
    virtual float GetSplinePosFromWorldPos(const engine::Vector3& position, std::int32_t& startIndex) const = 0;
    /// Weather of the race.
    virtual WeatherType GetWeather() const = 0;
    /// Removes the course pieces; the driver destroys the renderer's object afterwards.
    virtual void Release() = 0;
};

} // namespace korveld
