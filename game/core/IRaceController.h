#pragma once

#include "game/model/IController.h"

namespace korveld
{

/// The race controller as the settings service sees it (the full controller comes with the race screens).
class IRaceController : public IController
{
public:
    /// Refreshes the quality-dependent settings of the loaded area after a switch to low-memory mode; runs as a
    /// task nobody awaits (waits while GameStateData.IsLoading, up to 10 s of focused time).
    virtual void RefreshQualitySettings() = 0;
};

} // namespace korveld
