#include "game/menu/race/RacePageFlow.h"

#include "game/core/MenuManager.h"

namespace korveld
{

engine::Task<void> AfterTransition(const MenuManager& menu, std::function<void()> step)
{
    // A named predicate: lambdas written inside a co_await expression are miscompiled by g++ 12.
    const MenuManager* manager = &menu;
    std::function<bool()> idle = [manager] { return !manager->IsInTransition(); };
    if (!idle())
    {
        co_await engine::WaitUntil(idle);
    }
    step();
}

} // namespace korveld
