#pragma once

#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korveld
{

class FlagPair;
class TrackDefinition;

/// A point of the course's centre line and the unit tangent of the course there.
struct CoursePose
{
    engine::Vector3 Position;
    engine::Vector3 Tangent = engine::Vector3::Forward();
};

/// The gate pole nearest to a skier and the lean it asks for (slalom courses).
struct CourseTurn
{
    /// A pole position (unprojected), world metres.
    engine::Vector3 Position;
    /// +1 (lean right), -1 (lean left) or 0 (no lean: the start and finish entries, or no gate found).
    std::int32_t CurveDirection = 0;
};

/// What a race uses of its course renderer: the race driver and its racers (gates, checkpoints, progress, weather,
/// release) and the skier physics (start and gate poses, which layers are ground). The discipline renderers
/// implement it; the driver owns the renderer from Init to Release. It lives with the course so that the race
/// (game/race) and the skier physics (game/physics) can both depend on it.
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

    /// The start pose: the position of control point 1 and the horizontal unit tangent at sample 1.
    virtual void GetStartPosition(engine::Vector3& position, engine::Vector3& direction) const = 0;
    /// The centre line and tangent at gate `flagIdx`'s control point (where a crashed skier is put back); a failure
    /// naming the reason when there is no such gate or its sample lies outside the course.
    virtual engine::Result<CoursePose> GetGatePose(std::int32_t flagIdx) = 0;
    /// Whether a contact on `layer` is ground (the course layer or a terrain layer) rather than an obstacle.
    virtual bool IsGroundLayer(int layer) const = 0;
    /// The gate pole nearest to `position` among the gates from lastPassedGate - 1 on, for the slalom physics'
    /// automatic lean. Courses without slalom gates answer none.
    virtual std::optional<CourseTurn> GetClosestTurn(const engine::Vector3& /*position*/,
                                                     const engine::Vector3& /*direction*/,
                                                     std::int32_t /*lastPassedGate*/) const
    {
        return std::nullopt;
    }

    /// Removes the course pieces.
    virtual void Release() = 0;
    /// Destroys the renderer's object at the end of the frame; the driver calls it after Release.
    virtual void DestroyRenderer() = 0;
};

} // namespace korveld
