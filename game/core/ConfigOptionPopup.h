#pragma once

#include "game/core/Popup.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
} // namespace engine

/// One row of the text chooser.
class ConfigOptionElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ConfigOptionElement)
    std::string TypeName() const override { return "ConfigOptionElement"; }

    engine::Text* Name = nullptr;
    engine::Button* Button = nullptr;

    void Setup(int index, const std::string& itemName, std::function<void(int)> callback);
    void OnClick();
    int Index() const { return mIndex; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    std::function<void(int)> mCallback;
};

/// The common part of the two choosers: the list container, the window sized to the options, the cancel button,
/// and the choice: close with a Result of the concrete popup's own type, then the callback.
template <class Derived> class ChooserPopup : public Popup
{
public:
    struct Result : IResult
    {
        explicit Result(int selectedOption) : SelectedOption(selectedOption) {}
        int SelectedOption = 0;
    };

    engine::GameObject* ElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::RectTransform* Window = nullptr;
    engine::RectTransform* Background = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Cancel() { Close(nullptr); }
    void RemapReferences(const engine::CloneContext& context) override;

protected:
    /// Closes with the choice, then hands it to `callback` (may be empty).
    void Choose(int idx, const std::function<void(int)>& callback);
};

/// A chooser with a list of texts; answers the chosen index as its result and to the callback.
class ConfigOptionPopup : public ChooserPopup<ConfigOptionPopup>
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::vector<std::string> options, std::function<void(int)> callback)
            : Callback(std::move(callback)), Options(std::move(options))
        {
        }
        std::function<void(int)> Callback;
        std::vector<std::string> Options;
    };
    /// Units of one row, the gap between rows and the window's padding.
    static constexpr float ROW_HEIGHT = 100.0f;
    static constexpr float ROW_GAP = 2.0f;
    static constexpr float PADDING = 10.0f;

    KV_COMPONENT_CLONE(ConfigOptionPopup)
    std::string TypeName() const override { return "ConfigOptionPopup"; }

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnItemClick(int idx);

    /// min(background, n rows with gaps and padding).
    static float WindowExtent(int count, float background, float row);

private:
    std::shared_ptr<Parameters> mParameters;
};

/// One icon button of the icon chooser.
class OptionButtonElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(OptionButtonElement)
    std::string TypeName() const override { return "OptionButtonElement"; }

    engine::Text* Name = nullptr;
    engine::Image* Icon = nullptr;
    engine::Button* Button = nullptr;

    /// Without an icon the icon image is made fully transparent; the click is connected only with a callback.
    void Setup(int index, const std::string& itemName, engine::Sprite* itemIcon, std::function<void(int)> callback);
    void OnClick();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    std::function<void(int)> mCallback;
};

/// A chooser with a row of icon buttons.
class VisualOptionPopup : public ChooserPopup<VisualOptionPopup>
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::vector<std::string> optionNames, std::vector<engine::Sprite*> optionIcons,
                   std::function<void(int)> callback)
            : Callback(std::move(callback)), OptionNames(std::move(optionNames)), OptionIcons(std::move(optionIcons))
        {
        }
        std::function<void(int)> Callback;
        std::vector<std::string> OptionNames;
        /// Same length as the names; an entry may be null.
        std::vector<engine::Sprite*> OptionIcons;
    };
    static constexpr float BUTTON_WIDTH = 300.0f;

    KV_COMPONENT_CLONE(VisualOptionPopup)
    std::string TypeName() const override { return "VisualOptionPopup"; }

    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnItemClick(int idx);

private:
    std::shared_ptr<Parameters> mParameters;
};

} // namespace korveld
