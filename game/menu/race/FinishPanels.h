#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Component.h"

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
class Text;
} // namespace engine

class ChallengeData;
class ScoreboardElement;

/// The result line shared by the collection and the published-course panels.
class FinishResultLine
{
public:
    engine::Text* TextTitle = nullptr;
    engine::Text* TextTime = nullptr;
    engine::Text* TextDiff = nullptr;

    /// The difference is red when `timePositive` (slower than the ghost), green otherwise.
    void SetTopPanel(const std::string& title, const std::string& time, const std::string& diff, bool timePositive);
};

/// Result line plus the up to three levels of a collection or tutorial course.
class FinishPanelChallenge : public engine::Component, public FinishResultLine
{
public:
    KV_COMPONENT_CLONE(FinishPanelChallenge)
    std::string TypeName() const override { return "FinishPanelChallenge"; }

    engine::GameObject* Level1Objects = nullptr;
    engine::GameObject* Level2Objects = nullptr;
    engine::GameObject* Level3Objects = nullptr;
    engine::GameObject* Level1Checkmark = nullptr;
    engine::GameObject* Level2Checkmark = nullptr;
    engine::GameObject* Level3Checkmark = nullptr;
    engine::Text* Level2Description = nullptr;
    engine::Text* Level3Description = nullptr;

    void SetActive(bool active);
    bool IsActive() const;
    /// The levels of the competition's event on `trackId`; nothing changes without such an event.
    void SetupLevels(const ChallengeData& challenge, const std::string& trackId);
    void SetLevelCount(int levels);
    void SetLevel(int level, const std::string& description, bool isDone);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// Result line plus the course's ranking list.
class FinishPanelPublished : public engine::Component, public FinishResultLine
{
public:
    KV_COMPONENT_CLONE(FinishPanelPublished)
    std::string TypeName() const override { return "FinishPanelPublished"; }

    ScoreboardElement* Scoreboard = nullptr;

    /// Hiding also clears the ranking list.
    void SetActive(bool active);
    bool IsActive() const;

    void RemapReferences(const engine::CloneContext& context) override;
};

/// One split time of a trial run.
class SplitListElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SplitListElement)
    std::string TypeName() const override { return "SplitListElement"; }

    engine::Text* TimeText = nullptr;
    engine::Image* Background = nullptr;
    engine::Color ColorBright{0.24f, 0.28f, 0.34f, 1.0f};
    engine::Color ColorDark{0.16f, 0.19f, 0.24f, 1.0f};

    void Set(const std::string& time, bool bright);

    void RemapReferences(const engine::CloneContext& context) override;
};

/// The split times of a trial run on an unpublished course.
class FinishPanelUnpublished : public engine::Component
{
public:
    KV_COMPONENT_CLONE(FinishPanelUnpublished)
    std::string TypeName() const override { return "FinishPanelUnpublished"; }

    engine::Text* TextTitle = nullptr;
    engine::RectTransform* ContentRoot = nullptr;
    SplitListElement* ListElement = nullptr;

    /// One row per split time except the last (the finish); the first, third, ... rows bright.
    void SetupSplittimes(const std::vector<double>& splitTimes);
    void Clear();
    /// Hiding also clears the rows.
    void SetActive(bool active);
    bool IsActive() const;
    std::size_t RowCount() const { return mRows.size(); }
    const std::vector<SplitListElement*>& Rows() const { return mRows; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::vector<SplitListElement*> mRows;
};

/// The star rating of a course.
class RatingElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RatingElement)
    std::string TypeName() const override { return "RatingElement"; }

    std::vector<engine::Button*> Buttons;
    engine::Color ColorEmpty{0.45f, 0.48f, 0.55f, 1.0f};
    engine::Color ColorFilled{1.0f, 0.8f, 0.2f, 1.0f};
    engine::Color ColorNormal{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color ColorRated{0.6f, 1.0f, 0.6f, 1.0f};

    void Setup(bool canRate, std::function<void(int)> ratingCallback);
    void OnRatingButtonClick(int index);
    void OnPointerEnter(int index);
    void OnPointerExit(int index);
    void UpdateButtonSprites(int score);
    bool HasRated() const { return mHasRated; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Awake() override;

private:
    void Tint(const engine::Color& color);

    std::function<void(int)> mRatingCallback;
    bool mHasRated = false;
};

/// The rating row, the result text and the restart and watch-replay buttons.
class FinishPanelRateReplay : public engine::Component
{
public:
    KV_COMPONENT_CLONE(FinishPanelRateReplay)
    std::string TypeName() const override { return "FinishPanelRateReplay"; }

    engine::GameObject* ResultRoot = nullptr;
    engine::GameObject* RatingRoot = nullptr;
    RatingElement* Rating = nullptr;
    engine::Button* ReplayButton = nullptr;
    engine::Button* RestartButton = nullptr;
    engine::Text* ResultText = nullptr;

    void SetActive(bool active);
    bool IsActive() const;
    void SetPanel(bool enableRating, bool enableText, bool enableRestart, bool enableReplay);
    void EnableRatingButtons(bool enable);

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld
