/*
 * Empties all five groups together, so none keeps entries from an earlier summary.
 */
#include "game/model/ChallengeOverview.h"

namespace korveld
{

void ChallengeOverview::Clear()
{
    Official.clear();
    Featured.clear();
    Community.clear();
    Collections.clear();
    Tutorials.clear();
}

} // namespace korveld
