/*
 * Picks a skier template by race type and physics version from the lists held in the component.
 * GetList maps the race type to its list, and both the template choice and the experimental query
 * start from it, so a type outside the four gives null or false. The lists are only read here and
 * the returned pointer is not owned by the caller.
 */
#include "game/race/SkierFactory.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "game/physics/SkierPhysicsBase.h"

#include <string>

namespace korveld
{

const std::vector<SkierFactory::SkierVersion>* SkierFactory::GetList(TrackRaceType raceType) const
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return &Downhill;
    case TrackRaceType::SuperG:
        return &SuperG;
    case TrackRaceType::Slalom:
        return &Slalom;
    case TrackRaceType::Free:
        return &Free;
    }
    return nullptr;
}

std::string SkierFactory::RaceTypeName(TrackRaceType raceType)
{
    const char* name = ToString(raceType);
    return name != nullptr ? std::string(name) : std::to_string(static_cast<std::int32_t>(raceType));
}

SkierPhysicsBase* SkierFactory::GetSkierPrefab(TrackRaceType raceType, std::int32_t version, bool experimental) const
{
    const std::vector<SkierVersion>* list = GetList(raceType);
    if (list == nullptr)
    {
        return nullptr;
    }
    SkierPhysicsBase* found = nullptr;
    if (version == LIVE_VERSION)
    {
        // With versions 3, 5 (experimental) and 4 in the list, the live choice is 4, or 5 when
        // experimental physics is asked for.
        for (const SkierVersion& entry : *list)
        {
            if (entry.Prefab == nullptr || (entry.Experimental && !experimental))
            {
                continue;
            }
            // Strictly greater: among equal versions the first entry stays.
            if (found == nullptr || entry.Prefab->PhysicsVersion > found->PhysicsVersion)
            {
                found = entry.Prefab;
                if (entry.Experimental)
                {
                    engine::Log::Warning("selecting EXPERIMENTAL physics prefab: " + found->GetName());
                }
            }
        }
    }
    else
    {
        // There is no early exit, so the last match wins, and the experimental flag is not looked
        // at: a recorded run needs its own physics version.
        for (const SkierVersion& entry : *list)
        {
            if (entry.Prefab != nullptr && entry.Prefab->PhysicsVersion == version)
            {
                found = entry.Prefab;
            }
        }
    }
    if (found != nullptr)
    {
        engine::Log::Info("SkierFactory found Skier with physics version: " + std::to_string(found->PhysicsVersion) +
                          " for racetype " + RaceTypeName(raceType));
    }
    return found;
}

bool SkierFactory::HasExperimentalPhysics(TrackRaceType raceType) const
{
    const std::vector<SkierVersion>* list = GetList(raceType);
    // The empty test must come before back(), which is undefined on an empty vector.
    return list != nullptr && !list->empty() && list->back().Experimental;
}

} // namespace korveld
