/*
 * Turns race times, differences and results into the texts and numbers the race screens show.
 * Times are reduced to whole milliseconds and then split by integer division, so the parts of one
 * text agree with each other. The split row is the exception and works on the float difference
 * directly. Apart from the tester check, the page history lookup and the translated finish title,
 * the functions depend on their arguments alone.
 */
#include "game/menu/race/RaceTexts.h"

#include "game/backend/api/IPlayerController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/TranslationDB.h"
#include "game/core/TypeNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korveld::racetext
{

namespace
{
// Pads with zeros to at least `digits` characters and never shortens: 5 with 2 digits gives "05",
// 123 stays "123". A minus sign counts towards the width.
std::string Pad(std::int64_t value, int digits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%0*lld", digits, static_cast<long long>(value));
    return buffer;
}

// Replaces the first "{0}" only; a pattern without one comes back unchanged and the value is
// dropped.
std::string FormatTo(const std::string& pattern, const std::string& value)
{
    std::string text = pattern;
    const std::size_t at = text.find("{0}");
    if (at != std::string::npos)
    {
        text.replace(at, 3, value);
    }
    return text;
}
} // namespace

bool IsTester()
{
    IPlayerController* player = ControllerManager::TryGetController<IPlayerController>();
    return player != nullptr && player->IsTester();
}

bool IsPageNamedInHistory(const MenuManager& menu, const std::string& shortName)
{
    for (const std::type_index& page : menu.History())
    {
        const std::string name = FullTypeName(page);
        // Accepts the bare name or one ending in "::" plus the name, so "korveld::Tracks" matches
        // "Tracks" but "OtherTracks" does not. The size test comes first because the unsigned
        // subtraction below would wrap for shorter names.
        if (name == shortName ||
            (name.size() > shortName.size() + 2 &&
             name.compare(name.size() - shortName.size() - 2, std::string::npos, "::" + shortName) == 0))
        {
            return true;
        }
    }
    return false;
}

std::string TimeText(std::int64_t milliseconds)
{
    const std::int64_t a = std::llabs(milliseconds);
    // The minutes component of a time span: whole hours drop out of it.
    return Pad((a / 60000) % 60, 2) + ":" + Pad((a / 1000) % 60, 2) + "." + Pad(a % 1000, 3);
}

std::string TimeTextSeconds(double seconds)
{
    // Rounds before the cast: a product such as 1000.9999 would otherwise lose a millisecond.
    return TimeText(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
}

std::string SignedDifferenceText(std::int64_t differenceMsec)
{
    const std::int64_t a = std::llabs(differenceMsec);
    std::string text = differenceMsec < 0 ? "-" : "+";
    // Minutes are left out when zero, so 1500 gives "+01.500" and -65000 gives "-01:05.000". A
    // difference of zero takes the plus sign.
    const std::int64_t minutes = (a / 60000) % 60;
    if (minutes != 0)
    {
        text += Pad(minutes, 2) + ":";
    }
    return text + Pad((a / 1000) % 60, 2) + "." + Pad(a % 1000, 3);
}

SplitRowParts SplitRow(float difference)
{
    SplitRowParts parts;
    const float a = std::fabs(difference);
    // Below one hundredth the row would read 0.00, so it gets no sign and is not marked as behind.
    // A difference of 2.25 gives "+", 2 and 25.
    if (a < 0.01f)
    {
        parts.Sign = "";
    }
    else if (difference > 0.0f)
    {
        parts.Sign = "+";
        parts.Behind = true;
    }
    else
    {
        parts.Sign = "-";
    }
    const float whole = std::floor(a);
    // Capped while still a float, so a huge difference cannot overflow the conversion to int.
    parts.Whole = static_cast<int>(std::min(whole, 300.0f));
    parts.Hundredths = std::clamp(static_cast<int>((a - whole) * 100.0f), 0, 99);
    return parts;
}

ClockParts Clock(float seconds)
{
    // Negative times count as zero. 83.456 s becomes 83456 ms and then 1, 23 and 45: the last
    // digit is cut, not rounded.
    const std::int64_t ms = std::max<std::int64_t>(0, std::llround(static_cast<double>(seconds) * 1000.0));
    ClockParts parts;
    parts.Minutes = static_cast<int>(ms / 60000);
    parts.Seconds = static_cast<int>((ms / 1000) % 60);
    parts.Hundredths = static_cast<int>((ms % 1000) / 10);
    return parts;
}

void WriteClock(float seconds, char (&out)[CLOCK_TEXT_SIZE])
{
    const ClockParts clock = Clock(seconds);
    // Each part gets exactly two characters, so minutes stop at 99 to fit.
    const int parts[] = {std::min(clock.Minutes, 99), clock.Seconds, clock.Hundredths};
    // Two digits each: "mm:ss.hh".
    const char separators[] = {':', '.', '\0'};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
    {
        out[at++] = static_cast<char>('0' + parts[i] / 10 % 10);
        out[at++] = static_cast<char>('0' + parts[i] % 10);
        // The third separator is the terminating zero, which makes nine characters written in all.
        out[at++] = separators[i];
    }
}

float PowerOscillator(double t)
{
    // The sines in single precision, their weighted sum in double, the result rounded to single.
    const float ft = static_cast<float>(t);
    const float a = std::sin(1.1f * ft);
    const float b = std::sin(2.7f * ft);
    const float c = std::sin(5.1f * ft);
    const double sum = 0.4 * static_cast<double>(a) + 0.3 * static_cast<double>(b) + 0.2 * static_cast<double>(c);
    // The weights add up to 0.9, so the sum lies within -0.9..0.9, and halving and shifting it
    // gives 0.05..0.95. At t = 0 the bar starts at 0.5.
    return static_cast<float>(sum * 0.5 + 0.5);
}

float StartFactor(float target, float current)
{
    constexpr float TOLERANCE = 0.05f;
    // Target 0.8 and current 0.6 are 0.2 apart, 0.15 beyond the tolerance, giving 0.85.
    return 1.0f - std::max(0.0f, std::fabs(target - current) - TOLERANCE);
}

// Builds the sentence from separately translated pieces in a fixed order. A lost ghost race with
// an improved time reads "You lost to X and have improved your own time" in English; with neither
// flag set only "Finished!" remains.
std::string FinishTitle(const FinishTitleInput& input)
{
    std::string title = TranslationDB::Get(input.Improved || input.OtherGhost ? "You" : "Finished!");
    if (input.OtherGhost)
    {
        title += " " + FormatTo(TranslationDB::Get(input.BeatGhost ? "beat {0}" : "lost to {0}"), input.GhostName);
    }
    if (input.Improved)
    {
        if (input.OtherGhost)
        {
            title += " " + TranslationDB::Get("and");
        }
        title += " " + TranslationDB::Get("have improved your own time");
    }
    return title;
}

// Both ends are included, and `first` must not exceed `last`, since Get needs at least one text to
// return.
IntTextCache::IntTextCache(int first, int last, int minDigits) : mFirst(first)
{
    for (int value = first; value <= last; ++value)
    {
        mTexts.push_back(Pad(value, minDigits));
    }
}

// The reference points into the cache and is valid as long as the cache lives. For a range of
// 0..3, asking for 7 returns the text of 3.
const std::string& IntTextCache::Get(int value) const
{
    const int index = std::clamp(value - mFirst, 0, static_cast<int>(mTexts.size()) - 1);
    return mTexts[static_cast<std::size_t>(index)];
}

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12a". Leading spaces and "+" fail as well.
    if (text.empty() || error != std::errc() || at != end)
    {
        return std::nullopt;
    }
    return value;
}

} // namespace korveld::racetext
