#pragma once

#include "engine/scene/Component.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <vector>

namespace korveld
{

class SkierPhysicsBase;

/// Lists, per race type, the skier templates of the race scene and picks the live racer's template (the highest
/// physics version) and a ghost's (the version its stream recorded). The templates belong to the scene.
class SkierFactory : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SkierFactory)

    /// One template entry (scene data).
    struct SkierVersion
    {
        /// Kept with the entry; the choices do not read it.
        std::int32_t Version = 0;
        /// The template's physics component; its PhysicsVersion is what the choices compare. Not owned.
        SkierPhysicsBase* Prefab = nullptr;
        /// A physics under trial, chosen for the live racer only when the player asks for it.
        bool Experimental = false;
    };

    /// Version argument asking for the live racer's template.
    static constexpr std::int32_t LIVE_VERSION = -1;

    std::vector<SkierVersion> Downhill;
    std::vector<SkierVersion> SuperG;
    std::vector<SkierVersion> Slalom;
    std::vector<SkierVersion> Free;

    /// `version` -1: the live racer's template (first entry of the highest PhysicsVersion, experimental entries only
    /// when `experimental`). Any other version: the last entry of exactly that PhysicsVersion. Null when none.
    SkierPhysicsBase* GetSkierPrefab(TrackRaceType raceType, std::int32_t version, bool experimental) const;
    /// The last entry of the race type's list is experimental.
    bool HasExperimentalPhysics(TrackRaceType raceType) const;
    /// The race type's list, or null for a value outside the four.
    const std::vector<SkierVersion>* GetList(TrackRaceType raceType) const;

    /// "Downhill", "SuperG", "Slalom", "Free" (the number as text for other values).
    static std::string RaceTypeName(TrackRaceType raceType);
};

} // namespace korveld
