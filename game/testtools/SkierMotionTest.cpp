/*
 * Brings a slalom skier to the origin, facing forward, without a race: the three objects that Init
 * takes are passed as null.
 */
#include "game/testtools/SkierMotionTest.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "game/physics/ISkierVisuals.h"
#include "game/physics/SkierPhysicsSlalom1.h"
#include "game/race/visuals/SkierAppearence.h"

namespace korveld
{

void SkierMotionTest::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SkierPhysics);
    context.Remap(SkierAppearance);
}

void SkierMotionTest::Start()
{
    if (SkierPhysics == nullptr)
    {
        engine::Log::Error("skier motion test: no slalom skier physics assigned");
        return;
    }
    SkierPhysics->Init(nullptr, nullptr, nullptr);
    SkierPhysics->SetTo(engine::Vector3::Zero(), engine::Vector3::Forward());
    // The appearance is optional, the physics is not.
    if (SkierAppearance != nullptr)
    {
        SkierAppearance->SetSex(PlayerOutfitDefinition::ESex::Male);
    }
    if (ISkierVisuals* visuals = SkierPhysics->GetSkierVisuals())
    {
        visuals->Init();
    }
    // Comes last, so the phase begins with the skier placed and its body, if there is one, set up.
    SkierPhysics->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Starting);
}

} // namespace korveld
