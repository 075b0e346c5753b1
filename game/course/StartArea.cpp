/*
 * Plays the start hut's beep, crowd and trainer sounds and redirects its scene pointers when it is
 * cloned, with each sound skipped on its own if its source or clips are absent.
 */
#include "game/course/StartArea.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/world/Sequence.h"

namespace korveld
{

void StartArea::PlayStartBeep()
{
    if (SoundStartBeep != nullptr)
    {
        SoundStartBeep->Stop();
        SoundStartBeep->Play();
    }
}

void StartArea::PlayStartSounds()
{
    if (!mIsVisible)
    {
        SetVisible(true, false);
    }
    if (SourceStarting != nullptr && !SoundClipsStartingCrowd.empty())
    {
        SourceStarting->Stop();
        // The draw indexes the list directly, so Range must exclude its upper bound; with three
        // clips it may give 0, 1 or 2.
        const int pick = mRandom.Range(0, static_cast<int>(SoundClipsStartingCrowd.size()));
        SourceStarting->SetClip(SoundClipsStartingCrowd[static_cast<std::size_t>(pick)]);
        SourceStarting->Play();
    }
    if (!SoundClipsStartingTrainers.empty() && SoundStartBeep != nullptr)
    {
        const int pick = mRandom.Range(0, static_cast<int>(SoundClipsStartingTrainers.size()));
        SoundStartBeep->PlayOneShot(SoundClipsStartingTrainers[static_cast<std::size_t>(pick)]);
    }
}

void StartArea::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(SoundStartBeep);
    context.Remap(SoundStartAmbience);
    context.Remap(SourceStarting);
    context.Remap(CameraSequence);
}

} // namespace korveld
