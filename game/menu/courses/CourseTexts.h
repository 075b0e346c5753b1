#pragma once

#include "game/core/InputFieldPopup.h"
#include "game/model/ModelEnums.h"

#include <memory>

#include <string>

namespace korveld
{
class TrackData;
}

namespace korveld::menu
{

/// The texts and figures the course screens show for filters, race types and courses.
struct CourseTexts
{
    /// Most course ids one lazy request asks for.
    static constexpr int TRACKS_PER_REQUEST = 3;
    /// Search texts: 1 to 20 letters, digits, spaces and dashes.
    static constexpr int SEARCH_MIN_LENGTH = 1;
    static constexpr int SEARCH_MAX_LENGTH = 20;

    /// "Most Popular", "Top Rated", "Most Recent", "My Tracks", "Favourites", "Search" (translated); "" otherwise.
    static std::string FilterName(TrackFilter filter);
    /// "Downhill", "SuperG", "Slalom" (translated); "" for free ride and anything else.
    static std::string RaceTypeName(TrackRaceType raceType);
    /// A whole number of metres, halves to the even neighbour, as a plain number.
    static std::string WholeMetres(double metres);
    /// Length (sum of the straight distances between consecutive control points) and drop (first control point's
    /// height minus the last's) of an encoded course; false when the course text does not decode.
    static bool LengthAndDrop(const TrackData& track, double& length, double& drop);
    /// Parameters of the search-text entry (title, button, length and character rules); its callback is none,
    /// as the course screens act only on a confirmed text (the entry's result).
    static std::shared_ptr<InputFieldPopup::Parameters> SearchEntry();
    /// A list answer that is no failure of the player's: the request was overtaken by a newer one.
    static bool IsOvertaken(bool success, const std::string& message);
    /// The search text as sent ("%" + text + "%"), or "" when the text breaks the search rules.
    static std::string SearchPattern(const std::string& text);
};

} // namespace korveld::menu
