/*
 * Runs a popup that asks for one line of text and lets the player confirm it only while it meets
 * the length limits and character rule. Open takes the parameters, fills the widgets and runs the
 * first check; after that every change to the field checks the text again, which sets its colour
 * and the confirm button. Confirming closes with a Result, cancelling closes with null, and
 * OnClose hands the field's text to the callback. Widget pointers may be null, in which case their
 * step is skipped.
 */
#include "game/core/InputFieldPopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "game/core/MenuManager.h"
#include "game/core/TranslationDB.h"

namespace korveld
{

namespace
{
// Replaces each "{0}" with `first`, then each "{1}" with `second`. Every search restarts at the
// beginning, which still ends because a printed number never contains a brace. A pattern without
// "{1}" ignores `second`.
std::string Format(std::string pattern, int first, int second = 0)
{
    for (const auto& [key, value] : {std::pair<std::string, int>{"{0}", first}, {"{1}", second}})
    {
        for (std::size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key))
        {
            pattern.replace(at, key.size(), std::to_string(value));
        }
    }
    return pattern;
}
} // namespace

// Each call adds its listeners anew, so a second call on the same popup would make one click run
// its handler twice.
void InputFieldPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (Button != nullptr)
    {
        Button->OnClick().AddListener([this] { OnConfirmClick(); });
    }
    if (ButtonCancel != nullptr)
    {
        // A null result is what tells a cancel from a confirm, since OnClose passes the text on
        // without saying which it was.
        ButtonCancel->OnClick().AddListener([this] { Close(nullptr); });
    }
    if (InputField != nullptr)
    {
        InputField->OnValueChanged().AddListener([this](const std::string&) { OnInputChange(); });
    }
}

// A limit of 0 or less counts as absent. For Digit, (3, 20) reads "Between 3 and 20 characters,
// only numbers allowed", (8, 8) starts with "Exactly 8", (0, 20) with "Maximum of 20", and (0, 0)
// leaves the rule alone, without the comma.
std::string InputFieldPopup::InfoTextFor(int minTextLength, int maxTextLength, StringValidation::EValidationType type)
{
    std::string length;
    if (minTextLength > 0 && maxTextLength > 0)
    {
        length = minTextLength == maxTextLength
                     ? Format(TranslationDB::Get("Exactly {0} characters"), minTextLength)
                     : Format(TranslationDB::Get("Between {0} and {1} characters"), minTextLength, maxTextLength);
    }
    else if (maxTextLength > 0)
    {
        length = Format(TranslationDB::Get("Maximum of {0} characters"), maxTextLength);
    }
    else if (minTextLength > 0)
    {
        length = Format(TranslationDB::Get("At least {0} characters"), minTextLength);
    }
    std::string rule;
    switch (type)
    {
    case StringValidation::EValidationType::Digit:
        rule = TranslationDB::Get("only numbers allowed");
        break;
    case StringValidation::EValidationType::LetterDigit:
        rule = TranslationDB::Get("only letters and numbers allowed");
        break;
    case StringValidation::EValidationType::LetterDigitSpaceDash:
        rule = TranslationDB::Get("only letters, numbers, space and '-' allowed");
        break;
    }
    return length.empty() ? rule : length + ", " + rule;
}

void InputFieldPopup::Open(std::shared_ptr<IParameters> parameters)
{
    // The cast also gives null for null parameters. Either way the popup stays unopened and the
    // parameters and callback of an earlier Open remain in place.
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    mParameters = own;
    if (TitleText != nullptr)
    {
        TitleText->SetText(own->Title);
    }
    if (InputField != nullptr)
    {
        if (own->MaxTextLength > 0)
        {
            InputField->SetCharacterLimit(own->MaxTextLength);
        }
        // The field's own filter works while typing; IsValid applies the rule again to the whole
        // text. For LetterDigitSpaceDash the field filters nothing, so that check alone enforces
        // the rule. The enum needs its engine:: prefix because plain InputField names the member
        // here.
        switch (own->ValidationType)
        {
        case StringValidation::EValidationType::Digit:
            InputField->SetCharacterValidation(engine::InputField::CharacterValidation::Integer);
            break;
        case StringValidation::EValidationType::LetterDigit:
            InputField->SetCharacterValidation(engine::InputField::CharacterValidation::Alphanumeric);
            break;
        case StringValidation::EValidationType::LetterDigitSpaceDash:
            InputField->SetCharacterValidation(engine::InputField::CharacterValidation::None);
            break;
        }
        // Set without notifying, so OnInputChange does not run for the default text; the
        // CheckValidity call below covers it instead.
        InputField->SetTextWithoutNotify(own->InputDefault);
    }
    if (PlaceholderText != nullptr)
    {
        PlaceholderText->SetText(own->PlaceholderText);
    }
    if (ButtonText != nullptr)
    {
        ButtonText->SetText(own->ButtonText);
    }
    mCallback = own->Callback;
    // Needs mParameters and the field's text in place, as IsValid reads both. It decides the
    // button's state for the default text before the player types anything.
    CheckValidity();
    if (InfoText != nullptr)
    {
        InfoText->SetText(InfoTextFor(own->MinTextLength, own->MaxTextLength, own->ValidationType));
    }
    Popup::Open(std::move(parameters));
}

// False before the first accepted Open, when there are no parameters to check against.
bool InputFieldPopup::IsValid() const
{
    if (mParameters == nullptr || InputField == nullptr)
    {
        return false;
    }
    const std::string& text = InputField->GetText();
    // Taken from Utf8::Length because size() would count bytes, and one accented letter takes two
    // or more bytes in UTF-8.
    const int length = static_cast<int>(engine::Utf8::Length(text));
    return StringValidation::Validate(text, mParameters->ValidationType) &&
           (mParameters->MinTextLength <= 0 || length >= mParameters->MinTextLength) &&
           (mParameters->MaxTextLength <= 0 || length <= mParameters->MaxTextLength);
}

// Shows the verdict as well as returning it, so text colour and button cannot disagree with what
// OnConfirmClick acts on.
bool InputFieldPopup::CheckValidity()
{
    const bool valid = IsValid();
    if (InputField != nullptr && InputField->GetTextComponent() != nullptr && mMenuManager != nullptr)
    {
        InputField->GetTextComponent()->SetColor(valid ? mMenuManager->TextColorDefault
                                                       : mMenuManager->TextColorWarning);
    }
    if (Button != nullptr)
    {
        Button->SetInteractable(valid);
    }
    return valid;
}

void InputFieldPopup::OnInputChange()
{
    CheckValidity();
}

void InputFieldPopup::OnConfirmClick()
{
    // Checks again instead of relying on the button's state. A true answer also means InputField
    // is not null, which the next line depends on.
    if (CheckValidity())
    {
        Close(std::make_shared<Result>(InputField->GetText()));
    }
}

void InputFieldPopup::OnClose()
{
    Popup::OnClose();
    if (mCallback && InputField != nullptr)
    {
        // The call goes through a local copy because the callback may open this popup again, and
        // Open assigns mCallback; replacing a function object while it runs would destroy it under
        // the call.
        std::function<void(const std::string&)> callback = mCallback;
        callback(InputField->GetText());
    }
}

// Covers the seven component pointers of the header; a pointer added there needs its own line
// here.
void InputFieldPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(TitleText);
    context.Remap(InputField);
    context.Remap(PlaceholderText);
    context.Remap(Button);
    context.Remap(ButtonText);
    context.Remap(InfoText);
    context.Remap(ButtonCancel);
}

} // namespace korveld
