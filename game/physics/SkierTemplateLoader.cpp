/*
 * Turns the JSON text of a skier template into components on a game object. Build reads the head
 * of the template through Describe, then follows the implementation name: the two legacy versions
 * have builders of their own, the others share one path that reads constants, ground table and ski
 * table, validates them and adds balancer and physics last. Tables of names and member pointers
 * let the same few functions fill the float values of different components. Failures travel up as
 * Result texts, gaining the template's name in Build. Components added before a failure stay on
 * the object, so a caller should not go on using it.
 */
#include "game/physics/SkierTemplateLoader.h"

#include "engine/math/FloatCurve.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "game/physics/AttachedSDM.h"
#include "game/physics/GroundConstants.h"
#include "game/physics/GroundConstantsV2.h"
#include "game/physics/SkiParameters.h"
#include "game/physics/SkiParametersV2.h"
#include "game/physics/SkierBalancer.h"
#include "game/physics/SkierBalancer2.h"
#include "game/physics/SkierBalancer3.h"
#include "game/physics/SkierConstants.h"
#include "game/physics/SkierPhysics2.h"
#include "game/physics/SkierPhysics3.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierPhysicsSlalom1.h"
#include "game/physics/SkierPhysicsV1.h"
#include "game/physics/SkierSlalomBalancer1.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace korveld
{

using engine::Result;
using Json = nlohmann::json;

namespace
{

// Ties a template key to the member it fills. The pointer to member holds no object, so one
// constant table serves every instance of T; ReadField supplies the object. A new float value
// needs only a new row in the matching table.
template <typename T> struct FloatField
{
    const char* name;
    float T::*member;
};

// Every float of SkierConstants by its template name.
constexpr FloatField<SkierConstants> FLOAT_FIELDS[] = {
    {"LegsMinLength", &SkierConstants::LegsMinLength},
    {"LegsMinLengthHocke", &SkierConstants::LegsMinLengthHocke},
    {"LegsMinLengthNeutral", &SkierConstants::LegsMinLengthNeutral},
    {"LegsMaxLengthHocke", &SkierConstants::LegsMaxLengthHocke},
    {"LegsMaxLengthNeutral", &SkierConstants::LegsMaxLengthNeutral},
    {"LegsMaxLengthBreak", &SkierConstants::LegsMaxLengthBreak},
    {"BodySpringValue", &SkierConstants::BodySpringValue},
    {"BodyDampenValue", &SkierConstants::BodyDampenValue},
    {"BodySimMaxForce", &SkierConstants::BodySimMaxForce},
    {"LegSpringValue", &SkierConstants::LegSpringValue},
    {"LegDampenValue", &SkierConstants::LegDampenValue},
    {"LegSimMaxForce", &SkierConstants::LegSimMaxForce},
    {"LegNegativeAccelFactor", &SkierConstants::LegNegativeAccelFactor},
    {"OffsetStandingPose", &SkierConstants::OffsetStandingPose},
    {"OffsetHockePose", &SkierConstants::OffsetHockePose},
    {"OffsetJumpSuppressionChange", &SkierConstants::OffsetJumpSuppressionChange},
    {"OffsetJumpSuppressionHocke", &SkierConstants::OffsetJumpSuppressionHocke},
    {"OffsetJumpSuppressionNeutral", &SkierConstants::OffsetJumpSuppressionNeutral},
    {"OffsetLeanCorrectionFactor", &SkierConstants::OffsetLeanCorrectionFactor},
    {"FootForwardStandingPose", &SkierConstants::FootForwardStandingPose},
    {"FootForwardHockePose", &SkierConstants::FootForwardHockePose},
    {"FootForwardStretchFactor", &SkierConstants::FootForwardStretchFactor},
    {"FootForwardLegMinLengthHocke", &SkierConstants::FootForwardLegMinLengthHocke},
    {"FootForwardLegMaxLengthHocke", &SkierConstants::FootForwardLegMaxLengthHocke},
    {"FootForwardLegMinLengthNeutral", &SkierConstants::FootForwardLegMinLengthNeutral},
    {"FootForwardLegMaxLengthNeutral", &SkierConstants::FootForwardLegMaxLengthNeutral},
    {"BodyAngleFactorStandingPose", &SkierConstants::BodyAngleFactorStandingPose},
    {"BodyAngleFactorHockePose", &SkierConstants::BodyAngleFactorHockePose},
    {"LeanInterpolationSpeed", &SkierConstants::LeanInterpolationSpeed},
    {"LegStabilityFactor", &SkierConstants::LegStabilityFactor},
    {"LeanFactorHocke", &SkierConstants::LeanFactorHocke},
    {"LeanFactorNeutral", &SkierConstants::LeanFactorNeutral},
    {"LeanFactorStanding", &SkierConstants::LeanFactorStanding},
    {"MaxLeanGroundAngle", &SkierConstants::MaxLeanGroundAngle},
    {"LeanLegDistReduction", &SkierConstants::LeanLegDistReduction},
    {"IKLerpSpeed", &SkierConstants::IKLerpSpeed},
    {"GroundAdaptionLerpSpeed", &SkierConstants::GroundAdaptionLerpSpeed},
    {"MaxRotationStandingPose", &SkierConstants::MaxRotationStandingPose},
    {"MaxRotationNeutralPose", &SkierConstants::MaxRotationNeutralPose},
    {"MaxRotationHockePose", &SkierConstants::MaxRotationHockePose},
    {"MaxBalanceAccelStandingPose", &SkierConstants::MaxBalanceAccelStandingPose},
    {"MaxBalanceAccelHockePose", &SkierConstants::MaxBalanceAccelHockePose},
    {"MaxBalanceSpeedStandingPose", &SkierConstants::MaxBalanceSpeedStandingPose},
    {"MaxBalanceSpeedHockePose", &SkierConstants::MaxBalanceSpeedHockePose},
    {"FullRotationControlSpeed", &SkierConstants::FullRotationControlSpeed},
    {"SkierDragCoefficient", &SkierConstants::SkierDragCoefficient},
    {"SkierAreaStandingPose", &SkierConstants::SkierAreaStandingPose},
    {"SkierAreaHockePose", &SkierConstants::SkierAreaHockePose},
    {"AirDensity", &SkierConstants::AirDensity},
    {"SnowFrictionCoefficient", &SkierConstants::SnowFrictionCoefficient},
    {"IceFrictionCoefficient", &SkierConstants::IceFrictionCoefficient},
    {"EdgeFrictionCoefficientSnow", &SkierConstants::EdgeFrictionCoefficientSnow},
    {"EdgeFrictionCoefficientIce", &SkierConstants::EdgeFrictionCoefficientIce},
    {"SkierMass", &SkierConstants::SkierMass},
    {"UpperBodyMass", &SkierConstants::UpperBodyMass},
    {"PoseMaxInterpolationSpeed", &SkierConstants::PoseMaxInterpolationSpeed},
    {"PoseVelocityChangeSpeed", &SkierConstants::PoseVelocityChangeSpeed},
    {"MinSteepness", &SkierConstants::MinSteepness},
    {"PushForceFactor", &SkierConstants::PushForceFactor},
    {"PushMinForceFactor", &SkierConstants::PushMinForceFactor},
    {"OffsetPushing", &SkierConstants::OffsetPushing},
};

// The template values code version 2 keeps on its physics ("physics") and on its balancer ("balancer").
constexpr FloatField<SkierPhysics2> PHYSICS2_FIELDS[] = {
    {"MaxRotationStandingPose", &SkierPhysics2::MaxRotationStandingPose},
    {"MaxRotationNeutralPose", &SkierPhysics2::MaxRotationNeutralPose},
    {"MaxRotationHockePose", &SkierPhysics2::MaxRotationHockePose},
    {"FullRotationControlSpeed", &SkierPhysics2::FullRotationControlSpeed},
    {"SkierDragCoefficient", &SkierPhysics2::SkierDragCoefficient},
    {"SkierAreaStandingPose", &SkierPhysics2::SkierAreaStandingPose},
    {"SkierAreaHockePose", &SkierPhysics2::SkierAreaHockePose},
    {"AirDensity", &SkierPhysics2::AirDensity},
    {"PoseInterpolationSpeed", &SkierPhysics2::PoseInterpolationSpeed},
    {"MinSteepness", &SkierPhysics2::MinSteepness},
};

// Several names here also occur in the table for the skier constants. The section decides which
// component gets the number: LegsMinLength under "constants" goes to SkierConstants, under
// "balancer" to the balancer itself, and a version 2 template may give both with different values.
// The balancer's Interpolate flag is not a float and goes through ReadSection's extra parameter
// instead.
constexpr FloatField<SkierBalancer> BALANCER_FIELDS[] = {
    {"LegsMinLength", &SkierBalancer::LegsMinLength},
    {"LegsMaxLengthBreak", &SkierBalancer::LegsMaxLengthBreak},
    {"LegsMaxLengthNeutral", &SkierBalancer::LegsMaxLengthNeutral},
    {"LegsMaxLengthHocke", &SkierBalancer::LegsMaxLengthHocke},
    {"OffsetStandingPose", &SkierBalancer::OffsetStandingPose},
    {"OffsetHockePose", &SkierBalancer::OffsetHockePose},
    {"OffsetJumpSuppressionChange", &SkierBalancer::OffsetJumpSuppressionChange},
    {"FootForwardStandingPose", &SkierBalancer::FootForwardStandingPose},
    {"FootForwardHockePose", &SkierBalancer::FootForwardHockePose},
    {"PoseInterpolationSpeed", &SkierBalancer::PoseInterpolationSpeed},
    {"DirectionLeanFactor", &SkierBalancer::DirectionLeanFactor},
    {"LegStabilityFactor", &SkierBalancer::LegStabilityFactor},
    {"IKLerpSpeed", &SkierBalancer::IKLerpSpeed},
    {"GroundAdaptionLerpSpeed", &SkierBalancer::GroundAdaptionLerpSpeed},
    {"LegLength", &SkierBalancer::LegLength},
};

// Code version 1's spring-damper mass ("attachedSDM").
constexpr FloatField<AttachedSDM> SDM_FIELDS[] = {
    {"Mass", &AttachedSDM::Mass},
    {"SpringValue", &AttachedSDM::SpringValue},
    {"DampenValue", &AttachedSDM::DampenValue},
    {"Offset", &AttachedSDM::Offset},
    {"DistanceClamp", &AttachedSDM::DistanceClamp},
    {"ForceClamp", &AttachedSDM::ForceClamp},
    {"ForceScale", &AttachedSDM::ForceScale},
};

// Reads one number and puts `where`, the path of the value, into the error text. Strings, booleans
// and null are refused rather than converted.
Result<float> ReadFloat(const Json& value, const std::string& where)
{
    if (!value.is_number())
    {
        return Result<float>::Fail(where + " is not a number");
    }
    const auto number = value.get<double>();
    const auto single = static_cast<float>(number);
    // Checked after the narrowing, because a number can be finite as a double and not as a float:
    // 1e39 is valid JSON but exceeds the float range of about 3.4e38.
    if (!std::isfinite(single))
    {
        return Result<float>::Fail(where + " is not a finite float");
    }
    return Result<float>::Ok(single);
}

// Reads an array of exactly `count` numbers, so callers may index the result up to count - 1
// without a check. A missing key, another type and a wrong length share one error text.
Result<std::vector<float>> ReadFloats(const Json& table, const char* key, std::size_t count, const std::string& where)
{
    const auto it = table.find(key);
    if (it == table.end() || !it->is_array() || it->size() != count)
    {
        return Result<std::vector<float>>::Fail(where + "." + key + " must be an array of " + std::to_string(count) +
                                                " numbers");
    }
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The index goes into the path, so a bad second entry is reported as, for example,
        // groundTable.TurnFactors[1].
        Result<float> value = ReadFloat((*it)[i], where + "." + key + "[" + std::to_string(i) + "]");
        if (!value)
        {
            return Result<std::vector<float>>::Fail(value.Error());
        }
        values.push_back(value.Value());
    }
    return Result<std::vector<float>>::Ok(std::move(values));
}

/// A curve as [[time, value, inTangent, outTangent], ...] (tangents may be left out: 0).
Result<engine::FloatCurve> ReadCurve(const Json& table, const char* key, const std::string& where)
{
    const auto it = table.find(key);
    // An empty array is refused as well, so a curve read here has at least one key.
    if (it == table.end() || !it->is_array() || it->empty())
    {
        return Result<engine::FloatCurve>::Fail(where + "." + key + " must be a non-empty array of keys");
    }
    std::vector<engine::Keyframe> keys;
    for (std::size_t i = 0; i < it->size(); ++i)
    {
        const Json& entry = (*it)[i];
        const std::string at = where + "." + key + "[" + std::to_string(i) + "]";
        // Either both tangents or neither: an entry of three numbers is refused, since one tangent
        // alone would be taken for the incoming one.
        if (!entry.is_array() || (entry.size() != 2 && entry.size() != 4))
        {
            return Result<engine::FloatCurve>::Fail(where + " key " + std::to_string(i) +
                                                    " must be [time, value] or [time, value, in, out]");
        }
        // Filled with zeros first, so a short entry gets flat tangents: [0.5, 0.2] becomes time
        // 0.5, value 0.2 and tangents 0 and 0.
        float parts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::size_t p = 0; p < entry.size(); ++p)
        {
            Result<float> value = ReadFloat(entry[p], at);
            if (!value)
            {
                return Result<engine::FloatCurve>::Fail(value.Error());
            }
            parts[p] = value.Value();
        }
        keys.push_back(engine::Keyframe{parts[0], parts[1], parts[2], parts[3]});
    }
    return Result<engine::FloatCurve>::Ok(engine::FloatCurve(std::move(keys)));
}

/// Sets the float field named `key` of `out`; answers false, without an error, when no field has that name.
template <typename T, std::size_t N>
Result<bool> ReadField(const std::string& key, const Json& value, const FloatField<T> (&fields)[N], T& out,
                       const char* where)
{
    // A linear search with an exact, case-sensitive comparison. The tables are short and read only
    // while a template is built.
    for (const FloatField<T>& field : fields)
    {
        if (key == field.name)
        {
            Result<float> number = ReadFloat(value, std::string(where) + "." + key);
            if (!number)
            {
                return Result<bool>::Fail(number.Error());
            }
            out.*(field.member) = number.Value();
            return Result<bool>::Ok(true);
        }
    }
    // An unknown name is not a failure at this level, because each caller words that error for its
    // own section.
    return Result<bool>::Ok(false);
}

/// A template section of one component's own values (`section` names it); a missing section keeps the defaults,
/// unknown names are refused. `interpolate`, where given, takes the section's "Interpolate" flag.
template <typename T, std::size_t N>
Result<void> ReadSection(const Json& root, const char* section, const FloatField<T> (&fields)[N], T& out,
                         bool* interpolate = nullptr)
{
    const auto it = root.find(section);
    if (it == root.end())
    {
        // Missing is not an error here. Where a value is required, the caller has to test it
        // afterwards, as AddBody does with the mass.
        return Result<void>::Ok();
    }
    if (!it->is_object())
    {
        return Result<void>::Fail(std::string("\"") + section + "\" must be an object");
    }
    for (const auto& [key, value] : it->items())
    {
        // A boolean cannot stand in a float table, so the flag is picked out before the lookup.
        // For a component without such a flag the pointer is null, and the key falls through to
        // ReadField and is refused as unknown.
        if (interpolate != nullptr && key == "Interpolate")
        {
            if (!value.is_boolean())
            {
                return Result<void>::Fail(std::string(section) + ".Interpolate must be true or false");
            }
            *interpolate = value.template get<bool>();
            continue;
        }
        // Values are written as they are read. If a later key fails, the earlier ones are already
        // in `out`.
        Result<bool> known = ReadField(key, value, fields, out, section);
        if (!known)
        {
            return Result<void>::Fail(known.Error());
        }
        if (!known.Value())
        {
            return Result<void>::Fail(std::string("unknown ") + section + " value \"" + key + "\"");
        }
    }
    return Result<void>::Ok();
}

// A table without a "form", or with one that is not a string, counts as V1. Any other string is
// passed on as it stands, and ReadGround and ReadSki refuse it if it is neither V1 nor V2.
std::string Form(const Json& table)
{
    const auto it = table.find("form");
    return it != table.end() && it->is_string() ? it->get<std::string>() : std::string("V1");
}

// Works like ReadSection with one more special key, the layer list. Constants the template leaves
// out keep the defaults of SkierConstants, while a misspelled name fails the whole template
// instead of being passed over.
Result<void> ReadConstants(const Json& constants, SkierConstants& out)
{
    if (!constants.is_object())
    {
        return Result<void>::Fail("\"constants\" must be an object");
    }
    for (const auto& [key, value] : constants.items())
    {
        if (key == "GroundLayers")
        {
            if (!value.is_array())
            {
                return Result<void>::Fail("constants.GroundLayers must be an array of layer numbers");
            }
            // Starts from no layers, so the list replaces the default mask instead of adding to
            // it. Layers 0 and 8 give 1 + 256 = 257; a layer listed twice changes nothing, and an
            // empty list gives a mask of 0.
            std::uint32_t mask = 0u;
            for (const Json& layer : value)
            {
                // The range is tested before the shift below, since shifting a 32-bit value by 32
                // or more is undefined. The type test comes first, as get<int> throws on a string
                // or another non-numeric value.
                if (!layer.is_number_integer() || layer.get<int>() < 0 || layer.get<int>() > 31)
                {
                    return Result<void>::Fail("constants.GroundLayers holds a layer outside 0..31");
                }
                mask |= 1u << static_cast<unsigned>(layer.get<int>());
            }
            out.GroundLayer = mask;
            continue;
        }
        if (key == "Interpolate")
        {
            if (!value.is_boolean())
            {
                return Result<void>::Fail("constants.Interpolate must be true or false");
            }
            out.Interpolate = value.get<bool>();
            continue;
        }
        Result<bool> known = ReadField(key, value, FLOAT_FIELDS, out, "constants");
        if (!known)
        {
            return Result<void>::Fail(known.Error());
        }
        if (!known.Value())
        {
            return Result<void>::Fail("unknown skier constant \"" + key + "\"");
        }
    }
    return Result<void>::Ok();
}

// Reads the ground table in one of two forms and adds the matching component. V1 holds three
// numbers per factor, V2 a curve per factor. Callers receive the common base type, so code that
// needs one particular form has to test for it with a dynamic_cast.
Result<GroundConstantsBase*> ReadGround(const Json& table, engine::GameObject& object)
{
    if (!table.is_object())
    {
        return Result<GroundConstantsBase*>::Fail("\"groundTable\" must be an object");
    }
    const std::string form = Form(table);
    if (form == "V1")
    {
        std::vector<float> values[4];
        // The order matters: values[i] belongs to keys[i], and the assignments below pick the
        // factors by that index. A new or moved key has to be changed in both places.
        const char* keys[4] = {"TurnFactors", "MaxEdgeForces", "GlideCoefficients", "SnowRemovalResistances"};
        for (int i = 0; i < 4; ++i)
        {
            Result<std::vector<float>> read = ReadFloats(table, keys[i], 3, "groundTable");
            if (!read)
            {
                return Result<GroundConstantsBase*>::Fail(read.Error());
            }
            values[i] = read.Value();
        }
        // Added only once the four arrays have been read, so a faulty array leaves no ground
        // component behind.
        auto* ground = object.AddComponent<GroundConstants>();
        ground->TurnFactors = engine::Vector3(values[0][0], values[0][1], values[0][2]);
        ground->MaxEdgeForces = engine::Vector3(values[1][0], values[1][1], values[1][2]);
        ground->GlideCoefficients = engine::Vector3(values[2][0], values[2][1], values[2][2]);
        ground->SnowRemovalResistances = engine::Vector3(values[3][0], values[3][1], values[3][2]);
        // Optional in this form, because only some users of a V1 table glide by the curve. Build
        // insists on it for SkierPhysics3 from a certain physics version on.
        if (table.contains("GlideCoefficientCurve"))
        {
            Result<engine::FloatCurve> curve = ReadCurve(table, "GlideCoefficientCurve", "groundTable");
            if (!curve)
            {
                return Result<GroundConstantsBase*>::Fail(curve.Error());
            }
            ground->GlideCoefficientCurve = curve.Value();
        }
        return Result<GroundConstantsBase*>::Ok(ground);
    }
    if (form == "V2")
    {
        engine::FloatCurve curves[4];
        // Here the glide curve is one of the four required entries, unlike in V1. The assignments
        // below again rely on this order.
        const char* keys[4] = {"TurnFactors", "EdgeFactors", "SnowRemovalFactors", "GlideCoefficientCurve"};
        for (int i = 0; i < 4; ++i)
        {
            Result<engine::FloatCurve> read = ReadCurve(table, keys[i], "groundTable");
            if (!read)
            {
                return Result<GroundConstantsBase*>::Fail(read.Error());
            }
            curves[i] = read.Value();
        }
        auto* ground = object.AddComponent<GroundConstantsV2>();
        ground->TurnFactors = curves[0];
        ground->EdgeFactors = curves[1];
        ground->SnowRemovalFactors = curves[2];
        ground->GlideCoefficientCurve = curves[3];
        return Result<GroundConstantsBase*>::Ok(ground);
    }
    return Result<GroundConstantsBase*>::Fail("groundTable.form must be \"V1\" or \"V2\"");
}

// The counterpart of ReadGround for the skis, with two numbers per factor in V1 and a curve per
// factor in V2.
Result<SkiParametersBase*> ReadSki(const Json& table, engine::GameObject& object)
{
    if (!table.is_object())
    {
        return Result<SkiParametersBase*>::Fail("\"skiTable\" must be an object");
    }
    const std::string form = Form(table);
    // Both forms use the same key names with different contents. A V1 pair such as [0.8, 1.2]
    // under form V2 fails in ReadCurve, because its first entry is a number and not a key array.
    const char* keys[3] = {"TurnFactors", "EdgeFactors", "GlideFactors"};
    if (form == "V1")
    {
        std::vector<float> values[3];
        for (int i = 0; i < 3; ++i)
        {
            Result<std::vector<float>> read = ReadFloats(table, keys[i], 2, "skiTable");
            if (!read)
            {
                return Result<SkiParametersBase*>::Fail(read.Error());
            }
            values[i] = read.Value();
        }
        // As with the ground table, the component is added only after every entry has been read.
        auto* ski = object.AddComponent<SkiParameters>();
        ski->TurnFactors = engine::Vector2(values[0][0], values[0][1]);
        ski->EdgeFactors = engine::Vector2(values[1][0], values[1][1]);
        ski->GlideFactors = engine::Vector2(values[2][0], values[2][1]);
        return Result<SkiParametersBase*>::Ok(ski);
    }
    if (form == "V2")
    {
        engine::FloatCurve curves[3];
        for (int i = 0; i < 3; ++i)
        {
            Result<engine::FloatCurve> read = ReadCurve(table, keys[i], "skiTable");
            if (!read)
            {
                return Result<SkiParametersBase*>::Fail(read.Error());
            }
            curves[i] = read.Value();
        }
        auto* ski = object.AddComponent<SkiParametersV2>();
        ski->TurnFactors = curves[0];
        ski->EdgeFactors = curves[1];
        ski->GlideFactors = curves[2];
        return Result<SkiParametersBase*>::Ok(ski);
    }
    return Result<SkiParametersBase*>::Fail("skiTable.form must be \"V1\" or \"V2\"");
}

/// The fixed-step implementations: the physics and its balancer, on the object with the tables.
template <typename Physics, typename Balancer>
Physics* AddFixedStepSkier(engine::GameObject& object, GroundConstantsBase* ground, SkiParametersBase* ski)
{
    // The balancer goes on first, so it is already on the object when the physics component is
    // added. The two tables are components of the same object, and the physics keeps plain
    // pointers to them.
    object.AddComponent<Balancer>();
    auto* physics = object.AddComponent<Physics>();
    physics->GroundConstants = ground;
    physics->SkiParameters = ski;
    return physics;
}

// The names Build accepts. The last branch in Build creates SkierPhysics4 for whatever is left
// over, so a name added here without a branch of its own there would quietly build a
// SkierPhysics4.
bool IsAvailable(const std::string& implementation)
{
    return implementation == "SkierPhysics4" || implementation == "SkierPhysicsSlalom1" ||
           implementation == "SkierPhysics3" || implementation == "SkierPhysics2" || implementation == "SkierPhysicsV1";
}

/// The legacy versions' engine body ("rigidBody"): its mass and, for the version the engine integrates, the
/// radius of the sphere it collides with.
struct BodyValues
{
    // Zero stands for not given. A template without a "rigidBody" section, or without one of its
    // values, therefore fails the tests for positive values instead of running with a made-up
    // body.
    float Mass = 0.0f;
    float ColliderRadius = 0.0f;
};

constexpr FloatField<BodyValues> BODY_FIELDS[] = {
    {"Mass", &BodyValues::Mass},
    {"ColliderRadius", &BodyValues::ColliderRadius},
};

// Reads the section, checks the mass and adds the rigid body. The values also go back through
// `body`, because BuildVersion1 needs the collider radius; this function does not check the
// radius, as version 2 builds no collider from it.
Result<engine::Rigidbody*> AddBody(const Json& root, engine::GameObject& object, BodyValues& body)
{
    if (Result<void> read = ReadSection(root, "rigidBody", BODY_FIELDS, body); !read)
    {
        return Result<engine::Rigidbody*>::Fail(read.Error());
    }
    // Both versions divide by the body's mass (forces to accelerations).
    if (!(body.Mass > 0.0f))
    {
        return Result<engine::Rigidbody*>::Fail("rigidBody.Mass must be positive");
    }
    // Added after the checks, so a bad mass leaves the object untouched.
    auto* rigidBody = object.AddComponent<engine::Rigidbody>();
    rigidBody->SetMass(body.Mass);
    return Result<engine::Rigidbody*>::Ok(rigidBody);
}

/// Code version 2: the kinematic body its balancer carries, the legs' constants, the version-1 tables, the balancer
/// and the physics with their own template values.
Result<SkierPhysicsBase*> BuildVersion2(const Json& root, engine::GameObject& object)
{
    const auto constantsJson = root.find("constants");
    const auto groundJson = root.find("groundTable");
    const auto skiJson = root.find("skiTable");
    // Only these three sections are tested for presence. "balancer" and "physics" may be missing,
    // in which case those components keep their defaults; a missing "rigidBody" fails in AddBody
    // through its mass of 0.
    if (constantsJson == root.end() || groundJson == root.end() || skiJson == root.end())
    {
        return Result<SkierPhysicsBase*>::Fail("needs \"constants\", \"groundTable\" and \"skiTable\"");
    }
    BodyValues body;
    if (Result<engine::Rigidbody*> added = AddBody(root, object, body); !added)
    {
        return Result<SkierPhysicsBase*>::Fail(added.Error());
    }
    // The legs read their spring, layers and smoothing from the skier constants.
    auto* constants = object.AddComponent<SkierConstants>();
    if (Result<void> read = ReadConstants(*constantsJson, *constants); !read)
    {
        return Result<SkierPhysicsBase*>::Fail(read.Error());
    }
    Result<GroundConstantsBase*> ground = ReadGround(*groundJson, object);
    if (!ground)
    {
        return Result<SkierPhysicsBase*>::Fail(ground.Error());
    }
    Result<SkiParametersBase*> ski = ReadSki(*skiJson, object);
    if (!ski)
    {
        return Result<SkierPhysicsBase*>::Fail(ski.Error());
    }
    // ReadGround and ReadSki accept either form, so the form is settled here: a V2 table is a
    // different type and the cast gives null.
    if (dynamic_cast<const GroundConstants*>(ground.Value()) == nullptr ||
        dynamic_cast<const SkiParameters*>(ski.Value()) == nullptr)
    {
        return Result<SkierPhysicsBase*>::Fail("SkierPhysics2 needs V1 ground and ski tables");
    }
    auto* balancer = object.AddComponent<SkierBalancer>();
    // The balancer's flag is passed separately, so "Interpolate" is a known key in this section.
    // The "physics" section below passes no flag and refuses that key.
    if (Result<void> read = ReadSection(root, "balancer", BALANCER_FIELDS, *balancer, &balancer->Interpolate); !read)
    {
        return Result<SkierPhysicsBase*>::Fail(read.Error());
    }
    auto* physics = object.AddComponent<SkierPhysics2>();
    if (Result<void> read = ReadSection(root, "physics", PHYSICS2_FIELDS, *physics); !read)
    {
        return Result<SkierPhysicsBase*>::Fail(read.Error());
    }
    // The table checks of the later versions; the turn rate divides by the physics' own full-control speed.
    SkierConstants checked = *constants;
    // Set on a copy, so the SkierConstants component keeps the value from its own section. If
    // "constants" says 5 and "physics" says 8, the check sees 8, the number this version really
    // divides by.
    checked.FullRotationControlSpeed = physics->FullRotationControlSpeed;
    // Runs after the "physics" section has been read; earlier, it would test the default speed
    // instead of the template's.
    if (Result<void> valid = SkierTemplateLoader::Validate(checked, *ground.Value(), *ski.Value()); !valid)
    {
        return Result<SkierPhysicsBase*>::Fail(valid.Error());
    }
    return Result<SkierPhysicsBase*>::Ok(physics);
}

/// Code version 1: a sphere the engine integrates and collides (upright: only the steering turns it; frictionless:
/// the physics applies the glide resistance itself), the optional spring-damper mass and the physics.
Result<SkierPhysicsBase*> BuildVersion1(const Json& root, engine::GameObject& object)
{
    BodyValues body;
    Result<engine::Rigidbody*> rigidBody = AddBody(root, object, body);
    if (!rigidBody)
    {
        return Result<SkierPhysicsBase*>::Fail(rigidBody.Error());
    }
    // Tested here rather than in AddBody, because only this version gives the body a collider.
    if (!(body.ColliderRadius > 0.0f))
    {
        return Result<SkierPhysicsBase*>::Fail("rigidBody.ColliderRadius must be positive");
    }
    // Locks tipping and rolling but leaves the axis about up free, which the steering torque of
    // SkierPhysicsV1 turns.
    rigidBody.Value()->SetConstraints(engine::RigidbodyConstraints::FreezeRotationX |
                                      engine::RigidbodyConstraints::FreezeRotationZ);
    // The sphere stands on the body's origin: the origin is the skier's feet, placed above the start and over the
    // course surface there, not the middle of a ball half sunk into it.
    auto* collider = object.AddComponent<engine::SphereCollider>();
    collider->SetRadius(body.ColliderRadius);
    // With a radius of 0.4 the centre lies 0.4 above the origin, so the sphere spans heights 0 to
    // 0.8.
    collider->SetCenter(engine::Vector3(0.0f, body.ColliderRadius, 0.0f));
    auto material = std::make_shared<engine::PhysicMaterial>();
    material->dynamicFriction = 0.0f;
    material->staticFriction = 0.0f;
    // With both frictions at 0, the smaller of the two touching surfaces is 0 whatever value the
    // course has.
    material->frictionCombine = engine::PhysicMaterialCombine::Minimum;
    collider->SetSharedMaterial(std::move(material));
    // The presence of the section decides whether there is a spring at all; an empty object adds
    // one with its default values. SkierPhysicsV1 looks the component up when it places the body,
    // and does without it if there is none.
    if (root.contains("attachedSDM"))
    {
        auto* spring = object.AddComponent<AttachedSDM>();
        if (Result<void> read = ReadSection(root, "attachedSDM", SDM_FIELDS, *spring); !read)
        {
            return Result<SkierPhysicsBase*>::Fail(read.Error());
        }
        // The spring force is divided by the virtual mass every step.
        if (!(spring->Mass > 0.0f))
        {
            // Also reached when the section leaves out Mass and the component's default is not
            // positive.
            return Result<SkierPhysicsBase*>::Fail("attachedSDM.Mass must be positive");
        }
    }
    // The rigid body is already on the object here. SkierPhysicsV1 looks for it in Init, not when
    // it is created, so Init still has to follow before the first step.
    return Result<SkierPhysicsBase*>::Ok(object.AddComponent<SkierPhysicsV1>());
}

Result<Json> ParseObject(std::string_view jsonText)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line turns into an ordinary error. Valid JSON of another kind, such as an array, is
    // refused there too.
    Json root = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        return Result<Json>::Fail("skier template is not a JSON object");
    }
    return Result<Json>::Ok(std::move(root));
}

} // namespace

bool SkierTemplateLoader::ParseRaceType(std::string_view text, TrackRaceType& raceType)
{
    // The namespace has to be written out. Without it the name would find this static member
    // first, and the function would call itself without end.
    return korveld::ParseRaceType(text, raceType);
}

// Reads only the head of a template and needs no game object, so templates can be listed without
// building them. The implementation name is not checked against the available ones; an unknown one
// is described normally and fails in Build.
Result<SkierTemplateLoader::Description> SkierTemplateLoader::Describe(std::string_view jsonText)
{
    Result<Json> parsed = ParseObject(jsonText);
    if (!parsed)
    {
        return Result<Description>::Fail(parsed.Error());
    }
    const Json& root = parsed.Value();
    Description description;
    const auto name = root.find("name");
    const auto raceType = root.find("raceType");
    const auto implementation = root.find("implementation");
    const auto version = root.find("physicsVersion");
    // The name is read first, so the later errors can say which template they are about.
    if (name == root.end() || !name->is_string() || name->get<std::string>().empty())
    {
        return Result<Description>::Fail("skier template has no \"name\"");
    }
    description.Name = name->get<std::string>();
    // The conditions run from left to right: the string is fetched only if the key exists and
    // holds one. A successful parse writes the race type straight into the description.
    if (raceType == root.end() || !raceType->is_string() ||
        !ParseRaceType(raceType->get<std::string>(), description.RaceType))
    {
        return Result<Description>::Fail("skier template " + description.Name + " has no valid \"raceType\"");
    }
    if (implementation == root.end() || !implementation->is_string())
    {
        return Result<Description>::Fail("skier template " + description.Name + " has no \"implementation\"");
    }
    description.Implementation = implementation->get<std::string>();
    // A number written with a decimal point, such as 4.0, is a floating-point value in JSON terms
    // here and is refused.
    if (version == root.end() || !version->is_number_integer())
    {
        return Result<Description>::Fail("skier template " + description.Name + " has no integer \"physicsVersion\"");
    }
    description.PhysicsVersion = version->get<std::int32_t>();
    const auto experimental = root.find("experimental");
    // Optional and lenient: a missing flag and one that is not a boolean both count as false.
    description.Experimental = experimental != root.end() && experimental->is_boolean() && experimental->get<bool>();
    return Result<Description>::Ok(description);
}

// Tests the values that would otherwise show up as a division by zero or a wrong sign in the
// middle of a race. It takes the base types, so V1 and V2 tables go through the same checks, and
// it changes nothing.
Result<void> SkierTemplateLoader::Validate(const SkierConstants& constants, const GroundConstantsBase& ground,
                                           const SkiParametersBase& ski)
{
    // Written as a negated comparison, here and below, so that a NaN fails as well; a plain test
    // for <= 0 would let it through.
    if (!(constants.FullRotationControlSpeed > 0.0f))
    {
        return Result<void>::Fail("FullRotationControlSpeed must be positive (the turn rate divides by it)");
    }
    if (!(constants.SkierMass > 0.0f) || !(constants.UpperBodyMass > 0.0f))
    {
        return Result<void>::Fail("SkierMass and UpperBodyMass must be positive");
    }
    if (!(constants.MaxLeanGroundAngle > 0.0f))
    {
        return Result<void>::Fail("MaxLeanGroundAngle must be positive");
    }
    // The edge limit divides the edge demand: it must stay positive over every ground property and ski share.
    // Sampling at a fine grid catches curves that dip to zero between keys as well as zero table entries.
    for (int i = 0; i <= 20; ++i)
    {
        // Gives 21 samples at 0, 0.05, 0.1 and so on up to exactly 1. The same t serves as ground
        // property for the ground table and as edge share for the ski table.
        const float t = static_cast<float>(i) / 20.0f;
        const float groundEdge = ground.EdgeFactor(t);
        const float skiEdge = ski.EdgeFactor(t);
        // Infinity passes the first comparison, so it needs the second test. The message names the
        // sample, for example ground property 0.350000, which shows where on the curve to look.
        if (!(groundEdge > 0.0f) || !std::isfinite(groundEdge))
        {
            return Result<void>::Fail("ground edge factor must be positive, is " + std::to_string(groundEdge) +
                                      " at ground property " + std::to_string(t));
        }
        if (!(skiEdge > 0.0f) || !std::isfinite(skiEdge))
        {
            return Result<void>::Fail("ski edge factor must be positive, is " + std::to_string(skiEdge) +
                                      " at edge share " + std::to_string(t));
        }
    }
    return Result<void>::Ok();
}

// Builds the template on `object` and returns the physics component, which the object holds. It
// should be called once for a fresh object, since each part is added without looking for an
// existing one.
Result<SkierPhysicsBase*> SkierTemplateLoader::Build(std::string_view jsonText, engine::GameObject& object)
{
    Result<Description> description = Describe(jsonText);
    if (!description)
    {
        return Result<SkierPhysicsBase*>::Fail(description.Error());
    }
    const std::string& name = description.Value().Name;
    const std::string& implementation = description.Value().Implementation;
    // Tested before anything is added, so an unknown implementation leaves the object as it was.
    if (!IsAvailable(implementation))
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": implementation \"" +
                                               description.Value().Implementation + "\" is not available");
    }
    // Parses the text a second time, because Describe hands back only the head. The result needs
    // no test: Describe has already succeeded on the same text.
    const Json root = ParseObject(jsonText).Value();
    // Branches off before the three sections are demanded below, since version 1 has no such
    // tables and version 2 tests for them itself.
    if (implementation == "SkierPhysics2" || implementation == "SkierPhysicsV1")
    {
        Result<SkierPhysicsBase*> legacy =
            implementation == "SkierPhysics2" ? BuildVersion2(root, object) : BuildVersion1(root, object);
        if (!legacy)
        {
            // The legacy builders do not know the template's name, so it is put in front here, as
            // in "skier template X: rigidBody.Mass must be positive".
            return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": " + legacy.Error());
        }
        // Comes from the template, not from the class, so templates with the same implementation
        // can carry different physics versions.
        legacy.Value()->PhysicsVersion = description.Value().PhysicsVersion;
        return legacy;
    }
    const auto constantsJson = root.find("constants");
    const auto groundJson = root.find("groundTable");
    const auto skiJson = root.find("skiTable");
    if (constantsJson == root.end() || groundJson == root.end() || skiJson == root.end())
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name +
                                               " needs \"constants\", \"groundTable\" and \"skiTable\"");
    }

    auto* constants = object.AddComponent<SkierConstants>();
    if (Result<void> read = ReadConstants(*constantsJson, *constants); !read)
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": " + read.Error());
    }
    Result<GroundConstantsBase*> ground = ReadGround(*groundJson, object);
    if (!ground)
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": " + ground.Error());
    }
    Result<SkiParametersBase*> ski = ReadSki(*skiJson, object);
    if (!ski)
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": " + ski.Error());
    }
    // Comes before the physics and balancer are added, so neither is ever created on tables that
    // fail the checks.
    if (Result<void> valid = Validate(*constants, *ground.Value(), *ski.Value()); !valid)
    {
        return Result<SkierPhysicsBase*>::Fail("skier template " + name + ": " + valid.Error());
    }
    if (implementation == "SkierPhysics3")
    {
        // Code version 4 reads the V1 tables' fields itself, and glides by the curve from physics version 4 on.
        const auto* v1 = dynamic_cast<const GroundConstants*>(ground.Value());
        // The pointer is kept because the curve test below needs the V1 type; it is not null once
        // this test has passed.
        if (v1 == nullptr || dynamic_cast<const SkiParameters*>(ski.Value()) == nullptr)
        {
            return Result<SkierPhysicsBase*>::Fail("skier template " + name +
                                                   ": SkierPhysics3 needs V1 ground and ski tables");
        }
        // Below that version the missing curve is accepted, so older templates still load without
        // one.
        if (description.Value().PhysicsVersion >= SkierPhysics3::GLIDE_CURVE_VERSION &&
            v1->GlideCoefficientCurve.Keys().empty())
        {
            return Result<SkierPhysicsBase*>::Fail("skier template " + name +
                                                   ": physics version 4 and later glide by groundTable."
                                                   "GlideCoefficientCurve, which is missing");
        }
    }
    SkierPhysicsBase* physics = nullptr;
    // Each physics class is paired with the balancer made for it. A new implementation needs its
    // branch here and its name in IsAvailable.
    if (implementation == "SkierPhysics3")
    {
        physics = AddFixedStepSkier<SkierPhysics3, SkierBalancer2>(object, ground.Value(), ski.Value());
    }
    else if (implementation == "SkierPhysicsSlalom1")
    {
        physics = AddFixedStepSkier<SkierPhysicsSlalom1, SkierSlalomBalancer1>(object, ground.Value(), ski.Value());
    }
    else
    {
        physics = AddFixedStepSkier<SkierPhysics4, SkierBalancer3>(object, ground.Value(), ski.Value());
    }
    // Set after creation for all three classes alike, through the base class, just as for the
    // legacy versions above.
    physics->PhysicsVersion = description.Value().PhysicsVersion;
    return Result<SkierPhysicsBase*>::Ok(physics);
}

} // namespace korveld
