#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/core/IMenuHost.h"
#include "game/model/ModelEnums.h"
#include "game/model/RankingData.h"

#include <functional>
#include <optional>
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
class ScrollRect;
class Text;
} // namespace engine

/// One row of a ranking list.
class ScoreListElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ScoreListElement)
    std::string TypeName() const override { return "ScoreListElement"; }

    using PlayerCallback = std::function<void(const std::string& playerId)>;

    engine::Text* Rank = nullptr;
    engine::Text* UserName = nullptr;
    engine::Text* Time = nullptr;
    engine::Text* TimeDiff = nullptr;
    engine::Button* ReplayButton = nullptr;
    engine::Button* ElementButton = nullptr;
    engine::Image* Background = nullptr;
    engine::Color BackgroundColorNormal{0.16f, 0.19f, 0.24f, 1.0f};
    engine::Color BackgroundColorHighlight{0.12f, 0.42f, 0.72f, 1.0f};

    /// Fills the row; a time difference of 0 shows nothing, otherwise the signed text (red when slower).
    void SetData(const std::string& rank, const std::string& username, const std::string& time, bool hasReplay,
                 const std::string& playerId, bool highlight, std::int32_t timeDiff, PlayerCallback buttonClick,
                 PlayerCallback elementClick);
    void OnButtonClick();
    void OnElementClick();
    bool IsHighlighted() const { return mHighlighted; }
    const std::string& PlayerId() const { return mReplayPlayerId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::string mReplayPlayerId;
    PlayerCallback mOnButtonClickCallback;
    PlayerCallback mOnElementClickCallback;
    bool mHighlighted = false;
};

/// The scrolling ranking list: pages of 50 entries from the scoreboard controller, one row each, the own row
/// highlighted, the next page when scrolled to the end, replay choices handed to the owner.
class ScoreboardElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(ScoreboardElement)
    std::string TypeName() const override { return "ScoreboardElement"; }

    static constexpr std::int32_t SCORE_REQUEST_COUNT = 50;

    using StatusCallback = std::function<void(bool status, const std::string& text)>;

    engine::RectTransform* ListRoot = nullptr;
    ScoreListElement* ScoreElementTemplate = nullptr;
    engine::ScrollRect* ScoreScrollRect = nullptr;

    /// A course board (an empty course id: a competition's points board).
    void Setup(const std::string& trackId, const std::string& challengeId, const std::string& highlightedPlayerId,
               WeatherType weather, std::int32_t season, EScoreboardButtonStyle showReplayButtons,
               std::int32_t playerTimeDifference, StatusCallback updateCallback, StatusCallback replayCallback);
    /// The board of one combined event of a competition: points, no replays, no update callback.
    void Setup(const std::string& challengeId, std::int32_t eventId, const std::string& highlightedPlayerId,
               StatusCallback updateCallback);
    void Clear();
    void OnScrollPositionChanged();
    void RequestMoreScores();
    void ScoreboardCallback(std::optional<std::vector<RankingData>> rankingList, const std::string& message);
    void OnReplayClick(const std::string& playerId);

    const std::vector<ScoreListElement*>& Rows() const { return mRows; }
    bool IsEventBoard() const { return mEventId >= 0; }
    bool ReachedEnd() const { return mReachedEnd; }
    bool WaitingForRequest() const { return mWaitingForRequest; }
    std::int32_t LastRank() const { return mLastRank; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Awake() override;

private:
    void Request();

    bool mIsChallengeBoard = false;
    std::string mHighlightedPlayerId;
    EScoreboardButtonStyle mShowReplayButtons = EScoreboardButtonStyle::None;
    std::int32_t mPlayerTimeDifference = 0;
    std::string mTrackId;
    std::string mChallengeId;
    WeatherType mWeather = WeatherType::Sun;
    std::int32_t mSeason = 0;
    /// The combined event of an event board; -1 for a course or points board.
    std::int32_t mEventId = -1;
    StatusCallback mUpdateCallback;
    StatusCallback mReplayCallback;
    std::int32_t mLastRank = 0;
    bool mReachedEnd = false;
    bool mWaitingForRequest = false;
    /// Bumped by Clear: an answer for an older list is dropped.
    int mGeneration = 0;
    /// The view's last normalised position (1 = top).
    float mLastScrollPosition = 1.0f;
    std::vector<ScoreListElement*> mRows;
};

} // namespace korveld
