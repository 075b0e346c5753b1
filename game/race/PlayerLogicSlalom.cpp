/*
 * Sets the gate racer up for a list whose first and last entries are not raced, and clears its own
 * input fields before handing each reset on to the gate racer.
 */
#include "game/race/PlayerLogicSlalom.h"

#include "game/race/input/InputStream.h"

namespace korveld
{

PlayerLogicGates::Options PlayerLogicSlalom::DisciplineOptions()
{
    Options options;
    options.FirstFlagIdx = FIRST_FLAG_IDX;
    // With 20 entries, index 18 is the finish and 1 to 17 are the gates before it; entry 19 is not
    // tested, because finishing stops the tests.
    options.FinishFromEnd = 2;
    options.WarnNoFlagPairs = true;
    options.LogPassedFlag = true;
    options.CheckReplayRightAfterCrash = true;
    return options;
}

PlayerLogicSlalom::PlayerLogicSlalom(GameplayBase& gameplay, RacerSetup setup)
    : PlayerLogicGates(DisciplineOptions(), gameplay, std::move(setup))
{
}

void PlayerLogicSlalom::Reset()
{
    NextTargetIdx = 0;
    mLiveInputX = 0.0f;
    mLiveInputY = 0.0f;
    mLiveInputPressJump = false;
    PlayerLogicGates::Reset();
}

void PlayerLogicSlalom::ResetAfterCrash()
{
    mLiveInputX = 0.0f;
    mLiveInputY = 0.0f;
    mLiveInputPressJump = false;
    PlayerLogicGates::ResetAfterCrash();
}

void PlayerLogicSlalom::SetLiveInput(float xAxis, float yAxis, bool pressJump)
{
    mLiveInputX = xAxis;
    mLiveInputY = yAxis;
    mLiveInputPressJump = pressJump;
}

} // namespace korveld
