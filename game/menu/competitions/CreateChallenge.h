#pragma once

#include "game/core/MenuPage.h"
#include "game/menu/competitions/ChallengeCreationElement.h"
#include "game/model/ChallengeData.h"
#include "game/model/ModelEnums.h"
#include "game/model/util/DateTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class IChallengesController;
class TrackData;
namespace engine
{
class Button;
class GameObject;
class RectTransform;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// The competition editor: a player composes a community competition (name, options and events of one or two
/// courses with weather and dates) and, on leaving with at least one event, publishes it through the competitions
/// controller. The record being edited lives only in the parameters of the current opening.
class CreateChallenge : public MenuPage
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::shared_ptr<korveld::ChallengeData> challengeData)
            : ChallengeData(std::move(challengeData))
        {
        }
        /// The record to edit; null starts a new competition when the page opens.
        std::shared_ptr<korveld::ChallengeData> ChallengeData;
    };
    using EButtonAction = ChallengeCreationElement::EButtonAction;

    KV_COMPONENT_CLONE(CreateChallenge)
    std::string TypeName() const override { return "CreateChallenge"; }

    /// The name button's text.
    engine::Text* ChallengeNameText = nullptr;
    /// Container of the event rows.
    engine::RectTransform* ScrollViewContent = nullptr;
    /// Row templates of a one-course and of a two-course event.
    engine::GameObject* ElementTemplate = nullptr;
    engine::GameObject* CombiTemplate = nullptr;
    engine::Button* AddTrackButton = nullptr;
    engine::Button* NameButton = nullptr;
    engine::Button* OptionsButton = nullptr;
    engine::Button* ButtonBack = nullptr;

    /// The current UTC time for new events and the earliest start date (tests set their own).
    std::function<DateTime()> Now;

    /// The course ids of every race entry of the competition except those equal to `except` (empty: none is
    /// kept back); these courses are offered as unavailable by the course picker.
    static std::vector<std::string> UsedCourses(const korveld::ChallengeData& data, const std::string& except = "");

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    void CreateNewChallenge();
    void UpdateView();

    void OnNameClick();
    void OnOptionsClick();
    void OnAddTrackClick();
    /// Leaves at once without events; otherwise asks whether to publish.
    void OnBackClick() override;

    void ElementButtonCallback(EButtonAction buttonAction, int index, int roundIdx);
    void NameChangeCallback(const std::string& name);
    void OptionsCallback(bool isPrivate, bool hideWeather, const std::string& description);
    void WeatherSelectCallback(WeatherType weatherType);
    void StartDateCallback(const DateTime& dateTime);
    void EndDateCallback(const DateTime& dateTime);
    /// 0 validates and publishes, 1 leaves without saving.
    void PublishConfirmCallback(int option);

    /// The record being edited (null before the first opening).
    const std::shared_ptr<korveld::ChallengeData>& Data() const;
    int SelectedRace() const { return mSelectedRace; }
    /// The live event rows, in event order.
    std::vector<ChallengeCreationElement*> Rows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> EnterName();
    engine::Task<void> AddEvent();
    engine::Task<void> ChangeCourse(int index, int roundIdx);
    engine::Task<void> AddSecondRace(int index);
    engine::Task<void> Publish();
    /// Opens the course picker modally and answers the chosen course, or null.
    engine::Task<std::shared_ptr<TrackData>> PickCourse(int areaId, std::string trackId,
                                                        std::vector<std::string> unavailable, bool limitToArea);
    ChallengeEvent* SelectedEvent();
    ChallengeEvent* EventAt(int index);
    void LeavePage();

    IChallengesController* mChallengeController = nullptr;
    std::shared_ptr<Parameters> mParameters;
    int mSelectedRace = -1;
    /// A publication is under way: further confirmations wait for its answer.
    bool mPublishing = false;
};

} // namespace korveld::menu
