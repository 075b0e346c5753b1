/*
 * Runs the page where the player dresses the skier and edits the start number, sex, country and
 * suit colour. Setup wires the widgets once, Prepare refreshes the inventory, and Open fills the
 * widgets from the stored state. Handlers write straight into the outfit settings and then have
 * the screen controller redraw the skier, so the outfit is the one source that widgets and skier
 * are both brought in line with. Item, country and code choices go through popups, whose answers
 * come back by callback or by an awaited result.
 */
#include "game/menu/profile/Player.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/backend/api/IPlayerController.h"
#include "game/backend/api/IPlayerScreenController.h"
#include "game/core/ConfigOptionPopup.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/HelpPopup.h"
#include "game/core/InputFieldPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/backoffice/DevCodePopups.h"
#include "game/menu/backoffice/DevPlayersPopup.h"
#include "game/menu/profile/CountryList.h"
#include "game/menu/profile/ItemSelectionPopup.h"
#include "game/model/PlayerItem.h"
#include "game/model/PlayerStats.h"
#include "game/model/util/ColorTool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korveld::menu
{

namespace
{
// Gives the live outfit inside the player state, not a copy, so an assignment through this
// reference changes the player's settings at once.
PlayerOutfitDefinition& Outfit()
{
    return StateService::Get().PlayerState.Settings.PlayerOutfit;
}

void SetImageColor(engine::Image* image, const engine::Color& color)
{
    if (image != nullptr)
    {
        image->SetColor(color);
    }
}
} // namespace

void Player::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    SetupTransitionAnims();
    // Both controllers are fetched once and kept; later uses test them for null, so the page still
    // works in part without them.
    mPlayerScreenController = ControllerManager::GetController<IPlayerScreenController>();
    mPlayerController = ControllerManager::GetController<IPlayerController>();

    // Pairs each slot picture with the member function that handles its tap, so the loop below can
    // wire them alike. A new slot also needs a row in the table of UpdateItemIcons.
    const std::pair<engine::Image*, void (Player::*)()> slots[] = {
        {ImageHelmet, &Player::OnHelmetClick}, {ImageGlasses, &Player::OnGogglesClick},
        {ImageDress, &Player::OnDressClick},   {ImageGloves, &Player::OnGlovesClick},
        {ImageBoots, &Player::OnBootsClick},   {ImageSki, &Player::OnSkiClick},
        {ImageSticks, &Player::OnSticksClick}};
    // The lambda copies the handler into its own capture, as structured binding names cannot be
    // captured directly before C++20.
    for (const auto& [image, handler] : slots)
    {
        if (image != nullptr)
        {
            // The slot's picture sits on (or inside) its button.
            BindClick(image->GetGameObject()->GetComponentInParent<engine::Button>(true),
                      [this, method = handler] { (this->*method)(); });
        }
    }
    if (BrightnessSlider != nullptr)
    {
        BrightnessSlider->OnValueChanged().AddListener([this](float) { OnColorBrightnessChange(); });
    }
    if (HueSlider != nullptr)
    {
        HueSlider->OnValueChanged().AddListener([this](float) { OnColorChromacityChange(); });
    }
    if (StartnumberInputField != nullptr)
    {
        StartnumberInputField->OnEndEdit().AddListener([this](const std::string&) { OnStartnumberTextChanged(); });
    }
    if (ToggleMale != nullptr)
    {
        // Only a toggle that turns on acts. Switching from one to the other changes both, and
        // without this test the one turning off would store its own value too.
        ToggleMale->OnValueChanged().AddListener([this](bool on) { if (on) OnSexClick(0); });
    }
    if (ToggleFemale != nullptr)
    {
        ToggleFemale->OnValueChanged().AddListener([this](bool on) { if (on) OnSexClick(1); });
    }
    BindClick(ButtonCountry, [this] { OnCountryButtonClick(); });
    BindClick(ButtonStartnumberDown, [this] { OnStartnumberChangeButton(-1); });
    BindClick(ButtonStartnumberUp, [this] { OnStartnumberChangeButton(1); });
    BindClick(ButtonRedeem, [this] { OnRedeemClick(); });
    BindClick(ButtonStatistics, [this] { OnStatisticsClick(); });
    if (ButtonPlayers != nullptr)
    {
        BindClick(ButtonPlayers->GetComponent<engine::Button>(), [this] { OnPlayersClick(); });
    }
    if (ButtonShowCodes != nullptr)
    {
        BindClick(ButtonShowCodes->GetComponent<engine::Button>(), [this] { OnShowCodesClick(); });
    }
    BindClick(ButtonHelp, [this] { OnHelpClick(); });
    BindClick(ButtonBack, [this] { OnBackClick(); });
}

engine::Task<void> Player::Prepare()
{
    // The base page prepares first, then the inventory refresh is awaited; its outcome arrives in
    // OnInventoryUpdated.
    co_await MenuPage::Prepare();
    if (mPlayerController != nullptr)
    {
        co_await mPlayerController->UpdatePlayerInventory(
            [this](bool success, const std::string& message) { OnInventoryUpdated(success, message); });
    }
}

engine::Task<ResourceService::LoadingResult> Player::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    if (mPlayerScreenController != nullptr)
    {
        // The controller must know the menu's skier before UpdatePlayerVisuals further down asks
        // it to dress him.
        mPlayerScreenController->SetPlayerObject(mMenuManager != nullptr ? mMenuManager->GetMenuSkier() : nullptr);
    }
    const bool backOffice = BackOfficeEnabled();
    SetObjectActive(ButtonPlayers, backOffice);
    SetObjectActive(ButtonShowCodes, backOffice);
    const PlayerData& player = StateService::Get().PlayerState;
    SetText(PlayerNameText, player.Name.value_or(""));
    ShowStartNumber();
    SetObjectActive(ToggleGroupSex, true);
    const auto sex = Outfit().Sex;
    if (ToggleMale != nullptr)
    {
        // Set without notification, because the listeners from Setup would take the change for a
        // tap by the player.
        ToggleMale->SetIsOnWithoutNotify(sex == PlayerOutfitDefinition::ESex::Male);
    }
    if (ToggleFemale != nullptr)
    {
        ToggleFemale->SetIsOnWithoutNotify(sex == PlayerOutfitDefinition::ESex::Female);
    }
    UpdatePlayerVisuals();
    UpdateItemIcons();
    UpdateCountryButton();
    co_return result;
}

engine::Task<void> Player::OnClose()
{
    // The base page finishes closing before the player scene is unloaded.
    co_await MenuPage::OnClose();
    if (mPlayerScreenController != nullptr)
    {
        co_await mPlayerScreenController->UnloadPlayerScene();
    }
}

void Player::OnBackClick()
{
    // Taps that arrive while the page is not open are dropped here; the other tap handlers start
    // with the same test.
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    TransitionBack();
}

void Player::OnHelpClick()
{
    if (!IsOpen())
    {
        return;
    }
    OpenPopup(typeid(HelpPopup), std::make_shared<HelpPopup::Parameters>("player_screen", ""));
}

void Player::OnInventoryUpdated(bool success, const std::string& message)
{
    if (!success)
    {
        QueueMessage(message);
    }
    // The refresh also runs after a failure, so the page then shows what the stored inventory and
    // outfit hold.
    UpdateItemIcons();
    UpdatePlayerVisuals();
}

void Player::UpdateItemIcons()
{
    if (mPlayerScreenController == nullptr || mPlayerController == nullptr)
    {
        return;
    }
    // This must come before the GetIconForItem calls below. A slot without an equipped item or
    // without an icon keeps the picture it already has.
    mPlayerScreenController->LoadPlayerItemIcons();
    const std::pair<engine::Image*, EPlayerItemType> slots[] = {
        {ImageHelmet, EPlayerItemType::Helmet}, {ImageGlasses, EPlayerItemType::Goggles},
        {ImageDress, EPlayerItemType::Dress},   {ImageGloves, EPlayerItemType::Gloves},
        {ImageBoots, EPlayerItemType::Boots},   {ImageSki, EPlayerItemType::Ski},
        {ImageSticks, EPlayerItemType::Sticks}};
    for (const auto& [image, part] : slots)
    {
        const PlayerItem* item = mPlayerController->GetEquippedItemOfType(part);
        if (image == nullptr || item == nullptr)
        {
            continue;
        }
        if (engine::Sprite* icon = mPlayerScreenController->GetIconForItem(item->Id))
        {
            image->SetSprite(icon);
        }
    }
}

void Player::UpdatePlayerVisuals()
{
    // Splits the stored colour into slider positions, both kept within 0 to 1. In HSL a dark red
    // of (0.5, 0, 0) has lightness 0.25, the mean of its largest and smallest channel, and hue 0.
    const engine::Color k = Outfit().SecondaryColor;
    const float lightness = std::clamp(ColorTool::LightnessFromRGB(k), 0.0f, 1.0f);
    const float hue = std::clamp(ColorTool::HueFromRGB(k), 0.0f, 1.0f);
    if (BrightnessSlider != nullptr)
    {
        // The sliders are set without notification. Their listeners would otherwise handle this as
        // a drag and could write a rebuilt colour back over the stored one.
        BrightnessSlider->SetValueWithoutNotify(lightness);
    }
    if (HueSlider != nullptr)
    {
        HueSlider->SetValueWithoutNotify(hue);
    }
    // The brightness picture shows the lightness as a grey, and the hue picture shows the stored
    // colour itself with full opacity.
    SetImageColor(BrightnessColorImage, engine::Color(lightness, lightness, lightness, 1.0f));
    SetImageColor(HueColorImage, engine::Color(k.r, k.g, k.b, 1.0f));
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
}

void Player::UpdateColors()
{
    const float hue = HueSlider != nullptr ? HueSlider->GetValue() : 0.0f;
    const float lightness = BrightnessSlider != nullptr ? BrightnessSlider->GetValue() : 0.0f;
    // Saturation is fixed at 1, so two sliders are enough: hue 0 with lightness 0.5 gives pure
    // red. Lightness 0 is black and 1 is white whatever the hue, which is why the hue is read from
    // its slider and not from the stored colour; it survives a drag through black.
    engine::Color k = ColorTool::HSLtoRGB(hue, 1.0f, lightness);
    k.a = 1.0f;
    Outfit().SecondaryColor = k;
    SetImageColor(BrightnessColorImage, engine::Color(lightness, lightness, lightness, 1.0f));
    SetImageColor(HueColorImage, k);
    if (mPlayerScreenController != nullptr)
    {
        // Asks for new colours alone, with no task to start, unlike the full update that a changed
        // item or start number needs.
        mPlayerScreenController->UpdatePlayerColors();
    }
}

void Player::OnPartClick(EPlayerItemType part)
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    // With no owned item of this type there is nothing to choose, so the tap makes its sound but
    // opens no popup.
    if (mPlayerController == nullptr || mPlayerController->GetInventoryItemsOfType(part).empty())
    {
        return;
    }
    OpenPopup(typeid(ItemSelectionPopup),
              std::make_shared<ItemSelectionPopup::Parameters>(
                  part, [this](EPlayerItemType type, std::int32_t id) { ChangeItem(type, id); }));
}

void Player::ChangeItem(EPlayerItemType itemType, std::int32_t itemId)
{
    if (mPlayerController != nullptr)
    {
        // The item is equipped first, because the icon update below reads the equipped items back
        // from the same controller.
        mPlayerController->SetEquippedItemType(itemType, itemId);
    }
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
    UpdateItemIcons();
}

void Player::ShowStartNumber()
{
    if (StartnumberInputField != nullptr)
    {
        // Written without notification, so showing the number does not count as an edit by the
        // player.
        StartnumberInputField->SetTextWithoutNotify(std::to_string(Outfit().StartNumber));
    }
}

void Player::OnStartnumberChangeButton(int dir)
{
    if (!IsOpen())
    {
        return;
    }
    // The limits hold by clamping: at MAX_START_NUMBER a further step up gives one too many and is
    // brought straight back.
    Outfit().StartNumber = std::clamp(Outfit().StartNumber + dir, MIN_START_NUMBER, MAX_START_NUMBER);
    ShowStartNumber();
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
}

void Player::OnStartnumberTextChanged()
{
    if (StartnumberInputField == nullptr)
    {
        return;
    }
    const std::string& text = StartnumberInputField->GetText();
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The whole text must be one number. "12a" stops at the 'a', so ptr is not at the end, and
    // "+5" is invalid because from_chars accepts no plus sign. A number too large for the type
    // passes this test, since from_chars still reads through its last digit.
    if (text.empty() || error == std::errc::invalid_argument || ptr != end)
    {
        // Not a number: the stored start number stays and the field shows it again.
        ShowStartNumber();
        return;
    }
    if (error == std::errc::result_out_of_range)
    {
        // On overflow from_chars leaves value at 0, so the limit has to be picked by sign: twenty
        // nines give the maximum, and the same with a minus gives the minimum.
        value = text.front() == '-' ? MIN_START_NUMBER : MAX_START_NUMBER;
    }
    Outfit().StartNumber = static_cast<std::int32_t>(
        std::clamp<long long>(value, MIN_START_NUMBER, MAX_START_NUMBER));
    // Writes the stored number back to the field, so an entry beyond the limits is replaced by the
    // limit.
    ShowStartNumber();
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
}

void Player::OnSexClick(int sex)
{
    if (!IsOpen())
    {
        return;
    }
    // The clamp keeps the cast within the two values the toggles pass, 0 for male and 1 for
    // female.
    Outfit().Sex = static_cast<PlayerOutfitDefinition::ESex>(std::clamp(sex, 0, 1));
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
}

void Player::OnCountryButtonClick()
{
    if (!IsOpen())
    {
        return;
    }
    StartTask(ChooseCountry());
}

engine::Task<void> Player::ChooseCountry()
{
    // The popup answers with a position, not a code. The names are built in the order of codes, so
    // the position fits both lists, and codes stays in the coroutine while the popup is open.
    const std::vector<std::string_view> codes = CountryList::SortedCodes();
    std::vector<std::string> names;
    names.reserve(codes.size());
    for (std::string_view code : codes)
    {
        names.push_back(CountryList::Name(code));
    }
    std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(
        typeid(ConfigOptionPopup), std::make_shared<ConfigOptionPopup::Parameters>(std::move(names), nullptr));
    const auto* choice = dynamic_cast<const ConfigOptionPopup::Result*>(answer.get());
    // A missing answer, a result of another type or a position outside the list leaves the country
    // as it was.
    if (choice == nullptr || choice->SelectedOption < 0 ||
        choice->SelectedOption >= static_cast<int>(codes.size()))
    {
        co_return;
    }
    Outfit().CountryCode = std::string(codes[static_cast<std::size_t>(choice->SelectedOption)]);
    if (mPlayerScreenController != nullptr)
    {
        StartTask(mPlayerScreenController->UpdatePlayerVisuals());
    }
    UpdateCountryButton();
}

void Player::UpdateCountryButton()
{
    const std::string& code = Outfit().CountryCode;
    engine::Log::Info("looking up country code: " + code);
    if (ImageCountry != nullptr)
    {
        ImageCountry->SetSpritePath(CountryList::FlagSprite(code));
        // Flags differ in proportions, so the picture keeps its own instead of being stretched to
        // the widget.
        ImageCountry->SetPreserveAspect(true);
    }
    SetText(TextCountry, CountryList::Name(code));
}

void Player::OnRedeemClick()
{
    if (!IsOpen())
    {
        return;
    }
    PlayClick();
    StartTask(AskForCode());
}

engine::Task<void> Player::AskForCode()
{
    auto parameters = std::make_shared<InputFieldPopup::Parameters>(
        TranslationDB::Get("Redeem Item Code"), "", "Code", TranslationDB::Get("Redeem"), CODE_LENGTH, CODE_LENGTH,
        StringValidation::EValidationType::LetterDigit, nullptr);
    std::shared_ptr<Popup::IResult> answer = co_await DisplayPopupModal(typeid(InputFieldPopup), parameters);
    // Only a confirmed text is a code: the popup also hands its text over when it is cancelled.
    const auto* entry = dynamic_cast<const InputFieldPopup::Result*>(answer.get());
    // Too short a text ends here without a message and is not sent.
    if (entry == nullptr || entry->Text.size() < static_cast<std::size_t>(MIN_CODE_LENGTH) ||
        mPlayerScreenController == nullptr)
    {
        co_return;
    }
    // The outcome comes later through the callback, which holds a plain pointer to this page, so
    // the page must still exist by then.
    mPlayerScreenController->RedeemCode(entry->Text, [this](bool success, const std::string& message)
                                        { RedeemResultCallback(success, message); });
}

void Player::RedeemResultCallback(bool success, const std::string& message)
{
    // The text is tested before the success flag, so a reply containing "invalid code" is denied
    // even when success is true. The match is case-sensitive.
    if (message.find("invalid code") != std::string::npos)
    {
        PlayDeny();
        QueueMessage(TranslationDB::Get("Invalid code"));
    }
    else if (success)
    {
        engine::Log::Info("code redeem result: " + message);
        if (mPlayerController != nullptr)
        {
            // Needs no callback to show new items: ItemSelectionPopup reads the inventory afresh
            // at each opening.
            StartTask(mPlayerController->UpdatePlayerInventory(nullptr));
        }
    }
    else
    {
        PlayDeny();
        QueueMessage(TranslationDB::Get("Could not redeem code") + ": " + message);
    }
}

void Player::OnStatisticsClick()
{
    if (!IsOpen())
    {
        return;
    }
    // The error popup serves here as a plain text window for the statistics.
    OpenPopup(typeid(ErrorMessagePopup),
              std::make_shared<ErrorMessagePopup::Parameters>(StatisticsText(StateService::Get().PlayerState.Stats()),
                                                              false));
}

void Player::OnPlayersClick()
{
    if (IsOpen())
    {
        OpenPopup(typeid(DevPlayersPopup));
    }
}

void Player::OnShowCodesClick()
{
    if (IsOpen())
    {
        OpenPopup(typeid(DevCodeListPopup));
    }
}

std::string Player::StatisticsText(const PlayerStats& stats)
{
    return "Downhill Starts: " + std::to_string(stats.StartsDownhill()) + "\nDownhill Finishes: " +
           std::to_string(stats.FinishesDownhill()) + "\nSuperG Starts: " + std::to_string(stats.StartsSuperG()) +
           "\nSuperG Finishes: " + std::to_string(stats.FinishesSuperG()) +
           "\nTime on Track: " + FormatTimeSpan(stats.TimeOnTrack());
}

std::string Player::FormatTimeSpan(std::int64_t seconds)
{
    // Negative times count as zero and show as "00:00:00".
    const std::int64_t total = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = total / 86400;
    char text[32];
    // Hours wrap at 24 because the days are put in front: 93784 seconds give "1.02:03:04", and 45
    // seconds give "00:00:45" with no day part. The remainders are small, so the casts to the int
    // that %d expects lose nothing.
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", static_cast<int>(total / 3600 % 24),
                  static_cast<int>(total / 60 % 60), static_cast<int>(total % 60));
    return days > 0 ? std::to_string(days) + "." + text : std::string(text);
}

void Player::RemapReferences(const engine::CloneContext& context)
{
    // Fields are looped over in groups of one type, since a braced list needs a common pointer
    // type. A widget field added to the page needs an entry in this method too, or a clone would
    // go on using the original's widget.
    for (auto* field : {&BrightnessSlider, &HueSlider})
    {
        context.Remap(*field);
    }
    for (auto* field : {&BrightnessColorImage, &HueColorImage, &ImageHelmet, &ImageGlasses, &ImageDress, &ImageGloves,
                        &ImageBoots, &ImageSki, &ImageSticks, &ImageCountry})
    {
        context.Remap(*field);
    }
    context.Remap(PlayerNameText);
    context.Remap(TextCountry);
    context.Remap(ButtonPlayers);
    context.Remap(ButtonShowCodes);
    context.Remap(ToggleGroupSex);
    context.Remap(StartnumberInputField);
    context.Remap(ToggleMale);
    context.Remap(ToggleFemale);
    for (auto* field : {&ButtonCountry, &ButtonStartnumberDown, &ButtonStartnumberUp, &ButtonRedeem,
                        &ButtonStatistics, &ButtonHelp, &ButtonBack})
    {
        context.Remap(*field);
    }
}

} // namespace korveld::menu
