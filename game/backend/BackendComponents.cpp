#include "game/backend/BackendComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/backend/NakamaV2Service.h"

namespace korveld
{

void RegisterBackendComponents()
{
    // The component has no authored fields: its server entries come from the installation settings.
    engine::ComponentRegistry::Get().Register<NakamaV2Service>("NakamaV2Service");
}

} // namespace korveld
