#pragma once

#include "game/core/Popup.h"
#include "game/model/util/StringValidation.h"

#include <functional>
#include <string>

namespace korveld
{
namespace engine
{
class Button;
class InputField;
class Text;
} // namespace engine

/// Text entry with length limits and a character rule: OK is interactable only while the text is valid, the info
/// line says what is allowed, and the callback gets the field's text once the popup has closed (however it closed:
/// callers act only on a confirmed Result).
class InputFieldPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::string title, std::string inputDefault, std::string placeholderText, std::string buttonText,
                   int minTextLength, int maxTextLength, StringValidation::EValidationType validationType,
                   std::function<void(const std::string&)> callback)
            : Title(std::move(title)), InputDefault(std::move(inputDefault)),
              PlaceholderText(std::move(placeholderText)), ButtonText(std::move(buttonText)),
              MinTextLength(minTextLength), MaxTextLength(maxTextLength), ValidationType(validationType),
              Callback(std::move(callback))
        {
        }
        std::string Title;
        std::string InputDefault;
        std::string PlaceholderText;
        std::string ButtonText;
        /// 0 or less: no limit.
        int MinTextLength = 0;
        int MaxTextLength = 0;
        StringValidation::EValidationType ValidationType = StringValidation::EValidationType::LetterDigitSpaceDash;
        std::function<void(const std::string&)> Callback;
    };
    struct Result : IResult
    {
        explicit Result(std::string text) : Text(std::move(text)) {}
        std::string Text;
    };

    KV_COMPONENT_CLONE(InputFieldPopup)
    std::string TypeName() const override { return "InputFieldPopup"; }

    engine::Text* TitleText = nullptr;
    engine::InputField* InputField = nullptr;
    engine::Text* PlaceholderText = nullptr;
    engine::Button* Button = nullptr;
    engine::Text* ButtonText = nullptr;
    engine::Text* InfoText = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnClose() override;
    void OnConfirmClick();
    void OnInputChange();
    /// Validity of the field's text under the open parameters.
    bool IsValid() const;

    /// The info line for the limits and the rule (translated patterns).
    static std::string InfoTextFor(int minTextLength, int maxTextLength, StringValidation::EValidationType type);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    bool CheckValidity();

    std::shared_ptr<Parameters> mParameters;
    std::function<void(const std::string&)> mCallback;
};

} // namespace korveld
