#pragma once

#include "game/core/MenuPage.h"
#include "game/model/ModelEnums.h"

#include <cstdint>
#include <string>

namespace korveld
{
class IPlayerController;
class IPlayerScreenController;
class IMenuSkier;
class PlayerStats;
namespace engine
{
class Button;
class GameObject;
class Image;
class InputField;
class Slider;
class Text;
class Toggle;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// The player profile: dresses the menu skier with one owned item per outfit part, edits the secondary colour as
/// hue and lightness, the country, start number and sex, redeems item codes and shows the race statistics. Edits
/// go into the player's outfit record in memory; the player-screen controller stores the outfit when the page
/// closes, so leaving the page is the only point at which they reach the server.
class Player : public MenuPage
{
public:
    KV_COMPONENT_CLONE(Player)
    std::string TypeName() const override { return "Player"; }

    static constexpr std::int32_t MIN_START_NUMBER = 1;
    static constexpr std::int32_t MAX_START_NUMBER = 99;
    /// Item codes are exactly this long; shorter confirmed texts are not sent.
    static constexpr int CODE_LENGTH = 12;
    static constexpr int MIN_CODE_LENGTH = 6;

    engine::Slider* BrightnessSlider = nullptr;
    engine::Slider* HueSlider = nullptr;
    engine::Image* BrightnessColorImage = nullptr;
    engine::Image* HueColorImage = nullptr;
    engine::Text* PlayerNameText = nullptr;
    engine::GameObject* ButtonPlayers = nullptr;
    engine::GameObject* ButtonShowCodes = nullptr;
    engine::Image* ImageHelmet = nullptr;
    engine::Image* ImageGlasses = nullptr;
    engine::Image* ImageDress = nullptr;
    engine::Image* ImageGloves = nullptr;
    engine::Image* ImageBoots = nullptr;
    engine::Image* ImageSki = nullptr;
    engine::Image* ImageSticks = nullptr;
    engine::Image* ImageCountry = nullptr;
    engine::Text* TextCountry = nullptr;
    engine::InputField* StartnumberInputField = nullptr;
    engine::Toggle* ToggleMale = nullptr;
    engine::Toggle* ToggleFemale = nullptr;
    engine::GameObject* ToggleGroupSex = nullptr;
    // Buttons the handlers are bound to.
    engine::Button* ButtonCountry = nullptr;
    engine::Button* ButtonStartnumberDown = nullptr;
    engine::Button* ButtonStartnumberUp = nullptr;
    engine::Button* ButtonRedeem = nullptr;
    engine::Button* ButtonStatistics = nullptr;
    engine::Button* ButtonHelp = nullptr;
    engine::Button* ButtonBack = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<void> Prepare() override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnClose() override;
    void OnBackClick() override;
    void OnHelpClick() override;

    void OnHelmetClick() { OnPartClick(EPlayerItemType::Helmet); }
    void OnGogglesClick() { OnPartClick(EPlayerItemType::Goggles); }
    void OnDressClick() { OnPartClick(EPlayerItemType::Dress); }
    void OnGlovesClick() { OnPartClick(EPlayerItemType::Gloves); }
    void OnBootsClick() { OnPartClick(EPlayerItemType::Boots); }
    void OnSkiClick() { OnPartClick(EPlayerItemType::Ski); }
    void OnSticksClick() { OnPartClick(EPlayerItemType::Sticks); }
    void OnColorBrightnessChange() { UpdateColors(); }
    void OnColorChromacityChange() { UpdateColors(); }
    void OnCountryButtonClick();
    void OnStartnumberChangeButton(int dir);
    void OnStartnumberTextChanged();
    void OnSexClick(int sex);
    void OnRedeemClick();
    void OnStatisticsClick();
    /// The back-office lists of players and item codes (their buttons show only with the back-office on).
    void OnPlayersClick();
    void OnShowCodesClick();

    /// Equips the picked item (the item selection popup's answer).
    void ChangeItem(EPlayerItemType itemType, std::int32_t itemId);
    void OnInventoryUpdated(bool success, const std::string& message);
    void RedeemResultCallback(bool success, const std::string& message);

    /// The five statistics lines shown by the statistics button.
    static std::string StatisticsText(const PlayerStats& stats);
    /// Whole seconds as "hh:mm:ss", preceded by days and "." from one day on (3725 -> "01:02:05").
    static std::string FormatTimeSpan(std::int64_t seconds);

    void RemapReferences(const engine::CloneContext& context) override;

private:
    void OnPartClick(EPlayerItemType part);
    void UpdateItemIcons();
    void UpdatePlayerVisuals();
    void UpdateColors();
    void UpdateCountryButton();
    void ShowStartNumber();
    engine::Task<void> ChooseCountry();
    engine::Task<void> AskForCode();

    IPlayerScreenController* mPlayerScreenController = nullptr;
    IPlayerController* mPlayerController = nullptr;
};

} // namespace korveld::menu
