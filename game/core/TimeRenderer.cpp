/*
 * Splits a race time into three numbers and shows them through a string table shared by all
 * clocks; a second component swaps its object's text for the translation when it starts. Each of
 * the clock's text pointers may be null, and that part is then not shown.
 */
#include "game/core/TimeRenderer.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/IntToCachedString.h"
#include "engine/ui/Text.h"
#include "game/core/TranslationDB.h"

namespace korveld
{

const engine::IntToCachedString& TimeRenderer::StringCache()
{
    static const engine::IntToCachedString cache(99, "D2");
    return cache;
}

void TimeRenderer::UpdateTime(std::chrono::milliseconds span)
{
    using namespace std::chrono;
    const engine::IntToCachedString& cache = StringCache();
    // The span's components (hours dropped); a negative span has negative components, which the table shows as 00.
    const long long total = span.count();
    // Integer division cuts off the rest: 3725678 ms are 62 whole minutes, shown as 02 without the
    // hour, then 05 seconds and 67 hundredths.
    const int minutes = static_cast<int>((total / 60000) % 60);
    const int seconds = static_cast<int>((total / 1000) % 60);
    const int hundredths = static_cast<int>((total % 1000) / 10);
    if (MinutesText != nullptr)
    {
        cache.UpdateText(*MinutesText, minutes);
    }
    if (SecondsText != nullptr)
    {
        cache.UpdateText(*SecondsText, seconds);
    }
    if (MillisecText != nullptr)
    {
        cache.UpdateText(*MillisecText, hundredths);
    }
}

// Lets a cloned clock write to its own copies of the texts instead of those it was cloned from.
void TimeRenderer::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(MinutesText);
    context.Remap(SecondsText);
    context.Remap(MillisecText);
}

void UiTranslator::Start()
{
    // The text's present content is the lookup key, so the English phrase must be in place before
    // this runs. A later change of language is not picked up.
    if (auto* text = GetGameObject()->GetComponent<engine::Text>())
    {
        text->SetText(TranslationDB::Get(text->GetText()));
    }
}

} // namespace korveld
