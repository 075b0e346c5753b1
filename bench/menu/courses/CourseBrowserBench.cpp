// The course browser's list of 100 courses scrolled from the top to the end and back, one frame per step, on the
// null backend with a scripted course controller: the frame's interface work (layout, input, the page, the rows'
// visibility rule and fills) with every row's data present, and with the rows' data arriving while scrolling.

#include "engine/ui/ScrollRect.h"
#include "game/core/StateService.h"
#include "game/menu/courses/TrackListElement.h"
#include "game/menu/courses/Tracks.h"
#include "tests/support/menu/courses/CourseScreensFixture.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace korveld;

constexpr int COURSES = 100;
/// Frames from the top of the list to its end.
constexpr int STEPS = 120;

void ScrollBrowser(benchmark::State& state, bool lazy)
{
    menutest::CourseScreens screens;
    for (int i = 0; i < COURSES; ++i)
    {
        screens.AddCourse("c" + std::to_string(i), "Course " + std::to_string(i));
    }
    screens.OpenBrowser();
    auto* page = screens.Manager().GetPage<menu::Tracks>();
    if (page == nullptr || page->Rows().size() != static_cast<std::size_t>(COURSES))
    {
        state.SkipWithError("the browser did not list the courses");
        return;
    }
    engine::ScrollRect& scroll = *page->TrackListScroll;
    int step = 0;
    int direction = 1;
    for (auto _ : state)
    {
        if (lazy && step == 0 && direction == 1)
        {
            // Back at the top: the listing data is gone again, as after a new list answer.
            state.PauseTiming();
            for (auto& entry : StateService::Get().GameStateData->TrackList.Data)
            {
                entry.TrackData = nullptr;
            }
            for (menu::TrackListElement* row : page->Rows())
            {
                row->SetLoading();
            }
            state.ResumeTiming();
        }
        scroll.SetVerticalNormalizedPosition(1.0f - static_cast<float>(step) / STEPS);
        screens.Menu().Host().Frame();
        step += direction;
        if (step == STEPS || step == 0)
        {
            direction = -direction;
        }
    }
    state.counters["fetches"] = static_cast<double>(screens.Tracks->FetchCalls.size());
}

void BM_BrowserScrollFilledRows(benchmark::State& state)
{
    ScrollBrowser(state, false);
}
BENCHMARK(BM_BrowserScrollFilledRows)->Unit(benchmark::kMicrosecond);

void BM_BrowserScrollLazyRows(benchmark::State& state)
{
    ScrollBrowser(state, true);
}
BENCHMARK(BM_BrowserScrollLazyRows)->Unit(benchmark::kMicrosecond);

} // namespace
