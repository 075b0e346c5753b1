#pragma once

#include "game/core/Popup.h"
#include "game/menu/competitions/ChallengeCreationElement.h"
#include "game/model/ChallengeData.h"
#include "game/model/util/DateTime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class Dropdown;
class GameObject;
class InputField;
class RectTransform;
class Toggle;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// A tester's editor of one competition or collection: kind, highlight, description, rewards and events (courses,
/// weather, dates or level times), or a request to delete it. The rewards and events are edited in place on the
/// caller's record; description, kind and highlight only on OK. Talks to no controller: the caller turns the
/// answer into an update or a deletion.
class ChallengeDevOptionsPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::shared_ptr<ChallengeData> data) : Data(std::move(data)) {}
        std::shared_ptr<ChallengeData> Data;
    };
    struct Result : IResult
    {
        Result(std::shared_ptr<ChallengeData> data, bool deleteIt) : Data(std::move(data)), Delete(deleteIt) {}
        std::shared_ptr<ChallengeData> Data;
        /// True asks for deletion; false carries the edited options.
        bool Delete = false;
    };
    using EButtonAction = ChallengeCreationElement::EButtonAction;

    KV_COMPONENT_CLONE(ChallengeDevOptionsPopup)
    std::string TypeName() const override { return "ChallengeDevOptionsPopup"; }

    engine::Dropdown* DropdownFlags = nullptr;
    engine::Dropdown* DropdownRewardType = nullptr;
    engine::Dropdown* DropdownItem = nullptr;
    engine::InputField* InputLimit = nullptr;
    engine::InputField* InputAmount = nullptr;
    engine::InputField* InputDescription = nullptr;
    engine::Toggle* ToggleHighlight = nullptr;
    engine::GameObject* RewardElementTemplate = nullptr;
    engine::RectTransform* RewardsContent = nullptr;
    engine::GameObject* RaceElementTemplate = nullptr;
    engine::GameObject* CombiElementTemplate = nullptr;
    engine::RectTransform* RacesContent = nullptr;
    engine::Button* ButtonAddReward = nullptr;
    engine::Button* ButtonNewRace = nullptr;
    engine::Button* ButtonOk = nullptr;
    engine::Button* ButtonCancel = nullptr;
    engine::Button* ButtonDelete = nullptr;

    /// The current time for new events and the earliest start date (tests set their own).
    std::function<DateTime()> Now;

    /// The condition line of a reward in this popup.
    static std::string ConditionText(const ChallengeReward& reward, int eventCount);

    void Setup(MenuManager* menuManager) override;
    /// Only with a Parameters record holding a competition, in a development build.
    void Open(std::shared_ptr<IParameters> parameters) override;
    /// Releases the reward icons and destroys the event rows.
    void Close(std::shared_ptr<IResult> result = nullptr) override;

    void UpdateRewardsList();
    void UpdateRaceList();
    void OnAddRewardClick();
    void OnNewRaceClick();
    void OnOk();
    void OnCancel();
    void OnDelete();
    void OnRaceElementButtonClick(EButtonAction buttonAction, int index, int subIdx);
    void DeleteCallback(int option);

    const std::shared_ptr<ChallengeData>& Data() const;
    std::vector<ChallengeCreationElement*> RaceRows() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> RowAction(EButtonAction buttonAction, int index, int subIdx);
    engine::Task<void> NewRace();
    void AddRewardRow(const ChallengeReward& reward);
    void ReleaseIcons();
    bool IsLevelKind() const;

    std::shared_ptr<Parameters> mParameters;
    /// Items whose icon a reward row holds, one entry per reference.
    std::vector<std::int32_t> mHeldIcons;
};

/// Registers the options popup and the event row with the scene loader.
void RegisterChallengeDevOptionsComponents();

} // namespace korveld::menu
