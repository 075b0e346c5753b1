/*
 * Plays a random win or lose clip and, on cloning, points the area at its copied scene objects.
 */
#include "game/course/FinishArea.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/course/FinishSpline.h"

namespace korveld
{

void FinishArea::PlayFinishSound(bool isWin)
{
    if (SourceFinishMood == nullptr)
    {
        return;
    }
    const auto& clips = isWin ? SoundFinishWin : SoundFinishLoose;
    // Leaving here keeps the pick below from indexing an empty list.
    if (clips.empty())
    {
        return;
    }
    const int pick = mRandom.Range(0, static_cast<int>(clips.size()));
    SourceFinishMood->SetClip(clips[static_cast<std::size_t>(pick)]);
    SourceFinishMood->Play();
}

// Only the raw scene pointers need this.
void FinishArea::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SoundFinishAmbience);
    context.Remap(SourceFinishMood);
    context.Remap(FinishSpline);
}

} // namespace korveld
