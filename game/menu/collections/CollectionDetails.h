/*
 * Declares the page for one collection or tutorial and the row element it makes for each course.
 * The page fills a row through SetData and gets the row's index back through the callback when it
 * is clicked. The public pointers are references into the scene and are remapped when a component
 * is cloned, while the private members hold what lasts between calls: the shared challenge record,
 * the choices for the next race and the list of resources to release.
 */
#pragma once

#include "game/core/MenuPage.h"
#include "game/model/ChallengeEvent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class ChallengeData;
class IChallengesController;
class TrackData;
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// One course of a collection: its name and area, the level reached of the levels it has, and the next target.
class CollectionEntryElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CollectionEntryElement)
    std::string TypeName() const override { return "CollectionEntryElement"; }

    engine::Text* TrackNameText = nullptr;
    engine::Text* TrackAreaText = nullptr;
    engine::Text* StateText = nullptr;
    engine::Text* NextLevelText = nullptr;
    // A null image is skipped when the row is filled.
    engine::Image* WeatherBackgroundImage = nullptr;
    engine::Image* RaceTypeImage = nullptr;
    engine::Image* Background = nullptr;
    engine::Button* RowButton = nullptr;
    // Sprite paths by weather and race type; an empty path leaves the image unchanged.
    std::string SpriteSun = "ui/icons/star";
    std::string SpriteSnow = "ui/icons/refresh";
    std::string SpriteIce = "ui/icons/warning";
    std::string SpriteDownhill = "ui/icons/mountain";
    std::string SpriteSuperG = "ui/icons/flag";
    std::string SpriteSlalom = "ui/icons/skier";

    // Can be called again on the same row: the new id and callback take effect, and the button is
    // bound only the first time. The callback receives raceId, which the details page sets to the
    // index of the event.
    void SetData(int raceId, const std::string& trackName, const std::string& stateText,
                 const std::string& nextLevelText, TrackRaceType raceType, WeatherType weather,
                 const std::string& areaName, engine::Sprite* areaSprite, const engine::Color& areaColor,
                 std::function<void(int)> callback);
    void OnElementClick();
    int RaceId() const { return mRaceId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mRaceId = 0;
    std::function<void(int)> mClickCallback;
    // Set once the button has its click handler.
    bool mBound = false;
};

/// One collection or tutorial: its courses with the levels reached, a sentence on the progress and the rewards for
/// levels reached; a course is raced through the race start page.
class CollectionDetails : public MenuPage
{
public:
    // Opening forward needs this with a record in it; coming back does not read it.
    struct Parameters : IParameters
    {
        explicit Parameters(std::shared_ptr<korveld::ChallengeData> challengeData)
            : ChallengeData(std::move(challengeData))
        {
        }
        // The member has the name of its type and hides it inside the struct, so the type is
        // written with its namespace.
        std::shared_ptr<korveld::ChallengeData> ChallengeData;
    };

    KV_COMPONENT_CLONE(CollectionDetails)
    std::string TypeName() const override { return "CollectionDetails"; }

    // Copied once for each course shown; without it or RaceListRoot no course rows appear, but the
    // progress text is still worked out.
    engine::GameObject* EntryTemplate = nullptr;
    engine::RectTransform* RaceListRoot = nullptr;
    engine::Text* NameText = nullptr;
    engine::Text* DescriptionText = nullptr;
    engine::GameObject* RewardTemplate = nullptr;
    engine::RectTransform* RewardsContent = nullptr;
    engine::Text* ChallengeStatusText = nullptr;
    engine::GameObject* DevButton = nullptr;
    engine::Button* ButtonRewards = nullptr;
    engine::Button* ButtonHelp = nullptr;
    engine::Button* ButtonBack = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnOpen() override;
    engine::Task<void> Close() override;
    void OnHelpClick() override;

    // Releases the held pictures and builds everything anew; without a record it stops after the
    // release.
    void UpdateView();
    static std::string GetNextLevelText(const ChallengeEvent& race);
    /// Milliseconds as "mm:ss.fff" (hours are not shown).
    static std::string FormatTargetTime(std::int32_t milliseconds);
    // False for an unknown area as well.
    static bool IsAreaReleased(int areaId);
    void OnElementClick(int index);
    void OnRewardButtonClick();
    // Uses the weather and mode stored by StartCourse, so it is meant to follow that call.
    void OnTrackDataCallback(const std::shared_ptr<TrackData>& trackData, const std::string& message);

    // Null until the page has been opened with a record.
    const std::shared_ptr<ChallengeData>& Data() const { return mChallengeData; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> StartCourse(int index);
    engine::Task<void> DistributeRewards();
    void ReleaseHeld();

    IChallengesController* mChallengesController = nullptr;
    std::shared_ptr<ChallengeData> mChallengeData;
    // Decides whether the race start gets the challenge id or an empty one.
    bool mStartRaceAsChallenge = false;
    // Weather of the course last chosen, kept until its track data arrives.
    WeatherType mWeather = WeatherType::Sun;
    /// Item ids of the reward icons held, and the area pictures held (one reference each).
    std::vector<std::int32_t> mRewardIcons;
    // The same name appears once per load, so two courses in one area give two entries.
    std::vector<std::string> mAreaImages;
};

} // namespace korveld::menu
