#pragma once

#include "engine/async/Task.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "game/model/ChallengeState.h"
#include "game/model/ModelEnums.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
class ChallengeData;
class ChallengeList;
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class CornerGradient;

/// One competition in a list: name, state, creator, the admission, kind and participation icons and a colour
/// strip by state. Choosing the row hands its competition id to the list's selection callback.
class ChallengeListElement : public engine::Component
{
public:
    enum class EStyle : std::int32_t
    {
        Box = 0,
        List = 1,
    };
    using SelectCallback = std::function<void(const std::string&)>;

    KV_COMPONENT_CLONE(ChallengeListElement)
    std::string TypeName() const override { return "ChallengeListElement"; }

    engine::Text* ChallengeNameText = nullptr;
    engine::Text* NextDateText = nullptr;
    engine::Text* CreatorText = nullptr;
    engine::Text* FlagsText = nullptr;
    engine::Image* PublicPrivateIcon = nullptr;
    engine::Image* FlagsIcon = nullptr;
    engine::Image* ParticipatingIcon = nullptr;
    engine::Button* ElementSelectButton = nullptr;
    CornerGradient* Gradient = nullptr;
    EStyle ElementStyle = EStyle::List;
    engine::Color ColorFuture = engine::Color(0.35f, 0.55f, 0.9f, 1.0f);
    engine::Color ColorActive = engine::Color(0.3f, 0.8f, 0.4f, 1.0f);
    engine::Color ColorFinished = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    std::string ImagePrivate = "ui/icons/lock";
    std::string ImagePublic = "ui/icons/user";
    std::string ImagePrivateJoined = "ui/icons/check";
    std::string ImageParticipating = "ui/icons/skier";
    std::string ImageNotParticipating;
    std::string ImageOfficial = "ui/icons/star";
    std::string ImageOfficialCup = "ui/icons/trophy";
    std::string ImageCommunity = "ui/icons/flag";
    std::string ImageCommunityCup = "ui/icons/trophy";

    void SetData(const std::string& name, const std::string& date, const std::string& creator, bool isPublic,
                 bool hasJoined, ChallengeFlags flags, bool isParticipating, ChallengeState state,
                 const std::string& challengeId, SelectCallback selectCallback);
    void OnSelect();
    const std::string& ChallengeId() const { return mChallengeId; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    std::string mChallengeId;
    SelectCallback mSelectCallback;
    bool mBound = false;
};

/// A list of competitions read from the shared competition list, whose records are fetched page by page (the
/// first page as large as the screen shows, then REQUEST_COUNT at a time) while the panel is active and its list
/// is scrolled to the end or shorter than a screen.
class ChallengePanelElementBase : public engine::Component
{
public:
    static constexpr int REQUEST_COUNT = 7;

    int VisibleElementCount = 6;

    void SetSelectCallback(ChallengeListElement::SelectCallback callback) { mSelectCallback = std::move(callback); }
    /// Forgets the list and destroys the rows.
    virtual void Clear();
    virtual void SetActive(bool active);
    /// Rebuilds the panel for a new list (the first page is fetched; the caller does not wait).
    virtual engine::Task<void> UpdateList(ChallengeList* challengeList);
    virtual void AddListElement(const ChallengeData& data) = 0;
    /// Fetches and adds the next page.
    engine::Task<void> RequestMoreData();

    bool WaitingForRequest() const { return mWaitingForRequest; }
    bool ReachedEnd() const { return mReachedEnd; }
    int LastOffset() const { return mLastOffset; }

protected:
    void Update() override;
    /// The panel's own reason to load the next page (scrolled to the end, or fewer rows than a screen).
    virtual bool WantsMore() const { return false; }
    /// Fills a new row from `data` (the shared part of every panel).
    void Fill(ChallengeListElement& row, const ChallengeData& data) const;
    /// A row from `rowTemplate` under `root`, or null when either is missing.
    static ChallengeListElement* MakeRow(engine::GameObject* rowTemplate, engine::RectTransform* root);
    static int RowCount(const engine::RectTransform* root);
    static void DestroyRows(engine::RectTransform* root);
    static bool AtBottom(engine::ScrollRect* scroll);

    ChallengeListElement::SelectCallback mSelectCallback;
    bool mReachedEnd = false;
    bool mWaitingForRequest = false;
    int mLastOffset = 0;
    ChallengeList* mChallengeList = nullptr;
};

/// A tab with a view of its running and upcoming competitions and a view of the finished ones, switched by its
/// view button.
class ChallengePanelElementWithFinished : public ChallengePanelElementBase
{
public:
    engine::RectTransform* FinishedRoot = nullptr;
    engine::ScrollRect* FinishedScroll = nullptr;
    engine::GameObject* TextNotAvailable = nullptr;
    engine::Text* ButtonPrevText = nullptr;
    engine::Button* ViewButton = nullptr;

    void Awake() override;
    void Clear() override;
    void SetActive(bool active) override;
    engine::Task<void> UpdateList(ChallengeList* challengeList) override;
    void ViewFinished(bool enable);
    void OnViewButtonClick();
    int FinishedCount() const { return RowCount(FinishedRoot); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    /// Shows or hides the containers of the running and upcoming competitions.
    virtual void ShowCurrentView(bool show) = 0;
    /// Rows in the running and upcoming view.
    virtual int CurrentCount() const = 0;

private:
    void UpdateNotAvailable();
    bool mViewFinished = false;
};

/// The featured tab: up to MAX_CURRENT running or upcoming competitions, and a finished view.
class ChallengePanelElementFeatured : public ChallengePanelElementWithFinished
{
public:
    static constexpr int MAX_CURRENT = 8;

    KV_COMPONENT_CLONE(ChallengePanelElementFeatured)
    std::string TypeName() const override { return "ChallengePanelElementFeatured"; }

    engine::GameObject* FeaturedTemplate = nullptr;
    engine::RectTransform* CurrentRoot = nullptr;

    void Clear() override;
    void AddListElement(const ChallengeData& data) override;
    int CupCount() const { return RowCount(CurrentRoot); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool WantsMore() const override;
    void ShowCurrentView(bool show) override;
    int CurrentCount() const override { return CupCount(); }
};

/// The official tab: the official cup in its own slot, the regular competitions, and a finished view.
class ChallengePanelElementOfficial : public ChallengePanelElementWithFinished
{
public:
    KV_COMPONENT_CLONE(ChallengePanelElementOfficial)
    std::string TypeName() const override { return "ChallengePanelElementOfficial"; }

    engine::GameObject* FeaturedTemplate = nullptr;
    engine::GameObject* ListTemplate = nullptr;
    engine::RectTransform* CupRoot = nullptr;
    engine::RectTransform* ChallengeRoot = nullptr;
    /// The containers of the current view (shown when the finished view is not).
    engine::GameObject* CurrentView = nullptr;

    void Clear() override;
    void AddListElement(const ChallengeData& data) override;
    int CupCount() const { return RowCount(CupRoot); }
    int ChallengeCount() const { return RowCount(ChallengeRoot); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool WantsMore() const override;
    void ShowCurrentView(bool show) override;
    int CurrentCount() const override { return CupCount() + ChallengeCount(); }
};

/// The community tab: every competition of the list in one scrolling list.
class ChallengePanelElementPublic : public ChallengePanelElementBase
{
public:
    KV_COMPONENT_CLONE(ChallengePanelElementPublic)
    std::string TypeName() const override { return "ChallengePanelElementPublic"; }

    engine::GameObject* ListTemplate = nullptr;
    engine::RectTransform* ListRoot = nullptr;
    engine::ScrollRect* ListScroll = nullptr;

    void Clear() override;
    void AddListElement(const ChallengeData& data) override;
    int RowTotal() const { return RowCount(ListRoot); }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    bool WantsMore() const override;
};

} // namespace korveld::menu
