#pragma once

#include "game/core/Popup.h"

#include <functional>
#include <memory>
#include <string>

namespace korveld::engine
{
class Button;
class InputField;
class Toggle;
} // namespace korveld::engine

namespace korveld::menu
{

/// The options of a competition being edited: private or public, weather hidden or shown, and its description.
/// Confirming answers the three values as the result and then to the callback; cancelling answers nothing.
class ChallengeOptionsPopup : public Popup
{
public:
    using Callback = std::function<void(bool isPrivate, bool hideWeather, const std::string& description)>;
    struct Parameters : IParameters
    {
        Parameters(bool isPrivate, bool hideWeather, std::string description, Callback callback)
            : IsPrivate(isPrivate), HideWeather(hideWeather), Description(std::move(description)),
              OnConfirmed(std::move(callback))
        {
        }
        bool IsPrivate = false;
        bool HideWeather = false;
        std::string Description;
        Callback OnConfirmed;
    };
    struct Result : IResult
    {
        Result(bool isPrivate, bool hideWeather, std::string description)
            : IsPrivate(isPrivate), HideWeather(hideWeather), Description(std::move(description))
        {
        }
        bool IsPrivate = false;
        bool HideWeather = false;
        std::string Description;
    };

    /// The help category of the help button.
    static constexpr const char* HELP_CATEGORY = "challenge_options";

    KV_COMPONENT_CLONE(ChallengeOptionsPopup)
    std::string TypeName() const override { return "ChallengeOptionsPopup"; }

    engine::Toggle* TogglePrivate = nullptr;
    engine::Toggle* ToggleHideWeather = nullptr;
    engine::InputField* InputDescription = nullptr;
    engine::Button* ButtonConfirm = nullptr;
    engine::Button* ButtonCancel = nullptr;
    engine::Button* ButtonHelp = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Opens only with parameters of its own type (logged otherwise).
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnConfirm();
    /// Closes without a result; the callback is not called.
    void Cancel();
    void OnHelpClick();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    Callback mCallback;
};

} // namespace korveld::menu
