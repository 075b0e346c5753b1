/*
 * Checks the order and uniqueness of registered process resets, and that a reset restores layer
 * names and installed settings to their start-up values.
 */
#include "game/core/ProcessReset.h"

#include "engine/physics/LayerMask.h"
#include "game/core/InstallationSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld
{
namespace
{

std::vector<std::string> gResets;
void ResetA()
{
    gResets.push_back("a");
}
void ResetB()
{
    gResets.push_back("b");
}

TEST(ProcessReset, UpperLayersResetFirstLatestAddedFirstAndEachOnce)
{
    gResets.clear();
    AddProcessReset(&ResetA);
    AddProcessReset(&ResetB);
    // The repeated ResetA is ignored and keeps its first place. Latest first then gives b, a; had
    // it moved to the end, a would lead.
    AddProcessReset(&ResetA);
    ResetProcessSingletons();
    EXPECT_EQ(gResets, (std::vector<std::string>{"b", "a"}));
}

TEST(ProcessReset, EngineAndApplicationStateGoBackToStartUp)
{
    engine::LayerMask::SetLayerName(20, "Scratch");
    InstallationSettings installed;
    installed.ApplicationVersion = "9.9.9";
    InstallationSettings::Install(installed);
    ResetProcessSingletons();
    EXPECT_EQ(engine::LayerMask::LayerToName(20), "");
    EXPECT_EQ(InstallationSettings::Current().ApplicationVersion, InstallationSettings::DEFAULT_APPLICATION_VERSION);
}

} // namespace
} // namespace korveld
