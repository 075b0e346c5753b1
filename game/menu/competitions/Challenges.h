/*
 * Declares the menu page that shows competitions by tab. The references to buttons, toggles,
 * counters and panels are public so that the component registration can fill them from scene data,
 * while the page's running state stays private and is read from outside through two accessors.
 * Panels are addressed by integer index, and the steps that may have to wait are coroutine tasks.
 */
#pragma once

#include "game/core/MenuPage.h"
#include "game/backend/api/IChallengesController.h"
#include "game/model/ModelEnums.h"

#include <string>
#include <vector>

namespace korveld
{
class IChallengesController;
namespace engine
{
class Button;
class Toggle;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class ChallengePanelElementBase;
class CountBadge;

/// The competitions overview: official, featured and community competitions in three tabs with their counters,
/// a public/private switch for the community tab and the button that starts a new competition.
class Challenges : public MenuPage
{
public:
    struct Parameters : IParameters
    {
        // The sole constructor asks for both values, so a caller cannot leave the flags out by
        // accident. The id is taken by value and moved on.
        Parameters(std::string challengeId, ChallengeFlags flags) : ChallengeId(std::move(challengeId)), Flags(flags)
        {
        }
        std::string ChallengeId;
        ChallengeFlags Flags = ChallengeFlags::None;
    };

    KV_COMPONENT_CLONE(Challenges)
    std::string TypeName() const override { return "Challenges"; }

    engine::Button* ButtonCreate = nullptr;
    CountBadge* CreateCounter = nullptr;
    // Archived as a list, so the scene decides how many panels there are.
    std::vector<ChallengePanelElementBase*> Panels;
    // The scene key in the registration has this same spelling; a changed key no longer matches
    // existing scenes.
    engine::Toggle* OfficalButton = nullptr;
    engine::Toggle* FeaturedButton = nullptr;
    engine::Toggle* CommunityButton = nullptr;
    CountBadge* CounterOfficial = nullptr;
    CountBadge* CounterFeatured = nullptr;
    CountBadge* CounterCommunity = nullptr;
    engine::Toggle* PublicButton = nullptr;
    engine::Toggle* PrivateButton = nullptr;
    engine::Button* ButtonBack = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    engine::Task<void> OnOpen() override;
    void OnBackClick() override;

    void OnTopClick(int panelIdx);
    void OnPublicClick(bool on);
    void OnPrivateClick(bool on);
    void OnCreateChallengeClick();
    void OnChallengeSelect(const std::string& challengeId);
    void SetPanel(int idx);
    bool IsPanelActive(int panelIdx) const;
    void CreateCheckCallback(bool allowed, const std::string& message);
    void OnCreateAllowed(bool allowed, const std::string& message);

    ChallengeSearchType SortOrder() const { return mSortOrder; }
    int ActivePanel() const { return mActivePanel; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> ShowPanel(int idx);
    engine::Task<void> Reload(ChallengeSearchType order);
    // Takes the id by value because a coroutine keeps its parameters across a wait, whereas a
    // reference could dangle.
    engine::Task<void> OpenDetails(std::string challengeId);
    void RebuildActivePanel();

    IChallengesController* mChallengesController = nullptr;
    ChallengeSearchType mSortOrder = ChallengeSearchType::Official;
    // Starts at -1, which is no valid vector position, so a new page differs from one showing
    // panel 0.
    int mActivePanel = -1;
    bool mWasBack = false;
};

} // namespace korveld::menu
