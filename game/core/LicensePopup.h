#pragma once

#include "game/core/Popup.h"

#include <string>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class RectTransform;
class ScrollRect;
} // namespace engine

/// A scrolling viewer for long texts (the privacy policy, the terms of use): one text element per line of the
/// text, shown from the top.
class LicensePopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::string message) : Message(std::move(message)) {}
        std::string Message;
    };

    KV_COMPONENT_CLONE(LicensePopup)
    std::string TypeName() const override { return "LicensePopup"; }

    /// One line of text (inactive, outside Content), the scrolled column and its scroll view.
    engine::GameObject* LineTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::ScrollRect* Scrollrect = nullptr;
    engine::Button* ButtonOk = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// Opens only with parameters of its own type.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void OnConfirmClick();

    /// The line elements on show.
    std::size_t LineCount() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void ClearLines();
};

} // namespace korveld
