#pragma once

#include <functional>

namespace korveld::engine
{
class SceneArchive;
}

namespace korveld
{

class CoreSceneSetup;
class RaceSceneSetup;

/// Registers the application core's scene components (and their fields) with the scene loader, so scene files
/// can hold them: ResourceService, Startup, TranslationDB, AreaDB, HelpDB, ServerDB, AudioService, MenuManager,
/// MenuSceneManager, FrameTimer, DynaRes, DynamicScale, FrameTimerDisplay, the camera's PostProcessVolume and
/// PostProcessLayer, and the three scene setups. Safe to call more than once.
void RegisterCoreComponents();

/// The race scene setup's fields that name components of the ski-area world (its managers, advert boards, preview
/// sequence and the weather looks' particle templates): the world registers them here, and they are stored after
/// the core's own fields, whichever registration ran first.
void SetRaceSceneWorldFields(std::function<void(RaceSceneSetup&, engine::SceneArchive&)> fields);
/// The core scene setup's references to the ski-area world's managers (camera, segments, terrain), registered by the
/// world in the same way.
void SetCoreSceneWorldFields(std::function<void(CoreSceneSetup&, engine::SceneArchive&)> fields);

} // namespace korveld
