#pragma once

#include "engine/core/Result.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korveld::engine
{
class GameObject;
}

namespace korveld
{

class GroundConstantsBase;
class SkiParametersBase;
class SkierConstants;
class SkierPhysicsBase;

/// Builds skier templates from their content files (content/skier/*.json): the physics, its balancer, the
/// constants and the ground and ski tables as sibling components on one object.
///
/// A template file names its race type, implementation and physics version, and carries every constant the
/// simulation reads (unknown constant names are refused, so a misspelt field cannot silently fall back to its
/// default). Values that would make the simulation produce non-finite forces are refused when the template loads:
/// a ground or ski edge factor that is not positive, a FullRotationControlSpeed, skier or upper-body mass or
/// maximum lean-to-ground angle that is not positive, and any non-finite number.
///
/// The legacy versions keep their own template values in sections of their own: "rigidBody" (Mass in kg, and for
/// code version 1 the ColliderRadius of its sphere in m), code version 2's "physics" and "balancer" values beside
/// the legs' "constants" and its V1 tables, and code version 1's optional "attachedSDM"; code version 1 has no
/// constants or tables.
class SkierTemplateLoader
{
public:
    /// What a template file says about itself.
    struct Description
    {
        std::string Name;
        TrackRaceType RaceType = TrackRaceType::Downhill;
        /// "SkierPhysics4" (the live model), "SkierPhysicsSlalom1" (slalom races), "SkierPhysics3" (code version
        /// 4, for ghosts of physics versions 3 and 4), or the legacy "SkierPhysics2" and "SkierPhysicsV1" (for
        /// ghosts of physics versions 2 and 1); others are refused by Build.
        std::string Implementation;
        std::int32_t PhysicsVersion = 0;
        bool Experimental = false;
    };

    /// Reads the header fields of a template text.
    static engine::Result<Description> Describe(std::string_view jsonText);
    /// Adds the template's components to `object` (which should have none of them yet) and answers its physics.
    /// On a failure `object` may hold some of the components; callers discard it.
    static engine::Result<SkierPhysicsBase*> Build(std::string_view jsonText, engine::GameObject& object);
    /// The checks Build runs on the finished components.
    static engine::Result<void> Validate(const SkierConstants& constants, const GroundConstantsBase& ground,
                                         const SkiParametersBase& ski);
    /// "Downhill", "SuperG", "Slalom", "Free" to the race type; false for anything else.
    static bool ParseRaceType(std::string_view text, TrackRaceType& raceType);
};

} // namespace korveld
