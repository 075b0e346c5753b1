/*
 * Fills the panel from the challenge list, with one featured slot and a list below it. UpdateList
 * clears the panel and passes each entry that has a record to AddListElement, which picks the slot
 * and hands the row the select callback that reports a click.
 */
#include "game/menu/collections/CollectionPanelTutorials.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/MenuPopup.h"
#include "game/model/ChallengeData.h"
#include "game/model/ChallengeList.h"

namespace korveld::menu
{

// The counter is reset along with the rows; otherwise the next rebuild would leave the featured
// slot empty.
void CollectionPanelTutorials::Clear()
{
    ChallengePanelElementBase::Clear();
    mFeaturedCount = 0;
    DestroyRows(FeaturedRoot);
    DestroyRows(ListRoot);
}

engine::Task<void> CollectionPanelTutorials::UpdateList(ChallengeList* challengeList)
{
    Clear();
    // The shared list is read but not kept: this panel does no paging of its own.
    SetObjectActive(TextNotAvailable, challengeList == nullptr || challengeList->Count() == 0);
    if (challengeList != nullptr)
    {
        for (const ChallengeList::Entry& entry : challengeList->Data)
        {
            if (entry.ChallengeData != nullptr)
            {
                AddListElement(*entry.ChallengeData);
            }
        }
    }
    co_return;
}

void CollectionPanelTutorials::AddListElement(const ChallengeData& data)
{
    ChallengeListElement* row = nullptr;
    // The first record takes the featured slot, later ones go to the list. Without a featured
    // parent, all of them go to the list.
    if (mFeaturedCount <= 0 && FeaturedRoot != nullptr)
    {
        row = MakeRow(FeaturedTemplate, FeaturedRoot);
        ++mFeaturedCount;
    }
    else
    {
        row = MakeRow(ListTemplate, ListRoot);
    }
    if (row != nullptr)
    {
        row->SetData(data.Name, data.Description, "", true, data.Allowed, data.Flags, data.IsParticipating, data.State,
                     data.Id, mSelectCallback);
    }
}

void CollectionPanelTutorials::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(FeaturedTemplate);
    context.Remap(ListTemplate);
    context.Remap(FeaturedRoot);
    context.Remap(ListRoot);
    context.Remap(TextNotAvailable);
}

} // namespace korveld::menu
