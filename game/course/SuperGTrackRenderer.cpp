/*
 * Picks the pole template and the missed-ground texts for super-G courses.
 */
#include "game/course/SuperGTrackRenderer.h"

namespace korveld
{

const Flag* SuperGTrackRenderer::GatePrefab(int gateOrdinal) const
{
    // Gates 0 and 2 take red poles, gates 1 and 3 blue.
    return gateOrdinal % 2 == 0 ? FlagPrefabRed : FlagPrefabBlue;
}

void SuperGTrackRenderer::MissWarnings(SurfaceSpan& span) const
{
    span.warnHigh = "no ground hit for supergtrackrenderer at: ";
    span.warnLow = "no ground hit for supergtrackrenderer at: ";
    span.warnBorder = "no ground hit for superg trackrenderer at: ";
}

} // namespace korveld
