#pragma once

#include "game/core/Popup.h"

#include <string>

namespace korveld
{
enum class EJoinRequestResult : std::int32_t;
namespace engine
{
class Button;
class InputField;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// Asks for a competition's join code. An accepted code admits the player at once; an invalid one offers to ask
/// the competition's creator instead.
class JoinPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::string challengeId) : ChallengeId(std::move(challengeId)) {}
        std::string ChallengeId;
    };
    struct Result : IResult
    {
        explicit Result(bool accessGranted) : AccessGranted(accessGranted) {}
        bool AccessGranted = false;
    };

    KV_COMPONENT_CLONE(JoinPopup)
    std::string TypeName() const override { return "JoinPopup"; }

    engine::InputField* CodeInput = nullptr;
    engine::Button* ButtonOk = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnOkClick();
    void OnCancelClick();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void OnAnswer(EJoinRequestResult result);
    void RequestWithoutCode();

    std::string mChallengeId;
    /// A request is on its way: further presses wait for it.
    bool mWaiting = false;
};

} // namespace korveld::menu
