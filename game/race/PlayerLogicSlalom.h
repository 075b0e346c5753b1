#pragma once

#include "game/race/PlayerLogicGates.h"

namespace korveld
{

/// Slalom racer: entry 0 of the gate list (the start) is never tested and the second-to-last entry is the finish gate.
class PlayerLogicSlalom : public PlayerLogicGates
{
public:
    /// How this discipline's racer differs from the other gate racers.
    static Options DisciplineOptions();

    PlayerLogicSlalom(GameplayBase& gameplay, RacerSetup setup);

    /// Entry 0 of the slalom gate list is the start and is never tested.
    static constexpr std::int32_t FIRST_FLAG_IDX = 1;

    void Reset() override;
    void ResetAfterCrash() override;
    /// Stores a live input; nothing reads it.
    void SetLiveInput(float xAxis, float yAxis, bool pressJump);

    std::int32_t NextTargetIdx = 0;

private:
    float mLiveInputX = 0.0f;
    float mLiveInputY = 0.0f;
    bool mLiveInputPressJump = false;
};

} // namespace korveld
