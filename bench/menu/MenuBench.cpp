// One frame of the menu on the null backend: the menu scene's interface as the content builder writes it (every
// standard popup set up hidden, the banner, the development page as the open start page), idle and with a dialog
// open over the page.

#include "engine/core/Log.h"
#include "game/core/DialogPopup.h"
#include "tests/support/menu/MenuTestHost.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace korveld;

void RunMenuFrames(benchmark::State& state, bool dialogOpen)
{
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    if (!menu.Settle())
    {
        state.SkipWithError("the menu did not start");
        return;
    }
    if (dialogOpen)
    {
        menu.Menu().OpenPopup(typeid(DialogPopup),
                              std::make_shared<DialogPopup::Parameters>("Start the race now?", "Start", "Later", nullptr));
        menu.Flush();
    }
    for (auto _ : state)
    {
        menu.Host().Frame();
    }
}

void BM_MenuFrameStartPage(benchmark::State& state)
{
    RunMenuFrames(state, false);
}
BENCHMARK(BM_MenuFrameStartPage)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWithDialog(benchmark::State& state)
{
    RunMenuFrames(state, true);
}
BENCHMARK(BM_MenuFrameWithDialog)->Unit(benchmark::kMicrosecond);

} // namespace
