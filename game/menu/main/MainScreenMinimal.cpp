/*
 * Runs a reduced main menu page with a race list, a weather choice, notifications, settings and
 * logout. Setup wires the badge and buttons, Prepare switches to the 2D menu scene, and Open then
 * fetches the challenge data and rebuilds the list from a template. Each race element holds one
 * reference on its background picture and gives it back when it is set up again or destroyed.
 * Clicks on the page pass through Act, which lets them take effect only while the page is open.
 */
#include "game/menu/main/MainScreenMinimal.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/backend/api/IMainScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/SceneService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/courses/WeatherSelectionPopup.h"
#include "game/model/ChallengeData.h"
#include "game/model/IResourceLoader.h"
#include "game/model/OfflineraceDB.h"

namespace korveld::menu
{

// ---- MainscreenRaceElement ----

void MainscreenRaceElement::Awake()
{
    // The click is bound before Setup has delivered a callback, which is why OnClick tests for
    // one.
    BindClick(Button, [this] { OnClick(); });
}

// Can be called repeatedly on the same element. The old picture has to be released before the new
// file name is stored, because ReleaseBackground uses the stored name to tell the loader what to
// give back.
void MainscreenRaceElement::Setup(int id, const std::string& backgroundImgFile, const std::string& raceName,
                                  const std::string& infoText, bool /*released*/, Callback callback)
{
    mId = id;
    mCallback = std::move(callback);
    // A second set-up must not keep the first picture's reference.
    ReleaseBackground();
    mBackgroundImgFile = backgroundImgFile;
    IResourceLoader* loader = IResourceLoader::Instance();
    // A missing loader and an empty file name both end as a null sprite, so the single check below
    // covers them together with a failed load.
    engine::Sprite* sprite = loader != nullptr && !backgroundImgFile.empty()
                                 ? loader->LoadInstanceFromResource<engine::Sprite>(backgroundImgFile)
                                 : nullptr;
    // Set from the load alone, even if there is no image widget to show the sprite, so that each
    // successful load is matched by a release.
    mHoldsBackground = sprite != nullptr;
    if (sprite == nullptr)
    {
        engine::Log::Warning("race element: no background picture " + backgroundImgFile);
    }
    else if (BackgroundImage != nullptr)
    {
        BackgroundImage->SetSprite(sprite);
    }
    SetText(RaceName, raceName);
    SetText(InfoText, infoText);
}

void MainscreenRaceElement::OnClick()
{
    // Calling an empty std::function would throw, so a click before Setup is ignored.
    if (mCallback)
    {
        mCallback(mId);
    }
}

void MainscreenRaceElement::OnDestroy()
{
    ReleaseBackground();
}

// Does nothing unless a picture is held, so it can be called at any time. Two set-ups followed by
// destruction give two loads and two releases: the first set-up finds nothing to release, the
// second returns the first picture, and OnDestroy returns the second.
void MainscreenRaceElement::ReleaseBackground()
{
    if (!mHoldsBackground)
    {
        return;
    }
    mHoldsBackground = false;
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        loader->ReleaseResourceInstance(mBackgroundImgFile);
    }
}

// Points the widget references of a copied element at the copy's own widgets; the context knows
// which object replaced which.
void MainscreenRaceElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(BackgroundImage);
    context.Remap(RaceName);
    context.Remap(InfoText);
    context.Remap(Button);
}

// ---- MainScreenMinimal ----

void MainScreenMinimal::Setup(MenuManager* menuManager)
{
    MenuPage::Setup(menuManager);
    // Filled before the badge is built, since the badge receives the address of this member. For
    // the same reason the badge comes before the Bind call that takes its address.
    mColors = {menuManager->TextColorDefault, menuManager->TextColorDefaultBright, menuManager->TextColorWarning};
    mNotificationsBadge = CountCircle(NotificationsCount, &mColors);
    mNotificationsBadge.SetCounter(0);
    mNotifications.Bind(&mNotificationsBadge, NotificationsButton);
    mMainScreenController = ControllerManager::TryGetController<IMainScreenController>();
    mVersionCheck = VersionCheck();
    mWeather = WeatherType::Sun;
    BindButton(Buttons.Config, [this] { OnConfigClick(); });
    BindButton(NotificationsButton, [this] { OnNotificationsClick(); });
    BindButton(Buttons.Logout, [this] { OnLogoutClick(); });
    BindButton(Buttons.Weather, [this] { OnWeatherClick(); });
    BindButton(Buttons.PlayerSettings, [this] { OnPlayerSettingsClick(); });
}

engine::Task<void> MainScreenMinimal::Prepare()
{
    co_await MenuPage::Prepare();
    // Without a scene service the switch is skipped and preparation still completes.
    if (SceneService* scenes = ServiceManager::TryGet<SceneService>())
    {
        (void)co_await scenes->SwitchScenes(ESceneState::Menu2d, true, -1);
    }
    engine::Log::Info("MainScreen:Prepare(): done");
}

engine::Task<ResourceService::LoadingResult> MainScreenMinimal::Open(bool back, std::shared_ptr<IParameters> parameters)
{
    // The base page's result is kept and returned at the end, so a failed race request leaves the
    // list empty but does not make opening the page fail.
    ResourceService::LoadingResult result = co_await MenuPage::Open(back, std::move(parameters));
    mNotifications.Request(*this);
    if (StateService::Get().ConfigState.FirstStart)
    {
        // Started without waiting, so the measurement runs alongside the requests below instead of
        // delaying them.
        StartTask(FirstStartFrameTiming(FrameTimer));
    }
    co_await UpdateRaces();
    UpdateWeather();
    mVersionCheck.Run(*this);
    co_return result;
}

void MainScreenMinimal::OnRemoteConfigUpdate()
{
    mVersionCheck.Run(*this);
}

// Empties the list first and fills it only after both challenges have arrived. Every early exit
// after the clearing therefore leaves an empty list, not outdated races.
engine::Task<void> MainScreenMinimal::UpdateRaces()
{
    if (RaceListRoot != nullptr)
    {
        // At once, so the new elements are the only children; the last first, so the indices stay valid.
        engine::Transform* root = RaceListRoot->GetTransform();
        // The index type is unsigned, so the loop counts from the child count down to 1 and uses i
        // - 1. With three children it visits 2, 1 and 0; a test for i >= 0 would never end.
        for (std::size_t i = root->ChildCount(); i > 0; --i)
        {
            engine::GameObject* child = root->GetChild(i - 1)->GetGameObject();
            // The template may sit under the same root and must survive, because the new elements
            // are copied from it.
            if (child != RaceElementTemplate)
            {
                engine::DestroyImmediate(child);
            }
        }
    }
    OfflineraceDB* races = OfflineraceDB::Get();
    if (races == nullptr)
    {
        engine::Log::Error("Offline Race DB missing.");
        co_return;
    }
    auto* challenges = ControllerManager::GetController<IChallengesController>();
    if (challenges == nullptr)
    {
        engine::Log::Error("could not get challenges");
        co_return;
    }
    // Copies: the table is a scene object that may go while the requests run.
    const std::string qualiId = races->QualiChallengeId;
    const std::string compId = races->CompChallengeId;
    std::vector<std::string> ids{qualiId, compId};
    // Only the success of this reply is used; the data itself is then asked for by id, one
    // challenge after the other.
    const BackendReply reply = co_await challenges->GetChallenges(std::move(ids));
    if (!reply.Success())
    {
        engine::Log::Error("could not get challenges");
        co_return;
    }
    const std::shared_ptr<ChallengeData> quali = co_await challenges->GetChallengeDetails(qualiId);
    const std::shared_ptr<ChallengeData> comp = co_await challenges->GetChallengeDetails(compId);
    if (quali == nullptr)
    {
        engine::Log::Error("Could not get Qualification data");
        co_return;
    }
    if (comp == nullptr)
    {
        engine::Log::Error("Could not get Competition data");
        co_return;
    }
    // Looked up again because the pointer from before the requests may no longer be valid.
    races = OfflineraceDB::Get();
    if (races == nullptr || RaceListRoot == nullptr || RaceElementTemplate == nullptr)
    {
        co_return;
    }
    // Has to come before the loop, which reads names and times from the updated items.
    races->UpdateFromChallengeData(*quali, *comp);
    for (std::size_t i = 0; i < races->RaceItems.size(); ++i)
    {
        const OfflineraceDB::RaceItem& item = races->RaceItems[i];
        engine::GameObject* object = InstantiateFromTemplate(*RaceElementTemplate, *RaceListRoot);
        object->SetActive(true);
        if (auto* element = object->GetComponent<MainscreenRaceElement>())
        {
            // The position in the table serves as the element's id and comes back through the
            // callback on a click.
            element->Setup(static_cast<int>(i), item.BackgroundImgName, item.Name,
                           RaceInfoText(item.QualiStartTime, item.QualiEndTime, item.CompStartTime, item.CompEndTime),
                           true, [this](int id) { OnRaceClick(id); });
        }
    }
}

// Times are converted to local time first, so a moment close to midnight may show a different day
// than in UTC. Day and month are written without padding or year: day 5 and month 3 become "5.3.".
std::string MainScreenMinimal::RaceInfoText(const DateTime& qualiStart, const DateTime& qualiEnd,
                                            const DateTime& compStart, const DateTime& compEnd)
{
    const auto dayMonth = [](const DateTime& time)
    {
        const DateTime::Parts parts = time.ToLocalTime().ToParts();
        return std::to_string(parts.day) + "." + std::to_string(parts.month) + ".";
    };
    return "Qualification\n" + dayMonth(qualiStart) + " - " + dayMonth(qualiEnd) + "\nRace\n" + dayMonth(compStart) +
           " - " + dayMonth(compEnd);
}

void MainScreenMinimal::UpdateWeather()
{
    const auto index = static_cast<std::size_t>(mWeather);
    // A list shorter than the weather values leaves the icon as it is: with two icons, index 2
    // fails the test 2 < 2.
    if (WeatherButtonIcon != nullptr && index < WeatherIcons.size())
    {
        WeatherButtonIcon->SetSpritePath(WeatherIcons[index]);
    }
}

// Guards the click handlers: on a closed page it returns false without a sound, and the caller
// does nothing.
bool MainScreenMinimal::Act()
{
    if (!IsOpen())
    {
        return false;
    }
    PlayClick();
    return true;
}

void MainScreenMinimal::OnConfigClick()
{
    if (Act())
    {
        StartTask(ShowSettingsModal(*this));
    }
}

void MainScreenMinimal::OnNotificationsClick()
{
    if (Act())
    {
        StartTask(mNotifications.Show(*this));
    }
}

void MainScreenMinimal::OnLogoutClick()
{
    if (Act())
    {
        TransitionBack();
    }
}

void MainScreenMinimal::OnWeatherClick()
{
    if (Act())
    {
        StartTask(ChooseWeather());
    }
}

engine::Task<void> MainScreenMinimal::ChooseWeather()
{
    std::shared_ptr<Popup::IResult> result = co_await DisplayPopupModal(typeid(WeatherSelectionPopup));
    // The cast gives null both for a missing result and for one of another type, so closing the
    // popup without a choice keeps the current weather.
    if (const auto* chosen = dynamic_cast<const WeatherSelectionPopup::Result*>(result.get()))
    {
        mWeather = chosen->Weather;
        UpdateWeather();
    }
}

void MainScreenMinimal::OnPlayerSettingsClick()
{
    (void)Act();
}

void MainScreenMinimal::OnRaceClick(int /*id*/)
{
    (void)Act();
}

// The returned pointers are a snapshot. The next UpdateRaces destroys these elements, so don't
// keep them across it.
std::vector<MainscreenRaceElement*> MainScreenMinimal::RaceElements() const
{
    std::vector<MainscreenRaceElement*> elements;
    if (RaceListRoot == nullptr)
    {
        return elements;
    }
    for (engine::GameObject* child : LiveChildren(*RaceListRoot, RaceElementTemplate))
    {
        if (auto* element = child->GetComponent<MainscreenRaceElement>())
        {
            elements.push_back(element);
        }
    }
    return elements;
}

void MainScreenMinimal::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(NotificationsCount.Object);
    context.Remap(NotificationsCount.Background);
    context.Remap(NotificationsCount.Text);
    context.Remap(NotificationsButton);
    context.Remap(FrameTimer);
    context.Remap(RaceElementTemplate);
    context.Remap(RaceListRoot);
    context.Remap(WeatherButtonIcon);
    // Uses the same visitor as the scene registration, so a button it lists is both loaded and
    // remapped.
    VisitButtons(Buttons, [&](const char*, engine::Button*& button) { context.Remap(button); });
}

} // namespace korveld::menu
