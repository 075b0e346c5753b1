/*
 * Checks that a SceneLightmaps component publishes its textures to the global RenderSettings when
 * enabled, and that disabling it clears them only while its own set is still the one in force.
 */
#include "engine/render/SceneLightmaps.h"

#include "RenderTestSupport.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

class SceneLightmapsTest : public ::testing::Test, public test::RenderFixture
{
};

TEST_F(SceneLightmapsTest, ARunningSetIsTheSceneLightmapsUntilItStopsOrIsReplaced)
{
    auto first = std::make_shared<Texture2D>(2, 2);
    auto second = std::make_shared<Texture2D>(2, 2);
    auto* a = MakeObject("a")->AddComponent<SceneLightmaps>();
    a->Lightmaps = {first};
    // The component was already enabled when its list was assigned, so it is switched off and on
    // again to publish the new list.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(RenderSettings::Get().lightmaps, (std::vector<std::shared_ptr<Texture2D>>{first}));
    a->SetEnabled(false);
    EXPECT_TRUE(RenderSettings::Get().lightmaps.empty());

    // Another scene's set that took over stays when the first stops.
    a->SetEnabled(true);
    auto* b = MakeObject("b")->AddComponent<SceneLightmaps>();
    b->Lightmaps = {nullptr, second};
    b->SetEnabled(false);
    b->SetEnabled(true);
    a->SetEnabled(false);
    EXPECT_EQ(RenderSettings::Get().lightmaps, (std::vector<std::shared_ptr<Texture2D>>{nullptr, second}));
}

} // namespace
} // namespace korveld::engine
