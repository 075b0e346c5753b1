#pragma once

#include "game/menu/competitions/ChallengeLists.h"

namespace korveld::menu
{

/// The list of the collections page's tabs: the first collection with a record in a featured slot, the others as
/// rows. It pages nothing itself: the page fetches the records of the first entries before it asks for a rebuild.
class CollectionPanelTutorials : public ChallengePanelElementBase
{
public:
    KV_COMPONENT_CLONE(CollectionPanelTutorials)
    std::string TypeName() const override { return "CollectionPanelTutorials"; }

    engine::GameObject* FeaturedTemplate = nullptr;
    engine::GameObject* ListTemplate = nullptr;
    engine::RectTransform* FeaturedRoot = nullptr;
    engine::RectTransform* ListRoot = nullptr;
    engine::GameObject* TextNotAvailable = nullptr;

    void Clear() override;
    /// Rebuilds at once from the entries that have records.
    engine::Task<void> UpdateList(ChallengeList* challengeList) override;
    void AddListElement(const ChallengeData& data) override;
    int FeaturedCount() const { return RowCount(FeaturedRoot); }
    int ListCount() const { return RowCount(ListRoot); }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mFeaturedCount = 0;
};

} // namespace korveld::menu
