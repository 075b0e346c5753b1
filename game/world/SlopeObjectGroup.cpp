/*
 * Passes slope-object calls on to the members in ManagedObjects, in list order and skipping null
 * entries. Visibility changes are filtered by the group's own two flags, while level-of-detail,
 * rebuild, release and quality calls go through whatever those flags say.
 */
#include "game/world/SlopeObjectGroup.h"

namespace korveld
{

void SlopeObjectGroup::UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* currentSegment,
                                 const ConfigData* configData)
{
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->UpdateLod(cameraPosition, currentSegment, configData);
        }
    }
}

void SlopeObjectGroup::SetVisible(bool visible, bool force)
{
    // An unforced call is dropped when the group is out of use or already in the requested state;
    // a forced one reaches the members even if nothing changes.
    if (!force && !(mIsInUse && visible != mIsVisible))
    {
        return;
    }
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->SetVisible(visible, force);
        }
    }
    mIsVisible = visible;
}

void SlopeObjectGroup::SetInUse(bool isInUse)
{
    // Taking the group into use leaves the members alone, so one that was taken out of use with
    // the group needs its own SetInUse(true).
    if (isInUse)
    {
        mIsInUse = true;
        return;
    }
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->SetInUse(false);
        }
    }
    mIsVisible = false;
    mIsInUse = false;
}

void SlopeObjectGroup::Recreate()
{
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->Recreate();
        }
    }
}

void SlopeObjectGroup::ReleaseMeshData()
{
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->ReleaseMeshData();
        }
    }
}

void SlopeObjectGroup::OnQualitySettingsChanged()
{
    for (ISlopeObject* member : ManagedObjects)
    {
        if (member != nullptr)
        {
            member->OnQualitySettingsChanged();
        }
    }
}

void SlopeObjectGroup::RemapReferences(const engine::CloneContext& context)
{
    for (ISlopeObject*& member : ManagedObjects)
    {
        context.Remap(member);
    }
}

} // namespace korveld
