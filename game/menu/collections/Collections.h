#pragma once

#include "game/backend/api/IChallengesController.h"
#include "game/core/MenuPage.h"
#include "game/model/ModelEnums.h"

#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class Text;
class Toggle;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

class ChallengePanelElementBase;

/// The tutorials and challenges (collections) overview in two tabs; choosing one opens its details.
class Collections : public MenuPage
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::string challengeId, ChallengeFlags flags) : ChallengeId(std::move(challengeId)), Flags(flags)
        {
        }
        std::string ChallengeId;
        ChallengeFlags Flags = ChallengeFlags::None;
    };

    KV_COMPONENT_CLONE(Collections)
    std::string TypeName() const override { return "Collections"; }

    std::vector<ChallengePanelElementBase*> Panels;
    engine::Toggle* TutorialButton = nullptr;
    engine::Toggle* ChallengesButton = nullptr;
    /// How many entries of a list get their records (and so a row).
    int ListItemCount = 7;
    engine::Text* Description = nullptr;
    engine::Button* ButtonHelp = nullptr;
    engine::Button* ButtonBack = nullptr;

    void Setup(MenuManager* menuManager) override;
    engine::Task<ResourceService::LoadingResult> Open(bool back, std::shared_ptr<IParameters> parameters) override;
    void OnBackClick() override;
    void OnHelpClick() override;

    void OnTopClick(int panelIdx);
    void OnChallengeSelect(const std::string& challengeId);
    void SetPanel(int idx);
    bool IsPanelActive(int panelIdx) const;
    /// The built-in two lines above the lists, German or English by the translation language.
    static std::string GetDescriptionText();

    ChallengeSearchType SortOrder() const { return mSortOrder; }
    int ActivePanel() const { return mActivePanel; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> ShowPanel(int idx);
    engine::Task<void> OpenDetails(std::string challengeId);

    IChallengesController* mChallengesController = nullptr;
    ChallengeSearchType mSortOrder = ChallengeSearchType::Tutorials;
    int mActivePanel = -1;
};

} // namespace korveld::menu
