// One frame of the menu on the null backend: the menu scene's interface as the content builder writes it (every
// standard popup set up hidden, the banner, the login page as the open start page), idle, with a dialog open over
// the page, and with the classic main screen open as after a login.

#include "engine/core/Log.h"
#include "game/core/DialogPopup.h"
#include "game/menu/AccountScreenComponents.h"
#include "game/menu/MainScreenBase.h"
#include "tests/support/menu/MenuTestHost.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace korveld;

enum class MenuView
{
    StartPage,
    Dialog,
    MainScreen,
};

void RunMenuFrames(benchmark::State& state, MenuView view)
{
    // The host has no server, sounds or controllers: the pages log that at every start, which is not what is timed.
    struct QuietLog
    {
        QuietLog() { engine::Log::SetStderrEnabled(false); }
        ~QuietLog() { engine::Log::SetStderrEnabled(true); }
    } quiet;
    menutest::MenuTestHost menu([](engine::GameObject&, MenuManager&) {});
    if (!menu.Settle())
    {
        state.SkipWithError("the menu did not start");
        return;
    }
    if (view == MenuView::MainScreen)
    {
        menu::SharedScreenHost(&menu.Menu()).ShowPage(menu::LoginPage::MAIN_SCREEN);
        if (!menu.Settle() ||
            menu.Menu().GetActivePage() != menu.Menu().GetPageByType(typeid(menu::MainScreenBase)))
        {
            state.SkipWithError("the main screen did not open");
            return;
        }
    }
    if (view == MenuView::Dialog)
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
    RunMenuFrames(state, MenuView::StartPage);
}
BENCHMARK(BM_MenuFrameStartPage)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWithDialog(benchmark::State& state)
{
    RunMenuFrames(state, MenuView::Dialog);
}
BENCHMARK(BM_MenuFrameWithDialog)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameMainScreen(benchmark::State& state)
{
    RunMenuFrames(state, MenuView::MainScreen);
}
BENCHMARK(BM_MenuFrameMainScreen)->Unit(benchmark::kMicrosecond);

} // namespace
