/*
 * Checks that coroutines waiting on an operation stay suspended until it is completed and then run
 * on inside the Complete call itself: no frame hook is driven here, yet the lines right after
 * Complete already see the results.
 */
#include "engine/async/AsyncOperation.h"

#include "engine/async/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

// The operation is taken by value, and completing the test's own object still wakes the coroutine,
// so copies of an operation share one state.
Task<void> Collect(AsyncOperation<std::string> op, std::vector<std::string>& out)
{
    out.push_back(co_await op);
}

TEST(AsyncOperation, ReportsProgressAndResumesEveryWaiterWithTheFirstResult)
{
    Scheduler scheduler;
    AsyncOperation<std::string> op;
    std::vector<std::string> out;
    scheduler.Start(Collect(op, out));
    scheduler.Start(Collect(op, out));
    EXPECT_FALSE(op.IsDone());
    op.SetProgress(0.25f);
    EXPECT_FLOAT_EQ(op.Progress(), 0.25f);
    op.SetProgress(7.0f);
    EXPECT_FLOAT_EQ(op.Progress(), 1.0f);
    op.SetProgress(-1.0f);
    EXPECT_FLOAT_EQ(op.Progress(), 0.0f);
    EXPECT_TRUE(out.empty());

    op.Complete("scene loaded");
    // The first completion is final: a second result and later progress change nothing, so
    // Progress stays at 1 instead of falling to 0.5.
    op.Complete("ignored");
    op.SetProgress(0.5f);
    EXPECT_TRUE(op.IsDone());
    EXPECT_FLOAT_EQ(op.Progress(), 1.0f);
    EXPECT_EQ(op.GetResult(), "scene loaded");
    EXPECT_EQ(out, (std::vector<std::string>{"scene loaded", "scene loaded"}));

    // Awaiting a finished operation continues at once.
    scheduler.Start(Collect(op, out));
    EXPECT_EQ(out.size(), 3u);
}

TEST(AsyncOperation, VoidOperationsComplete)
{
    Scheduler scheduler;
    AsyncOperation<void> op;
    bool resumed = false;
    auto wait = [](AsyncOperation<void> o, bool& flag) -> Task<void>
    {
        co_await o;
        flag = true;
    };
    scheduler.Start(wait(op, resumed));
    EXPECT_FALSE(resumed);
    op.Complete();
    EXPECT_TRUE(resumed);
}

} // namespace
} // namespace korveld::engine
