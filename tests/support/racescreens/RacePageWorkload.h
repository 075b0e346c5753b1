#pragma once

// The race page under its full per-frame load, shared by the race page benchmark and the allocation test: a live
// run with every display shown, optionally a set of on-screen controls with fingers (or the tilt) resting on it,
// and read-outs that change every frame.

#include "game/core/ConfigData.h"

namespace korveld
{
class RaceMenuRace;
}

namespace korveld::racescreens
{

class FakeRaceScreenController;
class RaceScreensRig;

/// Opens a live run through the start and power-start pages with every display shown: clock, speed, both
/// progress bars, ten checkpoint markers, eight split rows, the split-time and jump pop-ups and the off-piste
/// warning. Null when a page did not open.
RaceMenuRace* StartRaceWithEveryDisplay(RaceScreensRig& rig);

/// The settings that show one set of on-screen controls, on a touch screen with sensors. Before the run starts.
void ShowControls(RaceScreensRig& rig, ConfigData::EInputType type, ConfigData::ETouchMode mode);

/// Puts fingers on the page's shown set of controls (or tilts the device); they rest there for the rest of the run.
void RestOnControls(RaceScreensRig& rig, RaceMenuRace& page);

/// The read-outs of frame `frame`: race time, speed, both progress values, and the off-piste warning switching
/// every 60 frames, so that the page's texts and bars really change.
void AdvanceReadouts(FakeRaceScreenController& race, int frame);

} // namespace korveld::racescreens
