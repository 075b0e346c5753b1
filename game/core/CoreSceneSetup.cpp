/*
 * Maps a race type to one of three preview templates held as scene references, so the result is
 * also null when the matching field was left unset.
 */
#include "game/core/CoreSceneSetup.h"

namespace korveld
{

engine::GameObject* CoreSceneSetup::GetPreviewRendererPrefab(TrackRaceType raceType) const
{
    switch (raceType)
    {
    case TrackRaceType::Downhill:
    case TrackRaceType::SuperG:
        return PreviewRendererDefaultPrefab;
    case TrackRaceType::Slalom:
        return PreviewRendererSlalomPrefab;
    case TrackRaceType::Free:
        return PreviewRendererFreePrefab;
    }
    return nullptr;
}

} // namespace korveld
