#pragma once

namespace korveld
{

/// Registers the application core's scene components (and their fields) with the scene loader, so scene files
/// can hold them: ResourceService, Startup, TranslationDB, AreaDB, HelpDB, ServerDB, AudioService, MenuManager,
/// MenuSceneManager, FrameTimer, DynaRes, FrameTimerDisplay and the three scene setups. Safe to call more than once.
void RegisterCoreComponents();

} // namespace korveld
