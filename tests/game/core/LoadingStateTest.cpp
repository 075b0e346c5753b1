/*
 * Checks the list of things being loaded, which are pushed, updated and removed by category name.
 * Each change to a known category runs the registered callback once, and the percentage is the
 * mean over the categories.
 */
#include "game/core/LoadingState.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(LoadingStateTest, CountsProgressAndDescription)
{
    LoadingState state;
    int calls = 0;
    state.RegisterLoadingStateChangeCallback([&calls] { ++calls; });
    state.Push("loading", true);
    state.Push("loading", false); // keeps HasProgress
    state.Push("saving", false);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(state.GetCategories().size(), 2u);
    EXPECT_TRUE(state.HasProgress());
    state.Update("loading", "menu", 0.5f);
    state.Update("saving", "prefs", 1.0f);
    // (0.5 + 1.0) / 2 = 0.75, and the description is that of the category pushed first.
    EXPECT_FLOAT_EQ(state.GetPercent(), 0.75f);
    EXPECT_EQ(state.GetDescription(), "loading menu");

    state.Remove("loading");
    EXPECT_TRUE(state.IsLoading());
    state.Remove("loading");
    state.Remove("saving");
    EXPECT_FALSE(state.IsLoading());
    // Three pushes, two updates and three removals. The second removal of "loading" counts because
    // that category was pushed twice.
    EXPECT_EQ(calls, 8);
}

TEST(LoadingStateTest, UnknownCategoriesDoNotCallBack)
{
    LoadingState state;
    int calls = 0;
    state.RegisterLoadingStateChangeCallback([&calls] { ++calls; });
    engine::LogCapture log;
    state.Update("nothing", "x", 1.0f);
    state.Remove("nothing");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.HasLine(engine::LogLevel::Error, "could not find loading category"));
    state.Push("a", false);
    state.Clear();
    EXPECT_FALSE(state.IsLoading());
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace korveld
