#pragma once

#include "game/core/Popup.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class GameObject;
class RectTransform;
class Text;
} // namespace engine

/// A message with one to three option buttons; answers the chosen index as its result and to the callback.
class DialogPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::string message, std::string option, std::function<void(int)> callback)
            : Message(std::move(message)), Options{std::move(option)}, OptionCallback(std::move(callback))
        {
        }
        Parameters(std::string message, std::string option1, std::string option2, std::function<void(int)> callback)
            : Message(std::move(message)), Options{std::move(option1), std::move(option2)},
              OptionCallback(std::move(callback))
        {
        }
        Parameters(std::string message, std::string option1, std::string option2, std::string option3,
                   std::function<void(int)> callback)
            : Message(std::move(message)), Options{std::move(option1), std::move(option2), std::move(option3)},
              OptionCallback(std::move(callback))
        {
        }
        std::string Message;
        std::vector<std::string> Options;
        std::function<void(int)> OptionCallback;
    };
    struct Result : IResult
    {
        explicit Result(int selectedOption) : SelectedOption(selectedOption) {}
        int SelectedOption = 0;
    };

    KV_COMPONENT_CLONE(DialogPopup)
    std::string TypeName() const override { return "DialogPopup"; }

    engine::Text* MessageText = nullptr;
    /// Container of the option buttons.
    engine::RectTransform* ButtonSpace = nullptr;
    /// The option button template (a button with a text somewhere below it).
    engine::GameObject* ButtonTemplate = nullptr;

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnOptionClick(int idx);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::function<void(int)> mCallback;
};

} // namespace korveld
