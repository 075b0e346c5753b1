/*
 * Fills one row of the event editor and routes its button clicks back to the owner. The SetData
 * forms write the labels, then give index, weather and callback to Keep, which stores them, picks
 * the weather picture and binds the buttons on its first run. A click runs a handler that goes
 * through Raise to the stored callback. Since index and callback are read at click time, a row can
 * be filled again without binding anew.
 */
#include "game/menu/competitions/ChallengeCreationElement.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/PopupTemplates.h"
#include "game/menu/competitions/ChallengeTexts.h"

namespace korveld::menu
{

namespace
{
// A missing button is skipped, because the one-course template has no combi buttons; a button
// without a text is left as it is.
void Label(engine::Button* button, const std::string& text)
{
    if (button == nullptr)
    {
        return;
    }
    if (engine::Text* label = FirstTextIn(*button->GetGameObject()))
    {
        label->SetText(text);
    }
}

// Times are shown as raw milliseconds: 83500 gives "83500", while 0 stands for no time set and
// gives "none".
std::string LevelTime(std::int32_t milliseconds)
{
    return milliseconds == 0 ? "none" : std::to_string(milliseconds);
}
} // namespace

void ChallengeCreationElement::Keep(int index, WeatherType weather, Callback buttonCallback)
{
    mIndex = index;
    mCallback = std::move(buttonCallback);
    if (WeatherImage != nullptr)
    {
        // A weather other than snow or ice falls back to the sun picture, and an empty sprite path
        // leaves the current picture in place.
        const std::string& sprite = weather == WeatherType::Snow  ? SpriteWeatherSnow
                                    : weather == WeatherType::Ice ? SpriteWeatherIce
                                                                  : SpriteWeatherSun;
        if (!sprite.empty())
        {
            WeatherImage->SetSpritePath(sprite);
        }
    }
    // Filling a row again must not add the listeners a second time, or one click would raise its
    // action twice.
    if (mBound)
    {
        return;
    }
    mBound = true;
    const auto bind = [](engine::Button* button, std::function<void()> action)
    {
        if (button != nullptr)
        {
            button->OnClick().AddListener(std::move(action));
        }
    };
    bind(TrackNameButton, [this] { OnTrackClick(); });
    bind(StartDateButton, [this] { OnStartDateClick(); });
    bind(EndDateButton, [this] { OnEndDateClick(); });
    bind(DeleteButton, [this] { OnRemoveClick(); });
    bind(AddCombiButton, [this] { OnAddCombiRaceClick(); });
    bind(CombiNameButton, [this] { OnCombiRaceTrackClick(); });
    bind(CombiDeleteButton, [this] { OnCombiRaceRemoveClick(); });
    if (WeatherImage != nullptr)
    {
        // The weather button has no field of its own, so it is looked up from the picture's object
        // through its parents.
        bind(WeatherImage->GetGameObject()->GetComponentInParent<engine::Button>(true), [this] { OnWeatherClick(); });
    }
}

void ChallengeCreationElement::SetData(int index, WeatherType weather, const DateTime& startDate,
                                       const DateTime& endDate, const std::vector<EventRaceEntry>& entries,
                                       Callback buttonCallback)
{
    // Returning before Keep means a call without entries also leaves the earlier index, callback
    // and bindings untouched.
    if (entries.empty())
    {
        return;
    }
    Label(StartDateButton, ChallengeTexts::FormatDate(startDate));
    Label(EndDateButton, ChallengeTexts::FormatDate(endDate));
    Label(TrackNameButton, entries[0].TrackName);
    if (entries.size() >= 2)
    {
        Label(CombiNameButton, entries[1].TrackName);
    }
    Keep(index, weather, std::move(buttonCallback));
}

void ChallengeCreationElement::SetData(int index, const std::string& trackName, WeatherType weather,
                                       std::int32_t level2Time, std::int32_t level3Time, Callback buttonCallback)
{
    Label(TrackNameButton, trackName);
    Label(StartDateButton, LevelTime(level2Time));
    Label(EndDateButton, LevelTime(level3Time));
    Keep(index, weather, std::move(buttonCallback));
}

void ChallengeCreationElement::SetData(int index, const std::string& trackName, WeatherType weather,
                                       const DateTime& startDate, const DateTime& endDate, Callback buttonCallback)
{
    Label(StartDateButton, ChallengeTexts::FormatDate(startDate));
    Label(EndDateButton, ChallengeTexts::FormatDate(endDate));
    Label(TrackNameButton, trackName);
    Keep(index, weather, std::move(buttonCallback));
}

void ChallengeCreationElement::Raise(EButtonAction action, int raceIndex)
{
    if (mCallback)
    {
        mCallback(action, mIndex, raceIndex);
    }
}

std::vector<ChallengeCreationElement*> ChallengeCreationElement::RowsIn(engine::RectTransform* content)
{
    std::vector<ChallengeCreationElement*> rows;
    if (content == nullptr)
    {
        return rows;
    }
    // Children that lack this component are passed over, so a row's position in the result can
    // differ from its child position.
    for (engine::GameObject* child : LiveChildren(*content, nullptr))
    {
        if (auto* row = child->GetComponent<ChallengeCreationElement>())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

void ChallengeCreationElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TrackNameButton);
    context.Remap(StartDateButton);
    context.Remap(EndDateButton);
    context.Remap(DeleteButton);
    context.Remap(AddCombiButton);
    context.Remap(CombiNameButton);
    context.Remap(CombiDeleteButton);
    context.Remap(WeatherImage);
}

} // namespace korveld::menu
