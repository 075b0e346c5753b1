/*
 * Passes the unscaled frame time to Step, or does nothing when Step is empty.
 */
#include "game/menu/ScreenTicker.h"

#include "engine/core/Time.h"

namespace korveld::menu
{

void ScreenTicker::Update()
{
    if (Step)
    {
        Step(engine::Time::Current().UnscaledDeltaTime());
    }
}

} // namespace korveld::menu
