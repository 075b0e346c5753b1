#pragma once

#include "game/core/MenuPage.h"

#include <string>

namespace korveld
{
namespace engine
{
class Button;
class Text;
} // namespace engine

/// The development page of the menu: the start page until the login page exists. Its buttons open every standard
/// popup so people can try them by hand, and its status line shows what the last popup answered.
class MenuDevPage : public MenuPage
{
public:
    KV_COMPONENT_CLONE(MenuDevPage)
    std::string TypeName() const override { return "MenuDevPage"; }

    /// Name of the loading category the loading button shows for LOADING_SECONDS.
    static constexpr const char* LOADING_CATEGORY = "Loading";
    static constexpr double LOADING_SECONDS = 2.0;

    engine::Button* ButtonDialog = nullptr;
    engine::Button* ButtonMessage = nullptr;
    engine::Button* ButtonTextEntry = nullptr;
    engine::Button* ButtonLoading = nullptr;
    engine::Button* ButtonTextChooser = nullptr;
    engine::Button* ButtonIconChooser = nullptr;
    engine::Button* ButtonHelp = nullptr;
    engine::Button* ButtonQueue = nullptr;
    engine::Button* ButtonCritical = nullptr;
    engine::Button* ButtonDateTime = nullptr;
    engine::Button* ButtonLicense = nullptr;
    engine::Button* ButtonBanner = nullptr;
    engine::Button* ButtonNotifications = nullptr;
    engine::Text* StatusText = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// The start page has nothing to go back to.
    void OnBackClick() override {}

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> ShowDialog();
    engine::Task<void> ShowTextEntry();
    engine::Task<void> ShowTextChooser();
    engine::Task<void> ShowIconChooser();
    engine::Task<void> ShowLoading();
    engine::Task<void> ShowDateTime();
    void SetStatus(const std::string& text);
};

} // namespace korveld
