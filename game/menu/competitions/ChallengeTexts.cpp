/*
 * Builds the display strings for competition dates, states and reward conditions. The functions
 * keep no state; state names and the race and rank conditions go through TranslationDB, while
 * dates and percentages are put together directly.
 */
#include "game/menu/competitions/ChallengeTexts.h"

#include "game/core/TranslationDB.h"

namespace korveld::menu
{

namespace
{
// Puts the number into the first "{0}" of a pattern, so a translation can place it anywhere in the
// sentence: "Top {0} Ranks" with 10 gives "Top 10 Ranks". A pattern without the slot comes back
// unchanged.
std::string WithNumber(const std::string& pattern, int value)
{
    std::string text = pattern;
    const std::string slot = "{0}";
    if (auto at = text.find(slot); at != std::string::npos)
    {
        text.replace(at, slot.size(), std::to_string(value));
    }
    return text;
}
} // namespace

std::string ChallengeTexts::FormatDate(const DateTime& instant)
{
    const DateTime::Parts parts = instant.ToLocalTime().ToParts();
    // Pads by hand because std::to_string gives no leading zero: 5 becomes "05", 12 stays "12".
    const std::string minute = (parts.minute < 10 ? "0" : "") + std::to_string(parts.minute);
    return std::to_string(parts.day) + "." + std::to_string(parts.month) + ". " + std::to_string(parts.hour) + ":" +
           minute;
}

std::string ChallengeTexts::StateName(ChallengeState state)
{
    switch (state)
    {
    case ChallengeState::Upcoming:
        return TranslationDB::Get("Upcoming");
    case ChallengeState::Active:
        return TranslationDB::Get("Active");
    case ChallengeState::Finished:
        return TranslationDB::Get("Finished");
    case ChallengeState::Closed:
        return TranslationDB::Get("Closed");
    }
    // Reached only by a value outside the four named states, which is shown as its number.
    return std::to_string(static_cast<int>(state));
}

// These are the same three types for which RewardCondition returns a text; a new listed type has
// to be added in both places.
bool ChallengeTexts::IsListedReward(ERewardType type)
{
    return type == ERewardType::Percentage || type == ERewardType::Absolute || type == ERewardType::ParticipateRaces;
}

std::string ChallengeTexts::RewardCondition(const ChallengeReward& reward, int eventCount)
{
    switch (reward.RewardType)
    {
    case ERewardType::ParticipateRaces:
        // One race reads as taking part even when the competition has a single event.
        if (reward.Limit == 1)
        {
            return TranslationDB::Get("Participation");
        }
        // With five events, a limit of 5 gives "All Races" and a limit of 3 gives "Any 3 Races".
        // The check for 1 comes first, so a single-event competition never gets here with a limit
        // of 1.
        if (reward.Limit == eventCount)
        {
            return TranslationDB::Get("All Races");
        }
        return WithNumber(TranslationDB::Get("Any {0} Races"), reward.Limit);
    case ERewardType::Absolute:
        return WithNumber(TranslationDB::Get("Top {0} Ranks"), reward.Limit);
    case ERewardType::Percentage:
        return "Top " + std::to_string(reward.Limit) + "%";
    default:
        return {};
    }
}

} // namespace korveld::menu
