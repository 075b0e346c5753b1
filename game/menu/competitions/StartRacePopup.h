#pragma once

#include "game/core/Popup.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

class StartRacePopupElement;

/// What a player does with a competition event: one panel per race (scoreboard, training, race) and, for an
/// event of two races, the event's overall ranking. Closes first, then tells the opener.
class StartRacePopup : public Popup
{
public:
    enum class EAction : std::int32_t
    {
        Cancel = 0,
        Scoreboard = 1,
        ChangeWeather = 2,
        StartTraining = 3,
        StartRace = 4,
    };
    using OptionCallback = std::function<void(int, int, EAction)>;

    struct Parameters : IParameters
    {
        Parameters(int index, bool showScoreboard, bool showTraining, bool showRace, std::vector<std::string> titles,
                   OptionCallback callback)
            : ShowScoreboard(showScoreboard), ShowTraining(showTraining), ShowRace(showRace),
              Titles(std::move(titles)), Index(index), Callback(std::move(callback))
        {
        }
        bool ShowScoreboard = false;
        bool ShowTraining = false;
        bool ShowRace = false;
        /// One per race, in race order.
        std::vector<std::string> Titles;
        /// The event's index, handed back.
        int Index = 0;
        OptionCallback Callback;
    };
    struct Result : IResult
    {
        Result(int raceIndex, int combiIndex, EAction action)
            : RaceIndex(raceIndex), CombiIndex(combiIndex), Action(action)
        {
        }
        int RaceIndex = 0;
        /// 0 first race, 1 second race, -1 the event as a whole.
        int CombiIndex = 0;
        EAction Action = EAction::Cancel;
    };

    KV_COMPONENT_CLONE(StartRacePopup)
    std::string TypeName() const override { return "StartRacePopup"; }

    StartRacePopupElement* Panel1 = nullptr;
    StartRacePopupElement* Panel2 = nullptr;
    engine::GameObject* OverallRankingObj = nullptr;
    engine::Button* ButtonOverallRanking = nullptr;
    engine::Button* ButtonClose = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void ElementCallback(int combiIndex, EAction action);
    void OnTotalRanking();
    void Cancel() { Close(nullptr); }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void Choose(int combiIndex, EAction action);

    OptionCallback mCallback;
    int mIndex = 0;
};

/// One race's panel of the start-race popup.
class StartRacePopupElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(StartRacePopupElement)
    std::string TypeName() const override { return "StartRacePopupElement"; }

    engine::Button* ButtonScoreboard = nullptr;
    engine::Button* ButtonTraining = nullptr;
    engine::Button* ButtonRace = nullptr;
    engine::Text* TitleText = nullptr;
    engine::GameObject* Content = nullptr;
    int CombiIndex = 0;

    void Awake() override;
    void Setup(bool showScoreboard, bool showTraining, bool showRace, const std::string& title, int combiIndex,
               std::function<void(int, StartRacePopup::EAction)> callback);
    void OnButtonClick(int action);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::function<void(int, StartRacePopup::EAction)> mCallback;
};

} // namespace korveld::menu
