/*
 * Runs the application's start-up as one coroutine. Start launches Sequence, which shows the
 * loading screen, sets the language, picks a menu bundle list by the physical size of the screen
 * and waits for it to load.
 */
#include "game/core/Startup.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screen.h"
#include "game/core/ResourceService.h"
#include "game/core/TranslationDB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korveld
{

bool Startup::IsSmallScreen(int width, int height, float dpi, bool mobile)
{
    // Products and sum in 32-bit integers, the root in single precision.
    const std::int32_t squared = static_cast<std::int32_t>(width) * width + static_cast<std::int32_t>(height) * height;
    const float diagonal = std::sqrt(static_cast<float>(squared));
    // The cap makes dense mobile screens count as larger than they are: 2560 x 1440 pixels have a
    // diagonal of about 2937, which at 400 dpi is 7.3 inches, but divided by 300 gives 9.8, so the
    // screen is not small.
    const float density = mobile ? std::min(300.0f, dpi) : dpi;
    const float inches = diagonal / density;
    return inches < 9.0f; // false for NaN and infinity
}

void Startup::Start()
{
    StartTask(Sequence());
}

engine::Task<void> Startup::Sequence()
{
    ResourceService* resources = ResourceService::Instance();
    if (resources == nullptr)
    {
        // Without a resource service nothing is loaded and IsDone stays false.
        co_return;
    }
    const engine::Screen& screen = engine::Screen::Get();
    const bool mobile = engine::Platform::Get().IsMobile();
    resources->SetScreenMode(ResourceService::EScreenMode::LoadingWithLogo);
    // This has to come before the menu loads: UiTranslator translates a text only once, when it
    // starts, so texts started earlier would stay in the previous language.
    if (TranslationDB* translations = TranslationDB::Get())
    {
        translations->SetLanguage(engine::Platform::Get().Language());
    }
    const bool small = IsSmallScreen(screen.GetWidth(), screen.GetHeight(), screen.GetDpi(), mobile);
    resources->SetMenuBundleList(small ? MobileBundleList : DesktopBundleList);

    ResourceService::LoadingResult result =
        co_await resources->LoadBundles(resources->MenuBundleList(), true, ResourceService::LoadSceneMode::Additive,
                                        ResourceService::ProgressCallback{});
    if (!result.Success())
    {
        // Without the menu nothing else can start: report it rather than leaving the loading screen up silently.
        engine::Log::Error("menu bundle list could not be loaded: " + result.ErrorString());
        if (resources->CriticalErrorCallback())
        {
            resources->CriticalErrorCallback()(result.ErrorString());
        }
    }
    // Also set after a failed load: IsDone tells that the attempt has ended, not that the menu is
    // there.
    mDone = true;
}

} // namespace korveld
