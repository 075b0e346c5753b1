#pragma once

#include "game/backend/api/IChallengesController.h"
#include "game/core/Popup.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class InputField;
} // namespace korveld::engine

namespace korveld::menu
{

/// Joins a private competition with the access code its creator handed out, or, when the code is wrong, sends the
/// creator a join request. Openers read whether access was granted from the result.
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

    engine::InputField* CodeInputField = nullptr;
    engine::Button* ButtonJoin = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Opens only with parameters of its own type; the code field keeps what was typed before.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnJoinClick();
    void JoinCallback(EJoinRequestResult result, const std::string& message);
    /// The answer to sending a request instead: 0 sends one without code, anything else keeps the popup open.
    void DialogCallback(int index);
    void OnCancelClick();
    const std::string& ChallengeId() const { return mChallengeId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    /// Sends the request; further presses wait for its answer.
    void Request(const std::string& code);
    /// A callback into this popup that does nothing once it is gone.
    IChallengesController::JoinCallback Answer();

    IChallengesController* mChallengesController = nullptr;
    std::string mChallengeId;
    bool mWaiting = false;
};

} // namespace korveld::menu
