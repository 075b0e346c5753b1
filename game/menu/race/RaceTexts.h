#pragma once

// Texts and numbers of the race screens that do not depend on a page: time texts, the signed time difference,
// the split row's parts, the power start's oscillator and start factor, and the finish title.

#include "game/model/ModelEnums.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{
class MenuManager;
}

namespace korveld::racetext
{

/// The player holds the tester token (false without a player controller).
bool IsTester();
/// Whether a page of that class name ("Tracks") is in the menu's page history.
bool IsPageNamedInHistory(const MenuManager& menu, const std::string& shortName);

/// Marks a missing previous or ghost time.
constexpr std::int32_t NO_TIME_MSEC = 2147483647;

/// Milliseconds as two-digit minutes, ":", two-digit seconds, ".", three-digit milliseconds (83456 -> 01:23.456).
/// Negative times are shown by their absolute value.
std::string TimeText(std::int64_t milliseconds);
/// Seconds rounded to the nearest millisecond (halves away from zero), then as TimeText.
std::string TimeTextSeconds(double seconds);
/// "-" when faster (d < 0), else "+"; the minutes with two digits and ":" only when there are minutes; then
/// two-digit seconds, ".", three-digit milliseconds, all absolute (+01.500, -01:05.000).
std::string SignedDifferenceText(std::int64_t differenceMsec);

/// The parts of one split row for a difference in seconds.
struct SplitRowParts
{
    /// "+", "-" or empty.
    const char* Sign = "";
    /// Whole seconds, 0..300.
    int Whole = 0;
    /// Hundredths, 0..99.
    int Hundredths = 0;
    /// Behind the opponent (red); otherwise green.
    bool Behind = false;
};
SplitRowParts SplitRow(float difference);

/// Minutes, seconds and hundredths of a race time in seconds (rounded to the millisecond), each 0..99 where
/// they fit; minutes are not capped.
struct ClockParts
{
    int Minutes = 0;
    int Seconds = 0;
    int Hundredths = 0;
};
ClockParts Clock(float seconds);
/// Room for the clock text and its terminating zero.
constexpr std::size_t CLOCK_TEXT_SIZE = 12;
/// The clock as "mm:ss.hh" (minutes capped at 99) into `out`, without allocating.
void WriteClock(float seconds, char (&out)[CLOCK_TEXT_SIZE]);

/// The power start's bar at unscaled time `t` seconds: 0.05..0.95.
float PowerOscillator(double t);
/// 1 within 0.05 of the target, falling by the distance beyond it (0.35 at the worst).
float StartFactor(float target, float current);

/// Inputs of the finish title.
struct FinishTitleInput
{
    bool Improved = false;
    /// A ghost of another player counts.
    bool OtherGhost = false;
    bool BeatGhost = false;
    std::string GhostName;
};
/// "You beat {0} and have improved your own time", "Finished!", ... with translated phrases.
std::string FinishTitle(const FinishTitleInput& input);

/// Pre-formatted texts of the whole numbers in a range; values outside it are clamped to its ends.
class IntTextCache
{
public:
    /// `minDigits` pads with zeros ("D2": 5 -> "05").
    IntTextCache(int first, int last, int minDigits = 1);
    const std::string& Get(int value) const;

private:
    int mFirst;
    std::vector<std::string> mTexts;
};

/// The weather's name as race reports write it: "Sun", "Snow", "Ice".
using korveld::WeatherName;
/// A whole decimal number (an optional "-" and digits only); none for anything else or out of range.
std::optional<std::int32_t> ParseInt(std::string_view text);

} // namespace korveld::racetext
