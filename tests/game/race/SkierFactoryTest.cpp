/*
 * Checks how a SkierFactory picks a skier template from its per-race-type lists. The fixture
 * builds one scene holding the factory and its templates, and each test fills the Downhill list,
 * then compares the returned pointers with the ones it recorded. A version of -1 asks for the live
 * choice, which depends on the experimental setting and writes to the log; any other version used
 * here asks for an exact match.
 */
#include "game/race/SkierFactory.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "tests/support/race/ScriptedSkier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

/// Builds a downhill list from (physics version, experimental) pairs, templates named "t0", "t1", ...
class SkierFactoryTest : public ::testing::Test
{
protected:
    SkierFactoryTest() : mTemplates("templates")
    {
        mFactory = mTemplates.CreateGameObject("factory")->AddComponent<SkierFactory>();
    }

    // Appends, so a second call extends the list. An entry has the same index in Downhill, in
    // mPrefabs and in its template's name, which is why the name is made before the push.
    void List(const std::vector<std::pair<int, bool>>& entries)
    {
        for (const auto& [version, experimental] : entries)
        {
            engine::GameObject* object = mTemplates.CreateGameObject("t" + std::to_string(mPrefabs.size()));
            mPrefabs.push_back(test::MakeSkierTemplate(*object, version));
            // The first field is 0 for every entry, so the versions the tests expect have to come
            // from the templates themselves.
            mFactory->Downhill.push_back(SkierFactory::SkierVersion{0, mPrefabs.back(), experimental});
        }
    }

    engine::Scene mTemplates;
    SkierFactory* mFactory = nullptr;
    std::vector<SkierPhysicsBase*> mPrefabs;
};

TEST_F(SkierFactoryTest, LiveChoiceTakesTheFirstOfTheHighestVersion)
{
    struct Case
    {
        std::vector<std::pair<int, bool>> list;
        bool experimentalSetting;
        // Index into both the case's list and mPrefabs. With {5, false}, {6, true} it is 1 when
        // the setting is on, and 0 when it is off because the 6 is passed over.
        int expectedIndex; // -1: none
        bool warns;
    };
    const Case cases[] = {
        {{{4, false}, {5, false}, {5, true}}, false, 1, false},
        // The experimental entry is not strictly greater, so it is never held and never warned about.
        {{{4, false}, {5, false}, {5, true}}, true, 1, false},
        {{{5, false}, {6, true}}, true, 1, true},
        {{{5, false}, {6, true}}, false, 0, false},
        {{{6, true}}, false, -1, false},
        {{}, true, -1, false},
    };
    for (const Case& c : cases)
    {
        // Both lists must be emptied together, or expectedIndex would point at a template from an
        // earlier case.
        mFactory->Downhill.clear();
        mPrefabs.clear();
        List(c.list);
        LogCapture log;
        SkierPhysicsBase* chosen = mFactory->GetSkierPrefab(TrackRaceType::Downhill, -1, c.experimentalSetting);
        // Leaves before chosen is dereferenced for its version below.
        if (c.expectedIndex < 0)
        {
            EXPECT_EQ(chosen, nullptr);
            EXPECT_TRUE(log.Lines().empty()) << "no template, no message";
            continue;
        }
        EXPECT_EQ(chosen, mPrefabs[static_cast<std::size_t>(c.expectedIndex)]);
        // Comparing with warns also proves that the warning is absent when a regular template
        // wins.
        EXPECT_EQ(log.Contains(LogLevel::Warning, "selecting EXPERIMENTAL physics prefab: t"), c.warns);
        EXPECT_TRUE(log.HasLine(LogLevel::Info, "SkierFactory found Skier with physics version: " +
                                                    std::to_string(chosen->PhysicsVersion) + " for racetype Downhill"));
    }
}

TEST_F(SkierFactoryTest, GhostChoiceTakesTheLastExactVersion)
{
    List({{4, false}, {5, false}, {4, true}});
    // Version 4 stands at indexes 0 and 2; the later one wins, though it is experimental and the
    // setting is off.
    EXPECT_EQ(mFactory->GetSkierPrefab(TrackRaceType::Downhill, 4, false), mPrefabs[2]);
    EXPECT_EQ(mFactory->GetSkierPrefab(TrackRaceType::Downhill, 5, false), mPrefabs[1]);
    // An unlisted version gives null, with no fall back to the nearest one.
    EXPECT_EQ(mFactory->GetSkierPrefab(TrackRaceType::Downhill, 7, false), nullptr);
    EXPECT_EQ(mFactory->GetSkierPrefab(TrackRaceType::Slalom, 4, false), nullptr) << "other race types are apart";
}

TEST_F(SkierFactoryTest, ExperimentalFlagOfTheLastEntryAndListsByRaceType)
{
    List({{5, false}, {6, true}});
    EXPECT_TRUE(mFactory->HasExperimentalPhysics(TrackRaceType::Downhill));
    EXPECT_FALSE(mFactory->HasExperimentalPhysics(TrackRaceType::SuperG));
    // A race type without a list counts as having no experimental physics, just like the empty
    // SuperG list.
    EXPECT_FALSE(mFactory->HasExperimentalPhysics(static_cast<TrackRaceType>(7)));
    EXPECT_EQ(mFactory->GetList(TrackRaceType::Downhill), &mFactory->Downhill);
    EXPECT_EQ(mFactory->GetList(TrackRaceType::Free), &mFactory->Free);
    EXPECT_EQ(mFactory->GetList(static_cast<TrackRaceType>(-1)), nullptr);
    EXPECT_EQ(mFactory->GetSkierPrefab(static_cast<TrackRaceType>(9), -1, true), nullptr);
}

} // namespace
} // namespace korveld
