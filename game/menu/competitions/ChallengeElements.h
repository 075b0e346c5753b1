/*
 * Declares the building blocks of a competition page, each a component whose public pointers name
 * the widgets it writes to. The page's code fills them through SetData, Set, Setup or AddReward,
 * and clicks on an event row come back through the callback given to SetData. The widgets are
 * plain pointers that these classes never delete. A pointer field added to a class also needs a
 * line in its RemapReferences, as the existing ones have.
 */
#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/model/ChallengeEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
// Forward declarations are enough because the classes below hold only pointers to these types;
// Color is held by value and needs its full header.
class Button;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

class CornerGradient;

/// One event of a competition: course name(s), area, dates, state, weather, the player's rank and points; a click
/// hands the event's index to the page.
class ChallengeEntryElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ChallengeEntryElement)
    std::string TypeName() const override { return "ChallengeEntryElement"; }

    engine::Text* TrackNameText = nullptr;
    engine::Text* TrackAreaText = nullptr;
    engine::Text* DateText = nullptr;
    engine::Text* StateText = nullptr;
    engine::Text* RankText = nullptr;
    engine::Text* ScoreText = nullptr;
    /// Two-race rows only.
    engine::Text* TrackName2Text = nullptr;
    engine::Text* CombiText = nullptr;
    // Shows the weather, or SpriteHidden for an upcoming event whose weather is kept hidden.
    engine::Image* WeatherBackgroundImage = nullptr;
    engine::Image* RaceTypeImage = nullptr;
    engine::Image* RaceType2Image = nullptr;
    engine::Button* RowButton = nullptr;
    // Optional. SetData gives both right corners the same colour and does not touch the left ones.
    CornerGradient* Gradient = nullptr;
    // Used for upcoming events, whether or not their weather is hidden.
    engine::Color ColorFuture = engine::Color(0.35f, 0.55f, 0.9f, 1.0f);
    engine::Color ColorActive = engine::Color(0.3f, 0.8f, 0.4f, 1.0f);
    engine::Color ColorFinished = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    // Replaces the state colour on a highlighted row, whatever its state.
    engine::Color ColorUpNext = engine::Color(1.0f, 0.75f, 0.2f, 1.0f);
    // Paths of the weather and race-type pictures; a path set to an empty string switches its
    // picture off.
    std::string SpriteSun = "ui/icons/star";
    std::string SpriteSnow = "ui/icons/refresh";
    std::string SpriteIce = "ui/icons/warning";
    std::string SpriteHidden = "ui/icons/lock";
    std::string SpriteDownhill = "ui/icons/mountain";
    std::string SpriteSuperG = "ui/icons/flag";
    std::string SpriteSlalom = "ui/icons/skier";

    // Fills the whole row and can be repeated with new data. A rank of 0 or less hides rank and
    // points, a negative score only the points. The callback receives raceId on a click and may be
    // empty, in which case clicks do nothing. With no entries the course part is left untouched.
    void SetData(int raceId, const std::string& startDateText, const std::string& endDateText, WeatherType weather,
                 const std::string& areaName, const std::vector<EventRaceEntry>& entries, bool weatherHidden,
                 ChallengeState state, bool highlight, int rank, int score, const engine::Color& areaColor,
                 std::function<void(int)> callback);
    /// The race-type picture's name; empty for free-ride courses.
    std::string GetRaceTypeSprite(TrackRaceType raceType) const;
    void OnElementClick();
    // 0 until the first SetData, so 0 alone does not show that the row has been filled.
    int RaceId() const { return mRaceId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mRaceId = 0;
    // Replaced by each SetData. What it captures must stay valid for as long as the row can be
    // clicked.
    std::function<void(int)> mClickCallback;
    // Set by the first SetData, so that refilling the row does not bind the button again.
    bool mBound = false;
};

/// A heading over the rows of consecutive events on one ski area.
class ChallengeGroupElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ChallengeGroupElement)
    std::string TypeName() const override { return "ChallengeGroupElement"; }

    engine::Text* GroupName = nullptr;
    engine::RectTransform* ListRoot = nullptr;

    void RemapReferences(const engine::CloneContext& context) override;
};

// Passes a description on to a single text widget and keeps no copy of it.
class PanelDescriptionElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PanelDescriptionElement)
    std::string TypeName() const override { return "PanelDescriptionElement"; }

    engine::Text* Text = nullptr;
    void SetText(const std::string& text);

    void RemapReferences(const engine::CloneContext& context) override;
};

// Shows the player's place among the participants together with the score.
class PanelRankingElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PanelRankingElement)
    std::string TypeName() const override { return "PanelRankingElement"; }

    engine::Text* TextRank = nullptr;
    engine::Text* TextScore = nullptr;
    /// "rank / players" and the score; "-" and no score while rank or player count is 0 or less.
    void Set(int rank, int playercount, int score);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// A reward line: condition, item name with its count, icon and (for collections) a done mark.
class RewardElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RewardElement)
    std::string TypeName() const override { return "RewardElement"; }

    engine::Text* TextCondition = nullptr;
    engine::Text* TextItemName = nullptr;
    engine::Image* ImageItem = nullptr;
    engine::GameObject* ImageCheckmark = nullptr;
    // The two name colours are applied only by the Setup that takes isDone; the other leaves the
    // name's colour alone.
    engine::Color ColorPending = engine::Color(0.7f, 0.7f, 0.7f, 1.0f);
    engine::Color ColorDone = engine::Color(0.3f, 0.85f, 0.4f, 1.0f);

    // Hides the done mark, even if an earlier call had shown it. A null itemImage keeps the
    // current picture.
    void Setup(const std::string& condition, const std::string& itemName, int itemCount, engine::Sprite* itemImage);
    // Does the same as the shorter form, then colours the item name and shows or hides the mark
    // according to isDone.
    void Setup(const std::string& condition, const std::string& itemName, int itemCount, engine::Sprite* itemImage,
               bool isDone);

    void RemapReferences(const engine::CloneContext& context) override;
};

// A list of reward lines under ListRoot. AddReward only appends, so call Clear before filling the
// panel anew.
class PanelRewardsElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(PanelRewardsElement)
    std::string TypeName() const override { return "PanelRewardsElement"; }

    engine::RectTransform* ListRoot = nullptr;
    engine::GameObject* RewardsElementTemplate = nullptr;

    void Clear();
    // May return null, so check the result before using it. The icon is only passed on to the row;
    // the panel does not release it.
    RewardElement* AddReward(const std::string& condition, const std::string& itemName, int itemCount,
                             engine::Sprite* icon);

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld::menu
