/*
 * Switches a course area's object on and off. Its ambience plays while the camera is near.
 * SetInUse must come first, since it stores the flag that UpdateLod and unforced SetVisible calls
 * check, and the centre that distances start from.
 */
#include "game/course/SlopeArea.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld
{

void SlopeArea::UpdateLod(const engine::Vector2& cameraPosition, SlopeSegment* /*currentSegment*/,
                          const ConfigData* /*configData*/)
{
    if (!mIsInUse)
    {
        return;
    }
    if (!mIsVisible)
    {
        SetVisible(true, false);
    }
    engine::AudioSource* ambience = AmbienceSource();
    if (ambience == nullptr)
    {
        return;
    }
    const float d2 = (mCenter - cameraPosition).SqrMagnitude();
    const float reach = ambience->GetMaxDistance();
    const bool playing = ambience->IsPlaying();
    // Squares are compared, which saves a root. The edge counts as inside: with a reach of 50, d2
    // = 2500 starts the sound.
    if (!playing && d2 <= reach * reach)
    {
        ambience->Play();
    }
    else if (playing && d2 > reach * reach)
    {
        ambience->Stop();
    }
}

void SlopeArea::SetVisible(bool visible, bool force)
{
    if ((mIsInUse || force) && (visible != mIsVisible || force))
    {
        GetGameObject()->SetActive(visible);
        mIsVisible = visible;
    }
}

void SlopeArea::SetInUse(bool isInUse)
{
    if (!isInUse && !VisibleWhenInactive)
    {
        GetGameObject()->SetActive(false);
        mIsVisible = false;
    }
    mIsInUse = isInUse;
    mCenter = GetTransform()->GetPosition().XZ();
}

} // namespace korveld
