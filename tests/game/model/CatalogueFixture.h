#pragma once

#include "tests/support/FakeResourceLoader.h"

#include "engine/async/Scheduler.h"
#include "engine/scene/SceneManager.h"
#include "game/model/PlayerItemDB.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korveld::testing
{

/// A loaded scene holding an item catalogue, a scheduler that the tests pump frame by frame, and a counting
/// resource service.
///
/// Catalogue (id: type, name, where the asset lives):
///   0 Dress "Blue Line" (built-in), 1 Helmet "Red Star" (built-in), 2 Boots (built-in), 3 Ski (bundle "skis"),
///   4 Gloves (built-in), 5 Dress "Gold" (built-in), 6 Goggles (built-in), 7 Sticks (built-in),
///   8 Helmet "Black" (built-in), 9 Token, 10 Goggles "Mirror" (bundle "goggles"), 11 Startpoints.
class CatalogueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mScenes.MakeCurrent();
        mScenes.SetScheduler(&mScheduler);
        PlayerItemDB::ResetInstance();
        engine::Scene& scene = mScenes.CreateScene("catalogue");
        mDb = scene.CreateGameObject("items")->AddComponent<PlayerItemDB>();
        mDb->Items = DefaultItems();
    }

    void TearDown() override { PlayerItemDB::ResetInstance(); }

    static PlayerItem Item(std::int32_t id, EPlayerItemType type, std::string name, std::string bundle = "")
    {
        PlayerItem item;
        item.Id = id;
        item.OutfitPart = type;
        item.Name = std::move(name);
        item.BundleName = std::move(bundle);
        item.AssetName = "asset" + std::to_string(id);
        item.AssetPath = "items/asset" + std::to_string(id);
        return item;
    }

    static std::vector<PlayerItem> DefaultItems()
    {
        using T = EPlayerItemType;
        return {
            Item(0, T::Dress, "Blue Line"),
            Item(1, T::Helmet, "Red Star"),
            Item(2, T::Boots, "Classic"),
            Item(3, T::Ski, "Race", "skis"),
            Item(4, T::Gloves, "Warm"),
            Item(5, T::Dress, "Gold"),
            Item(6, T::Goggles, "Clear"),
            Item(7, T::Sticks, "Carbon"),
            Item(8, T::Helmet, "Black"),
            Item(9, T::Token, "Tester"),
            Item(10, T::Goggles, "Mirror", "goggles"),
            Item(11, T::Startpoints, "Points"),
        };
    }

    /// Runs one frame of the loop's task phases.
    void PumpFrame()
    {
        ++mFrame;
        mScheduler.BeginFrame(static_cast<double>(mFrame) * 0.02);
        mScheduler.AfterUpdate();
        mScheduler.AfterRender();
    }

    /// Starts `task` and pumps frames until it ends (at most `maxFrames`); answers whether it ended.
    bool RunToEnd(engine::Task<void> task, int maxFrames = 50)
    {
        engine::TaskHandle handle = mScheduler.Start(std::move(task));
        for (int i = 0; i < maxFrames && handle.IsRunning(); ++i)
        {
            PumpFrame();
        }
        return !handle.IsRunning();
    }

    template <class T> std::optional<T> RunForValue(engine::Task<T> task, int maxFrames = 50)
    {
        std::optional<T> result;
        EXPECT_TRUE(RunToEnd(Capture(std::move(task), result), maxFrames));
        return result;
    }

    engine::SceneManager mScenes;
    engine::Scheduler mScheduler;
    FakeResourceLoader mLoader;
    PlayerItemDB* mDb = nullptr;
    int mFrame = 0;

private:
    template <class T> static engine::Task<void> Capture(engine::Task<T> task, std::optional<T>& out)
    {
        out = co_await std::move(task);
    }
};

} // namespace korveld::testing
