#include "game/course/DownhillTrackRenderer.h"

namespace korveld
{

void DownhillTrackRenderer::MissWarnings(SurfaceSpan& span) const
{
    // The texts as the system writes them, typo included.
    span.warnHigh = "no ground hit for downhilltrackrenderer at: ";
    span.warnLow = "no ground hit for downhilltrackranderer at: ";
    span.warnBorder = "no ground hit for downhill trackrenderer at: ";
}

} // namespace korveld
