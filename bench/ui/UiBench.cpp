// Interface toolkit figures: layout and draw-list build of a 300-widget page, text layout of 1,000 glyphs once
// they are in the atlas, and the GL interface pass of that page at 1280 x 720 off screen (Mesa's software
// rasteriser on machines without a GPU).

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"
#include "tests/engine/gl/GlTestScene.h"
#include "tests/support/ui/UiTestHost.h"
#include "tests/support/uipage/WidgetPage.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace korveld;
using namespace korveld::engine;

namespace
{
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int WIDGETS = 300;

/// The page on a headless host, built once.
struct Page
{
    uitest::UiTestHost host{WIDTH, HEIGHT};
    Canvas* canvas = nullptr;
    Page()
    {
        Log::SetStderrEnabled(false);
        Resources::SetRoot(std::filesystem::path(KORVELD_CONTENT_DIR) / "builtin");
        canvas = &uitest::BuildWidgetPage(host.GetScene(), WIDGETS);
        host.Frame();
    }
};

Page& ThePage()
{
    static Page page;
    return page;
}

/// Layout, geometry and batching of the page as a frame does them, with every mesh cached (nothing changed).
void BM_PageLayoutAndDrawList(benchmark::State& state)
{
    Page& page = ThePage();
    UiDrawList list;
    for (auto _ : state)
    {
        UiSystem::Get().UpdateCanvas(*page.canvas);
        UiSystem::Get().BuildDrawList(*page.canvas, list);
        benchmark::DoNotOptimize(list.indices.data());
    }
    const UiSystem::Stats& stats = UiSystem::Get().GetStats();
    state.counters["elements"] = stats.elements;
    state.counters["graphics"] = stats.graphics;
    state.counters["batches"] = stats.batches;
}
BENCHMARK(BM_PageLayoutAndDrawList)->Unit(benchmark::kMicrosecond);

/// The same with every graphic's mesh rebuilt (texts laid out again): a page whose content all changed.
void BM_PageRebuildEverything(benchmark::State& state)
{
    Page& page = ThePage();
    UiDrawList list;
    std::vector<Graphic*> graphics = page.canvas->GetComponentsInChildren<Graphic>();
    for (auto _ : state)
    {
        for (Graphic* graphic : graphics)
        {
            graphic->SetVerticesDirty();
        }
        UiSystem::Get().UpdateCanvas(*page.canvas);
        UiSystem::Get().BuildDrawList(*page.canvas, list);
        benchmark::DoNotOptimize(list.indices.data());
    }
}
BENCHMARK(BM_PageRebuildEverything)->Unit(benchmark::kMicrosecond);

/// One wrapped paragraph of 1,000 glyphs (umlauts included) in DejaVu Sans at 18 px, glyphs already in the atlas.
void BM_TextLayout1000Glyphs(benchmark::State& state)
{
    std::shared_ptr<Font> font = FontLibrary::Default();
    if (font == nullptr)
    {
        state.SkipWithError("no font");
        return;
    }
    std::string text;
    const std::string words = "Schöne Grüße vom Hahnenkamm, Zoë fährt heute die Streif schneller als Jörg. ";
    while (text.size() < 1200)
    {
        text += words;
    }
    TextSettings settings;
    settings.font = font.get();
    settings.fontSize = 18;
    settings.extents = Vector2(600.0f, 2000.0f);
    TextLayout layout;
    // Cut to exactly 1,000 shown characters, then warm the atlas.
    std::u32string chars;
    for (std::size_t i = 0; i < text.size() && chars.size() < 1000;)
    {
        chars.push_back(Utf8::Next(text, i));
    }
    const std::string thousand = Utf8::Encode(chars);
    layout.Generate(thousand, settings);
    for (auto _ : state)
    {
        layout.Generate(thousand, settings);
        benchmark::DoNotOptimize(layout.Quads().data());
    }
    state.counters["glyphs"] = static_cast<double>(layout.CharacterCount());
    state.counters["lines"] = static_cast<double>(layout.Lines().size());
}
BENCHMARK(BM_TextLayout1000Glyphs)->Unit(benchmark::kMicrosecond);

gltest::OffscreenGl* Gl()
{
    static std::unique_ptr<gltest::OffscreenGl> gl = [] { return gltest::OpenOffscreen(WIDTH, HEIGHT); }();
    return gl.get();
}

/// The GL interface pass of the page into the 1280 x 720 screen, waiting for the GPU each time.
void BM_GlUiPassOfPage1280x720(benchmark::State& state)
{
    gltest::OffscreenGl* gl = Gl();
    if (!*gl)
    {
        state.SkipWithError(("no OpenGL context: " + gl->error).c_str());
        return;
    }
    Page& page = ThePage();
    GlRenderBackend* renderer = gl->renderer.get();
    renderer->SetScreenSize(WIDTH, HEIGHT);
    UiDrawList list;
    UiSystem::Get().UpdateCanvas(*page.canvas);
    UiSystem::Get().BuildDrawList(*page.canvas, list);
    Font::ApplyAllAtlases();
    // Textures reach the device on first use; one pass outside the timing uploads them.
    renderer->RenderUi(list, nullptr);
    renderer->Finish();
    for (auto _ : state)
    {
        renderer->RenderUi(list, nullptr);
        renderer->Finish();
    }
    state.counters["batches"] = static_cast<double>(list.batches.size());
    state.counters["triangles"] = static_cast<double>(list.TriangleCount());
}
BENCHMARK(BM_GlUiPassOfPage1280x720)->Unit(benchmark::kMicrosecond);

} // namespace
