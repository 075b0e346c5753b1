/*
 * Returns the process to its start-up state by running resets from the top layer down to the
 * engine. Higher layers hand in plain functions through AddProcessReset, which keeps them in a
 * list; ResetProcessSingletons runs that list backwards, then the application's singletons, then
 * the engine systems. The list is not emptied, so its functions run again at the next reset.
 */
#include "game/core/ProcessReset.h"

#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "game/core/AdService.h"
#include "game/core/AnalyticsService.h"
#include "game/core/AreaDB.h"
#include "game/core/AudioService.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpDB.h"
#include "game/core/IMenuHost.h"
#include "game/core/InstallationSettings.h"
#include "game/core/MenuManager.h"
#include "game/core/ResourceService.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/OfflineraceDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"

#include <algorithm>
#include <vector>

namespace korveld
{
namespace
{

std::vector<void (*)()>& UpperResets()
{
    // Made on the first call, so a singleton can register at any moment without depending on the
    // order in which static objects are built.
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

void AddProcessReset(void (*reset)())
{
    std::vector<void (*)()>& resets = UpperResets();
    // Null is ignored and a known function is not added twice, so a singleton that is made anew
    // after a reset may register again without being reset twice.
    if (reset != nullptr && std::find(resets.begin(), resets.end(), reset) == resets.end())
    {
        resets.push_back(reset);
    }
}

void ResetProcessSingletons()
{
    // The layers above first, latest added first: they stand on what is reset below.
    const std::vector<void (*)()>& resets = UpperResets();
    // A reset run here must not register a new function: push_back could move the vector's storage
    // under these iterators.
    for (auto it = resets.rbegin(); it != resets.rend(); ++it)
    {
        (*it)();
    }
    // The application next: its services may still hold engine resources (bundles, sounds, textures).
    ResourceService::ResetInstance();
    StateService::ResetInstance();
    ServiceManager::Reset();
    ControllerManager::Reset();
    ControllerCatalogue::Reset();
    IMenuHost::SetInstance(nullptr);
    AreaDB::ResetInstance();
    TranslationDB::ResetInstance();
    HelpDB::ResetInstance();
    MenuManager::ResetInstance();
    AudioService::ResetInstance();
    AnalyticsService::ResetInstance();
    AdService::ResetInstance();
    ServerDB::ResetInstance();
    StoreDB::ResetInstance();
    OfflineraceDB::ResetInstance();
    AdDefinitionDB::ResetInstance();
    PlayerItemDB::ResetInstance();
    InstallationSettings::Reset();

    engine::RenderSystem::Get().Reset();
    engine::AudioSystem::Reset();
    engine::Input::Reset();
    engine::LayerMask::Reset();
    engine::PhysicsRegistry::ResetAll();
    engine::Platform::Reset();
}

} // namespace korveld
