/*
 * Checks the call order of hooks, their removal by id, and what happens when a running hook
 * changes the list.
 */
#include "engine/scene/HookList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korveld::engine
{
namespace
{

TEST(HookListTest, HooksRunInRegistrationOrderWithTheirArguments)
{
    HookList<int> hooks;
    std::vector<std::string> calls;
    hooks.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const HookId b = hooks.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    hooks.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    hooks.Invoke(1);
    EXPECT_TRUE(hooks.Remove(b));
    EXPECT_FALSE(hooks.Remove(b));
    hooks.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(hooks.Count(), 2u);
}

TEST(HookListTest, ChangesDuringInvokeApplyFromTheNextCallButRemovalsAtOnce)
{
    HookList<> hooks;
    std::vector<std::string> calls;
    // Both ids are captured by reference, because Add returns them only after the lambda exists.
    // The first Invoke removes both hooks and adds one that waits; the second runs just that one.
    HookId later = 0;
    HookId self = 0;
    self = hooks.Add(
        [&]
        {
            calls.push_back("first");
            hooks.Remove(self); // removing the running hook is safe
            hooks.Remove(later);
            hooks.Add([&] { calls.push_back("added"); });
        });
    later = hooks.Add([&] { calls.push_back("later"); });
    hooks.Invoke();
    hooks.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

} // namespace
} // namespace korveld::engine
