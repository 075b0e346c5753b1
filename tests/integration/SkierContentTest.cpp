/*
 * Checks the shipped skier templates in two ways. The first test reads each listed template as
 * text, has the loader describe it and then build it, and compares race type, physics version and
 * code version with a table. The second drives a skier built from the downhill template through
 * the same turn on two ground values and compares how far it slides. Both get their text from one
 * helper that reads from the source tree.
 */
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/physics/SkierPhysics4.h"
#include "game/physics/SkierTemplateLoader.h"
#include "tests/support/skier/SkierTestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace korveld::test
{
namespace
{

// A file that can't be opened gives an empty string and no error here, so the failure shows up
// only where the text is parsed.
std::string ReadTemplate(const std::string& file)
{
    std::ifstream in(std::string(KORVELD_SOURCE_DIR) + "/content/skier/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SkierContent, AreaZeroTemplatesLoadForTheirDisciplines)
{
    struct Case
    {
        const char* file;
        TrackRaceType raceType;
        std::int32_t physicsVersion;
        // Differs from physicsVersion in one row: downhill_v3.json declares physics 3 but is built
        // with code version 4.
        std::int32_t codeVersion;
    };
    for (const Case& c :
         {Case{"downhill.json", TrackRaceType::Downhill, 5, 5}, Case{"superg.json", TrackRaceType::SuperG, 5, 5},
          Case{"freeride.json", TrackRaceType::Free, 5, 5}, Case{"slalom.json", TrackRaceType::Slalom, 5, 5},
          Case{"downhill_v4.json", TrackRaceType::Downhill, 4, 4},
          Case{"downhill_v3.json", TrackRaceType::Downhill, 3, 4},
          Case{"downhill_v2.json", TrackRaceType::Downhill, 2, 2},
          Case{"downhill_v1.json", TrackRaceType::Downhill, 1, 1}})
    {
        const std::string text = ReadTemplate(c.file);
        auto description = SkierTemplateLoader::Describe(text);
        // A failed assertion ends the whole test, so the cases after it don't run; the EXPECT
        // checks let the loop go on.
        ASSERT_TRUE(description) << c.file << ": " << description.Error();
        EXPECT_EQ(description.Value().RaceType, c.raceType) << c.file;
        EXPECT_EQ(description.Value().PhysicsVersion, c.physicsVersion) << c.file;
        engine::Scene scene("templates");
        auto built = SkierTemplateLoader::Build(text, *scene.CreateGameObject("skier"));
        ASSERT_TRUE(built) << c.file << ": " << built.Error();
        EXPECT_EQ(built.Value()->GetCodeVersion(), c.codeVersion) << c.file;
    }
}

TEST(SkierContent, EdgingHardOnIceSlidesWhereSnowHoldsTheLine)
{
    struct Result
    {
        float maxDrift = 0.0f;
        float maxSlipDegrees = 0.0f;
    };
    // Each call builds its own world and skier, so the snow and ice runs differ only in
    // groundProperty.
    auto carve = [](float groundProperty)
    {
        SkierTestWorld world;
        world.AddGround(0.0f);
        SkierPhysics4* physics = world.MakeSkier(nlohmann::json::parse(ReadTemplate("downhill.json")));
        physics->SetTo(engine::Vector3::Zero(), engine::Vector3::Forward());
        physics->SetSimulationPhase(SkierPhysicsBase::ESimulationPhase::Racing);
        world.Tick(*physics, 2);
        // Set after the two settling ticks, so the measured turn starts at exactly 25 m/s.
        physics->Velocity = engine::Vector3(0.0f, 0.0f, 25.0f);
        physics->SetTestingValues(groundProperty, 0.0f, 1.0f); // full steering, neutral pose
        Result result;
        for (int i = 0; i < 50; ++i)
        {
            world.Tick(*physics);
            // Keeps the peak over the 50 ticks, so a slide that has ended by the last tick still
            // counts.
            result.maxDrift = engine::Mathf::Max(result.maxDrift, physics->UncorrectableDrift);
            // Vertical speed is dropped so that rising or sinking doesn't count as slip.
            const engine::Vector3 flat(physics->Velocity.x, 0.0f, physics->Velocity.z);
            result.maxSlipDegrees =
                engine::Mathf::Max(result.maxSlipDegrees, engine::Vector3::Angle(flat, physics->Direction));
        }
        return result;
    };
    const Result snow = carve(0.0f);
    const Result ice = carve(1.0f);
    EXPECT_EQ(snow.maxDrift, 0.0f) << "the edges hold a full-lock turn at 25 m/s on snow";
    EXPECT_LT(snow.maxSlipDegrees, 5.0f);
    EXPECT_GT(ice.maxDrift, 500.0f) << "on ice the same turn asks more than the edges give";
    // Relative to the snow run: if snow peaks at 2 degrees, ice must exceed 6.
    EXPECT_GT(ice.maxSlipDegrees, 3.0f * snow.maxSlipDegrees);
}

} // namespace
} // namespace korveld::test
