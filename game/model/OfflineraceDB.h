#pragma once

#include "engine/scene/Component.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

class ChallengeData;

/// A schedule of races authored in a scene: a qualification competition and a main competition on the same
/// courses. Found on first use.
class OfflineraceDB : public engine::Component
{
public:
    class RaceItem
    {
    public:
        std::string TrackId;
        std::string Name;
        DateTime QualiStartTime;
        DateTime QualiEndTime;
        /// -1 when the qualification has no race on the course.
        std::int32_t QualiEventId = 0;
        DateTime CompStartTime;
        DateTime CompEndTime;
        std::int32_t CompEventId = 0;
        /// The picture shown behind the race.
        std::string BackgroundImgName;
    };

    /// Picture name of a race item added for a course the schedule did not list.
    static constexpr std::string_view UNKNOWN_PREVIEW = "unknown-preview";

    OfflineraceDB() = default;
    KV_COMPONENT_CLONE(OfflineraceDB)

    /// The schedule of the loaded scenes; logs "could not find OfflineraceDB" and answers null when there is none.
    static OfflineraceDB* Get();
    /// Forgets the remembered schedule (test fixtures).
    static void ResetInstance();

    /// The first race item of that course, or null.
    RaceItem* GetByTrackId(std::string_view trackId);
    /// Takes event ids and dates from the two fetched competitions: every race of `comp` sets its item's main
    /// event (the item is appended when missing) and, when `quali` races the same course, its qualification
    /// event; otherwise the qualification event id becomes -1.
    void UpdateFromChallengeData(const ChallengeData& quali, const ChallengeData& comp);

    std::vector<RaceItem> RaceItems;
    std::string QualiChallengeId;
    std::string CompChallengeId;
};

} // namespace korveld
