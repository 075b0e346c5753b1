#pragma once

#include "engine/scene/Component.h"
#include "game/model/ChallengeEvent.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class Image;
class RectTransform;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// One event row of a competition being edited: its course (and the second course of a two-run event), weather
/// and dates, or for collection and tutorial events the level times; every button hands its action, the row's event
/// index and the race index to the owner.
class ChallengeCreationElement : public engine::Component
{
public:
    enum class EButtonAction : std::int32_t
    {
        TrackName = 0,
        Weather = 1,
        StartDate = 2,
        EndDate = 3,
        Delete = 4,
        AddCombiRace = 5,
    };
    using Callback = std::function<void(EButtonAction action, int index, int raceIndex)>;

    KV_COMPONENT_CLONE(ChallengeCreationElement)
    std::string TypeName() const override { return "ChallengeCreationElement"; }

    engine::Button* TrackNameButton = nullptr;
    engine::Button* StartDateButton = nullptr;
    engine::Button* EndDateButton = nullptr;
    engine::Button* DeleteButton = nullptr;
    engine::Button* AddCombiButton = nullptr;
    /// Only in the two-course template.
    engine::Button* CombiNameButton = nullptr;
    engine::Button* CombiDeleteButton = nullptr;
    engine::Image* WeatherImage = nullptr;
    /// Sprite library paths of the weather pictures and of the one- and two-run marks.
    std::string SpriteWeatherSun;
    std::string SpriteWeatherSnow;
    std::string SpriteWeatherIce;
    std::string SpriteSingleRound;
    std::string SpriteTwoRounds;

    /// The editor's form: dates (local time) and the courses of the race entries; with no entries nothing is set.
    void SetData(int index, WeatherType weather, const DateTime& startDate, const DateTime& endDate,
                 const std::vector<EventRaceEntry>& entries, Callback buttonCallback);
    /// Collection and tutorial events: the level-2 and level-3 times in milliseconds on the date buttons ("none"
    /// when 0).
    void SetData(int index, const std::string& trackName, WeatherType weather, std::int32_t level2Time,
                 std::int32_t level3Time, Callback buttonCallback);
    /// One course named directly, with its dates.
    void SetData(int index, const std::string& trackName, WeatherType weather, const DateTime& startDate,
                 const DateTime& endDate, Callback buttonCallback);

    void OnTrackClick() { Raise(EButtonAction::TrackName, 0); }
    void OnWeatherClick() { Raise(EButtonAction::Weather, 0); }
    void OnStartDateClick() { Raise(EButtonAction::StartDate, 0); }
    void OnEndDateClick() { Raise(EButtonAction::EndDate, 0); }
    void OnRemoveClick() { Raise(EButtonAction::Delete, 0); }
    void OnAddCombiRaceClick() { Raise(EButtonAction::AddCombiRace, 0); }
    void OnCombiRaceTrackClick() { Raise(EButtonAction::TrackName, 1); }
    void OnCombiRaceRemoveClick() { Raise(EButtonAction::Delete, 1); }

    int Index() const { return mIndex; }

    /// The live rows under `content` (rows waiting for their end-of-frame destruction left out), in order.
    static std::vector<ChallengeCreationElement*> RowsIn(engine::RectTransform* content);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void Keep(int index, WeatherType weather, Callback buttonCallback);
    void Raise(EButtonAction action, int raceIndex);

    Callback mCallback;
    int mIndex = 0;
    bool mBound = false;
};

} // namespace korveld::menu
