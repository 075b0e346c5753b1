/*
 * Turns filters, race types and control points into what the course screens display, and a typed
 * search text into the pattern that is sent. The functions keep no state of their own; names go
 * through TranslationDB with the English wording as key, and an unknown value gives an empty
 * string. SearchEntry and SearchPattern use the same length limits and character rule, so a change
 * to the character rule has to be made in both.
 */
#include "game/menu/courses/CourseTexts.h"

#include "game/core/ITracksController.h"
#include "game/core/TranslationDB.h"
#include "game/model/TrackData.h"
#include "game/model/TrackDefinition.h"
#include "game/model/util/StringValidation.h"

#include <cmath>
#include <cstdio>

namespace korveld::menu
{

std::string CourseTexts::FilterName(TrackFilter filter)
{
    switch (filter)
    {
    case TrackFilter::Popularity:
        return TranslationDB::Get(std::string("Most Popular"));
    case TrackFilter::Rating:
        return TranslationDB::Get(std::string("Top Rated"));
    case TrackFilter::Date:
        return TranslationDB::Get(std::string("Most Recent"));
    case TrackFilter::Own:
        return TranslationDB::Get(std::string("My Tracks"));
    case TrackFilter::Favourites:
        return TranslationDB::Get(std::string("Favourites"));
    case TrackFilter::Search:
        return TranslationDB::Get(std::string("Search"));
    default:
        return "";
    }
}

std::string CourseTexts::RaceTypeName(TrackRaceType raceType)
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
        return TranslationDB::Get(std::string("Downhill"));
    case TrackRaceType::SuperG:
        return TranslationDB::Get(std::string("SuperG"));
    case TrackRaceType::Slalom:
        return TranslationDB::Get(std::string("Slalom"));
    default:
        return "";
    }
}

std::string CourseTexts::WholeMetres(double metres)
{
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    const double rounded = std::nearbyint(metres);
    char text[32];
    // Rounding -0.4 gives negative zero, which would print as "-0"; it compares equal to 0.0 and
    // is replaced here. So 2.5 gives "2", 3.5 gives "4" and -0.4 gives "0".
    std::snprintf(text, sizeof(text), "%.0f", rounded == 0.0 ? 0.0 : rounded);
    return text;
}

bool CourseTexts::LengthAndDrop(const TrackData& track, double& length, double& drop)
{
    auto definition = track.TrackDefinition();
    // Both outputs stay untouched on this path, so a caller may read them only after a true
    // result.
    if (!definition)
    {
        return false;
    }
    const auto& points = definition.Value()->ControlPoints();
    length = 0.0;
    drop = 0.0;
    // front() and back() below need at least one point; an empty course still counts as decoded,
    // with length and drop 0.
    if (points.empty())
    {
        return true;
    }
    // Points (0, 100, 0), (3, 96, 0) and (3, 90, 8) give a length of 5 + 10 = 15 and a drop of 100
    // - 90 = 10.
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const engine::Vector3 a = points[i - 1]->Position;
        const engine::Vector3 b = points[i]->Position;
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double dz = static_cast<double>(b.z) - a.z;
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Negative when the last point lies higher than the first.
    drop = static_cast<double>(points.front()->Position.y) - points.back()->Position.y;
    return true;
}

std::shared_ptr<InputFieldPopup::Parameters> CourseTexts::SearchEntry()
{
    return std::make_shared<InputFieldPopup::Parameters>(
        TranslationDB::Get(std::string("Enter track or player name")), "", "",
        TranslationDB::Get(std::string("Search")), SEARCH_MIN_LENGTH, SEARCH_MAX_LENGTH,
        StringValidation::EValidationType::LetterDigitSpaceDash, nullptr);
}

bool CourseTexts::IsOvertaken(bool success, const std::string& message)
{
    return !success && message == ITracksController::LIST_SUPERSEDED;
}

std::string CourseTexts::SearchPattern(const std::string& text)
{
    const auto size = static_cast<int>(text.size());
    if (size < SEARCH_MIN_LENGTH || size > SEARCH_MAX_LENGTH ||
        !StringValidation::Validate(text, StringValidation::EValidationType::LetterDigitSpaceDash))
    {
        return "";
    }
    // An accepted text gives at least three characters, such as "%a%", so an empty result can only
    // mean a refusal.
    return "%" + text + "%";
}

} // namespace korveld::menu
