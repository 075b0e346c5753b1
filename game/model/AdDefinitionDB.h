#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// Candidate advert pictures per board slot: defaults authored in a scene plus entries from the server's
/// application configuration. Answers the address of the most specific picture matching a slot in a situation.
class AdDefinitionDB : public engine::Component
{
public:
    class AdDefinitionItem
    {
    public:
        /// Board slot; -1 for any slot.
        std::int32_t SlotId = -1;
        /// Course UUID; the nil UUID for any course.
        std::string TrackId;
        /// Competition UUID; the nil UUID for any competition.
        std::string ChallengeId;
        /// Ski area; -1 for any area.
        std::int32_t AreaId = -1;
        /// ISO 3166-1 alpha-2 code; empty for any country.
        std::string CountryCode;
        /// Address of the picture.
        std::string FileUrl;
        /// Number of the properties above that are set (0 to 5).
        std::int32_t DataCount = 0;

        /// Counts the set properties into DataCount.
        void ComputeDataCount();
    };

    AdDefinitionDB() = default;
    KV_COMPONENT_CLONE(AdDefinitionDB)
    std::string TypeName() const override { return "AdDefinitionDB"; }

    /// The component of the loaded scenes, initialised when first found; logs "could not find AdDefinitionDB" and
    /// answers null when there is none.
    static AdDefinitionDB* Get();
    /// Forgets the remembered component (test fixtures).
    static void ResetInstance();

    /// Checks the course and competition ids of the defaults (anything but a valid UUID becomes the nil UUID) and
    /// rebuilds the active entries from them.
    void Init();
    /// Adds or updates a server entry; ignored for a slot below 0 or an empty url. An existing entry with the same
    /// properties takes the new url.
    void AddEntry(std::int32_t slotId, std::string_view trackId, std::string_view challengeId, std::int32_t areaId,
                  std::string_view countryCode, std::string_view url);
    /// The url of the most specific matching entry (the first of equals), or empty (logged) when none matches.
    std::string GetMatch(std::int32_t slotId, std::string_view trackId, std::string_view challengeId,
                         std::int32_t areaId, std::string_view countryCode) const;

    /// The active entries: the defaults first, then the server's entries in arrival order.
    const std::vector<AdDefinitionItem>& Data() const { return mData; }

    /// Authored defaults.
    std::vector<AdDefinitionItem> Defaults;

private:
    std::vector<AdDefinitionItem> mData;
};

} // namespace korveld
